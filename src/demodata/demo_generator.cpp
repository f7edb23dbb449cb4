/*
 * Fills an embedded database with demo rows inside one transaction. It writes reference tables
 * first (towns, companies, parameters, lines, destinations, reasons, ages, control points), then
 * farmers and farms, then, for each day, orders, receipts, lots, animals, identification documents
 * and anomalies. All randomness comes from one DemoRandom seeded from the options and drawn in a
 * fixed order, so moving or adding a draw changes every row after it. DayWriter prepares its six
 * insert statements once, keeps a running id per table across days and rebinds the statements for
 * each row.
 */
#include "demodata/demo_generator.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QtEndian>
#include <cmath>
#include <map>
#include <vector>

#include "embeddeddb/database.h"

namespace r5::edb {

using r5::data::DateTime;
using r5::data::Null;
using r5::data::Value;

namespace {

// SplitMix64: small, fast and the same on every platform (std distributions are not).
class DemoRandom {
  public:
    explicit DemoRandom(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        // Each call advances the state by a fixed odd constant and scrambles it with xor-shift and
        // multiply steps, so the output depends only on the seed and on how many calls came
        // before.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int uniform(int lo, int hi) {
        // Both bounds are included and hi must not be below lo: uniform(16, 90) takes next()
        // modulo 75, which gives 16 to 90.
        return lo + int(next() % std::uint64_t(hi - lo + 1));
    }  // inclusive
    // The top 53 bits divided by 2^53 give a double in [0, 1); every such value is exact, so
    // chance(1.0) is always true and chance(0.0) never is.
    double unit() { return double(next() >> 11) / double(1ull << 53); }
    bool chance(double p) { return unit() < p; }
    template <typename T>
    const T& pick(const std::vector<T>& items) {
        // The vector must not be empty.
        return items[next() % items.size()];
    }
    // Index chosen by weights.
    int weighted(const std::vector<int>& weights) {
        // Example: weights {8, 30, 35, 17, 10} give a total of 100; r = 40 becomes 32, then 2,
        // then goes negative at the third weight, so index 2 is returned. A zero weight can never
        // drive r below zero, so lines with weight 0 are never picked.
        int total = 0;
        for (int w : weights) total += w;
        int r = uniform(0, total - 1);
        for (size_t i = 0; i < weights.size(); ++i) {
            if ((r -= weights[i]) < 0) return int(i);
        }
        return int(weights.size()) - 1;
    }
    // Each character is an independent digit, so the result can start with zeros and is kept as
    // text.
    QString digits(int count) {
        QString s;
        for (int i = 0; i < count; ++i) s += QChar('0' + uniform(0, 9));
        return s;
    }

  private:
    std::uint64_t state_;
};

struct Destination {
    int id;
    const char* sigla;
    const char* descricao;
    const char* tipo;
    int prioridade;  // 0 = none
    int ativo;
    const char* disqualifiedBy;  // reason codes separated by blanks
};

// Ids equal position + 1, and destination() relies on that for its lookup.
const std::vector<Destination> kDestinations = {
    {1, "UE", "União Europeia", "P", 1, 1, "I#D.I.A. S#D.I.A. CONT ABSC VAC CIST PH GORD TUBE"},
    {2, "HLT", "Cota Hilton", "P", 2, 1, "I#D.I.A. S#D.I.A. GORD PH CIST TUBE"},
    {3, "CHN", "China", "P", 3, 1, "I#D.I.A. CIST ABSC TUBE"},
    {4, "CHL", "Chile", "P", 4, 1, "S#D.I.A. CIST TUBE"},
    {5, "ARA", "Arábia Saudita", "P", 5, 1, "CIST TUBE"},
    {6, "RUS", "Rússia", "P", 6, 0, "CIST TUBE"},
    {7, "EUA", "Estados Unidos", "P", 0, 1, "CIST TUBE PH ABSC"},
    {8, "MI", "Mercado Interno", "P", 9, 1, "TUBE"},
    {9, "CONS", "Conserva", "C", 10, 1, ""},
    {10, "GRX", "Graxaria", "I", 0, 1, ""},
};
// Parallel to kLotDestinationWeights: a lot's destination is one of these seven ids, so 6
// (inactive), 9 and 10 never head a lot.
const std::vector<int> kLotDestinations = {1, 2, 3, 4, 5, 7, 8};
const std::vector<int> kLotDestinationWeights = {30, 8, 25, 8, 6, 5, 18};

const std::vector<std::pair<const char*, const char*>> kReasons = {
    {"I#D.I.A.", "Idade divergente do DIA"},
    {"S#D.I.A.", "Sexo divergente do DIA"},
    {"CONT", "Contusão"},
    {"ABSC", "Abscesso"},
    {"HEMA", "Hematoma"},
    {"VAC", "Reação vacinal"},
    {"CIST", "Cisticercose"},
    {"PH", "pH fora da faixa"},
    {"GORD", "Acabamento de gordura insuficiente"},
    {"TUBE", "Lesão sugestiva de tuberculose"},
};
// Parallel to kReasons, entry by entry.
const std::vector<int> kReasonWeights = {15, 10, 20, 8, 14, 10, 6, 7, 8, 2};

// The number is the control point's order. writeAnomalies uses it as a minute offset, and values
// up to 5 (FIN) count as in force at final classification.
const std::vector<std::pair<const char*, int>> kPoints = {{"CUR", 1}, {"ABA", 2}, {"DIF", 3},
                                                          {"TOA", 4}, {"FIN", 5}, {"EXP", 6}};
const std::vector<int> kPointWeights = {10, 10, 30, 25, 15, 10};

const std::vector<std::pair<const char*, const char*>> kTowns = {
    {"Campo Grande", "MS"},
    {"Dourados", "MS"},
    {"Três Lagoas", "MS"},
    {"Aquidauana", "MS"},
    {"Goiânia", "GO"},
    {"Rio Verde", "GO"},
    {"Jataí", "GO"},
    {"Mineiros", "GO"},
    {"Araguaína", "TO"},
    {"Gurupi", "TO"},
    {"Cuiabá", "MT"},
    {"Cáceres", "MT"},
    {"Rondonópolis", "MT"},
    {"Barra do Garças", "MT"},
    {"Marabá", "PA"},
    {"Redenção", "PA"},
    {"Uberaba", "MG"},
    {"Montes Claros", "MG"},
    {"Presidente Prudente", "SP"},
    {"Ji-Paraná", "RO"},
};
const std::vector<QString> kFirstNames = {
    "João", "José",   "Antônio", "Francisco", "Carlos",    "Paulo",   "Pedro",   "Lucas",
    "Luiz", "Marcos", "Maria",   "Ana",       "Francisca", "Antônia", "Adriana", "Juliana"};
const std::vector<QString> kSurnames = {
    "Silva", "Santos", "Oliveira", "Souza",   "Rodrigues", "Ferreira", "Alves",   "Pereira",
    "Lima",  "Gomes",  "Costa",    "Ribeiro", "Martins",   "Carvalho", "Almeida", "Barbosa"};
const std::vector<QString> kFarmNames = {
    "Boa Vista",   "Santa Fé",   "São João",     "Primavera",  "Bela Vista",
    "Três Irmãos", "Água Limpa", "Santa Helena", "Esperança",  "Estrela do Sul",
    "Ouro Verde",  "Recanto",    "Pontal",       "Capão Alto", "Rio Claro"};

struct Line {
    int id;
    int company;
    const char* descricao;
    int ativa;
    const char* tipo;
    const char* sif;    // nullptr: none
    const char* local;  // nullptr: none
    int weight;         // share of the day's lots
};
// Weight 0 (the boning line and the inactive line) means the line is never drawn for a lot.
const std::vector<Line> kLines = {
    {101, 1, "ABATE BOVINOS - LINHA 1", 1, "M", "1234", "Campo Grande - MS", 40},
    {102, 1, "ABATE BOVINOS - LINHA 2", 1, "M", nullptr, nullptr, 15},
    {103, 1, "DESOSSA", 1, "D", "1234", nullptr, 0},
    {104, 1, "ABATE BOVINOS - LINHA ANTIGA", 0, "M", nullptr, nullptr, 0},
    {201, 2, "ABATE BOVINOS", 1, "M", "2345", nullptr, 25},
    {301, 3, "ABATE", 1, "M", nullptr, nullptr, 12},
    {401, 4, "ABATE BOVINOS", 1, "M", "4567", "Cuiabá - MT", 8},
};

// Animals of these companies get separate A and B band records; the others get a single "AB" band.
bool companyUsesBands(int company) { return company == 1 || company == 4; }

// A missing text becomes a null column.
Value opt(const char* text) { return text ? Value(QString::fromUtf8(text)) : Value(); }
Value num(std::int64_t v) { return Value(v); }

// Draws nothing from the random generator. It only writes the fixed tables and grants companies to
// the user.
void insertReferenceData(AdminConnection& admin, const QString& user) {
    for (size_t i = 0; i < kTowns.size(); ++i) {
        admin.exec("INSERT INTO KORVA_FIS.CIDADE VALUES (?, ?, ?)",
                   {num(i + 1), QString::fromUtf8(kTowns[i].first), kTowns[i].second});
    }
    struct Company {
        int code;
        const char* name;
        const char* sif;
        const char* town;
        const char* uf;
        int logo;             // 0 none, 1 with header, 2 without
        // In the rows below, bands -1 means no PARAMETROS row is written at all, and emission -2
        // writes the row with a null emission column.
        int bands, emission;  // -1: no parameter row / null
    };
    const Company companies[] = {
        {1, "KORVA ALIMENTOS S.A. - CAMPO GRANDE", "1234", "Campo Grande", "MS", 1, 1, 1},
        {2, "KORVA ALIMENTOS S.A. - GOIÂNIA", "2345", "Goiânia", "GO", 2, 0, 0},
        {3, "FRIGORÍFICO ARAGUAIA LTDA", "3456", "Araguaína", "TO", 0, -1, -1},
        {4, "KORVA ALIMENTOS S.A. - CUIABÁ", "4567", "Cuiabá", "MT", 1, 1, -2},
    };
    for (const Company& c : companies) {
        // Logo 0 stores a null column; 1 stores the BMP with the 8-byte header; 2 stores it
        // without.
        const Value logo = c.logo == 0 ? Value() : Value(makeLogoBitmap(c.code, c.logo == 1));
        admin.exec("INSERT INTO KORVA_FIS.EMPRESA VALUES (?, ?, ?, ?, ?, ?, ?)",
                   {num(c.code), QString::fromUtf8(c.name), QString("Korva %1").arg(c.code), c.sif,
                    QString::fromUtf8(c.town), c.uf, logo});
        if (c.bands >= 0) {
            admin.exec("INSERT INTO KORVA_PEC.PARAMETROS VALUES (?, ?, ?)",
                       {num(c.code), num(c.bands), c.emission == -2 ? Value() : num(c.emission)});
        }
        // Company 4 is written like the others but is never granted to the demo user.
        if (c.code != 4) admin.grantCompany(user, c.code);
    }
    for (const Line& l : kLines) {
        admin.exec("INSERT INTO KORVA_PCP.LINHA_PRODUCAO VALUES (?, ?, ?, ?, ?, ?, ?)",
                   {num(l.id), num(l.company), l.descricao, num(l.ativa), l.tipo, opt(l.sif),
                    opt(l.local)});
    }
    for (const Destination& d : kDestinations) {
        admin.exec("INSERT INTO KORVA_PEC.DESTINO_ABATE VALUES (?, ?, ?, ?, ?, ?)",
                   {num(d.id), d.sigla, QString::fromUtf8(d.descricao), d.tipo,
                    d.prioridade ? num(d.prioridade) : Value(), num(d.ativo)});
        const QStringList disqualifying =
            QString::fromUtf8(d.disqualifiedBy).split(' ', Qt::SkipEmptyParts);
        // Only kind 'P' destinations get reason rows: one per reason, flagged 1 when that code
        // appears in the destination's list. For example, Chile disqualifies S#D.I.A., CIST and
        // TUBE only.
        for (const auto& [code, description] : kReasons) {
            if (QString(d.tipo) != "P") continue;
            admin.exec("INSERT INTO KORVA_PEC.DESTINO_ABATE_MOTIVO VALUES (?, ?, ?)",
                       {num(d.id), code, num(disqualifying.contains(code) ? 1 : 0)});
        }
    }
    for (const auto& [code, description] : kReasons) {
        admin.exec("INSERT INTO KORVA_PEC.MOTIVO_DESCLASSIFICACAO VALUES (?, ?)",
                   {code, QString::fromUtf8(description)});
    }
    const char* ages[] = {"Dente de leite (até 12 meses)", "2 dentes (até 24 meses)",
                          "4 dentes (até 36 meses)", "6 dentes (até 42 meses)",
                          "8 dentes (acima de 42 meses)"};
    // Ids run 1 to 5 to match the age index + 1 written with each animal; the third column gets 0,
    // 2, 4, 6 and 8.
    for (int i = 0; i < 5; ++i) {
        admin.exec("INSERT INTO KORVA_PEC.IDADE VALUES (?, ?, ?)",
                   {num(i + 1), QString::fromUtf8(ages[i]), num(i * 2)});
    }
    const char* pointNames[] = {
        "Curral", "Sangria", "Linha de inspeção", "Toalete", "Classificação final", "Expedição"};
    for (size_t i = 0; i < kPoints.size(); ++i) {
        admin.exec("INSERT INTO KORVA_PEC.PONTO_CONTROLE VALUES (?, ?, ?)",
                   {kPoints[i].first, QString::fromUtf8(pointNames[i]), num(kPoints[i].second)});
    }
}

// Farmers get ids 1 to farmers, a three-part name and an 11-digit document. Each farm gets a
// random owner, and about 5% of farms get no town.
void insertFarms(AdminConnection& admin, DemoRandom& rnd, int farmers, int farms) {
    for (int i = 1; i <= farmers; ++i) {
        const QString name =
            rnd.pick(kFirstNames) + " " + rnd.pick(kSurnames) + " " + rnd.pick(kSurnames);
        admin.exec("INSERT INTO KORVA_PEC.PECUARISTA VALUES (?, ?, ?)",
                   {num(i), name, rnd.digits(11)});
    }
    for (int i = 1; i <= farms; ++i) {
        admin.exec("INSERT INTO KORVA_PEC.PROPRIEDADE_RURAL VALUES (?, ?, ?, ?)",
                   {num(i), num(rnd.uniform(1, farmers)), "Fazenda " + rnd.pick(kFarmNames),
                    rnd.chance(0.95) ? num(rnd.uniform(1, int(kTowns.size()))) : Value()});
    }
}

// Valid only for ids 1 to 10, because it indexes kDestinations by id − 1.
const Destination& destination(int id) { return kDestinations[size_t(id - 1)]; }

// The code must match one of the blank-separated entries exactly, not just part of one.
bool disqualifies(int destinationId, const QString& code) {
    return QString::fromUtf8(destination(destinationId).disqualifiedBy).split(' ').contains(code);
}

// The final destination of a band: the pen's, unless an anomaly in force up to the final
// classification disqualifies it there; then the first active export destination that takes it.
int finalDestination(int pen, const QStringList& codes) {
    // Example: pen 1 (UE) with codes {"CIST"} fails, and so do 2 to 5. Then 6 is inactive, 7 has
    // no priority and 8 accepts CIST, so 8 is returned. With {"TUBE"} every 'P' destination
    // rejects it and the scan ends, so the function still returns 8. With no codes, the pen is
    // always kept.
    const auto fits = [&](int id) {
        for (const QString& c : codes) {
            if (disqualifies(id, c)) return false;
        }
        return true;
    };
    if (fits(pen)) return pen;
    for (const Destination& d : kDestinations) {
        if (QString(d.tipo) == "P" && d.ativo && d.prioridade && fits(d.id)) return d.id;
    }
    return 8;
}

class DayWriter {
  public:
    DayWriter(AdminConnection& admin, DemoRandom& rnd, int farmers, int farms)
        : rnd_(rnd),
          farms_(farms),
          farmers_(farmers),
          order_(
              admin.prepare("INSERT INTO KORVA_PEC.ORDEM_COMPRA_GADO VALUES (?, ?, ?, ?, ?, ?)")),
          receipt_(admin.prepare("INSERT INTO KORVA_PEC.RECEBIMENTO_GADO VALUES (?, ?, ?, ?, ?)")),
          lot_(admin.prepare("INSERT INTO KORVA_PEC.LOTE_ABATE VALUES (?, ?, ?, ?, ?, ?, ?, ?)")),
          dia_(admin.prepare("INSERT INTO KORVA_PEC.DIA VALUES (?, ?, ?)")),
          animal_(admin.prepare("INSERT INTO KORVA_PEC.REGISTRO_ABATE VALUES (?, ?, ?, ?, ?, ?, ?, "
                                "?, ?, ?, ?, ?, ?)")),
          anomaly_(admin.prepare(
              "INSERT INTO KORVA_PEC.HISTORICO_ANOMALIA VALUES (?, ?, ?, ?, ?, ?, ?)")) {}

    // Splits the day's animals into lots of 16 to 90 without leaving a tail under 16. Example: 100
    // left and a draw of 90 would leave 10, so the lot becomes 84, leaving 16. Later, 20 left and
    // a draw of 16 would leave 4, so the lot takes all 20. A day with fewer than 16 animals makes
    // one smaller lot, and zero animals writes nothing.
    std::int64_t writeDay(const QDate& date, int animals, bool oneLine) {
        const double day = DateTime::fromDate(date).days;
        // Both maps are keyed by line id and start afresh each day. The lot sequence goes up by
        // one per lot, and the slaughter sequence is passed by reference so animal numbers carry
        // on across that line's lots.
        std::map<int, int> lotSequence, slaughterSequence;
        int remaining = animals;
        while (remaining > 0) {
            int size = std::min(remaining, rnd_.uniform(16, 90));
            if (remaining - size > 0 && remaining - size < 16)
                size = remaining <= 90 ? remaining : remaining - 16;
            // In oneLine mode no line is drawn, so the random stream, and with it every later row,
            // differs from a normal run with the same seed.
            const Line& line = oneLine ? kLines[0] : kLines[size_t(rnd_.weighted(lineWeights()))];
            writeLot(line, day, size, ++lotSequence[line.id], slaughterSequence[line.id]);
            remaining -= size;
        }
        return animals;
    }

  private:
    // Built in kLines order, so the drawn index maps straight back into kLines.
    static std::vector<int> lineWeights() {
        std::vector<int> w;
        for (const Line& l : kLines) w.push_back(l.weight);
        return w;
    }

    // Reset comes before binding so one prepared statement serves every row of its table.
    void run(SqlStatement& s, const std::vector<Value>& values) {
        s.reset();
        s.bindAll(values);
        s.step();
    }

    // The purchase order is dated 2 to 10 days before slaughter. About 94% of orders get receipts,
    // and about one in ten of those is split in two with integer-halved head counts, for example
    // 45 head giving 22 per receipt, timed one day and 0.9 day before.
    void writeLot(const Line& line, double day, int size, int sequence, int& slaughterSequence) {
        const int farm = rnd_.uniform(1, farms_);
        const std::int64_t order = ++orderId_;
        run(order_, {num(order), num(line.company), num(line.id), num(rnd_.uniform(1, farmers_)),
                     Value(DateTime{day - rnd_.uniform(2, 10)}), num(size)});
        if (rnd_.chance(0.94)) {
            const int receipts = rnd_.chance(0.1) ? 2 : 1;
            for (int r = 0; r < receipts; ++r) {
                run(receipt_, {num(++receiptId_), num(order), Value(DateTime{day - 1 + r * 0.1}),
                               num(size / receipts),
                               Value(std::round(size * rnd_.uniform(420, 560) * 100.0) / 100.0)});
            }
        }
        const int lotDestination = kLotDestinations[size_t(rnd_.weighted(kLotDestinationWeights))];
        const std::int64_t lot = ++lotId_;
        // The lot number is 100000 + the lot id; the lot keeps the drawn destination, and each
        // animal may later take a different pen.
        run(lot_, {num(lot), num(order), num(farm), num(lotDestination), Value(DateTime{day}),
                   num(sequence), num(100000 + lot), num(size)});
        // Animals are written right after their lot, so their ids rise in slaughter order within
        // the day.
        for (int i = 0; i < size; ++i)
            writeAnimal(line, day, lot, lotDestination, ++slaughterSequence);
    }

    Value writeDia(double day) {
        // About 7% of animals have no document, and their column is null.
        if (rnd_.chance(0.07)) return Value();
        // About 30% of numbers are "000" followed by 5 to 7 digits. The rest start with a non-zero
        // digit followed by 7 to 9 digits. Documents are dated 3 to 30 days before slaughter.
        const QString number = rnd_.chance(0.3) ? "000" + rnd_.digits(rnd_.uniform(5, 7))
                                                : QString::number(rnd_.uniform(1, 9)) +
                                                      rnd_.digits(rnd_.uniform(7, 9));
        run(dia_, {num(++diaId_), number, Value(DateTime{day - rnd_.uniform(3, 30)})});
        return num(diaId_);
    }

    // Anomaly events of one band; returns the codes in force up to the final classification.
    QStringList writeAnomalies(std::int64_t animal, const QString& band, double at) {
        // About 12% of bands get one to three events, each at a weighted control point and timed
        // that many minutes after the animal. An event is active with a chance of 90%. Only active
        // events at points 1 to 5 (before EXP) count toward the final destination.
        QStringList inForce;
        if (!rnd_.chance(0.12)) return inForce;
        const int events = rnd_.uniform(1, 3);
        for (int e = 0; e < events; ++e) {
            const QString code = kReasons[size_t(rnd_.weighted(kReasonWeights))].first;
            const auto& point = kPoints[size_t(rnd_.weighted(kPointWeights))];
            const bool active = rnd_.chance(0.9);
            run(anomaly_, {num(++anomalyId_), num(animal), band, code, point.first,
                           Value(DateTime{at + point.second / 1440.0}), num(active ? 1 : 0)});
            if (active && point.second <= 5) inForce << code;
        }
        return inForce;
    }

    void writeAnimal(const Line& line, double day, std::int64_t lot, int lotDestination,
                     int sequence) {
        const std::int64_t id = ++animalId_;
        // Slaughter starts at 06:00 (0.25 day), and the animals follow 1.5 s apart; sequence 100
        // is 150 s later.
        const double at = day + 0.25 + sequence * 1.5 / 86400.0;
        // About 85% of animals go to the lot's destination; the rest go to any of the seven lot
        // destinations.
        const int pen =
            rnd_.chance(0.85) ? lotDestination : kLotDestinations[size_t(rnd_.uniform(0, 6))];
        const bool bands = companyUsesBands(line.company);
        const QStringList codesA = writeAnomalies(id, bands ? "A" : "AB", at);
        Value finalA = num(finalDestination(pen, codesA));
        // After the computed value, about 3% of band A finals are cleared and about 4% of the rest
        // are forced to 8.
        if (rnd_.chance(0.03))
            finalA = Value();
        else if (rnd_.chance(0.04))
            finalA = num(8);  // reclassified for the home market
        Value finalB;
        if (bands) {
            const int b = finalDestination(pen, writeAnomalies(id, "B", at));
            // Band B is only stored when it differs from A or A is null; a null B thus means "same
            // as A".
            if (finalA.isNull() || b != finalA.toInt64()) finalB = num(b);
        }
        // The index 0 to 4 is stored as index + 1 to match the IDADE ids, and about 4% of animals
        // have no age.
        const int age = rnd_.weighted({8, 30, 35, 17, 10});
        // A braced list evaluates its elements left to right, so the random draws below always
        // happen in this order, which keeps the rows repeatable. The weight comes out between
        // 220.00 and 340.00.
        run(animal_, {num(id), num(lot), Value(DateTime{day}), num(sequence),
                      QString::number(rnd_.uniform(1, 999999)).rightJustified(6, '0'),
                      "0" + rnd_.digits(14), writeDia(day),
                      rnd_.chance(0.04) ? Value() : num(age + 1), rnd_.chance(0.65) ? "M" : "F",
                      Value(rnd_.uniform(22000, 34000) / 100.0), num(pen), finalA, finalB});
    }

    // A reference to the caller's generator: the writer shares its stream and must not outlive it.
    DemoRandom& rnd_;
    int farms_, farmers_;
    SqlStatement order_, receipt_, lot_, dia_, animal_, anomaly_;
    // Pre-incremented from 0, so each table's first id is 1, and ids keep counting across days.
    std::int64_t orderId_ = 0, receiptId_ = 0, lotId_ = 0, diaId_ = 0, animalId_ = 0,
                 anomalyId_ = 0;
};

}  // namespace

// Draws a 160×60 white image with a disc and two bars in one of four colours; company 1 takes the
// first colour. The bar positions shift with the company code, so company must be at least 1 for a
// valid colour index.
QByteArray makeLogoBitmap(int company, bool withHeader) {
    QImage image(160, 60, QImage::Format_RGB32);
    const QColor colours[] = {QColor(150, 20, 30), QColor(20, 90, 40), QColor(30, 50, 140),
                              QColor(120, 80, 10)};
    image.fill(Qt::white);
    {
        // The painter lives in its own block so it has finished drawing before the image is saved.
        QPainter p(&image);
        p.setPen(Qt::NoPen);
        p.setBrush(colours[(company - 1) % 4]);
        p.drawEllipse(5, 5, 50, 50);
        p.drawRect(65, 15 + company * 3, 90, 12);
        p.drawRect(65, 35, 60 + company * 5, 8);
    }
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    if (!withHeader) return bmp;
    // The eighth header byte ends the length field, which holds only the BMP's size; the whole
    // result is 8 + that size.
    QByteArray header(8, '\0');
    qToLittleEndian<quint16>(1, header.data());
    qToLittleEndian<quint16>(0x0100, header.data() + 2);
    qToLittleEndian<quint32>(quint32(bmp.size()), header.data() + 4);
    return header + bmp;
}

// All inserts share one transaction, from begin() to commit(). Days run oldest first: with days =
// 3 and last day D, they are D−2, D−1 and D. defaultCompany is returned as 1 whatever is
// generated.
DemoResult generateDemoData(AdminConnection& admin, const QString& demoUser,
                            const DemoOptions& options) {
    DemoRandom rnd(options.seed);
    admin.begin();
    insertReferenceData(admin, demoUser);
    const int farmers = 60, farms = 90;
    insertFarms(admin, rnd, farmers, farms);
    DayWriter writer(admin, rnd, farmers, farms);
    DemoResult result;
    for (int d = options.days - 1; d >= 0; --d) {
        result.animals +=
            writer.writeDay(options.lastDay.addDays(-d), options.animalsPerDay, options.oneLine);
    }
    admin.commit();
    return result;
}

}  // namespace r5::edb
