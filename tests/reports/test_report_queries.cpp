// The report's statements on the hand-built fixture (report_fixture.cpp).
#include <gtest/gtest.h>

#include "dataaccess/db_error.h"
#include "dataaccess/query.h"
#include "reports/rastreabilidade_model.h"
#include "reports/report_fixture.h"
#include "reports/report_sql.h"
#include "reports/report_test_util.h"
#include "support/qt_printers.h"

namespace r5::reports::test {
namespace {

// Runs the report model against the hand-built fixture database, which is configured on a fresh
// connection for each test. Each test sets model parameters, then calls run, openSummaries,
// loadLots or the other loaders. It compares the resulting datasets as rows whose columns are
// joined by " | ". Some tests also read the SQL text the model kept or changed, or the IN-clause
// rows it stored.
class ReportQueries : public ::testing::Test {
  protected:
    ReportQueries() { ReportDatabase::instance().configure(connection); }

    // Runs the main query for line 10 on the fixture's day.
    void runLine(double linha, Situacao situacao = Situacao::Todas, double lote = 0,
                 QStringList destinos = {}) {
        // Every filter is set on each call because the model keeps its parameters between runs
        // within a test.
        auto& p = model.parameters();
        p.idLinhaProducao = linha;
        p.dataAbate = day(kDataAbate);
        p.idLoteAbate = lote;
        p.situacao = situacao;
        p.destinos = std::move(destinos);
        model.run();
    }

    QStringList clausulaIn(int chave) { return r5::reports::test::clausulaIn(connection, chave); }

    r5::data::Connection connection;
    RastreabilidadeModel model{connection};
};

// CONFORME and NAO_CONFORME hold the lot's count on rows of that situation and 0 elsewhere; the
// TOTAL_ columns hold the lot's counts on every row.
const QStringList kRowColumns = {
    "SEQUENCIA",         "SEQUENCIA_ABATE", "BANDA", "SIGLA",    "SITUACAO",     "ANOMALIAS",
    "SITUACAO_IDADE",    "SITUACAO_SEXO",   "DIA",   "CONFORME", "NAO_CONFORME", "TOTAL_CONFORME",
    "TOTAL_NAO_CONFORME"};

TEST_F(ReportQueries, MainRowsWithBandsFallbacksConformityAndLotCounts) {
    runLine(kLinhaBandas);
    // Animal 1: B falls back to nothing, has its own B destination (CHN).
    // Animal 2: no final classification: lot's destination (UE), "Não Conforme"; no DIA.
    // Animal 3: B falls back to the final classification; age reason harmless at CHN.
    // Animal 4: B at UE where age and sex reasons disqualify; unknown code XYZ on A.
    // Animal 6 (order without receipt) is absent; animal 5's DIA "0007" shows "7".
    const QStringList expected = {
        "2 | 1 | A | UE | Conforme | <null> | Conforme | Conforme | 123 | 3 | 0 | 3 | 3",
        "2 | 1 | B | CHN | Não Conforme | HEM | Conforme | Conforme | 123 | 0 | 3 | 3 | 3",
        "2 | 2 | A | UE | Não Conforme | I#D.I.A.,CTM | Não Conforme | Conforme | S/DIA | 0 | 3 | "
        "3 | 3",
        "2 | 2 | B | UE | Não Conforme | <null> | Conforme | Conforme | S/DIA | 0 | 3 | 3 | 3",
        "2 | 3 | A | CHN | Conforme | I#D.I.A. | Conforme | Conforme | 4560 | 3 | 0 | 3 | 3",
        "2 | 3 | B | CHN | Conforme | S#D.I.A. | Conforme | Conforme | 4560 | 3 | 0 | 3 | 3",
        "10 | 4 | A | MI | Conforme | XYZ | Conforme | Conforme | S/DIA | 3 | 0 | 3 | 1",
        "10 | 4 | B | UE | Não Conforme | I#D.I.A.,S#D.I.A. | Não Conforme | Não Conforme | S/DIA "
        "| 0 | 1 | 3 | 1",
        "10 | 5 | A | GRX | Conforme | <null> | Conforme | Conforme | 7 | 3 | 0 | 3 | 1",
        "10 | 5 | B | GRX | Conforme | <null> | Conforme | Conforme | 7 | 3 | 0 | 3 | 1",
    };
    // Worked example for lot 10: 4A, 5A and 5B are Conforme and 4B is not. That gives 3 | 0 | 3 |
    // 1 on the Conforme rows and 0 | 1 | 3 | 1 on 4B.
    EXPECT_EQ(table(model.cds_Relatorio(), kRowColumns), expected);
}

TEST_F(ReportQueries, PageAndLotColumns) {
    runLine(kLinhaBandas);
    const auto& ds = model.cds_Relatorio();
    ASSERT_EQ(ds.recordCount(), 10);
    const QStringList columns = {"PROPRIEDADE_RURAL",
                                 "PECUARISTA",
                                 "NUMERO_LOTE",
                                 "BRINCO",
                                 "SEQUENCIA_COLUNA",
                                 "DESCRICAO_LINHA_PRODUCAO",
                                 "SIF",
                                 "USUARIO",
                                 "P_LOTE",
                                 "P_HABILITACAO",
                                 "SITUACAO_FILTRO",
                                 "ID_LOTE_ABATE",
                                 "PROCEDENCIA_CURRAL",
                                 "PROCEDENCIA_CLASSFINAL"};
    EXPECT_EQ(
        table(ds, columns).at(1),
        "Fazenda Boa Vista - Campo Grande/MS | João Silva | 5001 | BR001 | 1 | Linha Bovinos | "
        "Serviço de Inspeção Federal - 1234A - Unidade Norte | RELATORIO | <Todos> | <Todas> | "
        "<Todas> | 1 | 1 | 2");
    // Only the date part is compared, because the parameter is stored as a date-time.
    EXPECT_EQ(model.cds_Relatorio().fieldByName("P_DATA_ABATE").asDateTime().date(), kDataAbate);
}

// SIF is included to check the inspection text built from each company's data.
TEST_F(ReportQueries, CompaniesWithoutBandsGiveOneRowAB) {
    struct Case {
        double linha;
        QStringList rows;
    };
    const QStringList columns = {"SEQUENCIA_ABATE", "BANDA",     "SIGLA",
                                 "SITUACAO",        "ANOMALIAS", "SIF"};
    // Line 20: bands off in the parameter row; B's own destination (UE) is ignored;
    // the SIF comes from the company with its town. Line 30: no parameter row; its
    // band-"A" event is not an "AB" anomaly.
    const Case cases[] = {
        {kLinhaSemBanda,
         {"1 | AB | MI | Conforme | HEM | Serviço de Inspeção Federal - 999 - Dourados-MS",
          "2 | AB | MI | Não Conforme | <null> | Serviço de Inspeção Federal - 999 - Dourados-MS"}},
        {kLinhaSemParam,
         {"1 | AB | UE | Conforme | <null> | Serviço de Inspeção Federal - 777 - Planta Sul"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.linha);
        runLine(c.linha);
        EXPECT_EQ(table(model.cds_Relatorio(), columns), c.rows);
    }
}

// The filter keeps a row by whether ANOMALIAS is null, not by its SITUACAO. The lot totals are
// then counted over the kept rows only. For example, with Conforme, lot 2 keeps 1A (Conforme) and
// 2B (Não Conforme), which gives 1 | 1.
TEST_F(ReportQueries, AnomalyFilterOfSituationKeepsRowsByAnomalyListNotConformity) {
    struct Case {
        Situacao situacao;
        QStringList rows;  // sequence, band, situation, lot totals
    };
    const QStringList columns = {"SEQUENCIA_ABATE", "BANDA",          "SITUACAO",
                                 "SITUACAO_FILTRO", "TOTAL_CONFORME", "TOTAL_NAO_CONFORME"};
    const Case cases[] = {
        {Situacao::Conforme,
         {"1 | A | Conforme | Conforme | 1 | 1", "2 | B | Não Conforme | Conforme | 1 | 1",
          "5 | A | Conforme | Conforme | 2 | 0", "5 | B | Conforme | Conforme | 2 | 0"}},
        {Situacao::NaoConforme,
         {"1 | B | Não Conforme | Não Conforme | 2 | 2",
          "2 | A | Não Conforme | Não Conforme | 2 | 2", "3 | A | Conforme | Não Conforme | 2 | 2",
          "3 | B | Conforme | Não Conforme | 2 | 2", "4 | A | Conforme | Não Conforme | 1 | 1",
          "4 | B | Não Conforme | Não Conforme | 1 | 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.situacao));
        runLine(kLinhaBandas, c.situacao);
        EXPECT_EQ(table(model.cds_Relatorio(), columns), c.rows);
    }
    // Each run starts from the saved text: one replacement at most, marker kept for "Todas".
    EXPECT_EQ(model.Q_Relatorio().text().count("ANOMALIAS IS"), 1);
    // After the last run, Não Conforme, the marker has been replaced by the not-null condition.
    EXPECT_TRUE(model.Q_Relatorio().sql().contains(" WHERE  ANOMALIAS IS NOT NULL"));
    EXPECT_EQ(model.savedReportSql().count("/*AND*/"), 1);
    EXPECT_EQ(model.savedReportSql().first(), "SELECT /*PRG#8423*/");
    runLine(kLinhaBandas, Situacao::Todas);
    // With Todas, the saved text is used unchanged.
    EXPECT_EQ(model.Q_Relatorio().sql(), model.savedReportSql());
    EXPECT_TRUE(model.savedReportSql().contains("/*AND*/"));
}

TEST_F(ReportQueries, LotParameterAndHeaderLot) {
    // Choosing lot 1 leaves its six rows, and its number is printed on each of them.
    runLine(kLinhaBandas, Situacao::Todas, kLote1);
    const auto& ds = model.cds_Relatorio();
    EXPECT_EQ(ds.recordCount(), 6);
    for (int row = 0; row < ds.recordCount(); ++row) {
        EXPECT_EQ(cell(ds, row, "P_LOTE"), "5001");
        EXPECT_EQ(cell(ds, row, "SEQUENCIA"), "2");
    }
}

// Blank lines count as no destination. Codes are trimmed before comparing. An unknown code still
// turns the filter on. For example, UE keeps 1A, 2A, 2B and 4B, which is 4 rows, and adding CHN
// adds 1B, 3A and 3B, which makes 7. With several codes the header lists them joined by commas, in
// either order.
TEST_F(ReportQueries, DestinationFilterAndHabilitacao) {
    struct Case {
        QStringList destinos;  // lines as typed
        int filtrar;
        int rows;
        QStringList habilitacao;  // any of these
    };
    const Case cases[] = {
        {{}, 0, 10, {"<Todas>"}},
        {{"", "   "}, 0, 10, {"<Todas>"}},
        {{"UE"}, 1, 4, {"União Europeia"}},
        {{"  UE "}, 1, 4, {"União Europeia"}},  // compared without its blanks
        {{"UE", "", "CHN"}, 1, 7, {"UE,CHN", "CHN,UE"}},
        {{"ZZZ"}, 1, 0, {}},
        {{"ZZZ", "UE"}, 1, 4, {"ZZZ,UE", "UE,ZZZ"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destinos.join('/').toStdString());
        runLine(kLinhaBandas, Situacao::Todas, 0, c.destinos);
        EXPECT_EQ(model.filtrarDestino(), c.filtrar);
        const auto& ds = model.cds_Relatorio();
        ASSERT_EQ(ds.recordCount(), c.rows);
        for (int row = 0; row < ds.recordCount(); ++row)
            EXPECT_TRUE(c.habilitacao.contains(cell(ds, row, "P_HABILITACAO")))
                << cell(ds, row, "P_HABILITACAO").toStdString();
    }
    // The codes are stored as typed, blank lines left out.
    runLine(kLinhaBandas, Situacao::Todas, 0, {" UE ", "", "CHN"});
    // Key 3 holds the codes untrimmed.
    EXPECT_EQ(clausulaIn(3), QStringList({" UE  | <null>", "CHN | <null>"}));
}

// The summaries follow the situation filter. For example, under Todas, União Europeia counts 1A as
// Conforme and 2A, 2B and 4B as Não Conforme, giving 1 | 3 | 4.
TEST_F(ReportQueries, SummariesBySituationDestinationAndAge) {
    struct Case {
        Situacao situacao;
        QStringList destinos;
        QStringList idades;
    };
    const Case cases[] = {
        {Situacao::Todas,
         {"China | 2 | 1 | 3", "Graxaria | 2 | 0 | 2", "Mercado Interno | 1 | 0 | 1",
          "União Europeia | 1 | 3 | 4"},
         {"0-12 meses | 2 | 2 | 4", "12-24 meses | 4 | 0 | 4", "Não Informada | 0 | 2 | 2"}},
        {Situacao::Conforme,
         {"China | 2 | 0 | 2", "Graxaria | 2 | 0 | 2", "Mercado Interno | 1 | 0 | 1",
          "União Europeia | 1 | 0 | 1"},
         {"0-12 meses | 2 | 0 | 2", "12-24 meses | 4 | 0 | 4"}},
        {Situacao::NaoConforme,
         {"China | 0 | 1 | 1", "União Europeia | 0 | 3 | 3"},
         {"0-12 meses | 0 | 2 | 2", "Não Informada | 0 | 2 | 2"}},
    };
    const QStringList counts = {"RESUMO_CONFORME", "RESUMO_NAO_CONFORME", "RESUMO_TOTAL"};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.situacao));
        runLine(kLinhaBandas, c.situacao);
        // Summaries are opened only after run, on the rows that run selected.
        model.openSummaries();
        // In the order printed, which is the same on every database.
        EXPECT_EQ(table(model.CDS_RESUMO(), QStringList{"DESTINO"} + counts), c.destinos);
        EXPECT_EQ(table(model.cds_Resumo_Idade(), QStringList{"DESCRICAO_IDADE"} + counts),
                  c.idades);
    }
}

TEST_F(ReportQueries, AgeSummaryIsNotRunWhenOff) {
    runLine(kLinhaBandas);
    // The flag is changed after run and read when the summaries open.
    model.parameters().resumoIdade = false;
    model.openSummaries();
    EXPECT_TRUE(model.CDS_RESUMO().isActive());
    EXPECT_FALSE(model.cds_Resumo_Idade().isActive());
}

TEST_F(ReportQueries, LotListOrderedByTextWithTodos) {
    model.loadLots(kEmpresaBandas, day(kDataAbate));
    EXPECT_EQ(table(model.cds_Lote(), {"ID_LOTE_ABATE", "PROPRIEDADE_RURAL"}),
              QStringList({"2 | ( 10 )Maria Souza - Sítio Alegre",
                           "1 | ( 2 )João Silva - Fazenda Boa Vista",
                           "3 | ( 3 )João Silva - Fazenda Boa Vista", "0 | < Todos >"}));
    // A time of day on the chosen date is cut off.
    r5::data::DateTime comHora = day(kDataAbate);
    // Adds 18 hours to the date; the lot count must not change.
    comHora.days += 0.75;
    model.loadLots(kEmpresaBandas, comHora);
    EXPECT_EQ(model.cds_Lote().recordCount(), 4);
    model.loadLots(kEmpresaBandas, day(kDataSemLotes));
    EXPECT_EQ(table(model.cds_Lote(), {"ID_LOTE_ABATE", "PROPRIEDADE_RURAL"}),
              QStringList({"0 | < Todos >"}));
}

// The current company's lines come first with CAMPO_ORDEM 1, and the other companies' lines follow
// with 2.
TEST_F(ReportQueries, ProductionLinesCurrentCompanyFirstAndPermitted) {
    struct Case {
        double empresa;
        QStringList linhas;
    };
    const Case cases[] = {
        {1, {"10 | 1 | 1", "13 | 1 | 1", "21 | 2 | 2", "20 | 2 | 2", "30 | 3 | 2"}},
        {2, {"21 | 2 | 1", "20 | 2 | 1", "30 | 3 | 2", "10 | 1 | 2", "13 | 1 | 2"}},
    };
    for (const Case& c : cases) {
        // A separate connection is used because each case configures the shared database for a
        // different company.
        r5::data::Connection other;
        ReportDatabase::instance().configure(other, c.empresa);
        RastreabilidadeModel m(other);
        m.loadProductionLines();
        EXPECT_EQ(m.Q_LinhaProducao().sql().first(), "SELECT /*PRG#8422*/");
        EXPECT_EQ(
            table(m.cds_LinhaProducao(), {"ID_LINHA_PRODUCAO", "CODIGO_EMPRESA", "CAMPO_ORDEM"}),
            c.linhas);
    }
}

TEST_F(ReportQueries, EmissionDateOptionOfTheChosenLinesCompany) {
    model.loadProductionLines();
    const std::pair<double, bool> cases[] = {
        {kLinhaBandas, true}, {kLinhaSemBanda, false}, {kLinhaSemParam, false}, {999, false}};
    for (const auto& [linha, esperado] : cases) {
        runLine(linha);
        EXPECT_EQ(model.imprimiDataEmissao(), esperado) << linha;
    }
}

TEST_F(ReportQueries, DestinationLookupOffersKindPNotYetChosen) {
    // "CHN " with a trailing blank still keeps CHN out of the lookup, and the blank line is
    // ignored.
    model.parameters().destinos = {"CHN ", ""};
    model.storeDestinations();
    r5::data::Query q(connection);
    q.setText(destinationLookupSql());
    r5::data::Dataset ds(q);
    ds.open();
    EXPECT_EQ(table(ds, {"SEL", "Destino", "Descrição", "ATIVO"}),
              QStringList({"0 | UE | União Europeia | 1", "0 | EUA | Estados Unidos | 1",
                           "0 | MI | Mercado Interno | 1"}));
    // No run was made, so the destination filter stays off.
    EXPECT_EQ(model.filtrarDestino(), 0);
}

}  // namespace
}  // namespace r5::reports::test
