#pragma once
// A small hand-built slaughter day for the report's statements. Every case of the tests
// names the animals and lots below; see report_fixture.cpp for the rows. The rows are read
// through the embedded driver, or from a server copy (r5::test::TestTarget).
#include <QDate>
#include <memory>

#include "dataaccess/connection.h"
#include "dataaccess/value.h"
#include "support/test_database.h"
#include "support/test_target.h"

namespace r5::reports::test {

// The fixture's keys.
inline constexpr double kLinhaBandas = 10;    // company 1: half-carcass bands, emission date on
inline constexpr double kLinhaSemBanda = 20;  // company 2: parameter row with bands off
inline constexpr double kLinhaSemParam = 30;  // company 3: no parameter row
inline constexpr double kEmpresaBandas = 1;
inline constexpr double kLote1 = 1;  // sequence 2, lot number 5001, company 1
inline constexpr double kLote2 = 2;  // sequence 10, lot number 5002, company 1 (two receipts)
inline const QDate kDataAbate{2024, 3, 15};
inline const QDate kDataSemLotes{2024, 3, 16};

class ReportDatabase {
  public:
    // Creates the database and writes the fixture rows (once per test program).
    static ReportDatabase& instance();

    // Sets the logon parameters and an after-connect handler that enables the role and
    // makes `empresa` the session's current company.
    void configure(r5::data::Connection& c, double empresa = kEmpresaBandas) const {
        db_.configure(c, empresa);
        target_->configure(c);
    }
    const r5::edb::Logon& logon() const { return db_.logon; }
    // Changes rows behind the session's back, as another user of the server would.
    r5::edb::AdminConnection admin() const { return db_.admin(); }

  private:
    ReportDatabase();
    void fill();

    r5::test::TestDatabase db_{"relatorio"};
    std::unique_ptr<r5::test::TestTarget> target_;
};

inline r5::data::DateTime day(const QDate& d) { return r5::data::DateTime::fromDate(d); }

}  // namespace r5::reports::test
