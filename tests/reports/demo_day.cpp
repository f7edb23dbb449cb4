#include "reports/demo_day.h"

#include "demodata/demo_generator.h"

namespace r5::reports::test {

DemoDay::DemoDay(int animals, bool oneLine, const QString& farmerPrefix) {
    r5::edb::AdminConnection admin = db.admin();
    r5::edb::DemoOptions demo;
    demo.animalsPerDay = animals;
    demo.days = 1;
    demo.lastDay = kDemoDay;
    demo.oneLine = oneLine;
    const auto generated = r5::edb::generateDemoData(admin, db.logon.userName, demo);
    // The names are prefixed before the connection is configured and the model runs, so the
    // produced report shows them.
    if (!farmerPrefix.isEmpty())
        admin.exec(QStringLiteral("UPDATE KORVA_PEC.PECUARISTA SET NOME = ? || NOME"),
                   {r5::data::Value(farmerPrefix)});
    db.configure(connection, static_cast<double>(generated.defaultCompany));
    model.parameters().idLinhaProducao = 101;
    model.parameters().dataAbate = r5::data::DateTime::fromDate(kDemoDay);
    model.run();
}

}  // namespace r5::reports::test
