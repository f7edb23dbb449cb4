// The record lookup over the destination table, driven through real widgets.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "dataaccess/db_error.h"
#include "lookup/lookup_fixture.h"
#include "lookup/pesquisa_global7.h"
#include "support/qt_printers.h"

using namespace r5::lookup;
using namespace r5::lookup::test;

namespace {

// ROWID comes first so the tests can check how the lookup treats a row-id column.
const QString kWithRowId =
    "SELECT ROWID, SIGLA, DESCRICAO, ATIVO FROM korva_pec.destino_abate WHERE tipo_destino = 'P'";

class RecordLookup : public ::testing::Test {
  protected:
    // Registers the script before the blocking Open. By default the order field is SIGLA and the
    // default field is 3.
    r5::data::Value open(const QString& sql, std::function<void(TF_PesquisaGlobal7*)> script,
                         pgStyle style = pgWordSearch, const QString& orderField = "SIGLA",
                         int defaultField = 3) {
        whenModal<TF_PesquisaGlobal7>(std::move(script));
        return dialog.Open(sql, 2, defaultField, 3, style, orderField);
    }
    static QStringList column(TF_PesquisaGlobal7* d, const QString& name) {
        QStringList list;
        // Dereferences the optional index, so `name` must be a field of the result.
        const int c = *d->result().fieldIndex(name);
        for (int r = 0; r < d->result().recordCount(); ++r)
            list.append(d->result().value(r, c).toString());
        return list;
    }
    static void search(TF_PesquisaGlobal7* d, const QString& text) {
        d->findChild<QLineEdit*>("Word_Search")->setText(text);
        d->findChild<QPushButton*>("B_Localiza")->click();
    }
    // Finds a grid column by its header text, or returns -1.
    static int sectionOf(TF_PesquisaGlobal7* d, const QString& name) {
        auto* model = d->findChild<QTableView*>("DBGrid1")->model();
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == name) return c;
        return -1;
    }

    LookupDatabase db;
    TF_PesquisaGlobal7 dialog{db.connection};
};

// ROWID appears neither in the column list nor in the grid. Counting ROWID as field 1, default
// field 3 is DESCRICAO. Sorted by SIGLA, the 'P' rows are CN HL OB RU UE US, so row 1 returns HL.
TEST_F(RecordLookup, RowIdIsHiddenLeftOutOfTheListAndCounted) {
    QStringList items, visible;
    QString selected;
    const r5::data::Value chosen = open(kWithRowId, [&](TF_PesquisaGlobal7* d) {
        auto* list = d->findChild<QComboBox*>("ComboBox1");
        for (int i = 0; i < list->count(); ++i) items.append(list->itemText(i));
        selected = list->currentText();
        auto* grid = d->findChild<QTableView*>("DBGrid1");
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (!grid->isColumnHidden(c))
                visible.append(grid->model()->headerData(c, Qt::Horizontal).toString());
        grid->setCurrentIndex(grid->model()->index(1, 1));
        d->findChild<QPushButton*>("B_OK")->click();
    });
    EXPECT_EQ(items, (QStringList{"SIGLA", "DESCRICAO", "ATIVO"}));
    EXPECT_EQ(selected, QString("DESCRICAO"));  // DefaultField 3 counts ROWID
    EXPECT_EQ(visible, (QStringList{"SIGLA", "DESCRICAO", "ATIVO"}));
    EXPECT_EQ(chosen.toString(), QString("HL"));  // second row by SIGLA: CN HL OB RU UE US
}

// Default field 1 is ROWID, which is not in the list, so the combo selects nothing (-1).
TEST_F(RecordLookup, DefaultFieldOnRowIdLeavesNoSelection) {
    int index = 0;
    open(
        kWithRowId,
        [&](TF_PesquisaGlobal7* d) {
            index = d->findChild<QComboBox*>("ComboBox1")->currentIndex();
            d->reject();
        },
        pgWordSearch, "", 1);
    EXPECT_EQ(index, -1);
}

// Searching "ad" in DESCRICAO keeps Estados Unidos and Mercado D'Oeste, ordered by SIGLA as OB,
// US. Clicking the DESCRICAO header reorders them to US, OB and keeps the filter. Searching "o"
// keeps the DESCRICAO ordering, and União Europeia follows Mercado D'Oeste.
TEST_F(RecordLookup, TitleClickKeepsTheSearchAndSearchKeepsTheOrdering) {
    QStringList searched, reordered, searchedAgain;
    open(kWithRowId, [&](TF_PesquisaGlobal7* d) {
        search(d, "ad");  // "Estados Unidos", "Mercado D'Oeste"; "Mercado Interno" is not 'P'
        searched = column(d, "SIGLA");
        d->findChild<QTableView*>("DBGrid1")->horizontalHeader()->sectionClicked(
            sectionOf(d, "DESCRICAO"));
        reordered = column(d, "SIGLA");
        search(d, "o");
        searchedAgain = column(d, "SIGLA");
        d->reject();
    });
    EXPECT_EQ(searched, (QStringList{"OB", "US"}));
    EXPECT_EQ(reordered, (QStringList{"US", "OB"}));
    EXPECT_EQ(searchedAgain, (QStringList{"US", "OB", "UE"}));  // still by DESCRICAO
}

// A search finding only OB accepts it. Cancel returns a null Value, and so does OK over a search
// that found no rows.
TEST_F(RecordLookup, SearchFindingOneRowAcceptsItAndCancelGivesNull) {
    const auto found = open(kWithRowId, [](TF_PesquisaGlobal7* d) { search(d, "d'oeste"); });
    EXPECT_EQ(found.toString(), QString("OB"));

    const auto cancelled = open(kWithRowId, [](TF_PesquisaGlobal7* d) {
        d->findChild<QPushButton*>("B_Cancela")->click();
    });
    EXPECT_TRUE(cancelled.isNull());

    const auto nothingFound = open(kWithRowId, [](TF_PesquisaGlobal7* d) {
        search(d, "'; DROP TABLE korva_pec.destino_abate; --");
        d->findChild<QPushButton*>("B_OK")->click();
    });
    EXPECT_TRUE(nothingFound.isNull());
}

// pgSingle hides the search panel and disables the find command. Return on grid row 2 (CN HL OB
// ...) returns OB.
TEST_F(RecordLookup, SingleStyleHasNoSearchAndEnterReturnsTheCurrentRow) {
    bool panel = true, findCommand = true;
    const auto chosen = open(
        kWithRowId,
        [&](TF_PesquisaGlobal7* d) {
            panel = d->findChild<QWidget*>("Panel1")->isVisible();
            findCommand = d->findChild<QAction*>("Pesquisar1")->isEnabled();
            auto* grid = d->findChild<QTableView*>("DBGrid1");
            grid->setCurrentIndex(grid->model()->index(2, 1));
            QTest::keyClick(grid, Qt::Key_Return);
        },
        pgSingle);
    EXPECT_FALSE(panel);
    EXPECT_FALSE(findCommand);
    EXPECT_EQ(chosen.toString(), QString("OB"));
}

// A failing base statement throws DatabaseError out of Open, and the dialog is never shown.
TEST_F(RecordLookup, BaseStatementFailureReachesTheCaller) {
    EXPECT_THROW(dialog.Open("SELECT x FROM korva_pec.nao_existe", 1, 1, 3, pgWordSearch, ""),
                 r5::data::DatabaseError);
    EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
