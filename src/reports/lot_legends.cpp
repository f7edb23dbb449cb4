/*
 * Writes legend entries for chosen report rows into KORVA.CLAUSULA_IN under two keys: each row's
 * SIGLA, and each code of its anomaly list. LotRowIndex groups row numbers by SEQUENCIA so a
 * caller can pick one lot's rows. LegendInserter collects entries and sends them in a single
 * batch. writeLotLegends first deletes both keys, so each call replaces the earlier legends.
 */
#include "reports/lot_legends.h"

#include "dataaccess/db_error.h"
#include "reports/anomaly_codes.h"
#include "session/korva7.h"

namespace r5::reports {

using r5::data::Dataset;

void LotRowIndex::build(const Dataset& relatorio) {
    rows_.clear();
    const int sequencia = relatorio.fieldByName("SEQUENCIA").index();
    for (int row = 0; row < relatorio.recordCount(); ++row)
        rows_[static_cast<std::int32_t>(relatorio.value(row, sequencia).toInt64())].push_back(row);
}

const std::vector<int>& LotRowIndex::rowsOf(std::int32_t sequencia) const {
    // An unknown sequence gets a shared empty vector, so callers need no existence check.
    static const std::vector<int> none;
    const auto it = rows_.find(sequencia);
    return it == rows_.end() ? none : it->second;
}

LegendInserter::LegendInserter(r5::data::Connection& connection) {
    const QStringList text = {"INSERT INTO KORVA.CLAUSULA_IN ( CHAVE , CARACTER, NUMERO)",
                              "VALUES ( :CHAVE , :HABILITACAO, :QTDE )"};
    insert_ = connection.session().prepare(text.join('\n'));
}

void LegendInserter::add(std::int32_t chave, const QString& valor, double quantidade) {
    entries_.push_back(
        {r5::data::Value(chave), r5::data::Value(valor), r5::data::Value(quantidade)});
}

void LegendInserter::write() {
    insert_->executeBatch({"CHAVE", "HABILITACAO", "QTDE"}, entries_,
                          [&](std::size_t row, const r5::data::DatabaseError& error) {
                              // A failed row under the anomalies key is passed over; a failure on
                              // any other key rethrows that row's error.
                              if (entries_[row][0].toInt64() != kChaveLegendaAnomalias) throw error;
                          });
    entries_.clear();
}

void writeLotLegends(r5::data::Connection& connection, const Dataset& relatorio,
                     const std::vector<int>& rows) {
    r5::session::DeleteClausulaIn(connection, kChaveLegendaDestinos);
    r5::session::DeleteClausulaIn(connection, kChaveLegendaAnomalias);
    // Both keys are cleared even when no rows are given, so no earlier legends remain.
    if (rows.empty()) return;
    const int sigla = relatorio.fieldByName("SIGLA").index();
    const int anomalias = relatorio.fieldByName("ANOMALIAS").index();
    LegendInserter inserter(connection);
    for (const int row : rows) {
        inserter.add(kChaveLegendaDestinos, relatorio.value(row, sigla).toString(), 1.0);
        const r5::data::Value& lista = relatorio.value(row, anomalias);
        // A null anomaly list adds only the row's SIGLA entry.
        if (lista.isNull()) continue;
        for (const QString& codigo : splitAnomalyCodes(lista.toString()))
            inserter.add(kChaveLegendaAnomalias, codigo, 1.0);
    }
    inserter.write();
}

}  // namespace r5::reports
