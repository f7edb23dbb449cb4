#pragma once
// The report "R5" of one slaughter day and line, its rows read, ready to produce pages.
#include <QDate>

#include "bench_connection.h"
#include "embeddeddb/embedded_driver.h"
#include "reportengine/fonts.h"
#include "reports/r5_report.h"
#include "session/global_library.h"

namespace r5::bench {

struct R5Day {
    R5Day(const QString& settingsFile, const QString& isoDate, double line)
        : model(opened(module.DBXConnection, settingsFile)), report(model, module.DBXConnection) {
        model.parameters().idLinhaProducao = line;
        model.parameters().dataAbate =
            r5::data::DateTime::fromDate(QDate::fromString(isoDate, Qt::ISODate));
        model.run();
    }

    r5::session::TGlobal_Library module;  // the session set-up of each new session
    r5::reports::RastreabilidadeModel model;
    r5::reports::R5Report report;

  private:
    static r5::data::Connection& opened(r5::data::Connection& connection, const QString& file) {
        r5::engine::ensureReportFonts();
        r5::edb::registerEmbeddedDriver();
        openFromSettingsFile(connection, file);
        return connection;
    }
};

}  // namespace r5::bench
