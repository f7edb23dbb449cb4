#include "forms/report_printing.h"

#include <cups/cups.h>

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "forms/work_progress.h"
#include "reportengine/devices.h"
#include "reportengine/report_error.h"

namespace r5::forms {

using r5::engine::Document;
using r5::engine::DocumentPages;
using r5::engine::PageSource;
using r5::engine::ReportError;

namespace {
// The key under which Qt's CUPS device keeps the printer options chosen in the print dialog's
// properties (name/value pairs); Qt does not publish it, but it is the same since Qt 5.
constexpr auto kCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

QString docName(const PageSource& pages) {
    const QString title = pages.title();
    return title.isEmpty() ? QStringLiteral("Report") : title;
}

// Where a print goes until it is complete. A file printed to is written under a temporary
// name beside it and renamed at the end; a printer's job is written to a temporary PDF and
// handed to the print system (CUPS) at the end, with the options the dialog chose. A job
// that never reaches commit() leaves no file and prints nothing: Qt's own printer device
// would send the pages painted so far when the painter ends, even after a cancel.
class PrintJob {
  public:
    explicit PrintJob(QPrinter& printer) : printer_(printer) {
        const bool toPrinter = printer.outputFormat() == QPrinter::NativeFormat &&
                               printer.outputFileName().isEmpty() &&
                               !printer.printerName().isEmpty();
        if (toPrinter) {
            rememberPrinterOptions();
            temporary_ = std::make_unique<QTemporaryFile>(
                QDir::temp().filePath(QStringLiteral("r5-print-XXXXXX.pdf")));
        } else if (!printer.outputFileName().isEmpty()) {
            target_ = printer.outputFileName();
            const QFileInfo info(target_);
            temporary_ = std::make_unique<QTemporaryFile>(info.absoluteDir().filePath(
                QStringLiteral(".") + info.fileName() + QStringLiteral(".XXXXXX.pdf")));
        }
        if (!temporary_) return;
        if (!temporary_->open())
            throw ReportError(QStringLiteral("Não foi possível criar o arquivo temporário %1: %2")
                                  .arg(temporary_->fileTemplate(), temporary_->errorString()));
        temporary_->close();  // the printer opens it by name
        const QPageLayout layout = printer.pageLayout();
        printer.setOutputFileName(temporary_->fileName());
        printer.setPageLayout(layout);
    }
    ~PrintJob() {
        // Back to what the caller set up; an unfinished temporary goes with its object.
        if (!printerName_.isEmpty()) {
            printer_.setOutputFormat(QPrinter::NativeFormat);
            printer_.setPrinterName(printerName_);
        } else if (!target_.isEmpty()) {
            printer_.setOutputFileName(target_);
        }
    }
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    // The printer prints the copies itself; a file repeats the pages.
    int copiesToPaint() const {
        if (!printerName_.isEmpty()) return 1;
        return printer_.supportsMultipleCopies() ? 1 : std::max(1, printer_.copyCount());
    }

    void commit() {
        if (!temporary_) return;
        if (!printerName_.isEmpty()) return submit();
        const QByteArray from = QFile::encodeName(temporary_->fileName());
        const QByteArray to = QFile::encodeName(target_);
        if (std::rename(from.constData(), to.constData()) != 0)
            throw ReportError(QStringLiteral("Não foi possível gravar %1").arg(target_));
        temporary_->setAutoRemove(false);
    }

  private:
    void rememberPrinterOptions() {
        printerName_ = printer_.printerName();
        title_ = printer_.docName();
        const QPageLayout layout = printer_.pageLayout();
        auto add = [this](const QString& name, const QString& value) {
            options_.emplace_back(name.toLocal8Bit(), value.toLocal8Bit());
        };
        add(QStringLiteral("media"), layout.pageSize().key());
        if (printer_.copyCount() > 1) {
            add(QStringLiteral("copies"), QString::number(printer_.copyCount()));
            if (printer_.collateCopies()) add(QStringLiteral("Collate"), QStringLiteral("True"));
        }
        const bool portrait = layout.orientation() == QPageLayout::Portrait;
        switch (printer_.duplex()) {
            case QPrinter::DuplexNone:
                add(QStringLiteral("sides"), QStringLiteral("one-sided"));
                break;
            case QPrinter::DuplexAuto:
                add(QStringLiteral("sides"), portrait ? QStringLiteral("two-sided-long-edge")
                                                      : QStringLiteral("two-sided-short-edge"));
                break;
            case QPrinter::DuplexLongSide:
                add(QStringLiteral("sides"), QStringLiteral("two-sided-long-edge"));
                break;
            case QPrinter::DuplexShortSide:
                add(QStringLiteral("sides"), QStringLiteral("two-sided-short-edge"));
                break;
        }
        if (!portrait) add(QStringLiteral("landscape"), QStringLiteral("true"));
        // The printer's own options chosen in the dialog's properties, as name/value pairs.
        const QStringList extra = printer_.printEngine()->property(kCupsOptions).toStringList();
        for (qsizetype i = 0; i + 1 < extra.size(); i += 2) add(extra[i], extra[i + 1]);
    }

    void submit() {
        std::vector<cups_option_t> options;
        for (auto& [name, value] : options_) options.push_back({name.data(), value.data()});
        // CUPS names the printer without the instance that may follow a slash.
        const QByteArray destination = printerName_.section(u'/', 0, 0).toLocal8Bit();
        const int job = cupsPrintFile(destination.constData(),
                                      QFile::encodeName(temporary_->fileName()).constData(),
                                      title_.toLocal8Bit().constData(), int(options.size()),
                                      options.empty() ? nullptr : options.data());
        if (job == 0)
            throw ReportError(
                QStringLiteral("A impressora %1 não aceitou o trabalho: %2")
                    .arg(printerName_, QString::fromLocal8Bit(cupsLastErrorString())));
    }

    QPrinter& printer_;
    QString target_;       // the file printed to, when printing to a file
    QString printerName_;  // the printer, when printing to one
    QString title_;
    std::vector<std::pair<QByteArray, QByteArray>> options_;
    std::unique_ptr<QTemporaryFile> temporary_;
};

}  // namespace

void printDocument(const PageSource& pages, QPrinter& printer, WorkProgress* progress) {
    if (!pages.pageCount()) return;
    printer.setDocName(docName(pages));
    printer.setPageLayout(r5::engine::pageLayoutOf(pages));
    int from = 0, to = pages.pageCount() - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::clamp(printer.fromPage() - 1, 0, to);
        to = std::clamp(printer.toPage() > 0 ? printer.toPage() - 1 : to, from, to);
    }
    PrintJob job(printer);
    const int copies = job.copiesToPaint();
    const int total = copies * (to - from + 1);
    QPainter painter;
    if (!painter.begin(&printer)) throw ReportError(QStringLiteral("Cannot start printing"));
    const int resolution = printer.resolution();
    bool complete = true;
    for (int c = 0; c < copies && complete; ++c) {
        if (c > 0) printer.newPage();
        const int before = c * (to - from + 1);
        complete = r5::engine::paintPages(
            pages, painter, printer, resolution, printer.pageLayout(), from, to, [&](int painted) {
                if (!progress) return true;
                return progress->update(
                    before + painted, total,
                    QObject::tr("Imprimindo a página %1 de %2").arg(before + painted).arg(total));
            });
    }
    painter.end();
    if (!complete) throw WorkCancelled();
    job.commit();
}

QString defaultPrintFileName() {
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(docs.isEmpty() ? QDir::homePath() : docs).filePath(QStringLiteral("Report.pdf"));
}

bool printWithDialog(const PrintProduction& produce, QWidget* parent, const PageSource* shown) {
    // The page count of a production still to come is unknown: any range may be asked for.
    constexpr int kMostPages = 99999;
    const Document none;
    const DocumentPages nothingShown(none);
    const PageSource& seen = shown ? *shown : nothingShown;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(docName(seen));
    printer.setPageLayout(r5::engine::pageLayoutOf(seen));
    // Offered when the user picks printing to a file; the physical printer stays the default
    // choice.
    const QString printerName = printer.printerName();
    printer.setOutputFileName(defaultPrintFileName());
    if (!printerName.isEmpty()) {
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(printerName);
    }
    printer.setFromTo(1, std::max(1, seen.pageCount()));
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(1, kMostPages);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    if (dialog.exec() != QDialog::Accepted) return false;
    WorkProgress progress(parent, QObject::tr("Preparando a impressão..."));
    try {
        const r5::engine::PageStore pages = produce(progress);
        printDocument(pages, printer, &progress);
    } catch (const WorkCancelled&) {
        return false;
    }
    return true;
}

}  // namespace r5::forms
