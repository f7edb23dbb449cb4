// r5-shot: pictures of the report window and of its preview over a database, for
// reviews and the documentation.
//   r5-shot window  --settings FILE [--date YYYY-MM-DD] [--line N] [--out FILE.png]
//   r5-shot preview --settings FILE [--date ...] [--line N] [--page N] [--find TEXT]
//                   [--out FILE.png]
//   r5-shot lot     --settings FILE [--date ...] [--line N] [--lot N] [--page N]
//                   [--out FILE.png]
//   r5-shot outline --settings FILE [--date ...] [--line N] [--entry N] [--out FILE.png]
// "preview" shows the whole day at page width; "lot" runs one lot (the first of the
// day unless --lot) and shows its page. --find opens the find bar on the whole day's pages
// and shows the first match of TEXT, highlighted. "outline" waits for the whole day and
// chooses an entry of the list of lots (the third unless --entry). Without a display the
// pictures are drawn offscreen. The role password comes from KORVA_ROLE_PASSWORD, as for the
// library.
#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "embeddeddb/embedded_driver.h"
#include "forms/find_bar.h"
#include "forms/num_edit.h"
#include "forms/page_viewer.h"
#include "forms/preview_window.h"
#include "forms/speed_button.h"
#include "lookup/pesquisa_global7_report.h"
#include "reports/report_window.h"
#include "session/connection_settings.h"
#include "session/format_settings.h"
#include "session/global_library.h"
#include "session/runtime_folder.h"

namespace {

using r5::reports::TF_RRastreabilidadeAbateAnaliticoV6;

constexpr QSize kPreviewSize(1280, 860);
constexpr int kDeadlineMs = 60000;

int fail(const QString& message) {
    std::fprintf(stderr, "r5-shot: %s\n", qPrintable(message));
    return 1;
}

void connectFromSettings(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    auto& connection = r5::session::mainConnection();
    r5::session::applyConnectionSettings(
        connection, r5::session::parseConnectionSettings(QString::fromLocal8Bit(file.readAll())));
    connection.open();
}

// The lot of the first row that the whole day's report of the chosen line lists.
double firstLotOfLine(TF_RRastreabilidadeAbateAnaliticoV6& w, const QDate& date) {
    r5::reports::RunParameters& params = w.model().parameters();
    params.idLinhaProducao = w.DBLookupComboBoxLinha->currentData().toDouble();
    params.dataAbate = r5::data::DateTime::fromDate(date);
    params.idLoteAbate = 0;
    w.model().run();
    r5::data::Dataset& rows = w.model().cds_Relatorio();
    return rows.isEmpty() ? 0 : rows.value(0, rows.fieldByName("ID_LOTE_ABATE").index()).toDouble();
}

// The parameters of the picture, set as a user would: line, date (left, so the lots
// reload), lot.
void chooseParameters(TF_RRastreabilidadeAbateAnaliticoV6& w, const QCommandLineParser& p) {
    if (p.isSet("line")) {
        const int row = w.DBLookupComboBoxLinha->findData(p.value("line").toDouble());
        if (row < 0)
            throw std::runtime_error("no production line " + p.value("line").toStdString());
        w.DBLookupComboBoxLinha->setCurrentIndex(row);
    }
    const QDate date =
        p.isSet("date") ? QDate::fromString(p.value("date"), Qt::ISODate) : QDate::currentDate();
    if (!date.isValid()) throw std::runtime_error("--date needs YYYY-MM-DD");
    w.cxDateEditDataAbate->setDate(date);
    w.cxDateEditDataAbateExit();
    if (p.positionalArguments().value(0) == "lot") {
        const double lot = p.isSet("lot") ? p.value("lot").toDouble() : firstLotOfLine(w, date);
        const int row = w.cmdLole->findData(lot);
        if (lot == 0 || row < 0) throw std::runtime_error("no such lot on that line and day");
        w.cmdLole->setCurrentIndex(row);
    }
}

// PNG at zlib's fastest level: the preview's picture is taken the moment its page shows.
bool save(QWidget* w, const QString& out) { return w->grab().save(out, "PNG", 80); }

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    r5::session::providePrivateRuntimeFolder();
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    r5::session::setShortDateFormat("dd/MM/yyyy");
    QCommandLineParser parser;
    parser.addPositionalArgument("mode", "window, preview, lot or outline");
    parser.addOption({"settings", "Connection settings file (name=value lines).", "file"});
    parser.addOption({"date", "Slaughter date (default today).", "YYYY-MM-DD"});
    parser.addOption({"line", "Production line id (default the first of the list).", "id"});
    parser.addOption({"lot", "Lot id for the lot mode (default the day's first).", "id"});
    parser.addOption({"page", "Page shown by the preview mode.", "n", "1"});
    parser.addOption({"find", "Text found in the preview (its first match is shown).", "text"});
    parser.addOption({"entry", "Entry of the list of lots chosen by the outline mode.", "n", "3"});
    parser.addOption({"out", "PNG file to write.", "file", "r5-shot.png"});
    parser.addHelpOption();
    parser.process(app);
    const QString mode = parser.positionalArguments().value(0);
    if (mode != "window" && mode != "preview" && mode != "lot" && mode != "outline")
        return fail("the mode is window, preview, lot or outline");
    if (!parser.isSet("settings")) return fail("--settings FILE is required");
    const QString out = parser.value("out");

    r5::edb::registerEmbeddedDriver();
    r5::session::Global_Library = new r5::session::TGlobal_Library(&app);
    try {
        connectFromSettings(parser.value("settings"));
        r5::lookup::TF_PesquisaGlobal7Report lookup(r5::session::mainConnection());
        TF_RRastreabilidadeAbateAnaliticoV6 window(r5::session::mainConnection(), &lookup);
        window.show();  // loads the lists
        chooseParameters(window, parser);
        if (mode == "window") {
            if (!save(&window, out)) return fail("cannot write " + out);
            std::printf("%s\n", qPrintable(out));
            return 0;
        }
        bool taken = false;
        bool shooting = false;
        QTimer poll;
        QElapsedTimer clock;
        clock.start();
        const int page = std::max(parser.value("page").toInt(), 1);
        const QString find = parser.value("find");
        const bool outline = mode == "outline";
        const int entry = std::max(parser.value("entry").toInt(), 1);
        // The picture is taken as soon as the page exists (the rest may still be coming): the
        // viewer says when a page arrives, and the picture is taken there and then.
        const auto shoot = [&] {
            auto* preview = r5::forms::CF_Preview7.data();
            if (shooting || !preview || !preview->isVisible()) return;
            const auto shown = [&] {
                if (!find.isEmpty() || outline) return preview->executed();  // every page
                return preview->ppViewer1->pageCount() >= page || preview->executed();
            };
            if (!shown() && clock.elapsed() < kDeadlineMs) return;
            shooting = true;
            poll.stop();
            if (shown() && outline)
                std::fprintf(stderr, "r5-shot: all %d pages produced %lld ms after the click\n",
                             preview->ppViewer1->pageCount(),
                             static_cast<long long>(clock.elapsed()));
            else if (shown())
                std::fprintf(stderr, "r5-shot: page %d shown %lld ms after the click\n", page,
                             static_cast<long long>(clock.elapsed()));
            preview->setWindowState(Qt::WindowNoState);
            preview->resize(kPreviewSize);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            if (outline) {
                auto* lots = preview->findChild<QListWidget*>("ListaLotes");
                if (lots) lots->setCurrentRow(std::min(entry, lots->count()) - 1);
            } else if (find.isEmpty()) {
                preview->ppViewer1->gotoPage(page);
            } else {
                preview->findBar->open();
                preview->findBar->textBox()->setText(find);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                preview->findBar->findNow();
                if (!preview->ppViewer1->matchCount())
                    std::fprintf(stderr, "r5-shot: \"%s\" not found\n", qPrintable(find));
            }
            taken = shown() && save(preview, out);
            preview->B_Sair->click();
        };
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* preview = r5::forms::CF_Preview7.data();
            if (!preview || !preview->isVisible()) return;
            if (!preview->property("r5ShotWatched").toBool()) {
                preview->setProperty("r5ShotWatched", true);
                QObject::connect(preview->ppViewer1, &r5::forms::PageViewer::pageChanged, preview,
                                 shoot);
            }
            shoot();
        });
        poll.start(10);
        // A failed run shows its message box: close it rather than wait for a user.
        QTimer::singleShot(kDeadlineMs + 5000, &window, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
        window.B_Visualiza->click();
        if (!taken)
            return fail("no picture of the preview (pages not produced or file not written)");
        std::printf("%s\n", qPrintable(out));
        return 0;
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }
}
