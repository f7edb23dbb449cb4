#pragma once
// The headless job: runs the report "R5" for given parameters and writes it to a PDF
// file, or its rows to a spreadsheet, through the same model and report object that the
// window uses.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

#include "dataaccess/connection.h"
#include "reports/rastreabilidade_model.h"
#include "reports/rows_export.h"

namespace r5::reports {

struct R5JobOptions {
    QDate dataAbate;
    double idLinhaProducao = 0;
    double idLoteAbate = 0;  // 0: every lot
    QStringList destinos;    // destination codes; empty: all destinations
    Situacao situacao = Situacao::Todas;
    bool resumoIdade = true;
    QDateTime printedAt;  // shown as the emission time; invalid means now
};

// Reads the options from name=value lines: DATE=YYYY-MM-DD, LINE=<id> (both required),
// LOT=<id>, DESTINATIONS=<code>,<code>, SITUATION=0|1|2, AGE SUMMARY=0|1.
// Names ignore letter case. Throws ReportError naming the faulty line.
R5JobOptions parseR5JobOptions(const QString& text);

// What one job did, with the time of each step in milliseconds.
struct R5JobResult {
    int rows = 0;  // rows of the main dataset
    int pages = 0;
    qint64 pdfBytes = 0;
    double queryMs = 0;       // key 3, the main query, the emission-date option
    double lotLegendsMs = 0;  // keys 5 and 6 and the two legends, all lot footers
    double summariesMs = 0;   // the two closing summaries
    double productionMs = 0;  // page production without the database work above
    double pdfMs = 0;         // finishing the file after the last page (the rest overlaps)
};

using PageProgress = std::function<void(int pages)>;

// Runs the report on `connection` and writes it to `pdfPath`; `progress` is called
// after each page is produced. Database and file failures are thrown.
R5JobResult produceR5Pdf(r5::data::Connection& connection, const R5JobOptions& options,
                         const QString& pdfPath, const PageProgress& progress = {});

// Sets the model's parameters from the options, checks the user's right to the line and
// lot, and runs the main query.
void runR5Model(RastreabilidadeModel& model, const R5JobOptions& options);

struct R5RowsResult {
    int rows = 0;
    qint64 bytes = 0;
    double queryMs = 0;   // the run of the main query
    double exportMs = 0;  // the summaries and the file
};

// Runs the report on `connection` and writes its rows to `path` as `format`; `progress`
// sees the rows written and may cancel (ExportCancelled). Failures are thrown.
R5RowsResult exportR5Rows(r5::data::Connection& connection, const R5JobOptions& options,
                          const QString& path, SheetFormat format,
                          const RowsProgress& progress = {});

}  // namespace r5::reports
