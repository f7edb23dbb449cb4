// The report "R5" produced from a small slaughter day and read back as a user sees it:
// the PDF through poppler-utils, and the page model where a PDF cannot tell (colours,
// the logo's place).
#include "reports/r5_report.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include "dataaccess/query.h"
#include "demodata/demo_generator.h"
#include "reportengine/devices.h"
#include "reportengine/report_error.h"
#include "reports/r5_job.h"
#include "support/pdf_reader.h"
#include "support/qt_printers.h"
#include "support/test_database.h"
#include "support/test_target.h"

namespace r5::reports {
namespace {

using r5::data::Value;
using r5::engine::Document;
using r5::engine::TextRun;

constexpr double kMargin = 6.35;
constexpr double kLinha = 10;
const QDate kDia{2024, 5, 20};
const QDate kDiaSemAbate{2024, 5, 21};
// As long as the column allows (VARCHAR2(80)), far wider than its box.
const QString kPecuaristaLongo =
    "JOAQUIM APARECIDO DOS SANTOS FIGUEIREDO ALBUQUERQUE CAVALCANTI DE SOUZA FIMNOME";

// One company with half-carcass bands on line 10; lot 1 (sequence 1): 10 animals at
// "UE", animal 3 penned for "CHN" (so "Não Conforme"), a farmer with a very long name;
// lot 2 (sequence 2): 16 animals at "CHN" without anomalies, 32 rows: two pages.
class R5Database {
  public:
    static R5Database& instance() {
        static R5Database db;
        return db;
    }

    void configure(r5::data::Connection& c) const {
        db_.configure(c, 1);
        target_->configure(c);
    }
    r5::edb::AdminConnection admin() const { return db_.admin(); }
    // A change after the fixture is made, on whichever database the tests read.
    void adminExec(const QString& sql, const std::vector<Value>& args) const {
        target_->adminExec(sql, args);
    }

  private:
    R5Database() {
        fill();
        target_ = std::make_unique<r5::test::TestTarget>(db_.logon, r5::test::kRolePassword);
    }

    void fill() {
        r5::edb::AdminConnection db = admin();
        auto insert = [&db](const QString& tableAndColumns, const std::vector<Value>& values) {
            r5::test::insertRow(db, tableAndColumns, values);
        };
        auto n = [](std::int64_t v) { return Value(v); };
        const Value d(r5::data::DateTime::fromDate(kDia));
        insert("KORVA_FIS.CIDADE(ID_CIDADE, NOME, UF)", {n(1), "Campo Grande", "MS"});
        insert("KORVA_FIS.EMPRESA(CODIGO_EMPRESA, RAZAO_SOCIAL, SIF, CIDADE, UF)",
               {n(1), "Frigorífico Um", "1234", "Campo Grande", "MS"});
        db.grantCompany(db_.logon.userName, 1);
        insert(
            "KORVA_PEC.PARAMETROS(CODIGO_EMPRESA, UTILIZA_DESCLASSIFICACAO_BANDA, "
            "DATA_EMISSAO_RELATORIO)",
            {n(1), n(1), n(1)});
        insert(
            "KORVA_PCP.LINHA_PRODUCAO(ID_LINHA_PRODUCAO, CODIGO_EMPRESA, DESCRICAO, ATIVA, "
            "TIPO_PROCESSO, SIF, LOCAL_PRODUCAO)",
            {n(10), n(1), "Linha Bovinos", n(1), "M", "1234A", "Unidade Norte"});
        const char* des =
            "KORVA_PEC.DESTINO_ABATE(ID_DESTINO_ABATE, SIGLA, DESCRICAO, TIPO_DESTINO, "
            "PRIORIDADE, ATIVO)";
        insert(des, {n(1), "UE", "União Europeia", "P", n(1), n(1)});
        insert(des, {n(2), "CHN", "China", "P", n(2), n(1)});
        const char* mot = "KORVA_PEC.MOTIVO_DESCLASSIFICACAO(CODIGO, DESCRICAO)";
        insert(mot, {"HEM", "Hematoma"});
        insert(mot, {"CTM", "Contusão"});
        insert("KORVA_PEC.PONTO_CONTROLE(SIGLA, DESCRICAO, ORDEM)", {"FIN", "Final", n(1)});
        insert("KORVA_PEC.IDADE(ID_IDADE, DESCRICAO, DENTES)", {n(1), "0-12 meses", n(0)});
        insert("KORVA_PEC.PECUARISTA(ID_PECUARISTA, NOME)", {n(1), kPecuaristaLongo});
        insert("KORVA_PEC.PECUARISTA(ID_PECUARISTA, NOME)", {n(2), "Maria Souza"});
        const char* pro =
            "KORVA_PEC.PROPRIEDADE_RURAL(ID_PROPRIEDADE_RURAL, ID_PECUARISTA, NOME, ID_CIDADE)";
        insert(pro, {n(1), n(1), "Fazenda Boa Vista", n(1)});
        insert(pro, {n(2), n(2), "Sítio Alegre", n(1)});
        const char* ord =
            "KORVA_PEC.ORDEM_COMPRA_GADO(ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA, "
            "ID_LINHA_PRODUCAO, ID_PECUARISTA, DATA_ORDEM, QUANTIDADE)";
        const char* rec =
            "KORVA_PEC.RECEBIMENTO_GADO(ID_RECEBIMENTO_GADO, ID_ORDEM_COMPRA_GADO, "
            "DATA_RECEBIMENTO, QUANTIDADE)";
        const char* lot =
            "KORVA_PEC.LOTE_ABATE(ID_LOTE_ABATE, ID_ORDEM_COMPRA_GADO, ID_PROPRIEDADE_RURAL, "
            "ID_DESTINO_ABATE, DATA, SEQUENCIA, NUMERO_LOTE, QUANTIDADE)";
        const char* reg =
            "KORVA_PEC.REGISTRO_ABATE(ID_REGISTRO_ABATE, ID_LOTE_ABATE, DATA_ABATE, "
            "SEQUENCIA_ABATE, NUMERO_BRINCO, ID_DIA, ID_IDADE, PROCEDENCIA_CURRAL, "
            "PROCEDENCIA_CLASSFINAL, PROCEDENCIA_CLASSFINAL_B)";
        struct Lot {
            std::int64_t id, sequencia, destino, animais;
        };
        std::int64_t animal = 0;
        for (const Lot& l : {Lot{1, 1, 1, 10}, Lot{2, 2, 2, 16}}) {
            insert(ord, {n(100 + l.id), n(1), n(10), n(l.id), d, n(l.animais)});
            insert(rec, {n(l.id), n(100 + l.id), d, n(l.animais)});
            insert(lot, {n(l.id), n(100 + l.id), n(l.id), n(l.destino), d, n(l.sequencia),
                         n(5000 + l.id), n(l.animais)});
            for (std::int64_t i = 1; i <= l.animais; ++i) {
                ++animal;
                const std::int64_t curral = animal == 3 ? 2 : l.destino;
                insert(reg, {n(animal), n(l.id), d, n(animal),
                             QString("BR%1").arg(animal, 4, 10, QChar('0')), Value(), n(1),
                             n(curral), n(l.destino), Value()});
            }
        }
        // Animal 1 has two reasons on band A, so lot 1 shows the reasons legend.
        const char* his =
            "KORVA_PEC.HISTORICO_ANOMALIA(ID_HISTORICO_ANOMALIA, ID_REGISTRO_ABATE, BANDA, "
            "MOTIVO_DESCLASSIFICACAO, PONTO, DATA_HORA, ATIVO)";
        insert(his, {n(1), n(1), "A", "HEM", "FIN", d, n(1)});
        insert(his, {n(2), n(1), "A", "CTM", "FIN", d, n(1)});
    }

    r5::test::TestDatabase db_{"relatorio"};
    std::unique_ptr<r5::test::TestTarget> target_;
};

std::vector<const TextRun*> runs(const Document& doc, int page, const QString& text) {
    std::vector<const TextRun*> found;
    for (const auto& item : doc.pages.at(page).items)
        if (const auto* t = std::get_if<TextRun>(&item); t && t->text == text) found.push_back(t);
    return found;
}

bool anyRun(const Document& doc, const QString& text) {
    for (int p = 0; p < doc.pageCount(); ++p)
        if (!runs(doc, p, text).empty()) return true;
    return false;
}

const r5::test::PdfWord* findWord(const std::vector<r5::test::PdfWord>& words, int page,
                                  const QString& text, double minY = 0) {
    for (const auto& w : words)
        if (w.page == page && w.text == text && w.yMin >= minY) return &w;
    return nullptr;
}

class R5Report_ : public ::testing::Test {
  protected:
    R5Report_() {
        R5Database::instance().configure(connection);
        setParameter("DATA_EMISSAO_RELATORIO", Value(std::int64_t(1)));
        setLogo(Value());
    }

    void setParameter(const QString& column, const Value& value) {
        R5Database::instance().adminExec(
            "UPDATE KORVA_PEC.PARAMETROS SET " + column + " = ? WHERE CODIGO_EMPRESA = 1", {value});
    }
    void setLogo(const Value& bytes) {
        R5Database::instance().adminExec(
            "UPDATE KORVA_FIS.EMPRESA SET LOGOTIPO = ? WHERE CODIGO_EMPRESA = 1", {bytes});
    }

    void run(Situacao situacao = Situacao::Todas, bool resumoIdade = true, QDate dia = kDia) {
        RunParameters& p = model.parameters();
        p.idLinhaProducao = kLinha;
        p.dataAbate = r5::data::DateTime::fromDate(dia);
        p.situacao = situacao;
        p.resumoIdade = resumoIdade;
        model.run();
    }

    // Edits the anomaly list of one row of the main dataset in memory.
    void setAnomalias(int row, const QString& lista) {
        model.cds_Relatorio().setRecNo(row);
        model.cds_Relatorio().setValue("ANOMALIAS", Value(lista));
    }

    QString writePdf(const Document& doc) {
        const QString path = tmp.filePath("r5.pdf");
        r5::engine::writePdf(doc, path);
        return path;
    }

    QTemporaryDir tmp;
    r5::data::Connection connection;
    RastreabilidadeModel model{connection};
};

// One full run read back from its PDF: pages, paper, fonts, lots on their own pages
// with repeated headers, the summary after the last lot, clipping and positions.
TEST_F(R5Report_, PdfOfAFullRun) {
    run();
    R5Report report(model, connection);
    const Document doc = report.produce();
    EXPECT_EQ(doc.margins, QMarginsF(6.35, 6.35, 6.35, 19.05));
    const QString pdf = writePdf(doc);

    const QString info = r5::test::runTool("pdfinfo", {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+4\\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+842 x 595 pts \\(A4\\)")))
        << info.toStdString();
    const QString fonts = r5::test::runTool("pdffonts", {pdf});
    const QStringList fontLines = fonts.split('\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(fontLines.isEmpty());
    for (const QString& line : fontLines) {
        EXPECT_TRUE(line.contains(QRegularExpression("^[A-Z]{6}\\+LiberationSans")))
            << line.toStdString();
        EXPECT_TRUE(line.contains(QRegularExpression("TrueType\\s+\\S+\\s+yes")))
            << line.toStdString();
    }

    const auto words = r5::test::pdfWords(pdf);
    QStringList page;
    for (int p = 1; p <= 4; ++p) page << r5::test::pdfPageText(pdf, p);
    // Page 1: lot 1 and its destinations legend; page 2: its header again and the reasons
    // legend, which did not fit; pages 3 and 4: lot 2, its header repeated, then the summary
    // right after its footer.
    EXPECT_TRUE(page[0].contains(QRegularExpression("UE\\s+União Europeia\\s+20\\n")))
        << page[0].toStdString();
    EXPECT_FALSE(page[0].contains("Motivos Desclassificação"));
    EXPECT_TRUE(page[1].contains(QRegularExpression("Lote:\\s+1\\n")));
    EXPECT_TRUE(page[1].contains(QRegularExpression("HEM\\s+Hematoma\\s+1\\n")));
    for (int p : {2, 3}) {
        EXPECT_TRUE(page[p].contains(QRegularExpression("Lote:\\s+2\\n"))) << p;
        EXPECT_TRUE(page[p].contains(QRegularExpression("Pecuarista:\\s+Maria Souza"))) << p;
        EXPECT_TRUE(page[p].contains(QRegularExpression("Sequência\\s+Banda\\s+Situação")));
    }
    EXPECT_FALSE(page[2].contains("Total Conforme:"));
    EXPECT_TRUE(page[3].contains(QRegularExpression("CHN\\s+China\\s+32\\n")))
        << page[3].toStdString();
    EXPECT_FALSE(page[3].contains("Motivos Desclassificação")) << "lot 2 has no anomalies";
    EXPECT_TRUE(page[3].contains("Resumo por Faixa Idade"));
    const auto* lot2Footer = findWord(words, 4, "Conforme:");
    const auto* resumo = findWord(words, 4, "Resumo");
    ASSERT_TRUE(lot2Footer && resumo);
    EXPECT_GT(resumo->yMin, lot2Footer->yMax);
    EXPECT_TRUE(page[3].contains(QRegularExpression("TOTAL\\s+52\\s+50\\s+2\\n")))
        << page[3].toStdString();
    EXPECT_TRUE(page[0].contains(QRegularExpression("Data do Abate:\\s+20/05/2024")));

    // The long farmer name is cut at its box, not wrapped onto another line.
    EXPECT_TRUE(page[0].contains("JOAQUIM APARECIDO DOS SANTOS"));
    EXPECT_FALSE(page[0].contains("FIMNOME"));
    const auto* joaquim = findWord(words, 1, "JOAQUIM");
    ASSERT_TRUE(joaquim);
    // Nothing of the name below it: the farm's line follows at its own place.
    for (const auto& w : words) {
        const bool below = w.page == 1 && w.yMin > joaquim->yMax && w.yMin < kMargin + 47.8;
        EXPECT_FALSE(below && QStringList({"SOUZA", "FIMNOME"}).contains(w.text));
    }
    double nameEnd = 0;
    for (const auto& w : words)
        if (w.page == 1 && std::abs(w.yMin - joaquim->yMin) < 0.3 && w.xMin >= joaquim->xMin)
            nameEnd = std::max(nameEnd, w.xMax);
    EXPECT_LE(nameEnd, kMargin + 35.2 + 113.5 + 0.3);

    // Positions on the paper, within 0.5 mm.
    const double headerTop = kMargin, bodyTop = kMargin + 32.8, footerTop = 210 - 19.05 - 4.2;
    struct Expected {
        QString word;
        int page;
        double x;  // left edge, or right edge when negative
        double y;
    };
    const Expected expected[] = {
        {"Analítico", 1, -(kMargin + 281.8), headerTop + 11.9},
        {"R05", 1, -(kMargin + 282.0), headerTop + 28.0},
        {"Produção:", 1, -(kMargin + 34.4), headerTop + 19.6},
        {"Sequência", 1, -(kMargin + 17.8), bodyTop + 15.9},
        {"SISBOV", 2, kMargin + 99.5, bodyTop + 15.9},
        {"Pecuarista:", 4, -(kMargin + 34.1), bodyTop + 5.8},
        {"Rural:", 1, -(kMargin + 34.1), bodyTop + 10.1},
        {"Pag.:", 1, kMargin + 268.6, footerTop + 0.8},
        {"Korva", 1, kMargin + 0.0, footerTop + 0.5},
        {"Emissão:", 2, kMargin + 216.2, footerTop + 0.8},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.word.toStdString());
        const auto* w = findWord(words, e.page, e.word);
        ASSERT_TRUE(w);
        EXPECT_NEAR(e.x < 0 ? w->xMax : w->xMin, std::abs(e.x), 0.5);
        EXPECT_NEAR(w->yMin, e.y, 0.5);
    }
    // The SIF text is as wide as itself and ends at 271.5.
    double sifEnd = 0;
    for (const auto& w : words)
        if (w.page == 1 && std::abs(w.yMin - (headerTop + 28.0)) < 0.3 && w.xMax < kMargin + 273)
            sifEnd = std::max(sifEnd, w.xMax);
    EXPECT_NEAR(sifEnd, kMargin + 271.5, 0.5);
    const auto* pageNo = findWord(words, 4, "4", footerTop);
    ASSERT_TRUE(pageNo);
    EXPECT_NEAR(pageNo->xMax, kMargin + 279.7, 0.5);
}

// "Não Conforme" is red; the row after it is black again.
TEST_F(R5Report_, SituationColours) {
    run();
    R5Report report(model, connection);
    const Document doc = report.produce();
    std::vector<std::pair<QString, QColor>> column;  // situation texts of page 1, in order
    for (const auto& item : doc.pages.at(0).items)
        if (const auto* t = std::get_if<TextRun>(&item);
            t && std::abs(t->box.left() - (kMargin + 34.1)) < 0.01)
            column.emplace_back(t->text, t->colour);
    ASSERT_EQ(column.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        const bool animal3 = i == 4 || i == 5;  // bands A and B of the animal penned for CHN
        EXPECT_EQ(column[i].first, animal3 ? "Não Conforme" : "Conforme") << i;
        EXPECT_EQ(column[i].second, animal3 ? QColor(255, 0, 0) : QColor(Qt::black)) << i;
    }
}

// Legend quantities: each band row counts; "a, b", "a b" and "a,b" give the same codes.
// With situation "Conforme" no lot shows the reasons legend.
TEST_F(R5Report_, LotLegends) {
    run();
    setAnomalias(0, "HEM, CTM");
    setAnomalias(1, "HEM CTM");
    setAnomalias(2, "CTM,HEM");
    R5Report report(model, connection);
    const QString pdf = writePdf(report.produce());
    // Lot 1's reasons legend does not fit under its rows and moves to page 2.
    const QString page1 = r5::test::pdfPageText(pdf, 1) + r5::test::pdfPageText(pdf, 2);
    EXPECT_TRUE(page1.contains(QRegularExpression("UE\\s+União Europeia\\s+20\\n")))
        << page1.toStdString();
    EXPECT_TRUE(page1.contains(QRegularExpression("CTM\\s+Contusão\\s+3\\n")))
        << page1.toStdString();
    EXPECT_TRUE(page1.contains(QRegularExpression("HEM\\s+Hematoma\\s+3\\n")))
        << page1.toStdString();
    EXPECT_TRUE(page1.contains(QRegularExpression("Total\\s+6\\n"))) << page1.toStdString();

    run(Situacao::Conforme);
    R5Report conforme(model, connection);
    const Document doc = conforme.produce();
    EXPECT_FALSE(anyRun(doc, "Motivos Desclassificação"));
    EXPECT_TRUE(anyRun(doc, "Habilitações"));
}

// The emission date prints only when the company's option is exactly 1.
TEST_F(R5Report_, EmissionDateOption) {
    const std::pair<Value, bool> cases[] = {{Value(std::int64_t(1)), true},
                                            {Value(std::int64_t(0)), false},
                                            {Value(std::int64_t(2)), false},
                                            {Value(), false}};
    for (const auto& [option, shown] : cases) {
        SCOPED_TRACE(option.toString().toStdString());
        setParameter("DATA_EMISSAO_RELATORIO", option);
        run();
        R5Report report(model, connection);
        r5::engine::ProduceOptions at;
        at.printedAt = QDateTime(QDate(2024, 5, 21), QTime(9, 30));
        const Document doc = report.produce(at);
        for (int p = 0; p < doc.pageCount(); ++p) {
            EXPECT_EQ(runs(doc, p, "Emissão:").size(), shown ? 1u : 0u) << p;
            EXPECT_EQ(runs(doc, p, "21/05/2024 09:30").size(), shown ? 1u : 0u) << p;
            EXPECT_EQ(runs(doc, p, "Usuário:").size(), 1u);
        }
    }
}

// Without the age option only "Resumo Geral" prints; with no rows, one blank page.
TEST_F(R5Report_, AgeSummaryOffAndEmptyDay) {
    run(Situacao::Todas, false);
    R5Report report(model, connection);
    const QString pdf = writePdf(report.produce());
    const QString last = r5::test::pdfPageText(pdf, 4);
    EXPECT_TRUE(last.contains("Resumo Geral"));
    EXPECT_FALSE(last.contains("Resumo por Faixa Idade"));
    EXPECT_FALSE(model.cds_Resumo_Idade().isActive()) << "the age query must not run";

    run(Situacao::Todas, true, kDiaSemAbate);
    R5Report empty(model, connection);
    const QString blank = writePdf(empty.produce());
    EXPECT_TRUE(
        r5::test::runTool("pdfinfo", {blank}).contains(QRegularExpression("Pages:\\s+1\\n")));
    EXPECT_TRUE(r5::test::pdfPageText(blank, 1).trimmed().isEmpty());
}

// The logo, stored with or without its header, fills its area centred; a broken or
// missing one leaves the area empty. It is asked for once per report, even after a failure.
TEST_F(R5Report_, CompanyLogo) {
    const QRectF area(kMargin + 0, kMargin + 1.1, 48.9, 16.6);
    const std::pair<Value, bool> cases[] = {
        {Value(r5::edb::makeLogoBitmap(1, true)), true},
        {Value(r5::edb::makeLogoBitmap(1, false)), true},
        {Value(QByteArray("BM not a bitmap at all")), false},
        {Value(), false},
    };
    run();
    for (const auto& [bytes, shown] : cases) {
        SCOPED_TRACE(bytes.toBytes().left(12).toHex().toStdString());
        setLogo(bytes);
        R5Report report(model, connection);
        const Document doc = report.produce();
        for (int p = 0; p < doc.pageCount(); ++p) {
            std::vector<QRectF> images;
            for (const auto& item : doc.pages[p].items)
                if (const auto* i = std::get_if<r5::engine::Image>(&item))
                    images.push_back(i->target);
            ASSERT_EQ(images.size(), shown ? 1u : 0u);
            if (!shown) continue;
            // 160 x 60 pixels fitted into 48.9 x 16.6 mm: 44.27 x 16.6, centred.
            EXPECT_NEAR(images[0].width(), 44.27, 0.05);
            EXPECT_NEAR(images[0].height(), 16.6, 0.05);
            EXPECT_NEAR(images[0].center().x(), area.center().x(), 0.05);
            EXPECT_NEAR(images[0].center().y(), area.center().y(), 0.05);
        }
    }

    int requests = 0;
    R5Report failing(model, connection);
    failing.setLogoSource([&]() -> std::optional<QImage> {
        ++requests;
        throw std::runtime_error("logo unreadable");
    });
    EXPECT_EQ(failing.produce().pageCount(), 4);
    EXPECT_EQ(failing.produce().pageCount(), 4);
    EXPECT_EQ(requests, 1);
}

// The headless job reads its options from name=value lines and refuses bad ones.
TEST(R5Job, Options) {
    const R5JobOptions o = parseR5JobOptions(
        "DATE=2024-05-20\nline=10\nLOT=2\nDESTINATIONS=UE, CHN\nSITUATION=1\nAGE SUMMARY=0\n");
    EXPECT_EQ(o.dataAbate, kDia);
    EXPECT_EQ(o.idLinhaProducao, 10);
    EXPECT_EQ(o.idLoteAbate, 2);
    EXPECT_EQ(o.destinos, QStringList({"UE", "CHN"}));
    EXPECT_EQ(o.situacao, Situacao::NaoConforme);
    EXPECT_FALSE(o.resumoIdade);
    for (const char* bad :
         {"LINE=10", "DATE=2024-05-20", "DATE=20/05/2024\nLINE=10", "DATE=2024-05-20\nLINE=1x",
          "DATE=2024-05-20\nLINE=10\nSITUATION=3", "DATE=2024-05-20\nLINE=10\nCOLOUR=red",
          "DATE=2024-05-20T10:00\nLINE=10", "DATE=2024-05-20\nLINE=inf",
          "DATE=2024-05-20\nLINE=1e300", "DATE=2024-05-20\nLINE=99999999999999999999",
          "DATE=2024-05-20\nLINE=9007199254740992", "DATE=2024-05-20\nLINE=10\nLOT=1e19",
          "DATE=2024-05-20\nLINE=-1", "DATE=2024-05-20\nLINE=10.5", "DATE=2024-05-20\nLINE=nan"})
        EXPECT_THROW(parseR5JobOptions(bad), r5::engine::ReportError) << bad;
}

}  // namespace
}  // namespace r5::reports
