// The data-access layer over the real embedded database: connection lifecycle,
// parameters and the delivered field types.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "dataaccess/dataset.h"
#include "support/qt_printers.h"
#include "support/test_database.h"

using namespace r5::data;
using namespace r5::test;

namespace {

// Each test gets a fresh database and an unopened Connection. setUps counts how many times a
// session has actually been established.
class LayerOverDatabase : public ::testing::Test {
  protected:
    TestDatabase db;
    Connection conn;
    int setUps = 0;

    // The counting handler is set after configure, so it is the last handler installed.
    void SetUp() override {
        db.configure(conn);
        auto roleSetUp = [this](Connection& c) {
            ++setUps;
            Query q(c);
            // Each new session enables the role before any of the test's own statements run.
            q.setText(QString("SET ROLE KORVA_USER IDENTIFIED BY ") + kRolePassword);
            q.execute();
        };
        conn.setAfterConnect(roleSetUp);
    }
};

// scalar opens the connection by itself, so this first query also runs the handler once.
TEST_F(LayerOverDatabase, OpensByItselfAndRunsTheHandlerOnEveryOpening) {
    EXPECT_FALSE(conn.isOpen());
    EXPECT_EQ(scalar(conn, "SELECT COUNT(*) FROM KORVA_PEC.DESTINO_ABATE").toInt64(), 0);
    EXPECT_TRUE(conn.isOpen());
    EXPECT_EQ(setUps, 1);

    // The same value again keeps the session; a changed one closes it.
    conn.setParam("database", db.logon.databasePath);
    EXPECT_TRUE(conn.isOpen());
    // A changed parameter closes the session; the next statement reopens it.
    conn.setParam("DEFAULT COMPANY", "7");
    EXPECT_FALSE(conn.isOpen());

    // run reopens the connection: setUps and openCount both reach 2, one opening each.
    run(conn, "INSERT INTO KORVA.CLAUSULA_IN (CHAVE, CARACTER) VALUES (3, 'EU')");
    EXPECT_EQ(setUps, 2);
    EXPECT_EQ(conn.openCount(), 2);
    EXPECT_EQ(scalar(conn, "SELECT COUNT(*) FROM KORVA.CLAUSULA_IN WHERE CHAVE = 3").toInt64(), 1);

    // A new session does not see the old one's keyed rows.
    conn.removeParam("Default Company");
    EXPECT_EQ(scalar(conn, "SELECT COUNT(*) FROM KORVA.CLAUSULA_IN WHERE CHAVE = 3").toInt64(), 0);
    EXPECT_EQ(setUps, 3);
}

// The handler sends a wrong password. Its error reaches the caller of open, and the connection is
// not left half open.
TEST_F(LayerOverDatabase, AFailingHandlerLeavesTheConnectionClosed) {
    conn.setAfterConnect([](Connection& c) {
        Query q(c);
        q.setText("SET ROLE KORVA_USER IDENTIFIED BY WRONG1");
        q.execute();
    });
    EXPECT_FALSE(errorOf([&] { conn.open(); }).isEmpty());
    EXPECT_FALSE(conn.isOpen());
}

// :Numero and :NUMERO are one parameter, so 1.5 is added to itself to give 3.0. The null bound to
// :nulo makes NVL return 'vazio'. A parameter that is never bound makes the fetch fail.
TEST_F(LayerOverDatabase, OneParameterUnderAnyCaseAndEveryKindOfValue) {
    const auto rows =
        fetch(conn,
              "SELECT :Numero + :NUMERO AS N, :texto AS T, :Inteiro AS I, :DATA AS D, "
              "NVL(:nulo, 'vazio') AS V FROM DUAL",
              {{"numero", Value(1.5)},
               {"TEXTO", Value("ação")},
               {"inteiro", Value(std::int32_t(42))},
               {"data", Value(DateTime::fromDate(QDate(2024, 10, 4)))},
               {"NULO", Value()}});
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_DOUBLE_EQ(rows.rows[0][0].toDouble(), 3.0);
    EXPECT_EQ(rows.rows[0][1].toString(), "ação");
    EXPECT_EQ(rows.rows[0][2].toInt64(), 42);
    EXPECT_EQ(rows.rows[0][3].toDateTime().date(), QDate(2024, 10, 4));
    EXPECT_EQ(rows.rows[0][4].toString(), "vazio");
    EXPECT_FALSE(errorOf([&] { fetch(conn, "SELECT :sem_valor FROM DUAL"); }).isEmpty());
}

// Each of the four tables gets exactly one row, so the joins yield a single row, and each column's
// delivered field type can be checked.
TEST_F(LayerOverDatabase, DeliversTheMappedFieldTypes) {
    auto admin = db.admin();
    // LOGOTIPO is passed as a positional "?" value through the admin connection.
    admin.exec(
        "INSERT INTO KORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, LOGOTIPO) VALUES (1, 'A', ?)",
        {Value(QByteArray("BM"))});
    admin.exec(
        "INSERT INTO KORVA_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO, CODIGO_EMPRESA, DESCRICAO, "
        "ATIVA, "
        "TIPO_PROCESSO) VALUES (12345678, 1, 'Linha', 1, 'M')");
    admin.exec(
        "INSERT INTO KORVA_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, SIGLA, DESCRICAO, TIPO_DESTINO, "
        "PRIORIDADE, ATIVO) VALUES (1, 'EU', 'União Europeia', 'P', 120, 1)");
    // SYSDATE stores the current date and time, which the last check compares with today's date.
    run(conn, "INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO, DATA) VALUES (5, 2.5, SYSDATE)");

    Query q(conn);
    q.setText(
        "SELECT L.ATIVA, D.PRIORIDADE, L.ID_LINHA_PRODUCAO, L.CODIGO_EMPRESA, C.NUMERO, C.DATA, "
        "E.LOGOTIPO, L.DESCRICAO, COUNT(*) OVER () AS CONTAGEM\n"
        "FROM KORVA_PCP.LINHA_PRODUCAO L JOIN KORVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = "
        "L.CODIGO_EMPRESA\n"
        "CROSS JOIN KORVA_PEC.DESTINO_ABATE D CROSS JOIN KORVA.CLAUSULA_IN C");
    Dataset ds(q);
    ds.open();
    ASSERT_EQ(ds.recordCount(), 1);
    const struct {
        const char* field;
        FieldType type;
    } expected[] = {
        {"ATIVA", FieldType::Int8},
        {"PRIORIDADE", FieldType::Int16},
        {"ID_LINHA_PRODUCAO", FieldType::Int32},
        {"CODIGO_EMPRESA", FieldType::Int32},
        {"NUMERO", FieldType::Float},
        {"DATA", FieldType::Timestamp},
        {"LOGOTIPO", FieldType::Blob},
        {"DESCRICAO", FieldType::Text},
        {"CONTAGEM", FieldType::Int64},
    };
    for (const auto& e : expected) EXPECT_EQ(ds.fieldByName(e.field).type(), e.type) << e.field;
    EXPECT_EQ(ds.fieldByName("id_linha_producao").asInteger(), 12345678);
    EXPECT_DOUBLE_EQ(ds.fieldByName("numero").asFloat(), 2.5);
    EXPECT_EQ(ds.fieldByName("data").asDateTime().date(), QDate::currentDate());
}

// ds refers to q, so changing the query's text changes what the next open runs. A failed reopen
// leaves an open dataset inactive.
TEST_F(LayerOverDatabase, AFailedOpenLeavesTheDatasetClosed) {
    Query q(conn);
    q.setText("SELECT 1 AS UM FROM DUAL");
    Dataset ds(q);
    ds.open();
    EXPECT_TRUE(ds.isActive());
    q.setText("SELECT NO_SUCH_COLUMN FROM DUAL");
    EXPECT_FALSE(errorOf([&] { ds.open(); }).isEmpty());
    EXPECT_FALSE(ds.isActive());
}

// 100 destinations are cross joined with themselves and with one clause row, giving 10,000 rows.
// Ordering by A then B maps row r to a = r/100+1 and b = r%100+1. For example, r = 250 gives a =
// 3, b = 51, DESCRICAO "Destino 5" (integer division of 51 by 10), and a PRIORIDADE that is not
// null because 51 % 3 == 0.
TEST_F(LayerOverDatabase, TenThousandRowsReadTheSameByDatasetAndByRows) {
    auto admin = db.admin();
    // Every third destination gets a null priority.
    admin.exec(
        "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 100) "
        "INSERT INTO KORVA_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, SIGLA, DESCRICAO, TIPO_DESTINO, "
        "PRIORIDADE, ATIVO) SELECT I, 'S' || I, 'Destino ' || (I / 10), 'P', "
        "CASE WHEN I % 3 = 0 THEN NULL ELSE I END, 1 FROM N");
    run(conn, "INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO, DATA) VALUES (5, 2.5, SYSDATE)");
    // GRANDE reaches 100 * 100000000000 + 100, beyond 32 bits, so it must come back as Int64.
    const QString sql =
        "SELECT A.ID_DESTINO_ABATE AS A_ID, B.DESCRICAO, B.PRIORIDADE, "
        "A.ID_DESTINO_ABATE * 100000000000 + B.ID_DESTINO_ABATE AS GRANDE, C.DATA, C.NUMERO, "
        "CASE WHEN B.PRIORIDADE IS NULL THEN 'sem' ELSE 'com' END AS TEM\n"
        "FROM KORVA_PEC.DESTINO_ABATE A CROSS JOIN KORVA_PEC.DESTINO_ABATE B "
        "CROSS JOIN KORVA.CLAUSULA_IN C ORDER BY A.ID_DESTINO_ABATE, B.ID_DESTINO_ABATE";
    // The same statement is read twice, once as a plain RowSet and once through a Dataset, so the
    // two paths can be compared cell by cell.
    const RowSet rows = fetch(conn, sql);
    Query q(conn);
    q.setText(sql);
    Dataset ds(q);
    ds.open();
    ASSERT_EQ(ds.recordCount(), 10000);
    ASSERT_EQ(rows.rows.size(), 10000u);
    EXPECT_EQ(ds.fieldByName("GRANDE").type(), FieldType::Int64);
    EXPECT_EQ(ds.fieldByName("PRIORIDADE").type(), FieldType::Int16);
    const DateTime when = ds.value(0, 4).toDateTime();
    EXPECT_GT(when.days - std::floor(when.days), 0.0);  // a time of day, kept

    // Equal texts share their characters even when they come in turns ("com", "com", "sem").
    std::set<const QChar*> held;
    // held collects the address of TEM's characters on each row. Exactly two addresses means every
    // "com" shares one buffer and every "sem" another.
    int r = 0;
    for (ds.first(); !ds.eof(); ds.next(), ++r) {
        held.insert(ds.fieldByName("TEM").asString().constData());
        const int a = r / 100 + 1, b = r % 100 + 1;
        ASSERT_EQ(ds.fieldByName("A_ID").asInteger(), a) << r;
        ASSERT_EQ(ds.fieldByName("DESCRICAO").asString(), QString("Destino %1").arg(b / 10)) << r;
        ASSERT_EQ(ds.fieldByName("PRIORIDADE").isNull(), b % 3 == 0) << r;
        if (b % 3 != 0) {
            ASSERT_EQ(ds.fieldByName("PRIORIDADE").asInteger(), b) << r;
        }
        ASSERT_EQ(ds.fieldByName("GRANDE").asLargeInt(), a * std::int64_t{100000000000} + b) << r;
        ASSERT_EQ(ds.fieldByName("DATA").asDateTime(), when) << r;
        ASSERT_DOUBLE_EQ(ds.fieldByName("NUMERO").asFloat(), 2.5) << r;
        // Every cell read through the dataset must equal the same cell fetched as plain rows.
        for (int c = 0; c < ds.fieldCount(); ++c)
            ASSERT_EQ(ds.value(r, c), rows.rows[std::size_t(r)][std::size_t(c)]) << r << "," << c;
    }
    EXPECT_EQ(held.size(), 2u);
}

}  // namespace
