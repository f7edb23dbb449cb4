// Sessions of the embedded database through the data-access layer: logon, role,
// grants, trace, private keyed value lists and the declared column types.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>

#include "support/qt_printers.h"
#include "support/test_database.h"

using namespace r5::data;
using namespace r5::test;

namespace {

// Holds only the database; each test makes its own connections, since several need two sessions or
// one that fails to open.
class EmbeddedSession : public ::testing::Test {
  protected:
    TestDatabase db;
};

// A wrong password and an unknown user give the same ORA-01017 text, so the refusal does not say
// which was wrong. Each case checks the message prefix, that the tried password never appears in
// it, and that the connection stays closed.
TEST_F(EmbeddedSession, LogonRefusalsAreClearAndNeverShowThePassword) {
    const struct {
        const char* what;
        QString database, user, password, message;
    } cases[] = {
        {"wrong password", db.logon.databasePath, db.logon.userName, "Wrong-Secret-77",
         "ORA-01017: invalid username/password; logon denied"},
        {"unknown user", db.logon.databasePath, "NOBODY", "Wrong-Secret-77",
         "ORA-01017: invalid username/password; logon denied"},
        {"unknown database", db.dir.path() + "/missing", db.logon.userName, "Wrong-Secret-77",
         "ORA-12154: TNS:could not resolve the connect identifier specified"},
        {"empty database", "", db.logon.userName, "Wrong-Secret-77", "ORA-12162"},
        {"empty user", db.logon.databasePath, "", "Wrong-Secret-77", "ORA-01017"},
        {"empty password", db.logon.databasePath, db.logon.userName, "",
         "ORA-01005: null password given"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new Connection for each case, so a failed open cannot leave state for the next one.
        Connection conn;
        conn.setDriverId("Embedded");
        conn.setDatabase(c.database);
        conn.setUserName(c.user);
        conn.setPassword(c.password);
        // errorOf runs the call and returns the message of the error it throws.
        const QString message = errorOf([&] { conn.open(); });
        EXPECT_TRUE(message.startsWith(c.message)) << message.toStdString();
        EXPECT_FALSE(message.contains("Wrong-Secret-77"));
        EXPECT_FALSE(conn.isOpen());
    }
}

// A logon file that is there but cannot be read is named with its fault, not "not found".
TEST_F(EmbeddedSession, ALockedOrDamagedLogonFileIsNamed) {
    // databasePath names a directory here, and the logon file is one file inside it.
    const QString seg = db.logon.databasePath + "/korva_seg.sqlite";
    const auto logonMessage = [&] {
        Connection conn;
        conn.setDriverId("Embedded");
        conn.setDatabase(db.logon.databasePath);
        conn.setUserName(db.logon.userName);
        conn.setPassword(db.logon.password);
        return errorOf([&] { conn.open(); });
    };
    {
        // A second, plain SQLite handle holds an exclusive transaction, so the logon cannot read
        // the file; the message must be ORA-01115 and carry both the path and SQLite's own
        // "database is locked" text. Closing the handle before the checks releases the lock for
        // the damaged-file case.
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(seg.toUtf8().constData(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        const QString locked = logonMessage();
        sqlite3_close(other);
        EXPECT_TRUE(locked.startsWith("ORA-01115")) << locked.toStdString();
        EXPECT_TRUE(locked.contains(seg) && locked.contains("database is locked"))
            << locked.toStdString();
    }
    // Overwriting the file with 4096 'x' bytes leaves no valid SQLite header, so opening reports
    // "file is not a database", again with the path.
    QFile file(seg);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    const QString damaged = logonMessage();
    EXPECT_TRUE(damaged.contains(seg) && damaged.contains("file is not a database"))
        << damaged.toStdString();
}

// The lower-cased name still logs on, and USER reports the name upper-cased.
TEST_F(EmbeddedSession, UserNamesIgnoreCaseAndUserIsUpperCase) {
    Connection conn;
    db.setLogon(conn);
    conn.setUserName(db.logon.userName.toLower());
    EXPECT_EQ(scalar(conn, "select user from dual").toString(), "TESTER");
}

// setLogon gives a session without the role: DUAL and SYSDATE work, SYSDATE being a day count
// above 40000, but tables answer ORA-00942 as if missing and procedures PLS-00201 as if
// undeclared.
TEST_F(EmbeddedSession, TheRoleIsNeededForTablesAndRoutines) {
    Connection conn;
    db.setLogon(conn);
    EXPECT_EQ(scalar(conn, "SELECT DUMMY FROM DUAL").toString(), "X");
    EXPECT_GT(scalar(conn, "SELECT SYSDATE FROM DUAL").toDouble(), 40000.0);
    EXPECT_TRUE(errorOf([&] {
                    fetch(conn, "select * from korva_pec.lote_abate");
                }).startsWith("ORA-00942"));
    EXPECT_TRUE(
        errorOf([&] { fetch(conn, "select * from korva.clausula_in"); }).startsWith("ORA-00942"));
    EXPECT_TRUE(errorOf([&] {
                    run(conn, "BEGIN KORVA.SET_NLS_PARAMETERS; END;");
                }).startsWith("PLS-00201"));

    // A wrong role password gets the exact ORA-01979 text and an unknown role ORA-01924; only
    // kRolePassword opens the tables, here empty, and the procedure.
    const QString wrong = errorOf([&] { run(conn, "SET ROLE KORVA_USER IDENTIFIED BY NOTIT123"); });
    EXPECT_EQ(wrong, "ORA-01979: missing or invalid password for role 'KORVA_USER'");
    EXPECT_TRUE(
        errorOf([&] { run(conn, "SET ROLE DBA IDENTIFIED BY X1"); }).startsWith("ORA-01924"));

    run(conn, QString("SET ROLE KORVA_USER IDENTIFIED BY ") + kRolePassword);
    EXPECT_EQ(fetch(conn, "select * from korva_pec.lote_abate").rows.size(), 0u);
    run(conn, "BEGIN KORVA.SET_NLS_PARAMETERS; END;");
}

TEST_F(EmbeddedSession, TheRoleGrantsReadingAndTheKeyedListsOnly) {
    Connection conn;
    db.configure(conn);
    const char* refused[] = {
        "insert into korva_pec.idade (id_idade, descricao) values (1, 'x')",
        "delete from korva_fis.empresa",
        "update korva.clausula_in set chave = 2",
        "create table korva.x (a number(1))",
        "attach database '/tmp/other.db' as other",
        "pragma writable_schema = on",
        "select * from korva_seg.usuario",
    };
    for (const char* sql : refused) {
        SCOPED_TRACE(sql);
        const QString message = errorOf([&] { run(conn, sql); });
        EXPECT_TRUE(message.startsWith("ORA-01031") || message.startsWith("ORA-00942"))
            << message.toStdString();
    }
    run(conn, "INSERT INTO KORVA.CLAUSULA_IN (CHAVE, CARACTER) VALUES (3, 'UE')");
    run(conn, "DELETE KORVA.CLAUSULA_IN WHERE CHAVE = :Chave", {{"Chave", Value(std::int32_t(3))}});
}

// Both sessions write key 3 and each reads back only its own row, even though the first statement
// is spread over several lines.
TEST_F(EmbeddedSession, KeyedListsArePrivateToTheirSession) {
    Connection first, second;
    db.configure(first);
    db.configure(second);
    run(first, "INSERT INTO KORVA.CLAUSULA_IN ( CHAVE , \nCARACTER ) \nVALUES ( :CHAVE , :DADOS )",
        {{"CHAVE", Value(std::int32_t(3))}, {"DADOS", Value(QString("UE"))}});
    run(second, "INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (3, 7)");
    // Committed at once and still there for the writer's later statements; the other sees its own.
    EXPECT_EQ(scalar(first, "select caracter from korva.clausula_in where chave = 3").toString(),
              "UE");
    EXPECT_EQ(scalar(second, "select numero from korva.clausula_in where chave = 3").toDouble(),
              7.0);
    // Closing and reopening the same Connection starts a new session, whose list is empty.
    first.close();
    first.open();
    EXPECT_EQ(fetch(first, "select * from korva.clausula_in").rows.size(),
              0u);  // a new session starts empty
}

// A batch writes every row it can; the refused row is reported and leaves the others in place.
TEST_F(EmbeddedSession, BatchWritesEveryRowThatCanBeWritten) {
    Connection conn;
    db.configure(conn);
    auto insert = conn.session().prepare(
        "INSERT INTO KORVA.CLAUSULA_IN (CHAVE, CARACTER, NUMERO) VALUES (:CHAVE, :VALOR, 1)");
    const std::vector<std::vector<Value>> rows = {
        {Value(std::int32_t(5)), Value(QString("UE"))},
        {Value(), Value(QString("refused: no key"))},
        {Value(std::int32_t(6)), Value(QString("VAC"))},
    };
    std::vector<std::size_t> failed;
    // Row 1 has a NULL key and is refused; the callback gets its index and the batch goes on,
    // storing rows 0 and 2.
    insert->executeBatch({"CHAVE", "VALOR"}, rows,
                         [&](std::size_t row, const DatabaseError&) { failed.push_back(row); });
    EXPECT_EQ(failed, std::vector<std::size_t>{1});
    const auto stored =
        fetch(conn, "SELECT CHAVE, CARACTER FROM KORVA.CLAUSULA_IN ORDER BY CHAVE").rows;
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0][1].toString(), "UE");
    EXPECT_EQ(stored[1][1].toString(), "VAC");
    // A failure that stops the batch keeps what ran before it.
    EXPECT_THROW(insert->executeBatch({"CHAVE", "VALOR"}, rows,
                                      [](std::size_t, const DatabaseError& e) { throw e; }),
                 DatabaseError);
    // The rethrowing callback stops the second run at row 1, after row 0 has been stored again, so
    // two rows plus one make 3 and key 5 appears twice.
    EXPECT_EQ(scalar(conn, "SELECT COUNT(*) FROM KORVA.CLAUSULA_IN").toInt64(), 3);
}

// The session keeps statements prepared by text: the same text open twice at once, or again
// after a run, reads its own rows with its own parameters.
TEST_F(EmbeddedSession, TheSameTextPreparedAgainRunsOnItsOwn) {
    Connection conn;
    db.configure(conn);
    run(conn, "INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO) SELECT 1, 10 FROM DUAL");
    run(conn, "INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO) SELECT 2, 20 FROM DUAL");
    const QString text = "SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = :CHAVE";
    // Two statements prepared from the same text are separate: each keeps its own bound key and
    // fetches its own row.
    auto first = conn.session().prepare(text);
    auto second = conn.session().prepare(text);
    first->bind("CHAVE", Value(std::int32_t(1)));
    second->bind("CHAVE", Value(std::int32_t(2)));
    first->execute();
    second->execute();
    std::vector<Value> a, b;
    ASSERT_TRUE(first->fetch(a));
    ASSERT_TRUE(second->fetch(b));
    EXPECT_EQ(a[0].toInt64(), 10);
    EXPECT_EQ(b[0].toInt64(), 20);
    // Releasing both before the scalar calls checks that the text runs again with new parameters
    // once its earlier statements are gone.
    first.reset();
    second.reset();
    EXPECT_EQ(scalar(conn, text, {{"CHAVE", Value(std::int32_t(2))}}).toInt64(), 20);
    EXPECT_EQ(scalar(conn, text, {{"CHAVE", Value(std::int32_t(1))}}).toInt64(), 10);
    // fetch with no bindings fails with a message beginning "Parâmetro", while executing the
    // prepared statement directly reaches ORA-01008.
    EXPECT_EQ(errorOf([&] { fetch(conn, text); }).left(9), "Parâmetro");
    EXPECT_TRUE(errorOf([&] { conn.session().prepare(text)->execute(); }).startsWith("ORA-01008"));
}

// The trace keeps each text as received, before rewriting: the BEGIN blocks with their lower-case
// bind name, and first the SET ROLE that configure ran, with its password masked. SEQ rises in the
// order the statements ran.
TEST_F(EmbeddedSession, TraceListsTheStatementsAsReceived) {
    Connection conn;
    db.configure(conn);
    run(conn, "BEGIN KORVA.SET_NLS_PARAMETERS; END;");
    run(conn, "BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;", {{"empresa", Value(12.0)}});
    const auto rows =
        fetch(conn, "SELECT SEQ, SQL_TEXT FROM KORVA_SESSION.TRACE ORDER BY SEQ").rows;
    // Three rows: the query reading the trace is not part of its own result.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][1].toString(), "SET ROLE KORVA_USER IDENTIFIED BY ********");
    EXPECT_EQ(rows[1][1].toString(), "BEGIN KORVA.SET_NLS_PARAMETERS; END;");
    EXPECT_EQ(rows[2][1].toString(), "BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;");
    EXPECT_LT(rows[0][0].toInt64(), rows[1][0].toInt64());
}

// A long session keeps its latest statements, not every statement it ever ran.
TEST_F(EmbeddedSession, TraceKeepsTheLatestStatements) {
    Connection conn;
    db.configure(conn);
    constexpr int kRuns = 1400;
    for (int i = 1; i <= kRuns; ++i) scalar(conn, QString("select %1 from dual").arg(i));
    const auto rows =
        fetch(conn,
              "SELECT COUNT(*), MIN(SQL_TEXT) FROM KORVA_SESSION.TRACE WHERE SQL_TEXT LIKE "
              "'select % from dual'")
            .rows;
    // After 1400 statements, between 1000 and 1250 of them remain, the newest kept and the oldest
    // gone; the range allows trimming in steps rather than one row at a time.
    EXPECT_GE(rows[0][0].toInt64(), 1000);
    EXPECT_LE(rows[0][0].toInt64(), 1250);
    EXPECT_EQ(scalar(conn,
                     "SELECT COUNT(*) FROM KORVA_SESSION.TRACE WHERE SQL_TEXT = 'select 1400 "
                     "from dual'")
                  .toInt64(),
              1);
    EXPECT_EQ(scalar(conn,
                     "SELECT COUNT(*) FROM KORVA_SESSION.TRACE WHERE SQL_TEXT = 'select 1 "
                     "from dual'")
                  .toInt64(),
              0);
}

TEST_F(EmbeddedSession, CompanyBelongsToTheSession) {
    Connection a, b;
    db.configure(a);
    db.configure(b);
    // SET_EMPRESA on a does not reach b, where GET_EMPRESA is still NULL; the bind name EMPRESA
    // matches :empresa despite the case.
    run(a, "BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;", {{"EMPRESA", Value(12.0)}});
    EXPECT_EQ(scalar(a, "select korva.pkg_korva.get_empresa from dual").toDouble(), 12.0);
    EXPECT_TRUE(scalar(b, "select korva.pkg_korva.get_empresa from dual").isNull());
}

TEST_F(EmbeddedSession, ColumnsReportDeclaredTypes) {
    Connection conn;
    db.configure(conn);
    r5::data::Query q(conn);
    q.setText(
        "select e.codigo_empresa, r.peso_carcaca, c.numero, e.razao_social, r.data_abate, "
        "e.logotipo, "
        "count(*) n from korva_fis.empresa e, korva_pec.registro_abate r, korva.clausula_in c");
    // Each column reports the type declared for it: NUMBER(p,s) as Decimal with that precision and
    // scale, plain NUMBER as ExtendedDecimal, VARCHAR2(80) as Text with precision 80, then DATE
    // and BLOB; COUNT(*), with no declared type, gives Unknown and an empty declaration.
    const auto fields = q.fetchAll().fields;
    const struct {
        SourceType type;
        int precision, scale;
        const char* declared;
    } expected[] = {
        {SourceType::Decimal, 6, 0, "NUMBER(6,0)"},
        {SourceType::Decimal, 7, 2, "NUMBER(7,2)"},
        {SourceType::ExtendedDecimal, 0, 0, "NUMBER"},
        {SourceType::Text, 80, 0, "VARCHAR2(80)"},
        {SourceType::Date, 0, 0, "DATE"},
        {SourceType::Blob, 0, 0, "BLOB"},
        {SourceType::Unknown, 0, 0, ""},
    };
    ASSERT_EQ(fields.size(), std::size(expected));
    for (size_t i = 0; i < fields.size(); ++i) {
        SCOPED_TRACE(fields[i].name.toStdString());
        EXPECT_EQ(fields[i].source.type, expected[i].type);
        EXPECT_EQ(fields[i].source.precision, expected[i].precision);
        EXPECT_EQ(fields[i].source.scale, expected[i].scale);
        EXPECT_EQ(fields[i].source.declaredType, QString(expected[i].declared));
    }
    EXPECT_EQ(fields[0].name, "CODIGO_EMPRESA");  // unquoted names fold to upper case
}

TEST_F(EmbeddedSession, DatesKeepTheirTimeOfDay) {
    Connection conn;
    db.configure(conn);
    const DateTime at{45500.75};  // 18:00
    // A day count whose fraction holds the time of day goes in as DateTime and comes back with
    // that kind and exactly the same value.
    run(conn, "insert into korva.clausula_in (chave, data) values (1, :d)", {{"D", Value(at)}});
    const Value v = scalar(conn, "select data from korva.clausula_in where chave = 1");
    ASSERT_EQ(v.kind(), ValueKind::DateTime);
    EXPECT_DOUBLE_EQ(v.toDateTime().days, 45500.75);
}

TEST_F(EmbeddedSession, ParametersMustAllBeBound) {
    Connection conn;
    db.setLogon(conn);
    // Connects through the driver directly rather than through Connection; the session has no
    // role, which DUAL does not need. Binding only A of :a and :b makes execute fail with the
    // exact ORA-01008 text.
    auto session = r5::data::createDriver("Embedded")->connect(conn.params());
    auto stmt = session->prepare("select :a, :b from dual");
    stmt->bind("A", Value(1.0));
    EXPECT_EQ(errorOf([&] { stmt->execute(); }), "ORA-01008: not all variables bound");
}

}  // namespace
