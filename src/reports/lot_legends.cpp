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
    static const std::vector<int> none;
    const auto it = rows_.find(sequencia);
    return it == rows_.end() ? none : it->second;
}

LegendInserter::LegendInserter(r5::data::Connection& connection) {
    const QStringList text = {"INSERT INTO KORVA.CLAUSULA_IN ( CHAVE , CARACTER, NUMERO)",
                              "VALUES ( :CHAVE , :HABILITACAO, :QTDE )"};
    insert_ = connection.session().prepare(text.join('\n'));
}

void LegendInserter::insert(std::int32_t chave, const QString& valor, double quantidade) {
    insert_->bind("CHAVE", r5::data::Value(chave));
    insert_->bind("HABILITACAO", r5::data::Value(valor));
    insert_->bind("QTDE", r5::data::Value(quantidade));
    insert_->execute();
}

void writeLotLegends(r5::data::Connection& connection, const Dataset& relatorio,
                     const std::vector<int>& rows) {
    r5::session::DeleteClausulaIn(connection, kChaveLegendaDestinos);
    r5::session::DeleteClausulaIn(connection, kChaveLegendaAnomalias);
    if (rows.empty()) return;
    const int sigla = relatorio.fieldByName("SIGLA").index();
    const int anomalias = relatorio.fieldByName("ANOMALIAS").index();
    LegendInserter inserter(connection);
    for (const int row : rows) {
        inserter.insert(kChaveLegendaDestinos, relatorio.value(row, sigla).toString(), 1.0);
        const r5::data::Value& lista = relatorio.value(row, anomalias);
        if (lista.isNull()) continue;
        for (const QString& codigo : splitAnomalyCodes(lista.toString())) {
            try {
                inserter.insert(kChaveLegendaAnomalias, codigo, 1.0);
            } catch (const r5::data::DatabaseError&) {
                // A code the table refuses is left out of the legend; the others follow.
            }
        }
    }
}

}  // namespace r5::reports
