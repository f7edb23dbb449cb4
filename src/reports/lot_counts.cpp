/*
 * Counts, for each slaughter lot, the rows whose SITUACAO equals "Conforme" or "Não Conforme", and
 * writes four Int64 counts onto every row. A first pass numbers the lots in order of first
 * appearance through LotNumbers, records each row's lot and situation, and adds up the counts. A
 * second pass, after the columns are added, writes each row's own-situation count and both lot
 * totals. Rows in any other situation count toward neither total and get 0 in both per-situation
 * columns.
 */
#include "reports/lot_counts.h"

#include <QString>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "dataaccess/dataset.h"

namespace r5::reports {

namespace {

struct LotCount {
    std::int64_t conforme = 0;
    std::int64_t naoConforme = 0;
};

// The rows' lots, numbered in order of first appearance; a lot key is a number in practice,
// any other value is told apart by its text.
class LotNumbers {
  public:
    // Numeric kinds are keyed by their double value, so Int32 5, Int64 5 and Float 5.0 are one
    // lot. All nulls are one lot. Other kinds are keyed by their text, apart from the numbers, so
    // the text "5" and the number 5 are different lots.
    int of(const r5::data::Value& lot) {
        switch (lot.kind()) {
            case r5::data::ValueKind::Float:
            case r5::data::ValueKind::Int32:
            case r5::data::ValueKind::Int64:
                return numbered(numbers_, lot.toDouble());
            case r5::data::ValueKind::Null:
                if (null_ < 0) null_ = next_++;
                return null_;
            default:
                return numbered(texts_, lot.toString());
        }
    }

  private:
    template <typename Map, typename Key>
    int numbered(Map& map, const Key& key) {
        const auto [at, added] = map.try_emplace(key, next_);
        // A key takes the next free number only when first seen, so the numbers run densely from
        // 0.
        if (added) ++next_;
        return at->second;
    }

    std::unordered_map<double, int> numbers_;
    std::unordered_map<QString, int> texts_;
    int null_ = -1;
    int next_ = 0;
};

r5::data::FieldDef countField(const QString& name) {
    r5::data::FieldDef def;
    def.name = name;
    def.type = r5::data::FieldType::Int64;
    def.source.name = name;
    return def;
}

}  // namespace

void addLotCounts(r5::data::Dataset& rows) {
    const int lotColumn = rows.fieldByName("ID_LOTE_ABATE").index();
    const int situacaoColumn = rows.fieldByName("SITUACAO").index();
    const r5::data::Value conforme(QStringLiteral("Conforme"));
    const r5::data::Value naoConforme(QStringLiteral("Não Conforme"));

    // Each row's lot and situation, then the lots' counts.
    enum Situation : std::uint8_t { Other, IsConforme, IsNaoConforme };
    const int n = rows.recordCount();
    std::vector<int> lotOfRow(std::size_t(n), 0);
    std::vector<Situation> situationOfRow(std::size_t(n), Other);
    std::vector<LotCount> lots;
    LotNumbers numbers;
    for (int r = 0; r < n; ++r) {
        const int lot = numbers.of(rows.value(r, lotColumn));
        // Numbers are dense and given in row order, so a new lot's number equals lots.size() and
        // growing by one covers it.
        if (lot >= int(lots.size())) lots.resize(std::size_t(lot) + 1);
        const r5::data::Value situacao = rows.value(r, situacaoColumn);
        Situation s = Other;
        // Values are compared against the exact texts; a situation differing in case or spacing
        // counts as Other.
        if (situacao == conforme) {
            s = IsConforme;
            ++lots[std::size_t(lot)].conforme;
        } else if (situacao == naoConforme) {
            s = IsNaoConforme;
            ++lots[std::size_t(lot)].naoConforme;
        }
        lotOfRow[std::size_t(r)] = lot;
        situationOfRow[std::size_t(r)] = s;
    }

    const int conformeColumn = rows.addField(countField("CONFORME"));
    const int naoConformeColumn = rows.addField(countField("NAO_CONFORME"));
    const int totalConformeColumn = rows.addField(countField("TOTAL_CONFORME"));
    const int totalNaoConformeColumn = rows.addField(countField("TOTAL_NAO_CONFORME"));
    for (int r = 0; r < n; ++r) {
        const LotCount& lot = lots[std::size_t(lotOfRow[std::size_t(r)])];
        const Situation s = situationOfRow[std::size_t(r)];
        // Example: a lot with 3 Conforme rows and 2 Não Conforme rows. A Conforme row gets 3, 0,
        // 3, 2, a Não Conforme row gets 0, 2, 3, 2, and any other row gets 0, 0, 3, 2.
        rows.setValue(r, conformeColumn, r5::data::Value(s == IsConforme ? lot.conforme : 0));
        rows.setValue(r, naoConformeColumn,
                      r5::data::Value(s == IsNaoConforme ? lot.naoConforme : 0));
        rows.setValue(r, totalConformeColumn, r5::data::Value(lot.conforme));
        rows.setValue(r, totalNaoConformeColumn, r5::data::Value(lot.naoConforme));
    }
}

}  // namespace r5::reports
