// Lot legends: keys 5 and 6 written per lot and summed by the legend statements.
#include <gtest/gtest.h>

#include "dataaccess/query.h"
#include "reports/anomaly_codes.h"
#include "reports/rastreabilidade_model.h"
#include "reports/report_fixture.h"
#include "reports/report_test_util.h"
#include "support/qt_printers.h"

namespace r5::reports::test {
namespace {

// Checks how anomaly code lists are split and how a lot's legends are built. The legend tests run
// the model for one line and day, put the report dataset's cursor on a row, and call
// loadLotLegends. They then check three things: the rows stored under IN-clause keys 5 and 6, the
// destination and reason legend datasets, and whether the reasons legend shows. A lot is chosen
// only by the current record, so run must come before setRecNo, and both must come before
// loadLotLegends.
TEST(AnomalyCodes, SplitAtCommasAndBlanks) {
    // Codes are split at commas and blanks, and outer blanks are trimmed. A blank before a comma
    // adds no code, so "HEM ," gives {"HEM", ""}. Each extra comma adds an empty code. "#" and "."
    // stay inside a code.
    const std::pair<QString, QStringList> cases[] = {
        {"", {}},
        {"HEM", {"HEM"}},
        {"HEM,CTM", {"HEM", "CTM"}},
        {"HEM, CTM", {"HEM", "CTM"}},
        {"HEM CTM", {"HEM", "CTM"}},
        {"  HEM  ", {"HEM"}},
        {"HEM,", {"HEM", ""}},
        {"HEM ,", {"HEM", ""}},
        {"HEM,,CTM", {"HEM", "", "CTM"}},
        {"I#D.I.A.,S#D.I", {"I#D.I.A.", "S#D.I"}},
    };
    for (const auto& [text, codes] : cases)
        EXPECT_EQ(splitAnomalyCodes(text), codes) << text.toStdString();
}

class LotLegends : public ::testing::Test {
  protected:
    // Members are initialized before this body runs, so the shared database is pointed at a
    // connection the model already holds.
    LotLegends() { ReportDatabase::instance().configure(connection); }

    // Leaves the lot and destination filters at their defaults, so every lot of the line is
    // reported.
    void run(Situacao situacao) {
        auto& p = model.parameters();
        p.idLinhaProducao = kLinhaBandas;
        p.dataAbate = day(kDataAbate);
        p.situacao = situacao;
        model.run();
    }

    QStringList clausulaIn(int chave) { return r5::reports::test::clausulaIn(connection, chave); }

    r5::data::Connection connection;
    // Declared after connection so that it is constructed with an already built connection.
    RastreabilidadeModel model{connection};
};

TEST_F(LotLegends, KeysAndLegendsOfEachLot) {
    run(Situacao::Todas);
    auto& ds = model.cds_Relatorio();
    struct Case {
        int row;  // a row of the lot whose footer prints
        QStringList chave5, chave6, habilitacoes, motivos;
    };
    // Rows 2 and 9 lie in different lots. Counts add up over a lot: for example, two key-6 entries
    // of I#D.I.A. become one legend line with a count of 2.
    const Case cases[] = {
        {2,
         {"CHN | 1", "CHN | 1", "CHN | 1", "UE | 1", "UE | 1", "UE | 1"},
         {"CTM | 1", "HEM | 1", "I#D.I.A. | 1", "I#D.I.A. | 1", "S#D.I.A. | 1"},
         {"UE | União Europeia | 3", "CHN | China | 3"},
         {"CTM | Contusão | 1", "HEM | Hematoma | 1", "I#D.I.A. | Idade divergente | 2",
          "S#D.I.A. | Sexo divergente | 1"}},
        // Lot 2: GRX is of another kind; MI has no priority and comes last; XYZ is no reason.
        {9,
         {"GRX | 1", "GRX | 1", "MI | 1", "UE | 1"},
         {"I#D.I.A. | 1", "S#D.I.A. | 1", "XYZ | 1"},
         {"UE | União Europeia | 1", "MI | Mercado Interno | 1"},
         {"I#D.I.A. | Idade divergente | 1", "S#D.I.A. | Sexo divergente | 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        ds.setRecNo(c.row);
        model.loadLotLegends();
        // Loading the legends must leave the cursor on the row it was called for.
        EXPECT_EQ(ds.recNo(), c.row);
        EXPECT_EQ(clausulaIn(5), c.chave5);
        EXPECT_EQ(clausulaIn(6), c.chave6);
        EXPECT_EQ(table(model.cdsLegendaHabilitacao(), {"SIGLA", "DESCRICAO", "QTDE"}),
                  c.habilitacoes);
        EXPECT_EQ(table(model.cds_Legenda(), {"CODIGO", "DESCRICAO", "QTDE"}), c.motivos);
        EXPECT_TRUE(model.showReasonsLegend());
    }
}

TEST_F(LotLegends, SituationConformeNeverShowsReasons) {
    run(Situacao::Conforme);
    model.loadLotLegends();
    // With Conforme the reason legend dataset is never opened, but the destination legend is still
    // filled.
    EXPECT_FALSE(model.cds_Legenda().isActive());
    EXPECT_FALSE(model.showReasonsLegend());
    EXPECT_EQ(table(model.cdsLegendaHabilitacao(), {"SIGLA", "QTDE"}), QStringList({"UE | 2"}));
}

TEST_F(LotLegends, LotWithoutAnomaliesHidesReasons) {
    auto& p = model.parameters();
    p.idLinhaProducao = kLinhaSemBanda;
    p.dataAbate = day(kDataAbate);
    p.situacao = Situacao::Todas;
    p.destinos = {"MI"};
    model.run();
    model.cds_Relatorio().setRecNo(1);  // animal 8: no anomalies, but animal 7 has HEM
    model.loadLotLegends();
    // The reasons legend follows the whole lot and not the current row.
    EXPECT_TRUE(model.showReasonsLegend());
    // The same model is run again on another line; the destination filter is cleared so it does
    // not carry over.
    p.idLinhaProducao = kLinhaSemParam;
    p.destinos = {};
    model.run();
    model.loadLotLegends();
    EXPECT_FALSE(model.showReasonsLegend());
    EXPECT_EQ(table(model.cdsLegendaHabilitacao(), {"SIGLA", "QTDE"}), QStringList({"UE | 1"}));
}

}  // namespace
}  // namespace r5::reports::test
