/*
 * Drives the report without a window. It parses name=value option text into R5JobOptions, copies
 * those options into the model's run parameters, checks the line and lot, and runs the main query.
 * It then either produces the pages into a PDF file or writes the main dataset's rows to a
 * spreadsheet. Each job times its steps with one QElapsedTimer that is restarted between steps,
 * and reads the file size back from the written file. The PDF path splits its time into the
 * handlers' database work, the tail after the last page, and the rest as production.
 */
#include "reports/r5_job.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>

#include "reportengine/devices.h"
#include "reportengine/fonts.h"
#include "reportengine/report_error.h"
#include "reports/r5_report.h"

namespace r5::reports {

namespace {

// Every parse failure ends here, so the message always carries the offending raw line, or the
// option name when a required one is absent.
[[noreturn]] void refuse(const QString& line, const char* why) {
    throw r5::engine::ReportError(
        QStringLiteral("Invalid report option \"%1\": %2").arg(line, QString::fromLatin1(why)));
}

// Keys are whole numbers a double holds exactly: digits only, up to 2^53 - 1.
double wholeNumber(const QString& line, const QString& value) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,16}$"));
    const QString text = value.trimmed();
    if (!digits.match(text).hasMatch()) refuse(line, "not a whole number");
    const double v = text.toDouble();
    // For example, "9007199254740993" passes the 16-digit pattern but exceeds 2^53 - 1, so it is
    // refused.
    if (v > 9007199254740991.0) refuse(line, "number too large");
    return v;
}

// nsecsElapsed gives nanoseconds; dividing by 1e6 gives milliseconds with a fraction.
double msSince(const QElapsedTimer& timer) { return timer.nsecsElapsed() / 1e6; }

}  // namespace

R5JobOptions parseR5JobOptions(const QString& text) {
    R5JobOptions options;
    bool haveLine = false;
    // Accepts any of the three line-end conventions. When a name repeats, the later line
    // overwrites the earlier value.
    for (const QString& raw : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        if (raw.trimmed().isEmpty()) continue;
        const qsizetype eq = raw.indexOf('=');
        if (eq < 0) refuse(raw, "expected name=value");
        // Only the name is upper-cased, so "age summary" matches while values keep their case. The
        // value is everything after the first '=', so it may itself contain '='.
        const QString name = raw.left(eq).trimmed().toUpper();
        const QString value = raw.mid(eq + 1).trimmed();
        if (name == u"DATE") {
            static const QRegularExpression isoDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
            // A date alone: Qt's ISO reading would also take a time after it.
            if (!isoDate.match(value).hasMatch()) refuse(raw, "expected a date YYYY-MM-DD");
            // The pattern checks only the shape; fromString still yields an invalid date for
            // 2024-02-30, which the next check refuses.
            options.dataAbate = QDate::fromString(value, Qt::ISODate);
            if (!options.dataAbate.isValid()) refuse(raw, "expected a date YYYY-MM-DD");
        } else if (name == u"LINE") {
            options.idLinhaProducao = wholeNumber(raw, value);
            haveLine = true;
        } else if (name == u"LOT") {
            options.idLoteAbate = wholeNumber(raw, value);
        } else if (name == u"DESTINATIONS") {
            // Clearing first makes a repeated DESTINATIONS line replace the list. Codes are
            // trimmed, so "A, ,B" gives A and B.
            options.destinos.clear();
            for (const QString& code : value.split(',', Qt::SkipEmptyParts))
                if (!code.trimmed().isEmpty()) options.destinos << code.trimmed();
        } else if (name == u"SITUATION") {
            const double s = wholeNumber(raw, value);
            // wholeNumber already excludes negatives, leaving 0, 1 and 2, the values of Conforme,
            // NaoConforme and Todas.
            if (s > 2) refuse(raw, "expected 0, 1 or 2");
            options.situacao = static_cast<Situacao>(static_cast<int>(s));
        } else if (name == u"AGE SUMMARY") {
            // Exact text only, so "01" or "true" are refused.
            if (value != u"0" && value != u"1") refuse(raw, "expected 0 or 1");
            options.resumoIdade = value == u"1";
        } else {
            refuse(raw, "unknown name");
        }
    }
    // DATE and LINE have no usable default. LOT, DESTINATIONS, SITUATION and AGE SUMMARY keep the
    // struct's defaults when absent.
    if (!options.dataAbate.isValid()) refuse(QStringLiteral("DATE"), "required");
    if (!haveLine) refuse(QStringLiteral("LINE"), "required");
    return options;
}

void runR5Model(RastreabilidadeModel& model, const R5JobOptions& options) {
    RunParameters& p = model.parameters();
    p.idLinhaProducao = options.idLinhaProducao;
    p.dataAbate = r5::data::DateTime::fromDate(options.dataAbate);
    p.idLoteAbate = options.idLoteAbate;
    p.destinos = options.destinos;
    p.situacao = options.situacao;
    p.resumoIdade = options.resumoIdade;
    // The check runs before run(), so a refused line or lot throws before key 3 is rewritten or
    // the main query is opened.
    model.checkChosenLineAndLot();
    model.run();
}

R5JobResult produceR5Pdf(r5::data::Connection& connection, const R5JobOptions& options,
                         const QString& pdfPath, const PageProgress& progress) {
    r5::engine::ensureReportFonts();
    R5JobResult result;
    RastreabilidadeModel model(connection);
    QElapsedTimer timer;
    timer.start();
    runR5Model(model, options);
    result.queryMs = msSince(timer);
    result.rows = model.cds_Relatorio().recordCount();

    R5Report report(model, connection);
    r5::engine::ProduceOptions produce;
    produce.printedAt = options.printedAt;
    double lastPageMs = 0;
    // Called after each page, this records when the latest page finished, measured from the
    // restart below.
    produce.progress = [&](int pages) {
        lastPageMs = msSince(timer);
        if (progress) progress(pages);
    };
    // Pages go to the file as they are finished; the writer's second thread overlaps
    // with production, so the time left after the last page is the PDF's own.
    timer.restart();
    r5::engine::Production production = report.start(produce);
    result.pages = r5::engine::writePdf(production, pdfPath);
    const double total = msSince(timer);
    // The report is built fresh in this call, so its handler times cover only this production.
    const R5Report::HandlerTimes& t = report.handlerTimes();
    result.lotLegendsMs = t.lotLegends / 1e6;
    result.summariesMs = t.summaries / 1e6;
    // For example, a total of 1000 ms with the last page at 900 ms gives pdfMs 100. With lot
    // legends at 300 and summaries at 50, productionMs is 1000 - 100 - 300 - 50 = 550.
    result.pdfMs = total - lastPageMs;
    result.productionMs = total - result.pdfMs - result.lotLegendsMs - result.summariesMs;
    // Read after writePdf returns, so the size is that of the finished file.
    result.pdfBytes = QFileInfo(pdfPath).size();
    return result;
}

R5RowsResult exportR5Rows(r5::data::Connection& connection, const R5JobOptions& options,
                          const QString& path, SheetFormat format, const RowsProgress& progress) {
    R5RowsResult result;
    RastreabilidadeModel model(connection);
    QElapsedTimer timer;
    timer.start();
    runR5Model(model, options);
    result.queryMs = msSince(timer);
    timer.restart();
    // The whole of exportRows is timed as exportMs; the query time stays in queryMs.
    result.rows = exportRows(model, path, format, progress);
    result.exportMs = msSince(timer);
    result.bytes = QFileInfo(path).size();
    return result;
}

}  // namespace r5::reports
