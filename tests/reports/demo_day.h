#pragma once
// One generated slaughter day in a database of its own, the report's model run over it for
// the demo's line 101.
#include <QDate>
#include <QString>

#include "dataaccess/connection.h"
#include "reports/r5_report.h"
#include "reports/rastreabilidade_model.h"
#include "support/test_database.h"

namespace r5::reports::test {

inline const QDate kDemoDay{2024, 5, 20};

struct DemoDay {
    // `farmerPrefix` goes before every farmer's name.
    DemoDay(int animals, bool oneLine, const QString& farmerPrefix = {});

    r5::test::TestDatabase db;
    r5::data::Connection connection;
    RastreabilidadeModel model{connection};
    R5Report report{model, connection};
};

}  // namespace r5::reports::test
