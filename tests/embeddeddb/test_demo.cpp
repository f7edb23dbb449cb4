// The demo data generator: the same seed gives the same rows, and the rows cover the
// cases the report's queries must handle.
#include <gtest/gtest.h>

#include <QImage>
#include <QtEndian>

#include "demodata/demo_generator.h"
#include "support/qt_printers.h"
#include "support/test_database.h"

using namespace r5::data;
using namespace r5::edb;
using namespace r5::test;

namespace {

// 500 animals a day over 2 days, ending 2024-10-04, give the 1000 animal rows checked below.
DemoOptions tinyDemo(std::uint64_t seed) {
    DemoOptions o;
    o.animalsPerDay = 500;
    o.days = 2;
    o.lastDay = QDate(2024, 10, 4);
    o.seed = seed;
    return o;
}

// Every animal row with its anomalies, as one text, to compare two databases.
QString animalsDump(AdminConnection& admin) {
    // The rows are ordered by id and each value is followed by "|", so two databases compare as
    // one string. The subquery folds each animal's anomalies into one column as band followed by
    // reason.
    QString out;
    for (const auto& row : admin.select(
             "SELECT R.ID_REGISTRO_ABATE, R.NUMERO_BRINCO, R.NUMERO_SISBOV, R.ID_DIA, R.ID_IDADE, "
             "R.SEXO, "
             "R.PROCEDENCIA_CURRAL, R.PROCEDENCIA_CLASSFINAL, R.PROCEDENCIA_CLASSFINAL_B, "
             "L.SEQUENCIA, "
             "(SELECT GROUP_CONCAT(BANDA || MOTIVO_DESCLASSIFICACAO) FROM "
             "KORVA_PEC.HISTORICO_ANOMALIA H "
             "WHERE H.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE) FROM KORVA_PEC.REGISTRO_ABATE R "
             "JOIN KORVA_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = R.ID_LOTE_ABATE ORDER BY 1")) {
        for (const Value& v : row) out += v.toString() + "|";
        out += "\n";
    }
    return out;
}

// The constructor fills db with seed 7 before each test.
class DemoData : public ::testing::Test {
  protected:
    DemoData() {
        auto admin = db.admin();
        generateDemoData(admin, db.logon.userName, tinyDemo(7));
    }
    // Reads the first cell of the first row, opening a new admin connection on each call.
    std::int64_t count(const QString& sql) { return db.admin().select(sql)[0][0].toInt64(); }
    TestDatabase db;
};

// Two more fresh databases: seed 7 must repeat db's rows exactly, and seed 8 must differ
// somewhere.
TEST_F(DemoData, SameSeedSameRowsOtherSeedOtherRows) {
    TestDatabase same, other;
    auto sameAdmin = same.admin();
    auto otherAdmin = other.admin();
    generateDemoData(sameAdmin, same.logon.userName, tinyDemo(7));
    generateDemoData(otherAdmin, other.logon.userName, tinyDemo(8));
    auto admin = db.admin();
    const QString dump = animalsDump(admin);
    EXPECT_EQ(dump, animalsDump(sameAdmin));
    EXPECT_NE(dump, animalsDump(otherAdmin));
}

TEST_F(DemoData, SizesAndRanges) {
    // 500 animals × 2 days.
    EXPECT_EQ(count("SELECT COUNT(*) FROM KORVA_PEC.REGISTRO_ABATE"), 1000);
    EXPECT_EQ(count("SELECT COUNT(DISTINCT DATA_ABATE) FROM KORVA_PEC.REGISTRO_ABATE"), 2);
    // Every lot holds between 16 and 90 animals.
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM KORVA_PEC.LOTE_ABATE WHERE QUANTIDADE NOT BETWEEN 16 AND 90"),
        0);
    // Each lot's QUANTIDADE equals the number of animals that point to it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM KORVA_PEC.LOTE_ABATE L WHERE QUANTIDADE <> "
                    "(SELECT COUNT(*) FROM KORVA_PEC.REGISTRO_ABATE R WHERE R.ID_LOTE_ABATE = "
                    "L.ID_LOTE_ABATE)"),
              0);
    // Ear tags are 6-character text, so leading zeros survive, and SISBOV numbers have 15
    // characters.
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM KORVA_PEC.REGISTRO_ABATE WHERE LENGTH(NUMERO_BRINCO) <> 6 "
              "OR LENGTH(NUMERO_SISBOV) <> 15 OR TYPEOF(NUMERO_BRINCO) <> 'text'"),
        0);
    // Slaughter sequences run 1..n per line and day without gaps.
    EXPECT_EQ(count("SELECT COUNT(*) FROM (SELECT MAX(SEQUENCIA_ABATE) - COUNT(*) D FROM "
                    "KORVA_PEC.REGISTRO_ABATE R "
                    "JOIN KORVA_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = R.ID_LOTE_ABATE JOIN "
                    "KORVA_PEC.ORDEM_COMPRA_GADO "
                    "O ON O.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO GROUP BY R.DATA_ABATE, "
                    "O.ID_LINHA_PRODUCAO) "
                    "WHERE D <> 0"),
              0);
}

// Each query counts rows showing one case, and the case is present when the count is above zero.
// "COUNT(DISTINCT SEXO) - 1" needs two sexes. "COUNT(DISTINCT BANDA) - 2" needs three bands. The
// product in the last query needs both inactive lines and non-slaughter lines.
TEST_F(DemoData, CoversTheCasesTheReportHandles) {
    const struct {
        const char* what;
        const char* sql;
    } present[] = {
        {"ear tags with leading zeros",
         "SELECT COUNT(*) FROM KORVA_PEC.REGISTRO_ABATE WHERE NUMERO_BRINCO LIKE '0%'"},
        {"animals without document",
         "SELECT COUNT(*) FROM KORVA_PEC.REGISTRO_ABATE WHERE ID_DIA IS NULL"},
        {"documents with leading zeros",
         "SELECT COUNT(*) FROM KORVA_PEC.DIA WHERE NUMERO_DIA LIKE '0%'"},
        {"animals without age",
         "SELECT COUNT(*) FROM KORVA_PEC.REGISTRO_ABATE WHERE ID_IDADE IS NULL"},
        {"both sexes", "SELECT COUNT(DISTINCT SEXO) - 1 FROM KORVA_PEC.REGISTRO_ABATE"},
        {"null final classification",
         "SELECT COUNT(*) FROM KORVA_PEC.REGISTRO_ABATE WHERE PROCEDENCIA_CLASSFINAL IS NULL"},
        {"band B classified apart",
         "SELECT COUNT(*) FROM KORVA_PEC.REGISTRO_ABATE WHERE PROCEDENCIA_CLASSFINAL_B IS NOT "
         "NULL"},
        {"orders without receipt",
         "SELECT COUNT(*) FROM KORVA_PEC.ORDEM_COMPRA_GADO O WHERE NOT EXISTS (SELECT 1 FROM "
         "KORVA_PEC.RECEBIMENTO_GADO R WHERE R.ID_ORDEM_COMPRA_GADO = O.ID_ORDEM_COMPRA_GADO)"},
        {"age reason",
         "SELECT COUNT(*) FROM KORVA_PEC.HISTORICO_ANOMALIA WHERE MOTIVO_DESCLASSIFICACAO = "
         "'I#D.I.A.'"},
        {"sex reason",
         "SELECT COUNT(*) FROM KORVA_PEC.HISTORICO_ANOMALIA WHERE MOTIVO_DESCLASSIFICACAO = "
         "'S#D.I.A.'"},
        {"reasons on bands A, B and AB",
         "SELECT COUNT(DISTINCT BANDA) - 2 FROM KORVA_PEC.HISTORICO_ANOMALIA"},
        {"a reason disqualifying at one destination only",
         "SELECT COUNT(*) FROM (SELECT MOTIVO_DESCLASSIFICACAO FROM KORVA_PEC.DESTINO_ABATE_MOTIVO "
         "GROUP BY 1 HAVING MIN(DESCLASSIFICA) = 0 AND MAX(DESCLASSIFICA) = 1)"},
        {"destinations of another kind",
         "SELECT COUNT(*) FROM KORVA_PEC.DESTINO_ABATE WHERE TIPO_DESTINO <> 'P'"},
        {"inactive destinations", "SELECT COUNT(*) FROM KORVA_PEC.DESTINO_ABATE WHERE ATIVO = 0"},
        {"destinations without priority",
         "SELECT COUNT(*) FROM KORVA_PEC.DESTINO_ABATE WHERE PRIORIDADE IS NULL"},
        {"company with bands",
         "SELECT COUNT(*) FROM KORVA_PEC.PARAMETROS WHERE UTILIZA_DESCLASSIFICACAO_BANDA = 1"},
        {"company without bands",
         "SELECT COUNT(*) FROM KORVA_PEC.PARAMETROS WHERE UTILIZA_DESCLASSIFICACAO_BANDA = 0"},
        {"company without parameter row",
         "SELECT COUNT(*) FROM KORVA_FIS.EMPRESA E WHERE NOT EXISTS (SELECT 1 FROM "
         "KORVA_PEC.PARAMETROS P "
         "WHERE P.CODIGO_EMPRESA = E.CODIGO_EMPRESA)"},
        {"emission date on",
         "SELECT COUNT(*) FROM KORVA_PEC.PARAMETROS WHERE DATA_EMISSAO_RELATORIO = 1"},
        {"emission date off",
         "SELECT COUNT(*) FROM KORVA_PEC.PARAMETROS WHERE DATA_EMISSAO_RELATORIO = 0"},
        {"company hidden from the user",
         "SELECT COUNT(*) FROM KORVA_FIS.EMPRESA E WHERE NOT EXISTS (SELECT 1 FROM "
         "KORVA_FIS.USUARIO_EMPRESA U "
         "WHERE U.CODIGO_EMPRESA = E.CODIGO_EMPRESA)"},
        {"inactive and non-slaughter lines",
         "SELECT (SELECT COUNT(*) FROM KORVA_PCP.LINHA_PRODUCAO WHERE ATIVA = 0) * "
         "(SELECT COUNT(*) FROM KORVA_PCP.LINHA_PRODUCAO WHERE TIPO_PROCESSO <> 'M')"},
    };
    for (const auto& p : present) {
        // Names the case whose count came out zero.
        SCOPED_TRACE(p.what);
        EXPECT_GT(count(p.sql), 0);
    }
}

// Companies 1, 2 and 3 in order. The first logo starts with an 8-byte header: four fixed bytes,
// then the little-endian length of the rest. For example, a 1000-byte blob declares 992. The
// second is a bare BMP starting with "BM", and the third company has no logo.
TEST_F(DemoData, LogosAreBitmapsWithAndWithoutHeader) {
    const auto logos =
        db.admin().select("SELECT CODIGO_EMPRESA, LOGOTIPO FROM KORVA_FIS.EMPRESA ORDER BY 1");
    const QByteArray withHeader = logos[0][1].toBytes(), plain = logos[1][1].toBytes();
    EXPECT_TRUE(logos[2][1].isNull());
    ASSERT_GT(withHeader.size(), 8);
    EXPECT_EQ(withHeader.left(4), QByteArray::fromHex("01000001"));
    EXPECT_EQ(qFromLittleEndian<quint32>(withHeader.constData() + 4),
              quint32(withHeader.size() - 8));
    EXPECT_TRUE(plain.startsWith("BM"));
    // With the header cut off, the first logo must also load as a BMP.
    EXPECT_FALSE(QImage::fromData(withHeader.mid(8), "BMP").isNull());
    EXPECT_FALSE(QImage::fromData(plain, "BMP").isNull());
}

// Goes through the data-layer Connection with the role enabled, as the report does, rather than
// through the admin connection.
TEST_F(DemoData, DemoUserSeesItsCompaniesThroughTheDriver) {
    Connection conn;
    db.configure(conn);
    // The company code is bound as the Float 1.0 and the date as a DateTime, as the report binds
    // them.
    const auto rows =
        fetch(conn,
              "SELECT l.id_lote_abate, '( ' || l.sequencia || ' )' || "
              "KORVA_PEC.PKG_LOTE_ABATE.NOME_PECUARISTA_LOTE(l.id_lote_abate) || ' - ' || "
              "KORVA_PEC.PKG_LOTE_ABATE.PROPRIEDADE_RURAL_LOTE(l.id_lote_abate) "
              "FROM korva_pec.lote_abate l JOIN korva_pec.ordem_compra_gado o "
              "ON o.id_ordem_compra_gado = l.id_ordem_compra_gado "
              "WHERE o.codigo_empresa = :codigo_empresa AND l.data = :data_abate",
              {{"CODIGO_EMPRESA", Value(1.0)},
               {"DATA_ABATE", Value(DateTime::fromDate(QDate(2024, 10, 4)))}})
            .rows;
    ASSERT_FALSE(rows.empty());
    // The lot sequence is wrapped as "( n )", and the first row returned is expected to be
    // sequence 1.
    EXPECT_TRUE(rows[0][1].toString().startsWith("( 1 )")) << rows[0][1].toString().toStdString();
    // The permission function accepts three companies for the demo user.
    EXPECT_EQ(scalar(conn,
                     "select count(*) from korva_fis.empresa e where "
                     "korva.permissao_empresa(e.codigo_empresa) = 1")
                  .toInt64(),
              3);
}

}  // namespace
