// The report window over the hand-built slaughter day: its controls, its exit handlers,
// the destination lookup and the run to the preview and the printer, through real widgets.
#include "reports/report_window.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "forms/num_edit.h"
#include "forms/page_viewer.h"
#include "forms/preview_window.h"
#include "forms/speed_button.h"
#include "lookup/pesquisa_global7_report.h"
#include "reports/report_fixture.h"
#include "reports/report_test_util.h"
#include "reports/window_test_util.h"
#include "support/qt_printers.h"
#include "support/sheet_reader.h"

using namespace r5::reports;
using namespace r5::reports::test;
using r5::forms::CF_Preview7;
using r5::forms::TCF_Preview7;

namespace {

// What one preview showed before it was closed.
struct PreviewSeen {
    // Set only when the modal that opened is a preview; other modal widgets leave the record
    // untouched.
    bool opened = false;
    // True when the preview reported itself executed within 20 seconds; if false, the remaining
    // fields keep their defaults.
    bool produced = false;
    int pages = 0;
    // The text printed to the right of the "Habilitação:" caption on the first page, untrimmed.
    QString habilitacao;
    // Every text of the first page, kept only to explain a failed expectation.
    QStringList firstPage;
    // The page box of the preview; the keyboard test also stores a message box's text here when a
    // message appears instead of a preview.
    QString pageBox;
};

// Each test builds a fresh window over the shared report database, so state left in the widgets
// never carries over, while rows written to the database (such as key 3) do.
class ReportWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        // The connection is configured before anything that takes it, because the lookup and the
        // window both keep using it after construction.
        ReportDatabase::instance().configure(connection);
        // The lookup is created first because the window receives a raw pointer to it; declaring
        // it before the window keeps it alive until the window is gone.
        lookup = std::make_unique<r5::lookup::TF_PesquisaGlobal7Report>(connection);
        window = std::make_unique<TF_RRastreabilidadeAbateAnaliticoV6>(connection, lookup.get());
    }
    void TearDown() override {
        // Closing before the reset lets the window's close handling run while the lookup and
        // connection still exist.
        window->close();
        window.reset();
    }

    void showActive() {
        // Focus and key clicks only reach an active window, so every test starts here; an ASSERT
        // in this helper only leaves the helper, not the calling test.
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Types the date into the date field and leaves it with Tab.
    void typeDate(const QDate& date) {
        // Focus is awaited before typing because key clicks sent too early can be lost.
        window->cxDateEditDataAbate->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->cxDateEditDataAbate->hasFocus(); }));
        // Starting on the day section makes the digits fill day, month and year in turn, so
        // 15/03/2024 is typed as "15032024".
        window->cxDateEditDataAbate->setSelectedSection(QDateTimeEdit::DaySection);
        QTest::keyClicks(window->cxDateEditDataAbate, date.toString("ddMMyyyy"));
        // Tab leaves the field, which is what runs the date's exit handler that reloads the lot
        // list.
        QTest::keyClick(window->cxDateEditDataAbate, Qt::Key_Tab);
    }

    // findData returns -1 for an unknown id, which leaves the combo with no current item rather
    // than failing.
    void chooseLot(double id) { window->cmdLole->setCurrentIndex(window->cmdLole->findData(id)); }

    QStringList listTexts(QComboBox* list) {
        QStringList texts;
        // Texts in display order, so expectations also check the list's order.
        for (int i = 0; i < list->count(); ++i) texts << list->itemText(i);
        return texts;
    }

    // Watches the next preview: waits for its pages, reads them, closes it.
    std::shared_ptr<PreviewSeen> whenPreview() {
        // Shared because the handler runs later, inside the modal loop, and the test reads the
        // results after the click returns.
        auto seen = std::make_shared<PreviewSeen>();
        whenModal([seen](QWidget* w) {
            auto* preview = qobject_cast<TCF_Preview7*>(w);
            // Any other modal that opens first is ignored and left for other handlers.
            if (!preview) return;
            seen->opened = true;
            // The handler waits up to 20 seconds for the pages; if they never come, it returns
            // without closing the preview.
            seen->produced = QTest::qWaitFor([&] { return preview->executed(); }, 20000);
            if (!seen->produced) return;
            const r5::engine::PageStore& pages = preview->ppViewer1->pages();
            seen->pages = pages.pageCount();
            if (pages.pageCount() > 0) {
                const r5::engine::Page first = pages.page(0);
                seen->habilitacao = textRightOf(first, "Habilitação:");
                seen->firstPage = pageTexts(first);
            }
            // Read before closing, since Sair releases the preview and its widgets.
            seen->pageBox = preview->NumEdit1->text();
            preview->B_Sair->click();
        });
        return seen;
    }

    // Key 3 as this session sees it.
    QStringList key3() {
        r5::data::Query q(connection);
        // ROWID order gives the rows in the order they were written, and values come back exactly
        // as stored, spaces included.
        q.setText("SELECT CARACTER FROM KORVA.CLAUSULA_IN WHERE CHAVE = 3 ORDER BY ROWID");
        QStringList values;
        for (const auto& row : q.fetchAll().rows) values << row.at(0).toString();
        return values;
    }

    // Whether the last run's rows have anomalies: "com", "sem" or both, sorted.
    QStringList anomalies() {
        // Reads the rows of the last run straight from the model's dataset, not from the printed
        // pages.
        r5::data::Dataset& ds = window->model().cds_Relatorio();
        const int column = ds.fieldByName("ANOMALIAS").index();
        QStringList found;
        for (int r = 0; r < ds.recordCount(); ++r) {
            // A null ANOMALIAS counts as "sem", any other value as "com"; no rows gives an empty
            // list.
            const QString kind = ds.value(r, column).isNull() ? "sem" : "com";
            if (!found.contains(kind)) found << kind;
        }
        // Sorting makes a mixed run always read {"com", "sem"} whatever the row order.
        found.sort();
        return found;
    }

    // The enum's value is used as the button id in the group; clicking, rather than setChecked,
    // runs the group's handlers.
    void setSituation(Situacao s) { window->rgSituacaoItems->button(static_cast<int>(s))->click(); }

    // The parameters of the fixture's slaughter day on the banded line.
    void chooseFixtureDay() {
        // The date is typed first because leaving it reloads the lots; the line is chosen
        // afterwards so it is not changed by that reload.
        typeDate(kDataAbate);
        window->DBLookupComboBoxLinha->setCurrentIndex(
            window->DBLookupComboBoxLinha->findData(kLinhaBandas));
    }

    // Declared first so it is destroyed last, after the window and the lookup that use it.
    r5::data::Connection connection;
    std::unique_ptr<r5::lookup::TF_PesquisaGlobal7Report> lookup;
    std::unique_ptr<TF_RRastreabilidadeAbateAnaliticoV6> window;
};

TEST_F(ReportWindow, ShowingSetsTheDefaultsAndLoadsTheLists) {
    showActive();
    EXPECT_EQ(window->windowTitle(), QString("R5 - Rastreabilidade Abate Analítico"));
    // Checks the window's client size, not the framed size.
    EXPECT_EQ(window->size(), QSize(575, 380));
    // A fresh window opens on today's date, which holds no slaughter, so the lot list below has
    // only the "all" entry.
    EXPECT_EQ(window->cxDateEditDataAbate->date(), QDate::currentDate());
    EXPECT_EQ(window->cxDateEditDataAbate->displayFormat(), QString("dd/MM/yyyy"));
    // The session company's lines first, then the others, each by name.
    EXPECT_EQ(
        listTexts(window->DBLookupComboBoxLinha),
        (QStringList{"Linha Bovinos", "Zeta Linha", "Aaa Linha", "Abate Dois", "Abate Tres"}));
    // The banded line is preselected even though it is not the first entry in the list.
    EXPECT_EQ(window->DBLookupComboBoxLinha->currentData().toDouble(), kLinhaBandas);
    EXPECT_EQ(listTexts(window->cmdLole), QStringList{"< Todos >"});  // no lots today
    EXPECT_EQ(window->cmdLole->currentData().toDouble(), 0.0);
    // Button id 2 of the situation group is the "Todas" button.
    EXPECT_EQ(window->rgSituacaoItems->checkedId(), 2);
    EXPECT_EQ(window->rgSituacaoItems->checkedButton()->text(), QString("Todas"));
    EXPECT_TRUE(window->cb_idade->isChecked());
    EXPECT_EQ(window->cb_idade->text(), QString("Imprimir Resumo por Faixa Idade"));
    EXPECT_EQ(window->lblDestinos->text(), QString("<Todos>"));
    EXPECT_TRUE(window->edtDestinos->toPlainText().isEmpty());
    EXPECT_EQ(window->rgSituacao->title(), QString("Situação"));

    // Places in the client area (the tool strip of 37 pixels above the controls).
    struct Case {
        QWidget* control;
        QRect place;
    };
    // Each control's parent must start 37 pixels down, just below the tool strip.
    const int strip = 37;
    for (const Case& c :
         {Case{window->DBLookupComboBoxLinha, {132, 88, 327, 21}},
          Case{window->cxDateEditDataAbate, {132, 115, 129, 21}},
          Case{window->cmdLole, {132, 142, 327, 21}}, Case{window->edtDestinos, {132, 168, 81, 58}},
          Case{window->b_pesquisaDestino, {215, 168, 23, 22}},
          Case{window->rgSituacao, {132, 229, 204, 81}},
          Case{window->cb_idade, {139, 323, 175, 17}}}) {
        // Positions are mapped into the window's own coordinates, so a change in nesting does not
        // hide a move.
        const QPoint at = c.control->mapTo(window.get(), QPoint(0, 0));
        QRect shown(at, c.control->size());
        // The check box may grow to fit its caption; only its left, top and height must match, so
        // widths over 175 are clamped before comparing.
        if (c.control == window->cb_idade && shown.width() > 175)
            shown.setWidth(175);  // caption fits
        EXPECT_EQ(shown, c.place) << c.control->objectName().toStdString();
        // Every control's parent panel starts right under the tool strip.
        EXPECT_EQ(c.control->parentWidget()->mapTo(window.get(), QPoint(0, 0)).y(), strip);
    }
    // The labels are right-aligned to end at x 127, four pixels left of the controls at 132.
    for (QLabel* label :
         {window->lblLinha, window->lblDataAbate, window->lblLote, window->lblDestino})
        EXPECT_EQ(label->geometry().right() + 1, 128) << label->text().toStdString();
    EXPECT_EQ((QStringList{window->lblLinha->text(), window->lblDataAbate->text(),
                           window->lblLote->text(), window->lblDestino->text()}),
              (QStringList{"Linha Produção", "Data do Abate", "Lote", "Habilitação"}));
}

TEST_F(ReportWindow, EnterWalksTheControlsInTabOrder) {
    showActive();
    window->DBLookupComboBoxLinha->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->DBLookupComboBoxLinha->hasFocus(); }));
    QStringList order{QApplication::focusWidget()->objectName()};
    // Six presses move from the line combo through the five other stops and wrap back to the
    // start.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        order << QApplication::focusWidget()->objectName();
    }
    // rgSituacao_2 is the checked "Todas" button, the one stop the group contributes.
    EXPECT_EQ(order,
              (QStringList{"DBLookupComboBoxLinha", "cxDateEditDataAbate", "cmdLole", "edtDestinos",
                           "rgSituacao_2", "cb_idade", "DBLookupComboBoxLinha"}));
    // The destination box is a multiline edit, so this shows Enter is taken as navigation and not
    // as a line break.
    EXPECT_TRUE(window->edtDestinos->toPlainText().isEmpty()) << "Enter inserts no line";
}

TEST_F(ReportWindow, LeavingTheDateReloadsTheLotsOfTheFirstLinesCompanyEveryTime) {
    showActive();
    typeDate(kDataAbate);
    EXPECT_EQ(window->cxDateEditDataAbate->date(), kDataAbate);
    const QStringList company1 = listTexts(window->cmdLole);
    EXPECT_EQ(company1.size(), 4)
        << company1.join(" / ").toStdString();  // three lots and "< Todos >"
    EXPECT_EQ(window->cmdLole->currentText(), QString("< Todos >"));

    chooseLot(kLote1);
    // Choosing a lot also moves the cursor of the model's lot dataset, which the run reads.
    EXPECT_EQ(window->model().cds_Lote().fieldByName("ID_LOTE_ABATE").asFloat(), kLote1);
    // Left unchanged: the lot goes back to "< Todos >".
    typeDate(kDataAbate);
    EXPECT_EQ(window->cmdLole->currentData().toDouble(), 0.0);
    EXPECT_EQ(window->model().cds_Lote().fieldByName("ID_LOTE_ABATE").asFloat(), 0.0);

    // Another company's line changes nothing in the list, not even at the next date exit.
    window->DBLookupComboBoxLinha->setCurrentIndex(window->DBLookupComboBoxLinha->findData(20.0));
    EXPECT_EQ(listTexts(window->cmdLole), company1);
    typeDate(kDataAbate);
    EXPECT_EQ(listTexts(window->cmdLole), company1);
}

TEST_F(ReportWindow, DestinationBoxLabelAndLookup) {
    showActive();
    window->edtDestinos->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->edtDestinos->hasFocus(); }));
    QTest::keyClicks(window->edtDestinos, "UE");
    // Ctrl+Enter is the way to break a line here, since plain Enter moves the focus.
    QTest::keyClick(window->edtDestinos, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(window->edtDestinos, " CHN ");
    // Lines come back as typed, spaces kept.
    EXPECT_EQ(window->destinationLines(), (QStringList{"UE", " CHN "}));

    // F3 opens the lookup over the codes not yet in the box; cancelling keeps the box
    // but key 3 was already rewritten from it.
    QStringList offered;
    // Column 1 of the lookup grid holds the codes; the handler records what was offered and
    // cancels.
    whenModal([&](QWidget* w) {
        auto* grid = w->findChild<QTableView*>("cxGrid1");
        if (!grid) return;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            offered << grid->model()->index(r, 1).data().toString();
        static_cast<QDialog*>(w)->reject();
    });
    QTest::keyClick(window->edtDestinos, Qt::Key_F3);
    // " CHN " with its spaces still keeps CHN out of the offer, so the comparison ignores the
    // surrounding spaces.
    EXPECT_EQ(offered, (QStringList{"EUA", "MI"}));
    EXPECT_EQ(window->destinationLines(), (QStringList{"UE", " CHN "}));
    // Key 3 was written from the box before the lookup opened, so cancelling does not undo it.
    EXPECT_EQ(key3(), (QStringList{"UE", " CHN "}));
    EXPECT_EQ(window->lblDestinos->text(), QString("<Todos>"));

    // Checked codes are added below the existing lines; the label empties.
    whenModal([&](QWidget* w) {
        auto* grid = w->findChild<QTableView*>("cxGrid1");
        if (!grid) return;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (grid->model()->index(r, 1).data().toString() == "MI")
                grid->model()->setData(grid->model()->index(r, 0), Qt::Checked, Qt::CheckStateRole);
        static_cast<QDialog*>(w)->accept();
    });
    // The button leads to the same lookup as F3.
    window->b_pesquisaDestino->click();
    EXPECT_EQ(window->destinationLines(), (QStringList{"UE", " CHN ", "MI"}));
    window->activateWindow();  // the window manager's part when the lookup closes
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_TRUE(window->edtDestinos->hasFocus());
    // The label empties as soon as the box holds codes.
    EXPECT_EQ(window->lblDestinos->text(), QString());

    // Leaving a box of blanks only shows "< Todas >".
    window->edtDestinos->setPlainText("  \n   ");
    // Moving focus to the check box is what fires the box's exit handler.
    window->cb_idade->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->cb_idade->hasFocus(); }));
    EXPECT_EQ(window->lblDestinos->text(), QString("< Todas >"));
}

TEST_F(ReportWindow, PreviewOfARunWithDestinationsAndSituation) {
    showActive();
    chooseFixtureDay();
    // Three codes, one with spaces around it, to see how the report lists them.
    window->edtDestinos->setPlainText("UE\n CHN \nEUA");
    setSituation(Situacao::NaoConforme);
    auto seen = whenPreview();
    window->B_Visualiza->click();
    ASSERT_TRUE(seen->opened);
    ASSERT_TRUE(seen->produced);
    EXPECT_GE(seen->pages, 1);
    EXPECT_EQ(seen->pageBox, QString("1"));
    // The codes are sorted as typed and joined by commas; the leading space sorts " CHN " first,
    // and trimming the whole string leaves "CHN ,EUA,UE".
    EXPECT_EQ(seen->habilitacao.trimmed(), QString("CHN ,EUA,UE"))
        << seen->firstPage.join(" | ").toStdString();
    // "Não conforme" keeps only rows that have anomalies.
    EXPECT_EQ(anomalies(), QStringList{"com"});
    EXPECT_EQ(key3(), (QStringList{"UE", " CHN ", "EUA"}));  // stored as typed
    // The model's destination filter is 1 whenever the box holds codes.
    EXPECT_EQ(window->model().filtrarDestino(), 1);
    // The global preview pointer is cleared once the preview closes.
    EXPECT_TRUE(CF_Preview7.isNull()) << "the preview is released after closing";
    // The click flag is cleared when the run ends, so the buttons work again.
    EXPECT_FALSE(window->botaoClicado());
}

TEST_F(ReportWindow, BlankDestinationBoxReportsAllDestinations) {
    showActive();
    chooseFixtureDay();
    window->edtDestinos->setPlainText("UE");
    // The first run fills key 3 with "UE", so the second run has something to clear.
    whenModal([](QWidget* w) {  // the first preview: closed at once
        auto* preview = qobject_cast<TCF_Preview7*>(w);
        if (preview) (void)QTest::qWaitFor([&] { return preview->executed(); }, 20000);
    });
    window->B_Visualiza->click();
    window->edtDestinos->setPlainText("   \n\n  ");
    auto seen = whenPreview();
    window->B_Visualiza->click();
    ASSERT_TRUE(seen->produced);
    // A blank box empties key 3 instead of leaving the previous run's codes.
    EXPECT_TRUE(key3().isEmpty());
    EXPECT_EQ(window->model().filtrarDestino(), 0);
    EXPECT_EQ(seen->habilitacao, QString("<Todas>"));
}

TEST_F(ReportWindow, EachRunStartsFromTheSavedQueryText) {
    showActive();
    chooseFixtureDay();
    // Counts occurrences of a piece of text in the query the last run executed.
    const auto count = [&](const QString& text) {
        return window->model().Q_Relatorio().sql().join('\n').count(text);
    };
    struct Case {
        Situacao situacao;
        // How many times each situation clause, or the unchanged marker, must appear in the query.
        int onlyWithout, onlyWith, marker;
        QStringList rows;  // rows with ("com") or without ("sem") anomalies
    };
    // Conforme comes again at the end: if runs edited the query left by the previous run, the
    // counts of the last case would differ from the first.
    for (const Case& c :
         {Case{Situacao::Conforme, 1, 0, 0, {"sem"}}, Case{Situacao::NaoConforme, 0, 1, 0, {"com"}},
          Case{Situacao::Todas, 0, 0, 1, {"com", "sem"}},
          Case{Situacao::Conforme, 1, 0, 0, {"sem"}}}) {
        setSituation(c.situacao);
        auto seen = whenPreview();
        window->B_Visualiza->click();
        ASSERT_TRUE(seen->produced);
        const int s = static_cast<int>(c.situacao);
        EXPECT_EQ(count(" WHERE ANOMALIAS IS NULL"), c.onlyWithout) << s;
        // This clause has two spaces after WHERE, unlike the one for rows without anomalies.
        EXPECT_EQ(count(" WHERE  ANOMALIAS IS NOT NULL"), c.onlyWith) << s;
        // The "Todas" run leaves the marker in place; the other two replace it with their clause.
        EXPECT_EQ(count("/*AND*/"), c.marker) << s;
        EXPECT_EQ(anomalies(), c.rows) << s;
    }
}

TEST_F(ReportWindow, PrintGoesThroughThePrintDialog) {
    showActive();
    chooseFixtureDay();
    QTemporaryDir dir;
    const QString pdf = dir.filePath("r5.pdf");

    // The first dialog is dismissed without a file, so no PDF may appear.
    auto cancelled = whenPrintDialog(QString());
    window->B_Imprime->click();
    EXPECT_TRUE(*cancelled);
    EXPECT_FALSE(QFile::exists(pdf));

    auto printed = whenPrintDialog(pdf);
    window->B_Imprime->click();
    EXPECT_TRUE(*printed);
    ASSERT_TRUE(QFile::exists(pdf));
    // Text is extracted from the PDF to check what reached the paper.
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains("Habilitação:")) << text.left(400).toStdString();
    // The destination box is empty, so the header reads "<Todas>".
    EXPECT_TRUE(text.contains("<Todas>"));
    EXPECT_TRUE(CF_Preview7.isNull()) << "printing opens no preview";
}

// Printing from the preview produces the report again: a destination renamed on the server
// after the preview reaches the paper through the lot legend and the summary, which are
// queried again (keys 5 and 6 written anew), while the pages on screen keep the old name.
TEST_F(ReportWindow, PrintingFromThePreviewProducesTheReportAgain) {
    showActive();
    chooseFixtureDay();
    QTemporaryDir dir;
    const QString pdf = dir.filePath("reimpresso.pdf");
    // The rename goes through the admin connection, outside the session the report uses.
    auto rename = [](const QString& name) {
        ReportDatabase::instance().admin().exec(
            "UPDATE KORVA_PEC.DESTINO_ABATE SET DESCRICAO = ? WHERE SIGLA = 'CHN'", {name});
    };
    // The destructor puts the fixture's name back even when an ASSERT leaves the test early, so
    // later tests see "China" again.
    struct Restore {
        std::function<void()> undo;
        ~Restore() { undo(); }
    } restore{[&] { rename("China"); }};

    QStringList onScreen, keysAfterPreview, keysAfterPrint;
    std::shared_ptr<bool> printed;
    whenModal([&](QWidget* w) {
        auto* preview = qobject_cast<TCF_Preview7*>(w);
        // Nothing is recorded unless the preview finished producing its pages.
        if (!preview || !QTest::qWaitFor([&] { return preview->executed(); }, 20000)) return;
        onScreen << allPageTexts(preview->ppViewer1->pages());
        rename("China Continental");
        // Keys 5 and 6 are recorded, then deleted, so the print must write them again for them to
        // be present afterwards.
        keysAfterPreview = clausulaIn(connection, 5) + clausulaIn(connection, 6);
        r5::data::Query clear(connection);
        clear.setText("DELETE FROM KORVA.CLAUSULA_IN WHERE CHAVE IN (5, 6)");
        clear.execute();
        printed = whenPrintDialog(pdf);
        preview->B_Imprime->click();
        keysAfterPrint = clausulaIn(connection, 5) + clausulaIn(connection, 6);
        // The pages are read a second time after printing, so each place that shows the name
        // appears twice in this list.
        onScreen << allPageTexts(preview->ppViewer1->pages());
        preview->B_Sair->click();
    });
    window->B_Visualiza->click();
    ASSERT_TRUE(printed && *printed);
    EXPECT_TRUE(onScreen.contains("China"));
    EXPECT_FALSE(onScreen.join('\n').contains("China Continental"));
    const QString text = pdfText(pdf);
    // With N places showing "China" on screen (2N entries after the two reads), the PDF must show
    // "China Continental" N times.
    EXPECT_EQ(text.count("China Continental"), onScreen.count("China") / 2) << text.toStdString();
    // Every "China" on paper must be followed by " Continental": no page kept the old name.
    EXPECT_FALSE(text.contains(QRegularExpression("China(?! Continental)")));
    // The lot footers wrote keys 5 and 6 again, for the same last lot.
    EXPECT_FALSE(keysAfterPrint.isEmpty());
    EXPECT_EQ(keysAfterPrint, keysAfterPreview);
}

// "Exporta" in the preview writes the rows the preview was produced from; a name that is
// neither .xlsx nor .csv is refused with a message and leaves no file.
TEST_F(ReportWindow, ExportaWritesThePreviewsRowsToASpreadsheet) {
    showActive();
    chooseFixtureDay();
    QTemporaryDir dir;
    const QString xlsx = dir.filePath("linhas.xlsx"), csv = dir.filePath("linhas.csv");
    QString answer;
    // The static chooser is replaced so no file dialog opens; the handler answers each export with
    // the path set just before the click.
    auto& chooser = TCF_Preview7::exportPathChooser();
    const auto saved = chooser;
    chooser = [&](QWidget*) { return answer; };
    QStringList messages;
    whenModal([&](QWidget* w) {
        auto* preview = qobject_cast<TCF_Preview7*>(w);
        if (!preview || !QTest::qWaitFor([&] { return preview->executed(); }, 20000)) return;
        // xlsx and csv should export silently; the txt path must produce exactly one message.
        for (const QString& path : {xlsx, csv, dir.filePath("linhas.txt")}) {
            answer = path;
            messages << r5::test::messageBoxesDuring([&] { preview->B_Exporta->click(); });
        }
        preview->B_Sair->click();
    });
    window->B_Visualiza->click();
    // The chooser is put back before any ASSERT can leave the test.
    chooser = saved;
    ASSERT_EQ(messages.size(), 1) << messages.join('|').toStdString();
    EXPECT_TRUE(messages[0].contains("linhas.txt")) << messages[0].toStdString();

    const r5::data::Dataset& rows = window->model().cds_Relatorio();
    ASSERT_GT(rows.recordCount(), 0);
    const r5::test::XlsxSheet sheet = r5::test::readXlsxSheet(xlsx, 1);
    // One header row plus one row per record of the run.
    EXPECT_EQ(static_cast<int>(sheet.rows.size()), rows.recordCount() + 1);
    const int brinco = rows.fieldByName("BRINCO").index();
    for (int r = 0; r < rows.recordCount(); ++r)
        EXPECT_EQ(sheet.text(r + 1, 7), rows.value(r, brinco).toString());
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The first three bytes are the UTF-8 byte order mark and are skipped before splitting.
    EXPECT_EQ(r5::test::splitCsv(QString::fromUtf8(file.readAll().mid(3))).size(),
              static_cast<std::size_t>(rows.recordCount() + 1));
    // Hidden files are listed too, so neither a temporary file nor the refused txt may remain.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"linhas.csv", "linhas.xlsx"}));
}

TEST_F(ReportWindow, AFailingRunShowsItsMessageAndLeavesTheWindowUsable) {
    showActive();
    chooseFixtureDay();
    const QString database = connection.database();
    // A database name that does not exist makes the run fail when it connects.
    connection.setDatabase(database + "-gone");  // the session ends; reconnecting fails
    auto message = whenMessageBox();
    window->B_Visualiza->click();
    // The failure is shown as a message instead of escaping the click.
    EXPECT_FALSE(message->isEmpty());
    EXPECT_TRUE(CF_Preview7.isNull());
    EXPECT_FALSE(window->botaoClicado());
    EXPECT_TRUE(window->isVisible());

    // With the real name back, the next run works, so the failure left no state behind.
    connection.setDatabase(database);
    auto seen = whenPreview();
    window->B_Visualiza->click();
    EXPECT_TRUE(seen->produced);
}

// The whole road by keyboard: Enter as Tab, arrows, F3, Alt+V, Esc, Alt+I, Alt+S.
TEST_F(ReportWindow, TheWholeRoadByKeyboard) {
    showActive();
    auto focus = [] { return QApplication::focusWidget(); };
    auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        // Keys go to the focused widget, or to the window when nothing has focus.
        QTest::keyClick(focus() ? focus() : static_cast<QWidget*>(window.get()), k, m);
    };
    window->DBLookupComboBoxLinha->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return focus() == window->DBLookupComboBoxLinha; }));
    key(Qt::Key_Return);
    ASSERT_EQ(focus(), window->cxDateEditDataAbate);
    // The digits go straight into the date field focused by Enter, giving the fixture day.
    QTest::keyClicks(focus(), "15032024");
    key(Qt::Key_Return);
    ASSERT_EQ(focus(), window->cmdLole);
    EXPECT_EQ(window->cxDateEditDataAbate->date(), kDataAbate);
    ASSERT_GE(window->cmdLole->count(), 2);
    key(Qt::Key_Home);
    // Down is pressed until the fixture lot is current or the last entry is reached, so the loop
    // cannot run forever.
    while (window->cmdLole->currentData().toDouble() != kLote1 &&
           window->cmdLole->currentIndex() < window->cmdLole->count() - 1)
        key(Qt::Key_Down);
    EXPECT_EQ(window->cmdLole->currentData().toDouble(), kLote1);
    key(Qt::Key_Return);
    ASSERT_EQ(focus(), window->edtDestinos);
    QTest::keyClicks(focus(), "UE");
    // Ctrl+Enter starts a second line; plain Enter would move on.
    key(Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(focus(), "  CHN");

    // F3: the lookup; Space checks the current row's box, Enter accepts.
    whenModal([](QWidget* w) {
        auto* grid = w->findChild<QTableView*>("cxGrid1");
        if (!grid) return;
        grid->setFocus();
        (void)QTest::qWaitFor([&] { return grid->hasFocus(); });
        grid->setCurrentIndex(grid->model()->index(0, 0));
        QTest::keyClick(grid, Qt::Key_Space);
        QTest::keyClick(grid, Qt::Key_Return);
    });
    key(Qt::Key_F3);
    window->activateWindow();  // the window manager's part when the lookup closes
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_EQ(window->destinationLines(), (QStringList{"UE", "  CHN", "EUA"}));
    ASSERT_EQ(focus(), window->edtDestinos);
    key(Qt::Key_Return);
    // Enter lands on the checked "Todas" button, id 2; Up selects the button with id 1.
    ASSERT_EQ(focus(), window->rgSituacaoItems->button(2));
    key(Qt::Key_Up);
    EXPECT_EQ(window->rgSituacaoItems->checkedId(), 1);
    key(Qt::Key_Return);
    ASSERT_EQ(focus(), window->cb_idade);

    // Here "opened" records that Esc closed the preview, and "pageBox" holds a message box's text
    // if one shows up instead.
    auto seen = std::make_shared<PreviewSeen>();
    whenModal([seen](QWidget* w) {
        auto* preview = qobject_cast<TCF_Preview7*>(w);
        if (auto* box = qobject_cast<QMessageBox*>(w)) seen->pageBox = box->text();
        if (!preview) return;
        preview->activateWindow();  // the window manager's part
        (void)QTest::qWaitForWindowActive(preview);
        seen->produced = QTest::qWaitFor([&] { return preview->executed(); }, 20000);
        seen->pages = preview->ppViewer1->pageCount();
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : preview, Qt::Key_Escape);
        // Esc must close the preview; the wait fails if it stays visible.
        seen->opened = QTest::qWaitFor([&] { return !preview->isVisible(); });  // closed by Esc
    });
    key(Qt::Key_V, Qt::AltModifier);  // the button clicks itself a moment later
    // Waits for either outcome, a closed preview or a message, so a failed run ends the wait
    // quickly.
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen->opened || !seen->pageBox.isEmpty(); }, 30000));
    // The click flag must be cleared before the next shortcut can act.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->botaoClicado(); }));
    EXPECT_TRUE(seen->produced) << seen->pageBox.toStdString();
    EXPECT_GE(seen->pages, 1);
    EXPECT_TRUE(seen->opened) << "Esc closes the preview";

    window->activateWindow();  // the window manager's part when the preview closes
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTemporaryDir dir;
    const QString pdf = dir.filePath("teclado.pdf");
    auto printed = whenPrintDialog(pdf);
    key(Qt::Key_I, Qt::AltModifier);
    // Printing is finished only when the file exists and the click flag is cleared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(pdf) && !window->botaoClicado(); }));
    EXPECT_TRUE(*printed);
    // "  CHN" sorts first because of its spaces; the PDF text may show it with or without them.
    EXPECT_TRUE(pdfText(pdf).contains("CHN,EUA,UE") || pdfText(pdf).contains("  CHN,EUA,UE"))
        << pdfText(pdf).left(600).toStdString();

    window->activateWindow();  // the window manager's part when the print dialog closes
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    key(Qt::Key_S, Qt::AltModifier);
    // Alt+S closes the window.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }));
}

}  // namespace
