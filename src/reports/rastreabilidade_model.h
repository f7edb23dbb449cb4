#pragma once
// The data side of the report "R5 - Rastreabilidade Abate Analítico": its queries and
// in-memory datasets, the run parameters, and the operations that the report window
// and a headless run share. Nothing here depends on widgets.
#include <QStringList>
#include <cstdint>

#include "dataaccess/connection.h"
#include "dataaccess/dataset.h"
#include "dataaccess/query.h"
#include "dataaccess/value.h"
#include "reports/lot_legends.h"

namespace r5::reports {

// Item indexes of the situation choice ("Conforme", "Não Conforme", "Todas").
enum class Situacao : int { Conforme = 0, NaoConforme = 1, Todas = 2 };

struct RunParameters {
    double idLinhaProducao = 0;    // key of the chosen production line (0: none)
    r5::data::DateTime dataAbate;  // slaughter date, bound as chosen
    double idLoteAbate = 0;        // chosen lot, 0 for "< Todos >"
    QStringList destinos;          // lines of the destination box, as typed
    Situacao situacao = Situacao::Todas;
    bool resumoIdade = true;  // fetch the summary by age bracket
};

class RastreabilidadeModel {
  public:
    explicit RastreabilidadeModel(r5::data::Connection& connection);
    RastreabilidadeModel(const RastreabilidadeModel&) = delete;
    RastreabilidadeModel& operator=(const RastreabilidadeModel&) = delete;

    RunParameters& parameters() { return params_; }
    const RunParameters& parameters() const { return params_; }

    // Opens cds_LinhaProducao (current company's lines first).
    void loadProductionLines();
    // Opens cds_Lote for a company and the day part of a date; "< Todos >" is always there.
    void loadLots(double codigoEmpresa, r5::data::DateTime data);

    // Rewrites key 3 from the destination lines (blank lines skipped, others stored as
    // typed) without touching filtrarDestino; the destination lookup does this first.
    void storeDestinations();
    // The user's right to the chosen line and lot, as the window's lists give it: the line
    // must be among cds_LinhaProducao's (the user's companies), a lot other than 0 among
    // its company's lots of the day. Throws ReportError naming the one refused.
    void checkChosenLineAndLot();

    // The run: key 3 and filtrarDestino, the saved text with the situation's anomaly
    // filter, the bindings, cds_Relatorio opened with its per-lot counts added, and the
    // emission-date option read for the company of the chosen production line.
    void run();
    bool imprimiDataEmissao() const { return imprimiDataEmissao_; }
    std::int32_t filtrarDestino() const { return filtrarDestino_; }

    // Lot footer: rewrites keys 5 and 6 for the lot of cds_Relatorio's current row
    // (cursor left where it was), reopens cdsLegendaHabilitacao and, unless the
    // situation is "Conforme", cds_Legenda.
    void loadLotLegends();
    // Whether the reasons legend of the current lot is printed.
    bool showReasonsLegend() const;

    // Summary: opens CDS_RESUMO and, when resumoIdade is set, cds_Resumo_Idade.
    void openSummaries();
    // Whether the summaries were opened for the last run (by its summary band or an export).
    bool summariesOpened() const { return summariesOpened_; }

    // The text of Q_Relatorio as designed, with its marker "/*AND*/".
    const QStringList& savedReportSql() const { return savedReportSql_; }

    r5::data::Query& Q_LinhaProducao() { return qLinhaProducao_; }
    r5::data::Query& Q_Lote() { return qLote_; }
    r5::data::Query& Q_Relatorio() { return qRelatorio_; }
    r5::data::Query& Q_RESUMO() { return qResumo_; }
    r5::data::Query& Q_Resumo_Idade() { return qResumoIdade_; }
    r5::data::Query& Q_Legenda() { return qLegenda_; }
    r5::data::Query& qLegendaHabilitacao() { return qLegendaHabilitacao_; }

    r5::data::Dataset& cds_LinhaProducao() { return cdsLinhaProducao_; }
    r5::data::Dataset& cds_Lote() { return cdsLote_; }
    r5::data::Dataset& cds_Relatorio() { return cdsRelatorio_; }
    r5::data::Dataset& CDS_RESUMO() { return cdsResumo_; }
    r5::data::Dataset& cds_Resumo_Idade() { return cdsResumoIdade_; }
    r5::data::Dataset& cds_Legenda() { return cdsLegenda_; }
    r5::data::Dataset& cdsLegendaHabilitacao() { return cdsLegendaHabilitacao_; }

    // The marker replacement of each situation; empty for "Todas".
    static QString anomalyFilter(Situacao situacao);

  private:
    int writeDestinations();  // the number of codes stored under key 3
    void bindRunParameters(r5::data::Query& query) const;
    double companyOfChosenLine();
    void readEmissionOption(double codigoEmpresa);

    r5::data::Connection& connection_;
    RunParameters params_;
    std::int32_t filtrarDestino_ = 0;
    bool imprimiDataEmissao_ = false;
    bool summariesOpened_ = false;
    QStringList savedReportSql_;
    LotRowIndex lotRows_;

    r5::data::Query qLinhaProducao_, qLote_, qRelatorio_, qResumo_, qResumoIdade_, qLegenda_,
        qLegendaHabilitacao_;
    r5::data::Dataset cdsLinhaProducao_, cdsLote_, cdsRelatorio_, cdsResumo_, cdsResumoIdade_,
        cdsLegenda_, cdsLegendaHabilitacao_;
};

}  // namespace r5::reports
