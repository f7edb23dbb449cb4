// Oracle's rules as the embedded database applies them: NULLs, concatenation, the
// built-in functions and the package routines computed from the tables.
#include <gtest/gtest.h>

#include "support/qt_printers.h"
#include "support/test_database.h"

using namespace r5::data;
using namespace r5::test;

namespace {

// Gives each test its own TestDatabase and a connection set up from it; gtest builds a new fixture
// object for every test, so a session setting changed in one test, such as the decimal character,
// does not carry into the next.
class OracleSql : public ::testing::Test {
  protected:
    // configure readies conn for every test below: the session tests show that its first traced
    // statement is the masked SET ROLE, and without that role the KORVA tables and routines are
    // refused.
    OracleSql() { db.configure(conn); }
    // Runs the expression alone against DUAL through scalar and returns its value as text; SQL
    // NULL comes back as the marker "<null>", so an expected result can tell NULL apart from any
    // text.
    QString text(const QString& expression) {
        const Value v = scalar(conn, "select " + expression + " from dual");
        return v.isNull() ? QString("<null>") : v.toString();
    }
    TestDatabase db;
    Connection conn;
};

// Each case pairs an expression with the text it must give. '' is NULL, || skips NULL operands and
// is NULL only when every operand is, and numbers become text without a leading zero (0.5 gives
// ".5"). || binds looser than *, so 'x' || 2 * 3 is 'x' || 6. DECODE treats two NULLs as equal and
// gives NULL when nothing matches and there is no default. A trim that removes every character
// gives NULL, and trimming works on whole characters, so 'ã' goes as one.
TEST_F(OracleSql, ExpressionsGiveOraclesResults) {
    // -9007199254740993 is one past 2^53 in size, which a double cannot hold exactly, so it prints
    // right only if kept as an integer. SUBSTR counts characters from 1, takes a start of 0 as 1,
    // counts a negative start from the end, and gives NULL past the end or for length 0. TO_CHAR
    // keeps one position for the sign: '000' on 7 gives " 007", and 12345 in '99' overflows into
    // width plus one, three '#'. NULL = NULL is unknown, so CASE takes ELSE, and LIKE tells case
    // apart.
    const struct {
        const char* expression;
        const char* result;
    } cases[] = {
        {"''", "<null>"},
        {"nvl('', 'empty is null')", "empty is null"},
        {"'a' || null || 'b'", "ab"},
        {"null || null", "<null>"},
        {"'' || ''", "<null>"},
        {"'( ' || 7 || ' )' || 'x'", "( 7 )x"},
        {"'n=' || 2.5", "n=2.5"},
        {"'n=' || 0.5", "n=.5"},
        {"'x' || 2 * 3", "x6"},
        {"decode(null, null, 'nulls equal', 'different')", "nulls equal"},
        {"decode(2, 1, 'one', 2, 'two', 'other')", "two"},
        {"decode(3, 1, 'one', 2, 'two')", "<null>"},
        {"decode(3, 1, 'one', 'other')", "other"},
        {"ltrim('000', '0')", "<null>"},
        {"ltrim('000123', '0')", "123"},
        {"rtrim('ab  ')", "ab"},
        {"trim('  ')", "<null>"},
        {"trim('  a ')", "a"},
        {"ltrim('xyxação', 'xy')", "ação"},
        {"rtrim('açãoãã', 'ã')", "ação"},
        {"ltrim(00120, '0')", "120"},
        {"'n=' || -9007199254740993", "n=-9007199254740993"},
        {"substr('abcdef', 0, 2)", "ab"},
        {"substr('abcdef', 1, 2)", "ab"},
        {"substr('abcdef', -2)", "ef"},
        {"substr('abc', 5)", "<null>"},
        {"substr('abc', 1, 0)", "<null>"},
        {"substr('São José', 1, 3)", "São"},
        {"substr('São José', 2)", "ão José"},
        {"substr('São José', -4, 2)", "Jo"},
        {"substr('São José', 1, 200)", "São José"},
        {"substr('São José', 0, 8)", "São José"},
        {"substr('São José', 1, 7)", "São Jos"},
        {"substr(12345, 1, 2)", "12"},
        {"'Fazenda ' || 'São José' || ' - ' || 12", "Fazenda São José - 12"},
        {"upper('ação')", "AÇÃO"},
        {"replace('a-b-c', '-')", "abc"},
        {"to_char(1234.5, 'FM999G990D00')", "1,234.50"},
        {"to_char(7, '000')", " 007"},
        {"to_char(5, '999')", "   5"},
        {"to_char(12345, '99')", "###"},
        {"to_char(45569.75, 'DD/MM/YYYY HH24:MI:SS')", "04/10/2024 18:00:00"},
        {"to_char(12)", "12"},
        {"to_number('12.5') * 2", "25"},
        {"trunc(12.9)", "12"},
        {"case when null = null then 'equal' else 'unknown' end", "unknown"},
        {"case when 'Ab' like 'a%' then 'insensitive' else 'sensitive' end", "sensitive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        // Both sides go through fromUtf8 because several cases hold accented characters that must
        // compare as the same text.
        EXPECT_EQ(text(QString::fromUtf8(c.expression)), QString::fromUtf8(c.result));
    }
}

// The D format element and the implicit number-to-text conversion of || both follow the session's
// decimal character: '.' at first, ',' once KORVA.SET_NLS_PARAMETERS has run on this connection.
TEST_F(OracleSql, LanguageSettingsChangeTheDecimalCharacter) {
    EXPECT_EQ(text("to_char(2.5, 'FM9D9')"), "2.5");
    run(conn, "BEGIN KORVA.SET_NLS_PARAMETERS; END;");
    EXPECT_EQ(text("to_char(2.5, 'FM9D9')"), "2,5");
    EXPECT_EQ(text("'v' || 2.5"), "v2,5");
}

// Binding an empty QString and writing the literal '' both store NULL; the count of 2 also relies
// on the keyed list starting empty, as every new session's does.
TEST_F(OracleSql, EmptyTextsAreStoredAsNull) {
    run(conn, "insert into korva.clausula_in (chave, caracter) values (1, :t)",
        {{"T", Value(QString(""))}});
    run(conn, "insert into korva.clausula_in (chave, caracter) values (2, '')");
    EXPECT_EQ(
        scalar(conn, "select count(*) from korva.clausula_in where caracter is null").toInt64(), 2);
}

// Four rows under key 3; the one bound with an empty text is stored as NULL and LISTAGG leaves it
// out. Ordered by NUMERO they run 1 EUA, 2 UE, 3 CHN, giving "EUA,UE,CHN", while the NULL row with
// NUMERO 4 adds nothing.
TEST_F(OracleSql, ListaggJoinsNonNullValuesInTheirOrder) {
    // Stored in neither order of CARACTER; NUMERO gives a third.
    for (const auto& [v, n] : {std::pair{"UE", 2}, {"CHN", 3}, {"", 4}, {"EUA", 1}}) {
        // Bind names V and N match :v and :n because bind names are folded to upper case; NUMERO
        // is bound as a double.
        run(conn, "insert into korva.clausula_in (chave, caracter, numero) values (3, :v, :n)",
            {{"V", Value(QString(v))}, {"N", Value(double(n))}});
    }
    const auto joined = [&](const char* within) {
        return scalar(conn, QString("select listagg(caracter, ',') within group (%1) from "
                                    "korva.clausula_in")
                                .arg(within))
            .toString();
    };
    EXPECT_EQ(joined("order by caracter"), "CHN,EUA,UE");
    EXPECT_EQ(joined("order by caracter desc"), "UE,EUA,CHN");
    EXPECT_EQ(joined("order by numero"), "EUA,UE,CHN");
    // No row has key 9, so LISTAGG over no values gives NULL, not an empty string.
    EXPECT_TRUE(
        scalar(conn,
               "select listagg(caracter, ',') within group (order by 1) from korva.clausula_in "
               "where chave = 9")
            .isNull());
    const auto rows =
        fetch(conn,
              "select count(*) over (partition by chave), max(caracter) over (partition by chave) "
              "from korva.clausula_in")
            .rows;
    // COUNT(*) over the partition counts rows, so the row whose CARACTER is NULL still counts: all
    // four rows share key 3 and each sees 4.
    EXPECT_EQ(rows[0][0].toInt64(), 4);
}

// A small hand-built fixture: one lot on a farm with its town, one carcass with anomalies.
class PackageRoutines : public OracleSql {
  protected:
    // Inserts go through db.admin(), a separate handle, because the user's role only reads these
    // tables. Lot 10 lies on farm 7, whose town is 1; lot 11 on farm 8, whose town is NULL; both
    // farms belong to owner 5.
    PackageRoutines() {
        auto admin = db.admin();
        admin.exec("INSERT INTO KORVA_FIS.CIDADE VALUES (1, 'Campo Grande', 'MS')");
        admin.exec(
            "INSERT INTO KORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'A'), (2, "
            "'B')");
        // The test user gets company 2 only, which PERMISSAO_EMPRESA reports later.
        admin.grantCompany(db.logon.userName, 2);
        admin.exec("INSERT INTO KORVA_PEC.PECUARISTA VALUES (5, 'João da Silva', NULL)");
        admin.exec(
            "INSERT INTO KORVA_PEC.PROPRIEDADE_RURAL VALUES (7, 5, 'Fazenda Boa Vista', 1), "
            "(8, 5, 'Sítio Novo', NULL)");
        admin.exec(
            "INSERT INTO KORVA_PEC.LOTE_ABATE VALUES (10, 1, 7, NULL, 45569, 1, 100010, 2), "
            "(11, 1, 8, NULL, 45569, 2, 100011, 1)");
        // The third column orders the points, CUR 1, FIN 5, EXP 6; a call up to a point takes
        // events at that point and at every point ordered before it.
        admin.exec(
            "INSERT INTO KORVA_PEC.PONTO_CONTROLE VALUES ('CUR', 'Curral', 1), ('FIN', 'Final', "
            "5), "
            "('EXP', 'Expedição', 6)");
        // Carcass 100, band A: CONT at CUR and FIN, I#D.I.A. at FIN, VAC at EXP, and HEMA at CUR
        // with last column 0, which only the all flag counts; band B has one event.
        admin.exec(
            "INSERT INTO KORVA_PEC.HISTORICO_ANOMALIA VALUES "
            "(1, 100, 'A', 'CONT', 'CUR', 45569.3, 1), (2, 100, 'A', 'I#D.I.A.', 'FIN', 45569.3, "
            "1), "
            "(3, 100, 'A', 'CONT', 'FIN', 45569.3, 1), (4, 100, 'A', 'VAC', 'EXP', 45569.3, 1), "
            "(5, 100, 'A', 'HEMA', 'CUR', 45569.3, 0), (6, 100, 'B', 'S#D.I.A.', 'CUR', 45569.3, "
            "1)");
    }
};

// A farm with a town gives "name - town/state", one without a town gives the name alone with no
// separator, and an unknown lot gives NULL rather than an error.
TEST_F(PackageRoutines, LotRoutinesReadTheFarmAndItsOwner) {
    EXPECT_EQ(text("KORVA_PEC.PKG_LOTE_ABATE.NOME_PECUARISTA_LOTE(10)"), "João da Silva");
    EXPECT_EQ(text("KORVA_PEC.PKG_LOTE_ABATE.PROPRIEDADE_RURAL_LOTE(10)"), "Fazenda Boa Vista");
    EXPECT_EQ(text("KORVA_PEC.PKG_LOTE_ABATE.PROPRIEDADE_RURAL_LOTE_CIDADE(10)"),
              "Fazenda Boa Vista - Campo Grande/MS");
    EXPECT_EQ(text("KORVA_PEC.PKG_LOTE_ABATE.PROPRIEDADE_RURAL_LOTE_CIDADE(11)"), "Sítio Novo");
    EXPECT_EQ(text("KORVA_PEC.PKG_LOTE_ABATE.NOME_PECUARISTA_LOTE(99)"), "<null>");
}

// A code seen at several points, such as CONT at CUR and FIN, is listed once. Band 'AB' matches
// none of carcass 100's A or B events and gives NULL, while a point missing from PONTO_CONTROLE
// raises ORA-20001.
TEST_F(PackageRoutines, AnomaliesUpToAPoint) {
    const auto anomalies = [&](const char* point, int all, const char* band) {
        return text(
            QString(
                "KORVA_PEC.PKG_HISTORICO_ANOMALIA.ANOMALIAS_ABATE_ATE_PONTO(100, '%1', %2, '%3')")
                .arg(point)
                .arg(all)
                .arg(band));
    };
    EXPECT_EQ(anomalies("FIN", 0, "A"),
              "CONT,I#D.I.A.");  // in line order, each code once, EXP left out
    EXPECT_EQ(anomalies("CUR", 0, "A"), "CONT");
    EXPECT_EQ(anomalies("FIN", 1, "A"), "CONT,HEMA,I#D.I.A.");  // cancelled events too
    EXPECT_EQ(anomalies("FIN", 0, "B"), "S#D.I.A.");
    EXPECT_EQ(anomalies("FIN", 0, "AB"), "<null>");
    EXPECT_TRUE(errorOf([&] { anomalies("XYZ", 0, "A"); }).startsWith("ORA-20001"));
}

// One statement asks for the same lot or point on many rows: every row still gets its own.
TEST_F(PackageRoutines, RepeatedCallsInOneStatementGiveEachRowItsOwnResult) {
    // Crossing the lots with themselves and ordering by M then L asks for lots 10, 11, 10, 11, so
    // a result kept from one call and handed to a later call with another argument would show as a
    // wrong row.
    const auto lots =
        fetch(conn,
              "SELECT L.ID_LOTE_ABATE, "
              "KORVA_PEC.PKG_LOTE_ABATE.NOME_PECUARISTA_LOTE(L.ID_LOTE_ABATE), "
              "KORVA_PEC.PKG_LOTE_ABATE.PROPRIEDADE_RURAL_LOTE(L.ID_LOTE_ABATE), "
              "KORVA_PEC.PKG_LOTE_ABATE.PROPRIEDADE_RURAL_LOTE_CIDADE(L.ID_LOTE_ABATE) "
              "FROM KORVA_PEC.LOTE_ABATE L CROSS JOIN KORVA_PEC.LOTE_ABATE M "
              "ORDER BY M.ID_LOTE_ABATE, L.ID_LOTE_ABATE")
            .rows;
    ASSERT_EQ(lots.size(), 4u);
    for (const auto& row : lots) {
        const bool first = row[0].toInt64() == 10;
        EXPECT_EQ(row[1].toString(), "João da Silva");
        EXPECT_EQ(row[2].toString(), first ? "Fazenda Boa Vista" : "Sítio Novo");
        EXPECT_EQ(row[3].toString(), first ? "Fazenda Boa Vista - Campo Grande/MS" : "Sítio Novo");
    }
    // Three points times two lots give six rows, ordered by lot and then point order, so row i
    // expects entry i % 3: CUR, FIN, EXP.
    const auto points =
        fetch(conn,
              "SELECT P.SIGLA, "
              "KORVA_PEC.PKG_HISTORICO_ANOMALIA.ANOMALIAS_ABATE_ATE_PONTO(100, P.SIGLA, 0, 'A') "
              "FROM KORVA_PEC.PONTO_CONTROLE P CROSS JOIN KORVA_PEC.LOTE_ABATE L "
              "ORDER BY L.ID_LOTE_ABATE, P.ORDEM")
            .rows;
    const QStringList expected = {"CUR=CONT", "FIN=CONT,I#D.I.A.", "EXP=CONT,I#D.I.A.,VAC"};
    ASSERT_EQ(points.size(), 6u);
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(points[i][0].toString() + "=" + points[i][1].toString(), expected[int(i % 3)]);
    }
}

// A statement over many carcasses answers from whole lots read at once: every carcass, band,
// point and flag gets what a statement asking for it alone gets.
TEST_F(PackageRoutines, AnomaliesOfManyCarcassesMatchEachCarcassAlone) {
    auto admin = db.admin();
    // Carcasses 100 to 102 are in lot 10 and 103 in lot 11; carcass 102 has no events at all.
    admin.exec(
        "INSERT INTO KORVA_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, ID_LOTE_ABATE, DATA_ABATE, "
        "SEQUENCIA_ABATE) VALUES (100, 10, 45569, 1), (101, 10, 45569, 2), (102, 10, 45569, 3), "
        "(103, 11, 45569, 4)");
    // Carcass 101 has VAC at FIN and again at CUR with last column 0, OSSO at ZZZ, a point not in
    // PONTO_CONTROLE, and HEMA with band AB at EXP; carcass 103 has one band B event.
    admin.exec(
        "INSERT INTO KORVA_PEC.HISTORICO_ANOMALIA VALUES "
        "(20, 101, 'A', 'VAC', 'FIN', 45569.3, 1), (21, 101, 'A', 'CONT', 'CUR', 45569.3, 1), "
        "(22, 101, 'A', 'VAC', 'CUR', 45569.3, 0), (23, 101, 'A', 'OSSO', 'ZZZ', 45569.3, 1), "
        "(24, 101, 'AB', 'HEMA', 'EXP', 45569.3, 1), (25, 103, 'B', 'CONT', 'FIN', 45569.3, 1)");
    const QString routine = "KORVA_PEC.PKG_HISTORICO_ANOMALIA.ANOMALIAS_ABATE_ATE_PONTO";
    for (const char* point : {"FIN", "EXP", "CUR"}) {
        SCOPED_TRACE(point);
        // Carcasses x bands x flags, each asked six times (the two lots x three points).
        const auto rows =
            fetch(conn,
                  QString("SELECT R.ID_REGISTRO_ABATE, B.BANDA, F.TODOS, %1(R.ID_REGISTRO_ABATE, "
                          "'%2', F.TODOS, B.BANDA) FROM KORVA_PEC.REGISTRO_ABATE R "
                          "CROSS JOIN (SELECT 'A' AS BANDA FROM DUAL UNION ALL SELECT 'B' "
                          "FROM DUAL UNION ALL SELECT 'AB' FROM DUAL) B "
                          "CROSS JOIN (SELECT 0 AS TODOS FROM DUAL UNION ALL SELECT 1 FROM "
                          "DUAL) F CROSS JOIN KORVA_PEC.LOTE_ABATE L "
                          "CROSS JOIN KORVA_PEC.PONTO_CONTROLE P")
                      .arg(routine, point))
                .rows;
        // 4 carcasses, 3 bands and 2 flags make 24 combinations, each repeated 2 x 3 = 6 times by
        // the lot and point joins: 144 rows.
        ASSERT_EQ(rows.size(), 4u * 3 * 2 * 6);
        for (const auto& row : rows) {
            // Asks the same combination in a statement of its own; the batched answer, with NULL
            // turned into "<null>" as text() does, must equal it.
            const QString alone = text(QString("%1(%2, '%3', %4, '%5')")
                                           .arg(routine)
                                           .arg(row[0].toInt64())
                                           .arg(point)
                                           .arg(row[2].toInt64())
                                           .arg(row[1].toString()));
            EXPECT_EQ(row[3].isNull() ? QString("<null>") : row[3].toString(), alone)
                << row[0].toInt64() << " " << row[1].toString().toStdString() << " "
                << row[2].toInt64();
        }
    }
    // Flag 1 counts the VAC at CUR with last column 0 along with the VAC at FIN, yet VAC appears
    // once; OSSO at ZZZ and the band AB event are left out.
    EXPECT_EQ(text(routine + "(101, 'FIN', 1, 'A')"), "CONT,VAC");  // one code once, point ZZZ out
}

TEST_F(PackageRoutines, CompanyPermissionFollowsTheUser) {
    // With only company 2 granted, PERMISSAO_EMPRESA gives 1 for 2 and 0 for 1. After
    // SET_EMPRESA(2) the filter keeps one row, and its CASE gives 1 because GET_EMPRESA now
    // returns 2.
    EXPECT_EQ(text("KORVA.PERMISSAO_EMPRESA(2)"), "1");
    EXPECT_EQ(text("KORVA.PERMISSAO_EMPRESA(1)"), "0");
    run(conn, "BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;", {{"empresa", Value(2.0)}});
    const auto rows =
        fetch(
            conn,
            "SELECT CODIGO_EMPRESA, CASE WHEN CODIGO_EMPRESA = KORVA.PKG_KORVA.GET_EMPRESA THEN 1 "
            "ELSE 2 END FROM KORVA_FIS.EMPRESA WHERE KORVA.PERMISSAO_EMPRESA(CODIGO_EMPRESA) = 1")
            .rows;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][1].toInt64(), 1);
}

TEST_F(PackageRoutines, ChangesByTheAdministratorReachOpenSessions) {
    // This call comes before the update so that a value kept from it would show; the later call
    // must read the change made through the admin handle.
    EXPECT_EQ(text("KORVA_PEC.PKG_LOTE_ABATE.PROPRIEDADE_RURAL_LOTE(10)"), "Fazenda Boa Vista");
    db.admin().exec(
        "UPDATE KORVA_PEC.PROPRIEDADE_RURAL SET NOME = 'Fazenda Nova' WHERE ID_PROPRIEDADE_RURAL = "
        "7");
    EXPECT_EQ(text("KORVA_PEC.PKG_LOTE_ABATE.PROPRIEDADE_RURAL_LOTE(10)"), "Fazenda Nova");
}

}  // namespace
