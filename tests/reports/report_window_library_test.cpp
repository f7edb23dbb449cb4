// One report run end to end through the real library loaded with dlopen, as a host
// does: DBSyncXE, the modal report export, the window driven through its widgets,
// the preview, the print dialog to a PDF file, LibExit.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "forms/page_viewer.h"
#include "host/loaded_library.h"
#include "reports/report_fixture.h"
#include "reports/window_test_util.h"
#include "support/qt_printers.h"

using namespace r5::reports::test;

namespace {

template <typename W>
W* child(QWidget* parent, const char* name) {
    // Returns null for a null parent so lookups can be chained. findChild searches all descendants
    // by object name.
    return parent ? parent->findChild<W*>(name) : nullptr;
}

void activate(QWidget* w) {
    // QTest key events go to the focused widget, so the window is made active first; the result of
    // the wait is ignored.
    w->activateWindow();  // the window manager's part when a dialog closes
    (void)QTest::qWaitForWindowActive(w);
}

// What the test saw inside the modal report window.
struct Seen {
    bool window = false;
    // Item texts of the lot combo box after leaving the date reloads it.
    QStringList lots;
    QStringList destinations;
    bool previewProduced = false;
    int pages = 0;
    QString habilitacao;
    // Page-number box text after jumping to the end; the test expects it to equal the page count.
    QString pageBoxAtLast;
    bool printDialog = false;
};

// Checks the destination "EUA" in the lookup and accepts it.
void pickInLookup(QWidget* dialog) {
    // Column 1 holds the acronym and column 0 the check box. Every row reading "EUA" is checked,
    // and without the grid the dialog is left open.
    auto* grid = child<QTableView>(dialog, "cxGrid1");
    if (!grid) return;
    QAbstractItemModel* m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, 1).data().toString() == "EUA")
            m->setData(m->index(r, 0), Qt::Checked, Qt::CheckStateRole);
    // The cast assumes the modal widget handed in is a QDialog.
    static_cast<QDialog*>(dialog)->accept();
}

// Waits for the preview's pages, reads them, pages to the end and closes the preview.
void readPreview(QWidget* preview, Seen& seen) {
    auto* viewerWidget = child<QWidget>(preview, "ppViewer1");
    auto* pageBox = child<QLineEdit>(preview, "NumEdit1");
    if (!viewerWidget || !pageBox) return;
    activate(preview);
    // The library's viewer is built from the same source as ours; its page model is plain data.
    auto* viewer = static_cast<r5::forms::PageViewer*>(viewerWidget);
    // Polls for up to 20 s until the viewer has at least one page.
    seen.previewProduced = QTest::qWaitFor([&] { return viewer->pageCount() > 0; }, 20000);
    if (!seen.previewProduced) return;
    seen.pages = viewer->pageCount();
    // Reads the text to the right of the "Habilitação:" label on the first page, where the chosen
    // destinations are printed.
    seen.habilitacao = textRightOf(viewer->pages().page(0), "Habilitação:");
    if (auto* last = child<QAbstractButton>(preview, "SpeedButton6")) last->click();
    seen.pageBoxAtLast = pageBox->text();
    if (auto* sair = child<QAbstractButton>(preview, "B_Sair")) sair->click();
}

void driveReportWindow(QWidget* w, Seen& seen, const QString& pdf) {
    // Returns at once for any modal widget other than the report window.
    if (w->objectName() != "F_RRastreabilidadeAbateAnaliticoV6") return;
    seen.window = true;
    activate(w);
    auto* linha = child<QComboBox>(w, "DBLookupComboBoxLinha");
    auto* data = child<QDateEdit>(w, "cxDateEditDataAbate");
    auto* lote = child<QComboBox>(w, "cmdLole");
    auto* destinos = child<QPlainTextEdit>(w, "edtDestinos");
    auto* naoConforme = child<QAbstractButton>(w, "rgSituacao_1");
    auto* visualiza = child<QAbstractButton>(w, "B_Visualiza");
    auto* imprime = child<QAbstractButton>(w, "B_Imprime");
    auto* sair = child<QAbstractButton>(w, "B_Sair");
    // If any control is missing, only seen.window is set, so the later expectations fail instead
    // of crashing.
    if (!linha || !data || !lote || !destinos || !naoConforme || !visualiza || !imprime || !sair)
        return;

    linha->setCurrentIndex(linha->findData(kLinhaBandas));
    data->setFocus();
    (void)QTest::qWaitFor([&] { return data->hasFocus(); });
    // Starting at the day section, the digits "15032024" fill the date in ddMMyyyy order.
    data->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClicks(data, kDataAbate.toString("ddMMyyyy"));
    QTest::keyClick(data, Qt::Key_Tab);  // leaving the date reloads the lots
    for (int i = 0; i < lote->count(); ++i) seen.lots << lote->itemText(i);
    lote->setCurrentIndex(lote->findData(kLote1));

    destinos->setFocus();
    (void)QTest::qWaitFor([&] { return destinos->hasFocus(); });
    // Each destination goes on its own line. The padded "  CHN  " is kept as typed, and the EUA
    // picked with F3 makes the third line.
    QTest::keyClicks(destinos, "UE");
    QTest::keyClick(destinos, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(destinos, "  CHN  ");
    // The handler is armed before F3, because the lookup it opens is modal.
    whenModal(pickInLookup);
    QTest::keyClick(destinos, Qt::Key_F3);
    seen.destinations = destinos->toPlainText().split('\n');
    activate(w);
    naoConforme->click();

    // click() returns only after the modal preview closes, so its handler has to be armed before
    // the click.
    whenModal([&seen](QWidget* preview) { readPreview(preview, seen); });
    visualiza->click();
    activate(w);

    // Armed before the click for the same reason; the flag is read after the print run returns.
    auto printed = whenPrintDialog(pdf);
    imprime->click();
    seen.printDialog = *printed;
    sair->click();
}

TEST(ReportWindowLibrary, OneRunThroughTheLoadedLibrary) {
    ReportDatabase& db = ReportDatabase::instance();
    qputenv("KORVA_ROLE_PASSWORD", r5::test::kRolePassword);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("r5-imprime.pdf");

    r5::host::LoadedLibrary lib(R5_BUILD_DIR "/lib/libr5rastreabilidade.so");

    // CRLF-separated key=value lines pointing the library at the embedded database; DEFAULT
    // COMPANY=1 matches kEmpresaBandas.
    const QByteArray settings = "SERVER NAME=embedded:" + db.logon().databasePath.toLocal8Bit() +
                                "\r\nUSER NAME=" + db.logon().userName.toLocal8Bit() +
                                "\r\nPASSWORD=" + db.logon().password.toLocal8Bit() +
                                "\r\nDEFAULT COMPANY=1\r\n";
    lib.sync(nullptr, nullptr, settings.constData());
    ASSERT_EQ(lib.failed(), 0) << lib.lastError();

    Seen seen;
    whenModal([&](QWidget* w) { driveReportWindow(w, seen, pdf); }, 60000);
    // Shows the report window modally and returns once driveReportWindow has clicked Sair.
    lib.report(nullptr, 1);
    EXPECT_EQ(lib.failed(), 0) << lib.lastError();

    EXPECT_TRUE(seen.window);
    EXPECT_EQ(seen.lots.size(), 4) << seen.lots.join(" / ").toStdString();
    EXPECT_EQ(seen.destinations, (QStringList{"UE", "  CHN  ", "EUA"}));
    EXPECT_TRUE(seen.previewProduced);
    EXPECT_GE(seen.pages, 1);
    EXPECT_EQ(seen.pageBoxAtLast, QString::number(seen.pages));
    // "  CHN  " loses its leading spaces but keeps its trailing ones, and the three destinations
    // are sorted and joined with commas: "CHN  ,EUA,UE".
    EXPECT_EQ(seen.habilitacao.trimmed(), QString("CHN  ,EUA,UE"));
    EXPECT_TRUE(seen.printDialog);
    ASSERT_TRUE(QFile::exists(pdf));
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains("Habilitação:")) << text.left(500).toStdString();
    // simplified() collapses the double space, so the PDF check looks for "CHN ,EUA,UE".
    EXPECT_TRUE(text.simplified().contains("Habilitação: CHN ,EUA,UE"))
        << text.left(500).toStdString();
    EXPECT_TRUE(text.contains("BR002"));   // lot 1's animal with anomalies
    EXPECT_FALSE(text.contains("BR004"));  // lot 2 is not chosen

    lib.libExit();
    EXPECT_EQ(lib.failed(), 0) << lib.lastError();
    // After LibExit, no top-level widget may still carry the report window's name.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_NE(w->objectName(), QString("F_RRastreabilidadeAbateAnaliticoV6"));
}

}  // namespace
