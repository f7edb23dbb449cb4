/*
 * Gives the preview window its report pages as a PageStream. By default start() wraps a whole
 * produced Document. print() runs the stream again, collecting every page into a compact PageStore
 * while reporting progress. Spreadsheet export is refused unless a subclass provides it.
 */
#include "forms/preview_source.h"

#include "dataaccess/error.h"
#include "forms/report_printing.h"
#include "forms/work_progress.h"

namespace r5::forms {

namespace {

// The pages of a document already produced.
class DocumentStream : public PageStream {
  public:
    explicit DocumentStream(r5::engine::Document document) : document_(std::move(document)) {}
    bool next(r5::engine::Page& page) override {
        if (next_ >= document_.pages.size()) return false;
        // Each page is moved out, so the stream hands it out exactly once.
        page = std::move(document_.pages[next_++]);
        return true;
    }
    QMarginsF margins() const override { return document_.margins; }
    QString title() const override { return document_.title; }

  private:
    r5::engine::Document document_;
    std::size_t next_ = 0;
};

// Every page of `stream`, kept compact while the next ones are produced; throws
// WorkCancelled when the user cancels.
r5::engine::PageStore storeAll(PageStream& stream, WorkProgress& progress) {
    r5::engine::PageStore store;
    store.setMargins(stream.margins());
    store.setTitle(stream.title());
    r5::engine::Page page;
    while (stream.next(page)) {
        store.append(page);
        const QString label =
            QObject::tr("Preparando a impressão: página %1").arg(store.pageCount());
        const double share = stream.progress();
        // A known share becomes steps out of 1000, for example 0.37 gives 370. Otherwise the page
        // count goes out with a total of 0.
        if (share >= 0)
            progress.check(int(share * 1000), 1000, label);
        else
            progress.check(store.pageCount(), 0, label);
    }
    return store;
}

}  // namespace

std::unique_ptr<PageStream> PreviewSource::start() {
    return std::make_unique<DocumentStream>(produce());
}

bool PreviewSource::print(QWidget* parent, const r5::engine::PageSource* shown) {
    // start() runs inside the print job, so each print produces the report anew instead of reusing
    // the pages on screen.
    return printWithDialog([this](WorkProgress& progress) { return storeAll(*start(), progress); },
                           parent, shown);
}

bool PreviewSource::exportRows(QWidget*, const QString&, const ExportProgress&) {
    // By default a report has no rows to export and says so by throwing.
    throw r5::Error(QStringLiteral("Este relatório não pode ser exportado para planilha."));
}

}  // namespace r5::forms
