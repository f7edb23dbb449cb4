#pragma once
// Turns SQLite's messages into the Oracle-style messages the library expects.
#include <QString>

namespace r5::edb {

QString oracleMessage(const QString& sqliteMessage);

}  // namespace r5::edb
