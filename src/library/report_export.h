#pragma once
// The report export: a new report window per call, the server clock check, and
// modal or modeless showing.
#include <QPointer>
#include <QWidget>
#include <functional>

#include "dataaccess/value.h"

namespace r5::library {

// The window of the last call (a modal one is released when its call ends).
extern QPointer<QWidget> F_RRastreabilidadeAbateAnaliticoV6;

// What the export uses from outside; tests replace parts of it.
struct ReportExportHooks {
    std::function<QWidget*()> createWindow;
    std::function<r5::data::DateTime()> serverTime;  // GetDataServidor
    std::function<r5::data::DateTime()> localTime;   // the computer's clock
};
ReportExportHooks& reportExportHooks();
void resetReportExportHooks();

// True when the local time is within three hours of the server's, both bounds
// included, compared in whole milliseconds.
bool clockWithinTolerance(r5::data::DateTime server, r5::data::DateTime local);

inline constexpr char kClockWarning[] =
    "Data/hora do servidor é muito diferente do computador local.";

// The work of Ex_F_RRastreabilidadeAbateAnaliticoV6.
void showReport(bool modal);

// Shows the window modally and returns when it has closed.
void showModal(QWidget* window);

}  // namespace r5::library
