#pragma once
// What the benchmark programs of a report day share: their process's set-up, the options
// naming the day, and what they report about their own process.
#include <sys/resource.h>

#include <QCommandLineOption>
#include <QList>
#include <QtGlobal>

#include "session/runtime_folder.h"

namespace r5::bench {

// Before the application object: the offscreen platform unless one is chosen, and the
// private runtime folder.
inline void prepareProcess() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    r5::session::providePrivateRuntimeFolder();
}

// The options naming one report day: the connection settings file, the date and the line.
inline QList<QCommandLineOption> dayOptions() {
    return {{"settings", "connection settings file", "FILE"},
            {"date", "slaughter date", "YYYY-MM-DD"},
            {"line", "production line", "ID"}};
}

// The process's peak resident memory so far, in MB.
inline double peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

}  // namespace r5::bench
