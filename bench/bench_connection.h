#pragma once
// Opens a benchmark's connection from a connection settings file, as korva-db writes one.
#include <QFile>
#include <stdexcept>

#include "dataaccess/connection.h"
#include "session/connection_settings.h"

namespace r5::bench {

inline void openFromSettingsFile(r5::data::Connection& connection, const QString& settingsFile) {
    QFile file(settingsFile);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + settingsFile.toStdString());
    r5::session::applyConnectionSettings(
        connection, r5::session::parseConnectionSettings(QString::fromUtf8(file.readAll())));
    connection.open();
}

}  // namespace r5::bench
