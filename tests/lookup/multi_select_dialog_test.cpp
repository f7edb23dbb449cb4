// The multi-select lookup over the destination table, driven through real widgets.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "lookup/lookup_fixture.h"
#include "lookup/pesquisa_global7_report.h"
#include "support/qt_printers.h"

using namespace r5::lookup;
using namespace r5::lookup::test;

namespace {

// The warning the dialog shows when both active-state boxes end up unchecked.
const QString kNoActiveState = "Informe uma das situações, \"Ativo\" ou \"Inativo\" !";

// Each test gets a fresh database and a new dialog bound to its connection.
class MultiSelectLookup : public ::testing::Test {
  protected:
    void SetUp() override { dialog = std::make_unique<TF_PesquisaGlobal7Report>(db.connection); }

    // Opens the destination lookup and runs `script` in it.
    std::optional<QStringList> openDestinations(
        std::function<void(TF_PesquisaGlobal7Report*)> script) {
        // The parameters are set before every Open because the tests expect Open to reset
        // parametrosPesquisa to its defaults. The script is registered before Open because Open
        // blocks until the dialog closes.
        dialog->parametrosPesquisa.Sql = kDestinationSql;
        dialog->parametrosPesquisa.utilizaMultiplasSelecao = true;
        whenModal<TF_PesquisaGlobal7Report>(std::move(script));
        return dialog->Open();
    }

    template <typename W>
    static W* child(QWidget* d, const char* name) {
        // A missing widget records a failure here and is still returned as null.
        W* w = d->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static void click(QWidget* d, const char* name) { child<QAbstractButton>(d, name)->click(); }
    static QStringList codes(TF_PesquisaGlobal7Report* d) {
        QStringList list;
        // Column 1 of the result holds the Destino code.
        for (int r = 0; r < d->result().recordCount(); ++r)
            list.append(d->result().value(r, 1).toString());
        return list;
    }
    static QStringList marks(TF_PesquisaGlobal7Report* d) {
        QStringList list;
        for (int r = 0; r < d->result().recordCount(); ++r)
            list.append(isChecked(d->result(), r) ? "x" : "-");
        return list;
    }
    static void check(TF_PesquisaGlobal7Report* d, int row) {
        // Goes through the model's setData, the same path as the grid's check box.
        d->model().setData(d->model().index(row, 0), Qt::Checked, Qt::CheckStateRole);
    }
    // The F3 command: runs even with an empty search text, when the button is disabled.
    static void f3(QWidget* d) { child<QAction>(d, "Pesquisar1")->trigger(); }
    static void search(TF_PesquisaGlobal7Report* d, const QString& text) {
        // Sets the search text, then presses the find button.
        child<QLineEdit>(d, "Word_Search")->setText(text);
        click(d, "B_Localiza");
    }

    LookupDatabase db;
    std::unique_ptr<TF_PesquisaGlobal7Report> dialog;
};

// Checks the state at opening. The column list has only Destino and Descrição, and Descrição is
// preselected with "Contendo". Both panels are visible, and the ATIVO column is hidden. Only
// active rows are listed, ordered by priority. OK returns the checked codes.
TEST_F(MultiSelectLookup, DestinationStatementOpensReadyAndReturnsCheckedCodes) {
    QStringList columns, visibleHeaders, rows;
    QString column, op;
    bool activePanel = false, selectionPanel = false, stretched = false;
    auto chosen = openDestinations([&](TF_PesquisaGlobal7Report* d) {
        auto* list = child<QComboBox>(d, "ComboBox1");
        for (int i = 0; i < list->count(); ++i) columns.append(list->itemText(i));
        column = list->currentText();
        op = child<QComboBox>(d, "ComboBox2")->currentText();
        activePanel = child<QWidget>(d, "pnlAtivo")->isVisible();
        selectionPanel = child<QWidget>(d, "pnlMultiplasSelecao")->isVisible();
        auto* grid = child<QTableView>(d, "cxGrid1");
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            if (!grid->isColumnHidden(c))
                visibleHeaders.append(grid->model()->headerData(c, Qt::Horizontal).toString());
        }
        stretched = grid->horizontalHeader()->sectionResizeMode(2) == QHeaderView::Stretch;
        rows = codes(d);
        // OB (row 3) is checked before CN (row 1).
        check(d, 3);
        check(d, 1);
        click(d, "B_OK");
    });
    EXPECT_EQ(columns, (QStringList{"Destino", "Descrição"}));
    EXPECT_EQ(column, QString("Descrição"));
    EXPECT_EQ(op, QString("Contendo"));
    EXPECT_TRUE(activePanel);
    EXPECT_TRUE(selectionPanel);
    EXPECT_EQ(visibleHeaders, (QStringList{"", "Destino", "Descrição"}));
    EXPECT_TRUE(stretched);
    EXPECT_EQ(rows, (QStringList{"UE", "CN", "HL", "OB", "US"}));  // active only, by priority
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, (QStringList{"CN", "OB"}));  // row order, not click order
    EXPECT_EQ(dialog->parametrosPesquisa, TParametrosPesquisa{});
}

// OK with nothing checked gives an engaged empty list. Cancel gives std::nullopt even with a row
// checked, and so does Escape in the grid. Each outcome leaves the parameters reset.
TEST_F(MultiSelectLookup, OkWithoutChecksGivesEmptyListAndCancelGivesNothing) {
    auto ok = openDestinations([](TF_PesquisaGlobal7Report* d) { click(d, "B_OK"); });
    ASSERT_TRUE(ok.has_value());
    EXPECT_TRUE(ok->isEmpty());
    EXPECT_EQ(dialog->parametrosPesquisa, TParametrosPesquisa{});

    auto cancelled = openDestinations([](TF_PesquisaGlobal7Report* d) {
        check(d, 0);
        click(d, "B_Cancela");
    });
    EXPECT_FALSE(cancelled.has_value());
    EXPECT_EQ(dialog->parametrosPesquisa, TParametrosPesquisa{});

    auto escaped = openDestinations([](TF_PesquisaGlobal7Report* d) {
        QTest::keyClick(d->findChild<QTableView*>("cxGrid1"), Qt::Key_Escape);
    });
    EXPECT_FALSE(escaped.has_value());
    EXPECT_EQ(dialog->parametrosPesquisa, TParametrosPesquisa{});
}

// A user search that finds only CN ends the dialog with CN. The search text carries over to the
// next Open, whose opening search also finds one row but leaves the dialog open. OK then returns
// that row.
TEST_F(MultiSelectLookup, UserSearchFindingOneRowAcceptsItButTheOpeningSearchDoesNot) {
    auto found = openDestinations([](TF_PesquisaGlobal7Report* d) { search(d, "china"); });
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, QStringList{"CN"});

    // The search text carries over: the next opening finds one row and stays open.
    bool openAfterShow = false;
    QString carried;
    auto reopened = openDestinations([&](TF_PesquisaGlobal7Report* d) {
        carried = child<QLineEdit>(d, "Word_Search")->text();
        // Lets queued events run, so a delayed automatic accept would already have closed the
        // dialog before the check.
        QTest::qWait(50);
        openAfterShow = d->isVisible() && d->result().recordCount() == 1;
        click(d, "B_OK");
    });
    EXPECT_EQ(carried, QString("china"));
    EXPECT_TRUE(openAfterShow);
    ASSERT_TRUE(reopened.has_value());
    EXPECT_EQ(*reopened, QStringList{"CN"});  // the one row, though unchecked
}

// An F3 search clears every check. Toggling chkInativos reruns the query with inactive rows
// included, which adds RU in its priority place, and clears the checks again.
TEST_F(MultiSelectLookup, NewSearchAndActiveBoxesDiscardChecks) {
    QStringList afterSearch, afterBoxes, rowsWithInactive, rowsOneLeft;
    bool stillOpen = false;
    openDestinations([&](TF_PesquisaGlobal7Report* d) {
        check(d, 0);
        check(d, 2);
        f3(d);
        afterSearch = marks(d);
        check(d, 1);
        click(d, "chkInativos");
        afterBoxes = marks(d);
        rowsWithInactive = codes(d);
        child<QLineEdit>(d, "Word_Search")->setText("ússia");
        click(d, "chkAtivos");  // only inactive rows: one row, the window stays open
        rowsOneLeft = codes(d);
        stillOpen = d->isVisible();
        click(d, "B_Cancela");
    });
    EXPECT_EQ(afterSearch, (QStringList{"-", "-", "-", "-", "-"}));
    // Six rows, none checked, once the inactive row joins.
    EXPECT_EQ(afterBoxes, (QStringList(6, "-")));
    EXPECT_EQ(rowsWithInactive, (QStringList{"UE", "CN", "RU", "HL", "OB", "US"}));
    EXPECT_EQ(rowsOneLeft, QStringList{"RU"});
    EXPECT_TRUE(stillOpen);
}

// The current row is chosen through the grid. Select-all marks all five rows, invert clears them,
// and the grid's current row stays at 2.
TEST_F(MultiSelectLookup, SelectAllThenInvertLeavesNothingCheckedAndKeepsTheCurrentRow) {
    QStringList allMarks, finalMarks;
    int currentBefore = -1, currentAfter = -1;
    openDestinations([&](TF_PesquisaGlobal7Report* d) {
        auto* grid = child<QTableView>(d, "cxGrid1");
        grid->setCurrentIndex(grid->model()->index(2, 1));
        currentBefore = d->result().recNo();
        click(d, "b_SelecionarTodos");
        allMarks = marks(d);
        click(d, "b_InverterSelecao");
        finalMarks = marks(d);
        currentAfter = grid->currentIndex().row();
        click(d, "B_Cancela");
    });
    EXPECT_EQ(currentBefore, 2);
    EXPECT_EQ(allMarks, QStringList(5, "x"));
    EXPECT_EQ(finalMarks, QStringList(5, "-"));
    EXPECT_EQ(currentAfter, 2);
}

// chkInativos starts unchecked, so unchecking chkAtivos leaves no state to filter on. The warning
// appears, both boxes remain unchecked, and the same warning comes from F3. No statement reaches
// the trace table, and the five rows already shown are kept.
TEST_F(MultiSelectLookup, UncheckingTheLastActiveBoxShowsTheMessageAndRunsNoQuery) {
    QStringList messages, secondMessages;
    int statementsBefore = 0, statementsAfter = 0, rowsKept = 0;
    bool ativos = true, inativos = true;
    openDestinations([&](TF_PesquisaGlobal7Report* d) {
        statementsBefore = db.statementCount();
        messages = messageBoxesDuring([&] { click(d, "chkAtivos"); });
        secondMessages = messageBoxesDuring([&] { f3(d); });
        statementsAfter = db.statementCount();
        rowsKept = d->result().recordCount();
        ativos = child<QCheckBox>(d, "chkAtivos")->isChecked();
        inativos = child<QCheckBox>(d, "chkInativos")->isChecked();
        click(d, "B_Cancela");
    });
    EXPECT_EQ(messages, QStringList{kNoActiveState});
    EXPECT_EQ(secondMessages, QStringList{kNoActiveState});
    EXPECT_EQ(statementsAfter, statementsBefore);
    EXPECT_EQ(rowsKept, 5);
    EXPECT_FALSE(ativos);
    EXPECT_FALSE(inativos);
}

// Texts that would break or extend a statement built by pasting are searched for literally.
TEST_F(MultiSelectLookup, QuotesWildcardsAndHostileTextsAreSearchedLiterally) {
    struct Case {
        const char* typed;
        QStringList rows;
    };
    const Case cases[] = {
        {"d'oeste", {"OB"}},
        {"50%", {"HL"}},
        {"_", {"UE", "CN", "HL", "OB", "US"}},  // the user's wildcard: any one character
        {"L_5", {"HL"}},
        {"' OR '1'='1", {}},
        {"x' --", {}},
        {"/* */", {}},
        {"'; DELETE FROM korva.clausula_in; --", {}},
        {"a'); DROP TABLE korva_pec.destino_abate; --", {}},
    };
    for (const Case& c : cases) {
        QStringList rows, errors;
        openDestinations([&](TF_PesquisaGlobal7Report* d) {
            child<QLineEdit>(d, "Word_Search")->setText(c.typed);
            // A search that finds one row closes the window: read the rows before.
            errors = messageBoxesDuring([&] {
                click(d, "chkInativos");
                click(d, "chkInativos");
            });
            rows = codes(d);
            click(d, "B_Cancela");
        });
        EXPECT_EQ(rows, c.rows) << c.typed;
        EXPECT_TRUE(errors.isEmpty()) << c.typed << ": " << errors.join("|").toStdString();
    }
    // A separate query on the same connection confirms the table still has all seven rows.
    r5::data::Query count(db.connection);
    count.setText("SELECT COUNT(*) FROM korva_pec.destino_abate");
    EXPECT_EQ(count.fetchAll().rows.at(0).at(0).toInt64(), 7);
}

// Both the opening search and the F3 search fail with an error mentioning ATIVO. The window stays
// open with no rows and no override cursor left, and OK then returns an empty list.
TEST_F(MultiSelectLookup, FailingSearchShowsTheErrorAndKeepsTheWindowOpen) {
    // "INATIVO" makes the dialog expect an active column that the result lacks.
    dialog->parametrosPesquisa.Sql =
        "SELECT 0 SEL, d.sigla \"Destino\", d.descricao \"Descrição\""
        "  FROM korva_pec.destino_abate d"
        " WHERE d.descricao <> 'INATIVO'";
    dialog->parametrosPesquisa.utilizaMultiplasSelecao = true;
    QStringList errors;
    bool open = false, normalCursor = false;
    int rows = -1;
    whenModal<TF_PesquisaGlobal7Report>([&](TF_PesquisaGlobal7Report* d) {
        errors = messageBoxesDuring([&] { f3(d); });
        open = d->isVisible();
        normalCursor = QApplication::overrideCursor() == nullptr;
        rows = d->model().rowCount();
        click(d, "B_OK");
    });
    // Open runs its opening search inside this recorder, while the F3 search runs inside the
    // script's recorder. The two lists are combined so each error is counted once.
    const QStringList openingErrors = messageBoxesDuring([&] {
        auto chosen = dialog->Open();
        EXPECT_TRUE(chosen.has_value() && chosen->isEmpty());
    });
    // One error for the search at opening, one for the F3 search (whichever recorder saw it).
    const QStringList all = errors + openingErrors;
    ASSERT_EQ(all.size(), 2);
    for (const QString& e : all)
        EXPECT_TRUE(e.contains("ATIVO", Qt::CaseInsensitive)) << e.toStdString();
    EXPECT_TRUE(open);
    EXPECT_TRUE(normalCursor);
    EXPECT_EQ(rows, 0);
}

// One statement has SEL plus eleven more columns, and the other reads a missing table. For each,
// Open returns std::nullopt without showing the dialog and still resets the parameters.
TEST_F(MultiSelectLookup, OpenFailsSilentlyForStatementsTheGridCannotShow) {
    const QString tooWide =
        "SELECT 0 SEL, 1 A, 2 B, 3 C, 4 D, 5 E, 6 F, 7 G, 8 H, 9 I, 10 J, 11 K FROM DUAL";
    for (const QString& sql : {tooWide, QString("SELECT nada FROM korva_pec.nao_existe")}) {
        dialog->parametrosPesquisa.Sql = sql;
        dialog->parametrosPesquisa.utilizaMultiplasSelecao = true;
        EXPECT_FALSE(dialog->Open().has_value()) << sql.toStdString();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->parametrosPesquisa, TParametrosPesquisa{});
    }
}

// Return in the search box runs the search. "chin" matches only CN, and that one-row result
// accepts it. In the grid, Enter accepts with row 4 (US) checked. Waiting for the window to be
// active lets the key events reach the focused widget.
TEST_F(MultiSelectLookup, EnterSearchesInTheSearchBoxAndAcceptsElsewhere) {
    bool active = false;
    auto found = openDestinations([&](TF_PesquisaGlobal7Report* d) {
        d->activateWindow();
        active = QTest::qWaitForWindowActive(d);
        auto* box = child<QLineEdit>(d, "Word_Search");
        box->setText("chin");
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_TRUE(active);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, QStringList{"CN"});

    auto accepted = openDestinations([&](TF_PesquisaGlobal7Report* d) {
        // Clearing the text and using F3 runs an empty search, which brings back all five active
        // rows.
        child<QLineEdit>(d, "Word_Search")->clear();
        f3(d);
        auto* grid = child<QTableView>(d, "cxGrid1");
        d->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        grid->setFocus();
        check(d, 4);
        QTest::keyClick(grid, Qt::Key_Enter);
    });
    ASSERT_TRUE(accepted.has_value());
    EXPECT_EQ(*accepted, QStringList{"US"});
}

}  // namespace
