#pragma once
// What a stand-in database holds: rows per table and, per slaughter day, its animals,
// lots, lines and anomalies.
#include <QString>

namespace r5::edb {

class AdminConnection;
QString databaseSummary(AdminConnection& admin);

}  // namespace r5::edb
