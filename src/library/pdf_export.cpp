// R5_ExportPdf: the report "R5" for given parameters written to a PDF file, without
// any window, on the session that DBSyncXE opened.
#include "library/last_error.h"
#include "library/library_runtime.h"
#include "r5rastreabilidade.h"
#include "reportengine/report_error.h"
#include "reports/r5_job.h"
#include "session/global_library.h"

#define R5_EXPORT __attribute__((visibility("default")))

using namespace r5::library;

extern "C" {

R5_EXPORT int R5_ExportPdf(const char* options, const char* pdfPath, R5_PageProgress progress,
                           void* context) {
    int pages = -1;
    runExport([&] {
        const ExclusiveCall exclusive("R5_ExportPdf");
        LibraryRuntime::instance().requireStarted();
        if (!pdfPath || !*pdfPath) throw r5::engine::ReportError("No PDF file name given");
        const auto jobOptions =
            r5::reports::parseR5JobOptions(QString::fromUtf8(options ? options : ""));
        r5::reports::PageProgress onPage;
        if (progress) onPage = [progress, context](int n) { progress(n, context); };
        pages = r5::reports::produceR5Pdf(r5::session::mainConnection(), jobOptions,
                                          QString::fromUtf8(pdfPath), onPage)
                    .pages;
    });
    return pages;
}

}  // extern "C"
