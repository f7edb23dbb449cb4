/*
 * Builds a plain-text report of an embedded database through an admin connection: each table of
 * the KORVA_FIS, KORVA_PCP and KORVA_PEC schemas with its row count, then one line per slaughter
 * day and production line. Table names come from each schema's SQLITE_MASTER, and each count is a
 * separate query on the qualified name. The per-day query joins slaughter records to their lots,
 * purchase orders and lines. For each group it counts animals, distinct lots, animals whose order
 * has no cattle receipt, and animals with any anomaly history.
 */
#include "demodata/database_summary.h"

#include <QTextStream>

#include "embeddeddb/database.h"

namespace r5::edb {

QString databaseSummary(AdminConnection& admin) {
    QString out;
    QTextStream s(&out);
    s << "Tables:\n";
    const auto tables = admin.select(
        "SELECT 'KORVA_FIS', NAME FROM KORVA_FIS.SQLITE_MASTER WHERE TYPE = 'table' UNION ALL "
        "SELECT 'KORVA_PCP', NAME FROM KORVA_PCP.SQLITE_MASTER WHERE TYPE = 'table' UNION ALL "
        "SELECT 'KORVA_PEC', NAME FROM KORVA_PEC.SQLITE_MASTER WHERE TYPE = 'table' ORDER BY 1, 2");
    for (const auto& t : tables) {
        const QString name = t[0].toString() + "." + t[1].toString();
        // The name comes from catalog rows, so it is spliced into the SQL text rather than bound;
        // COUNT(*) always yields one row with one column.
        const auto count = admin.select("SELECT COUNT(*) FROM " + name)[0][0].toInt64();
        s << "  " << name.leftJustified(34) << QString::number(count).rightJustified(8) << "\n";
    }
    s << "Slaughter days:\n";
    // The LEFT JOIN keeps companies that have no PARAMETROS row, and COALESCE turns their missing
    // flag into 0, so they are reported as "band AB".
    const auto days = admin.select(
        "SELECT R.DATA_ABATE, LI.ID_LINHA_PRODUCAO, LI.DESCRICAO, O.CODIGO_EMPRESA, "
        "COALESCE(P.UTILIZA_DESCLASSIFICACAO_BANDA, 0), "
        "COUNT(*), COUNT(DISTINCT R.ID_LOTE_ABATE), "
        "SUM(NOT EXISTS (SELECT 1 FROM KORVA_PEC.RECEBIMENTO_GADO RG WHERE RG.ID_ORDEM_COMPRA_GADO "
        "= O.ID_ORDEM_COMPRA_GADO)), "
        "SUM(EXISTS (SELECT 1 FROM KORVA_PEC.HISTORICO_ANOMALIA H WHERE H.ID_REGISTRO_ABATE = "
        "R.ID_REGISTRO_ABATE)) "
        "FROM KORVA_PEC.REGISTRO_ABATE R JOIN KORVA_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = "
        "R.ID_LOTE_ABATE "
        "JOIN KORVA_PEC.ORDEM_COMPRA_GADO O ON O.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO "
        "JOIN KORVA_PCP.LINHA_PRODUCAO LI ON LI.ID_LINHA_PRODUCAO = O.ID_LINHA_PRODUCAO "
        "LEFT JOIN KORVA_PEC.PARAMETROS P ON P.CODIGO_EMPRESA = O.CODIGO_EMPRESA "
        "GROUP BY 1, 2 ORDER BY 1, 2");
    for (const auto& d : days) {
        // Column 0 holds days since 30/12/1899 as a double, so it is wrapped in DateTime to get a
        // calendar date.
        s << "  " << r5::data::DateTime{d[0].toDouble()}.date().toString("dd/MM/yyyy") << "  line "
          << d[1].toInt64() << " (" << d[2].toString() << ", company " << d[3].toInt64()
          << (d[4].toInt64() == 1 ? ", bands A/B" : ", band AB") << "): " << d[5].toInt64()
          << " animals, " << d[6].toInt64() << " lots, " << d[7].toInt64()
          << " animals without cattle receipt, " << d[8].toInt64() << " with anomalies\n";
    }
    return out;
}

}  // namespace r5::edb
