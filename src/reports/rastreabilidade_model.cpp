/*
 * Holds the report's queries and datasets and runs them in the order the report needs. The
 * production lines and lots serve the choices; then comes the main run, legend loads during each
 * lot footer, and the summaries at the end. Each dataset is tied at construction to its query,
 * whose text comes from a named SQL resource. The main query's text is saved so every run starts
 * from the designed text before the situation filter is spliced in. Destination codes go under key
 * 3 and lot legends under keys 5 and 6, each written before the datasets opened after them.
 */
#include "reports/rastreabilidade_model.h"

#include <cmath>

#include "reportengine/report_error.h"
#include "reports/lot_counts.h"
#include "reports/report_sql.h"
#include "session/korva7.h"
#include "session/tagged_value.h"

namespace r5::reports {

using r5::data::Dataset;
using r5::data::DateTime;
using r5::data::Query;

namespace {

// Replaced by the situation's filter in run(); for "Todas" the text keeps the marker unchanged.
const QString kMarcadorAnomalias = QStringLiteral("/*AND*/");

// reportSqlLines throws ReportError when the resource is missing, so constructing the model fails.
void prepare(Query& query, Dataset& dataset, const QString& statement) {
    query.sql() = reportSqlLines(statement);
    dataset.setProvider(query);
}

}  // namespace

RastreabilidadeModel::RastreabilidadeModel(r5::data::Connection& connection)
    : connection_(connection),
      qLinhaProducao_(connection),
      qLote_(connection),
      qRelatorio_(connection),
      qResumo_(connection),
      qResumoIdade_(connection),
      qLegenda_(connection),
      qLegendaHabilitacao_(connection) {
    prepare(qLinhaProducao_, cdsLinhaProducao_, "Q_LinhaProducao");
    prepare(qLote_, cdsLote_, "Q_Lote");
    prepare(qRelatorio_, cdsRelatorio_, "Q_Relatorio");
    prepare(qResumo_, cdsResumo_, "Q_RESUMO");
    prepare(qResumoIdade_, cdsResumoIdade_, "Q_Resumo_Idade");
    prepare(qLegenda_, cdsLegenda_, "Q_Legenda");
    prepare(qLegendaHabilitacao_, cdsLegendaHabilitacao_, "qLegendaHabilitacao");
    // Saved once so that each run restores the original text. Otherwise a second run would find no
    // marker to replace.
    savedReportSql_ = qRelatorio_.sql();
}

QString RastreabilidadeModel::anomalyFilter(Situacao situacao) {
    switch (situacao) {
        case Situacao::Conforme:
            return QStringLiteral(" WHERE ANOMALIAS IS NULL");
        case Situacao::NaoConforme:
            return QStringLiteral(" WHERE  ANOMALIAS IS NOT NULL");
        case Situacao::Todas:
            break;
    }
    // "Todas" yields an empty filter, and run() then skips the replacement.
    return {};
}

void RastreabilidadeModel::loadProductionLines() {
    cdsLinhaProducao_.close();
    cdsLinhaProducao_.open();
}

void RastreabilidadeModel::loadLots(double codigoEmpresa, DateTime data) {
    cdsLote_.close();
    // std::trunc drops the fraction of the day count; for example, 45000.75 becomes 45000, the
    // start of the same day.
    qLote_.setDateTime("DATA_ABATE", DateTime{std::trunc(data.days)});
    qLote_.setFloat("CODIGO_EMPRESA", codigoEmpresa);
    cdsLote_.open();
}

int RastreabilidadeModel::writeDestinations() {
    // Deleting first removes codes left under key 3 by an earlier run.
    r5::session::DeleteClausulaIn(connection_, kChaveDestinos);
    int stored = 0;
    for (const QString& linha : params_.destinos) {
        // Blank lines are neither stored nor counted; the lines "A" and "  " store 1 code.
        if (linha.trimmed().isEmpty()) continue;
        r5::session::InsertClausulaIn(connection_, kChaveDestinos,
                                      r5::session::TaggedValue::unicodeString(linha));
        ++stored;
    }
    return stored;
}

void RastreabilidadeModel::storeDestinations() { writeDestinations(); }

void RastreabilidadeModel::run() {
    filtrarDestino_ = 0;
    // filtrarDestino becomes 1 only when at least one code was stored.
    if (writeDestinations() > 0) filtrarDestino_ = 1;

    cdsRelatorio_.close();
    // The previous run's summaries and lot index no longer match the reopened data, so both are
    // reset.
    summariesOpened_ = false;
    lotRows_.clear();
    qRelatorio_.sql() = savedReportSql_;
    const QString filtro = anomalyFilter(params_.situacao);
    if (!filtro.isEmpty()) r5::session::ReplaceInSQL(qRelatorio_, kMarcadorAnomalias, filtro);
    bindRunParameters(qRelatorio_);
    cdsRelatorio_.open();
    addLotCounts(cdsRelatorio_);
    // Built after the lot counts are added, from the freshly opened dataset that the lot footers
    // will read.
    lotRows_.build(cdsRelatorio_);

    // companyOfChosenLine also positions cds_LinhaProducao on the chosen line.
    readEmissionOption(companyOfChosenLine());
}

void RastreabilidadeModel::checkChosenLineAndLot() {
    loadProductionLines();
    const double empresa = companyOfChosenLine();
    // 0 is the "not found" result of companyOfChosenLine.
    if (empresa == 0)
        throw r5::engine::ReportError(
            QString("Linha de produção %1 não disponível para as empresas do usuário.")
                .arg(params_.idLinhaProducao, 0, 'f', 0));
    // Lot 0 means every lot, so no lot check is made.
    if (params_.idLoteAbate == 0) return;
    loadLots(empresa, params_.dataAbate);
    const int id = cdsLote_.fieldByName("ID_LOTE_ABATE").index();
    for (int row = 0; row < cdsLote_.recordCount(); ++row)
        if (cdsLote_.value(row, id).toDouble() == params_.idLoteAbate) return;
    throw r5::engine::ReportError(
        QString("Lote %1 não encontrado na empresa da linha %2 nessa data.")
            .arg(params_.idLoteAbate, 0, 'f', 0)
            .arg(params_.idLinhaProducao, 0, 'f', 0));
}

// Shared by the main query and both summaries, so all three see the same filters and the
// filtrarDestino of the last run.
void RastreabilidadeModel::bindRunParameters(Query& query) const {
    query.setFloat("ID_LINHA_PRODUCAO", params_.idLinhaProducao);
    query.setDateTime("DATA_ABATE", params_.dataAbate);
    query.setFloat("SITUACAO", static_cast<double>(params_.situacao));
    query.setFloat("ID_LOTE_ABATE", params_.idLoteAbate);
    query.setFloat("FILTRAR_DESTINO", filtrarDestino_);
}

// Positions cds_LinhaProducao on the chosen line, as the drop-down list does, and
// gives its company; 0 when the line is not in the list.
double RastreabilidadeModel::companyOfChosenLine() {
    // Opens the list only when it is closed; checkChosenLineAndLot always reloads it first.
    if (!cdsLinhaProducao_.isActive()) loadProductionLines();
    const int id = cdsLinhaProducao_.fieldByName("ID_LINHA_PRODUCAO").index();
    const int empresa = cdsLinhaProducao_.fieldByName("CODIGO_EMPRESA").index();
    for (int row = 0; row < cdsLinhaProducao_.recordCount(); ++row) {
        if (cdsLinhaProducao_.value(row, id).toDouble() == params_.idLinhaProducao) {
            cdsLinhaProducao_.setRecNo(row);
            return cdsLinhaProducao_.value(row, empresa).toDouble();
        }
    }
    return 0;
}

void RastreabilidadeModel::readEmissionOption(double codigoEmpresa) {
    imprimiDataEmissao_ = false;
    Query query(connection_);
    query.sql() = reportSqlLines("Q_DataEmissao");
    query.setFloat("CODIGO_EMPRESA", codigoEmpresa);
    const r5::data::RowSet result = query.fetchAll();
    // True only when the first column of the first row is 1; no row, a null value or any other
    // number gives false.
    imprimiDataEmissao_ = !result.rows.empty() && !result.rows.front().front().isNull() &&
                          result.rows.front().front().toDouble() == 1.0;
}

void RastreabilidadeModel::loadLotLegends() {
    static const std::vector<int> none;
    const bool haLinha = cdsRelatorio_.isActive() && !cdsRelatorio_.eof();
    // A closed dataset or one at eof gives an empty row list, so keys 5 and 6 are written from no
    // rows.
    const std::vector<int>& linhas =
        haLinha ? lotRows_.rowsOf(cdsRelatorio_.fieldByName("SEQUENCIA").asInteger()) : none;
    writeLotLegends(connection_, cdsRelatorio_, linhas);
    cdsLegendaHabilitacao_.refresh();
    // cds_Legenda is skipped for "Conforme", the same case in which showReasonsLegend returns
    // false.
    if (params_.situacao != Situacao::Conforme) cdsLegenda_.refresh();
}

bool RastreabilidadeModel::showReasonsLegend() const {
    return params_.situacao != Situacao::Conforme && cdsLegenda_.isActive() &&
           !cdsLegenda_.isEmpty();
}

void RastreabilidadeModel::openSummaries() {
    // The flag stays false until both opens succeed, so a failing open leaves it false.
    summariesOpened_ = false;
    cdsResumo_.close();
    bindRunParameters(qResumo_);
    cdsResumo_.open();
    if (params_.resumoIdade) {
        cdsResumoIdade_.close();
        bindRunParameters(qResumoIdade_);
        cdsResumoIdade_.open();
    }
    summariesOpened_ = true;
}

}  // namespace r5::reports
