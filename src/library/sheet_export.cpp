// R5_ExportRows: the report's rows for given parameters written to a spreadsheet file,
// without any window, on the session that DBSyncXE opened.
#include "library/last_error.h"
#include "library/library_runtime.h"
#include "r5rastreabilidade.h"
#include "reportengine/report_error.h"
#include "reports/r5_job.h"
#include "session/global_library.h"

#define R5_EXPORT __attribute__((visibility("default")))

using namespace r5::library;

namespace {

// Maps the public format constants to the engine's enum. Any other value throws, which runExport
// turns into the last error, and the export returns -1.
r5::reports::SheetFormat sheetFormat(int format) {
    if (format == R5_SHEET_XLSX) return r5::reports::SheetFormat::Xlsx;
    if (format == R5_SHEET_CSV) return r5::reports::SheetFormat::Csv;
    throw r5::engine::ReportError(QStringLiteral("Unknown spreadsheet format %1").arg(format));
}

}  // namespace

extern "C" {

R5_EXPORT int R5_ExportRows(const char* options, const char* path, int format,
                            R5_RowProgress progress, void* context) {
    // Stays -1 unless exportR5Rows returns, so every failure caught by runExport leaves -1 for the
    // host.
    int rows = -1;
    runExport([&] {
        // Held for the whole work, so an export called from inside the progress callback is
        // refused.
        const ExclusiveCall exclusive("R5_ExportRows");
        LibraryRuntime::instance().requireStarted();
        // A null or empty path is rejected before the options are parsed or the session is used.
        if (!path || !*path) throw r5::engine::ReportError("No spreadsheet file name given");
        const auto sheet = sheetFormat(format);
        const auto jobOptions =
            r5::reports::parseR5JobOptions(QString::fromUtf8(options ? options : ""));
        r5::reports::RowsProgress onRows;
        if (progress)
            onRows = [progress, context](int done, int total) {
                // The host's int result becomes a bool for the engine: any non-zero value is true.
                return progress(done, total, context) != 0;
            };
        rows = r5::reports::exportR5Rows(r5::session::mainConnection(), jobOptions,
                                         QString::fromUtf8(path), sheet, onRows)
                   .rows;
    });
    return rows;
}

}  // extern "C"
