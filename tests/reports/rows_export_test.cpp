// The report's rows exported to XLSX and CSV from a demo day, and read back: the sheet's
// XML out of the package, the CSV split by its quotes.
#include "reports/rows_export.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <map>

#include "dataaccess/dataset.h"
#include "demodata/demo_generator.h"
#include "reports/r5_job.h"
#include "reports/r5_report.h"
#include "support/qt_printers.h"
#include "support/sheet_reader.h"
#include "support/test_database.h"

namespace r5::reports {
namespace {

using r5::data::Dataset;
using r5::data::Value;
using r5::test::splitCsv;
using r5::test::XlsxSheet;

// The single slaughter day that the demo data is generated for and that every run asks for.
const QDate kDay{2024, 6, 3};
// The production line passed to every run.
constexpr double kLine = 101;

// A demo day of 200 animals on one line, made once for the program.
class DemoDay {
  public:
    // Built on first use and kept for the whole program, so the 200 animals are generated only
    // once.
    static DemoDay& instance() {
        static DemoDay day;
        return day;
    }
    void configure(r5::data::Connection& c) const { db_.configure(c, 1); }

  private:
    // The demo data is written through the admin connection: one day of 200 animals ending on
    // kDay, on a single line.
    DemoDay() {
        auto admin = db_.admin();
        r5::edb::DemoOptions demo;
        demo.animalsPerDay = 200;
        demo.days = 1;
        demo.lastDay = kDay;
        demo.oneLine = true;
        r5::edb::generateDemoData(admin, db_.logon.userName, demo);
    }
    r5::test::TestDatabase db_;
};

class RowsExport : public ::testing::Test {
  protected:
    // Every test gets a model freshly run for kDay and kLine against the shared demo database, so
    // edits to its rows stay within that test.
    RowsExport() {
        DemoDay::instance().configure(connection);
        R5JobOptions options;
        options.dataAbate = kDay;
        options.idLinhaProducao = kLine;
        runR5Model(model, options);
    }

    const Dataset& rows() { return model.cds_Relatorio(); }
    // Looks up the field's index by name each time and returns the value as text.
    QString fieldText(int row, const char* field) {
        return rows().value(row, rows().fieldByName(field).index()).toString();
    }
    // Position of the field in the sheet layout's columns, or -1 if the layout lacks it.
    int column(const char* field) const {
        const auto& columns = r5RowsSheetLayout().columns;
        const auto it = std::find_if(columns.begin(), columns.end(),
                                     [&](const SheetColumn& c) { return c.field == field; });
        return it == columns.end() ? -1 : static_cast<int>(it - columns.begin());
    }
    // Hidden entries are listed too, so a leftover temporary file would show up.
    QStringList folder() const {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    r5::data::Connection connection;
    // Declared after the connection so it is constructed with an already declared member.
    RastreabilidadeModel model{connection};
    QTemporaryDir dir;
    const QLocale ptBR{QLocale::Portuguese, QLocale::Brazil};
};

// ---- the columns follow the printed report ---------------------------------------------

QJsonArray elementsOf(const QJsonObject& band) { return band.value(u"elements").toArray(); }

// The band's field elements from left to right: (field, label) where the label is the
// text ending in ":" just left of the field on the same line, if any.
std::vector<std::pair<QString, QString>> fieldsLeftToRight(const QJsonObject& band) {
    // Only field elements become columns; text elements are used for their labels.
    std::vector<QJsonObject> fields;
    for (const QJsonValue& v : elementsOf(band))
        if (v.toObject().value(u"type").toString() == u"field") fields.push_back(v.toObject());
    std::sort(fields.begin(), fields.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return a.value(u"x").toDouble() < b.value(u"x").toDouble();
    });
    std::vector<std::pair<QString, QString>> out;
    for (const QJsonObject& f : fields) {
        QString label;
        for (const QJsonValue& v : elementsOf(band)) {
            const QJsonObject t = v.toObject();
            // Distance from the text's right edge to the field's left edge: a text at x 10, width
            // 40, ends at 50, so a field at 51 has a gap of 1 and gets that label, while one at 53
            // does not.
            const double gap =
                f.value(u"x").toDouble() - t.value(u"x").toDouble() - t.value(u"w").toDouble();
            // The label must end in ":", lie on the same line (within 0.5) and end 0 to 2 units
            // before the field; if several qualify, the last one in element order wins.
            if (t.value(u"type").toString() == u"text" &&
                t.value(u"text").toString().endsWith(u':') &&
                std::abs(t.value(u"y").toDouble() - f.value(u"y").toDouble()) < 0.5 && gap >= 0 &&
                gap < 2)
                label = t.value(u"text").toString().chopped(1);
        }
        out.emplace_back(f.value(u"field").toString(), label);
    }
    return out;
}

// The column headers of the lot header, left to right.
QStringList columnHeaders(const QJsonObject& band) {
    // Header texts are recognised by their "ppCol" name prefix, not by their position.
    std::vector<QJsonObject> texts;
    for (const QJsonValue& v : elementsOf(band))
        if (v.toObject().value(u"name").toString().startsWith(u"ppCol"))
            texts.push_back(v.toObject());
    std::sort(texts.begin(), texts.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return a.value(u"x").toDouble() < b.value(u"x").toDouble();
    });
    QStringList headers;
    for (const QJsonObject& t : texts) headers << t.value(u"text").toString();
    return headers;
}

TEST(RowsSheetLayout, ColumnsAreTheDateTheLotAndEveryPrintedDetailColumn) {
    const QJsonObject report = QJsonDocument::fromJson(r5LayoutJson()).object();
    // The first group is the lot group; its header holds the lot fields and the detail's column
    // headers.
    const QJsonObject lotHeader =
        report.value(u"groups").toArray()[0].toObject().value(u"header").toObject();
    const QJsonObject detail = report.value(u"detail").toObject();

    std::vector<std::pair<QString, QString>> expected;  // field, header
    // Only the slaughter date is taken from the page header.
    for (const auto& [field, label] : fieldsLeftToRight(report.value(u"pageHeader").toObject()))
        if (field == u"P_DATA_ABATE") expected.emplace_back(field, label);
    for (const auto& [field, label] : fieldsLeftToRight(lotHeader))
        expected.emplace_back(field, label);
    const QStringList headers = columnHeaders(lotHeader);
    const auto details = fieldsLeftToRight(detail);
    // Detail fields and column headers are paired by position, so their counts must match.
    ASSERT_EQ(details.size(), static_cast<std::size_t>(headers.size()));
    for (std::size_t i = 0; i < details.size(); ++i)
        expected.emplace_back(details[i].first, headers[static_cast<int>(i)]);

    std::vector<std::pair<QString, QString>> actual;
    for (const SheetColumn& c : r5RowsSheetLayout().columns) actual.emplace_back(c.field, c.header);
    EXPECT_EQ(actual, expected);
    // The date column is the only one typed as a date, and it must be.
    for (const SheetColumn& c : r5RowsSheetLayout().columns)
        EXPECT_EQ(c.type == SheetColumn::Type::Date, c.field == u"P_DATA_ABATE")
            << c.field.toStdString();
}

TEST(RowsSheetLayout, SummariesShowThePrintedFieldsAndTitles) {
    // The summary band holds the two subreports that become the summary tables.
    const QJsonObject summary =
        QJsonDocument::fromJson(r5LayoutJson()).object().value(u"summary").toObject();
    const auto& tables = r5RowsSheetLayout().summaries;
    ASSERT_EQ(tables.size(), 2u);
    int i = 0;
    for (const QJsonValue& v : elementsOf(summary)) {
        const QJsonObject sub = v.toObject();
        // Only subreports count; other elements of the band are skipped.
        if (sub.value(u"type").toString() != u"subreport") continue;
        const SummaryTable& table = tables.at(i++);
        QStringList titleTexts;
        for (const QJsonValue& t : elementsOf(sub.value(u"title").toObject()))
            titleTexts << t.toObject().value(u"text").toString();
        EXPECT_TRUE(titleTexts.contains(table.title)) << table.title.toStdString();
        const auto fields = fieldsLeftToRight(sub.value(u"detail").toObject());
        ASSERT_EQ(fields.size(), table.columns.size());
        for (std::size_t c = 0; c < fields.size(); ++c) {
            EXPECT_EQ(table.columns[c].field, fields[c].first);
            // Columns with an empty header in the layout have no title text to check.
            if (!table.columns[c].header.isEmpty()) {
                EXPECT_TRUE(titleTexts.contains(table.columns[c].header));
            }
        }
    }
    // The band must hold exactly two subreports, as the layout has two tables.
    EXPECT_EQ(i, 2);
}

// ---- XLSX ------------------------------------------------------------------------------

TEST_F(RowsExport, XlsxHoldsEveryRowTypedWithTheHeaderFrozenAndFiltered) {
    const QString path = dir.filePath("dia.xlsx");
    const int count = rows().recordCount();
    // Well over a hundred of the 200 demo animals must be present for the checks to mean anything.
    ASSERT_GT(count, 100);
    // exportRows returns the number of rows written.
    EXPECT_EQ(exportRows(model, path, SheetFormat::Xlsx), count);
    EXPECT_EQ(folder(), QStringList{"dia.xlsx"});
    EXPECT_EQ(r5::test::xlsxSheetNames(path), (QStringList{"Animais", "Resumo"}));

    const XlsxSheet sheet = r5::test::readXlsxSheet(path, 1);
    const auto& columns = r5RowsSheetLayout().columns;
    // The header row plus one row per record.
    ASSERT_EQ(sheet.rows.size(), static_cast<std::size_t>(count + 1));
    for (int c = 0; c < static_cast<int>(columns.size()); ++c)
        EXPECT_EQ(sheet.text(0, c), columns[c].header);
    EXPECT_EQ(sheet.paneState, "frozen");
    EXPECT_EQ(sheet.paneRows, 1);
    // The filter covers 13 columns, A to M, down to the last row: 180 records would give
    // "A1:M181".
    EXPECT_EQ(sheet.autoFilter, QStringLiteral("A1:M%1").arg(count + 1));
    EXPECT_EQ(sheet.columnWidths, static_cast<int>(columns.size()));

    // The style ids that format a cell as a date.
    const QSet<int> dateStyles = r5::test::xlsxDateStyles(path);
    std::map<QString, int> rowsPerLot;
    const int lot = column("SEQUENCIA"), situacao = column("SITUACAO"),
              data = column("P_DATA_ABATE");
    for (int row = 0; row < count; ++row) {
        const int r = row + 1;
        for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
            const r5::test::SheetCell* cell = sheet.cell(r, c);
            // Empty cells and text columns are skipped; every other cell must carry no type
            // attribute, which in XLSX marks a number, and a value that parses as one.
            if (!cell || columns[c].type == SheetColumn::Type::Text) continue;
            EXPECT_EQ(cell->type, "") << "row " << r << " column " << c;
            bool number = false;
            cell->value.toDouble(&number);
            EXPECT_TRUE(number) << cell->value.toStdString();
        }
        EXPECT_EQ(sheet.text(r, situacao), fieldText(row, "SITUACAO")) << "row " << r;
        EXPECT_EQ(sheet.text(r, column("BRINCO")), fieldText(row, "BRINCO")) << "row " << r;
        ASSERT_TRUE(sheet.cell(r, data));
        EXPECT_TRUE(dateStyles.contains(sheet.cell(r, data)->style));
        // The date is stored as the same day number that DateTime gives for kDay.
        EXPECT_EQ(sheet.text(r, data).toDouble(), r5::data::DateTime::fromDate(kDay).days);
        ++rowsPerLot[sheet.text(r, lot)];
    }
    // Each lot's rows are the lot's count as its footer prints it.
    std::map<QString, int> expectedPerLot;
    // Each row carries its lot's totals; the map keeps the last row's sum for each lot.
    for (int row = 0; row < count; ++row)
        expectedPerLot[fieldText(row, "SEQUENCIA")] =
            rows().value(row, rows().fieldByName("TOTAL_CONFORME").index()).toDouble() +
            rows().value(row, rows().fieldByName("TOTAL_NAO_CONFORME").index()).toDouble();
    // More than one lot, so the per-lot grouping is really tested.
    EXPECT_GT(expectedPerLot.size(), 1u);
    EXPECT_EQ(rowsPerLot, expectedPerLot);
}

TEST_F(RowsExport, XlsxSummarySheetTotalsAreTheSummariesSums) {
    const QString path = dir.filePath("dia.xlsx");
    exportRows(model, path, SheetFormat::Xlsx);
    // Exporting opens the summary datasets as well.
    ASSERT_TRUE(model.summariesOpened());
    const XlsxSheet sheet = r5::test::readXlsxSheet(path, 2);
    // Each table takes a title row, a header row, one row per record, a TOTAL row and a blank row;
    // with 5 records starting at row 0, TOTAL lands on row 7 and the next title on row 9.
    int row = 0;
    for (const SummaryTable& table : r5RowsSheetLayout().summaries) {
        const Dataset& ds =
            table.dataset == u"Q_RESUMO" ? model.CDS_RESUMO() : model.cds_Resumo_Idade();
        ASSERT_GT(ds.recordCount(), 0);
        EXPECT_EQ(sheet.text(row++, 0), table.title);
        EXPECT_EQ(sheet.text(row++, 1), "Total Abatido");
        row += ds.recordCount();
        EXPECT_EQ(sheet.text(row, 0), "TOTAL");
        // Columns 1 to 3 must be numeric cells equal to the sum of the dataset's field.
        for (int c = 1; c < 4; ++c) {
            const int index = ds.fieldByName(table.columns[c].field).index();
            double sum = 0;
            for (int r = 0; r < ds.recordCount(); ++r) sum += ds.value(r, index).toDouble();
            ASSERT_TRUE(sheet.cell(row, c));
            EXPECT_EQ(sheet.cell(row, c)->type, "");
            EXPECT_EQ(sheet.text(row, c).toDouble(), sum) << table.title.toStdString() << " " << c;
        }
        // Every animal is counted once in each summary.
        EXPECT_EQ(sheet.text(row, 1).toInt(), rows().recordCount());
        // Skips the TOTAL row and the blank row after it.
        row += 2;
    }
}

// ---- CSV -------------------------------------------------------------------------------

TEST(CsvField, WritesTheLocalesNumbersAndQuotesWhatNeedsIt) {
    // Text, number and date columns with their formats; the last member is 0 in all three.
    const SheetColumn text{"T", "", SheetColumn::Type::Text, "", 0};
    const SheetColumn number{"N", "", SheetColumn::Type::Number, "0", 0};
    const SheetColumn date{"D", "", SheetColumn::Type::Date, "dd/mm/yyyy", 0};
    const QLocale ptBR(QLocale::Portuguese, QLocale::Brazil),
        enUS(QLocale::English, QLocale::UnitedStates);
    // Each case gives a value, its column, the locale and the exact field text expected.
    struct Case {
        Value value;
        const SheetColumn& column;
        QLocale locale;
        QString expected;
    } cases[] = {
        {Value(1234.5), number, ptBR, "1234,5"},
        {Value(1234.5), number, enUS, "1234.5"},
        {Value(std::int32_t(7)), number, ptBR, "7"},
        {Value(r5::data::DateTime::fromDate({2024, 6, 3})), date, ptBR, "03/06/2024"},
        {Value("0001234"), text, ptBR, "0001234"},
        {Value("Fazenda São João"), text, ptBR, "Fazenda São João"},
        {Value("a;b"), text, ptBR, "\"a;b\""},
        {Value("Sítio \"Boa\""), text, ptBR, "\"Sítio \"\"Boa\"\"\""},
        {Value("linha 1\nlinha 2"), text, ptBR, "\"linha 1\nlinha 2\""},
        {Value("=HYPERLINK(\"x\")"), text, ptBR, "\"'=HYPERLINK(\"\"x\"\")\""},
        {Value("-1"), text, ptBR, "'-1"},
        {Value(), number, ptBR, ""},
    };
    // Cases cover: the locale's decimal separator; integers without decimals; dates in the column
    // format; leading zeros kept; a semicolon, quotes or a line break forcing quotes with inner
    // quotes doubled; values starting with "=" or "-" getting a leading apostrophe (and quotes
    // when they hold quotes); a null becoming empty.
    for (const Case& c : cases)
        EXPECT_EQ(csvField(c.value, c.column, c.locale), c.expected) << c.expected.toStdString();
}

TEST_F(RowsExport, CsvReadsBackWithTheLocalesSeparatorsAndQuotedTexts) {
    // One value with quotes, a semicolon and a CRLF exercises every quoting rule at once.
    const QString odd = "Sítio \"Boa Vista\"; fundos\r\nsegunda linha";
    // The value is set on the first record, so it must come back in the first data row.
    model.cds_Relatorio().setRecNo(0);
    model.cds_Relatorio().setValue("PECUARISTA", Value(odd));
    const QString path = dir.filePath("dia.csv");
    // An empty progress callback and the pt-BR locale.
    EXPECT_EQ(exportRows(model, path, SheetFormat::Csv, {}, ptBR), rows().recordCount());

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // One CRLF ends the header and each record, giving records + 1; the one inside the quoted
    // value makes records + 2.
    EXPECT_EQ(bytes.count("\r\n"), rows().recordCount() + 2);  // one more inside the quotes
    const auto table = splitCsv(QString::fromUtf8(bytes.mid(3)));
    // splitCsv honours quotes, so the embedded line break does not split the record.
    ASSERT_EQ(table.size(), static_cast<std::size_t>(rows().recordCount() + 1));
    QStringList headers;
    for (const SheetColumn& c : r5RowsSheetLayout().columns) headers << c.header;
    EXPECT_EQ(table[0], headers);
    EXPECT_EQ(table[1][column("PECUARISTA")], odd);
    for (int row = 0; row < rows().recordCount(); ++row) {
        const QStringList& line = table[row + 1];
        ASSERT_EQ(line.size(), headers.size()) << "row " << row;
        EXPECT_EQ(line[column("P_DATA_ABATE")], "03/06/2024");
        EXPECT_EQ(line[column("SEQUENCIA")], fieldText(row, "SEQUENCIA"));
        EXPECT_EQ(line[column("SITUACAO")], fieldText(row, "SITUACAO"));
        EXPECT_EQ(line[column("BRINCO")], fieldText(row, "BRINCO"));
        // Number-like text columns must read back unchanged.
        EXPECT_EQ(line[column("SEQUENCIA_COLUNA")], fieldText(row, "SEQUENCIA_COLUNA"));
    }
}

// ---- cancel and failure leave nothing ----------------------------------------------------

TEST_F(RowsExport, CancelHalfwayLeavesTheOlderFileAndNoTemporary) {
    for (const auto& [format, name] :
         {std::pair{SheetFormat::Xlsx, "dia.xlsx"}, std::pair{SheetFormat::Csv, "dia.csv"}}) {
        const QString path = dir.filePath(name);
        // An older file with known content is put where the export will write.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("older");
        old.close();
        std::vector<int> seen;
        // Returning false stops the export: with 180 rows it goes on only while fewer than 90 are
        // done.
        const auto halfway = [&](int done, int total) {
            seen.push_back(done);
            return done < total / 2;
        };
        // Cancelling throws ExportCancelled instead of returning a count.
        EXPECT_THROW(exportRows(model, path, format, halfway), ExportCancelled) << name;
        ASSERT_GE(seen.size(), 2u);
        // The callback is first called with 0 done, before any row is written.
        EXPECT_EQ(seen.front(), 0);
        EXPECT_LT(seen.back(), rows().recordCount());
        // Only the older file remains; no temporary copy is left in the folder.
        EXPECT_EQ(folder(), QStringList{name});
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        // The older content is intact, so nothing was written over it.
        EXPECT_EQ(old.readAll(), "older");
        old.close();
        // Removed so the next format starts from an empty folder.
        old.remove();
    }
}

TEST_F(RowsExport, ProgressCountsEveryRowToTheEnd) {
    int last = -1, total = -1;
    // Returning true lets every row be written.
    exportRows(model, dir.filePath("dia.csv"), SheetFormat::Csv, [&](int done, int all) {
        // Progress must rise strictly with each call.
        EXPECT_GT(done, last);
        last = done;
        total = all;
        return true;
    });
    EXPECT_EQ(total, rows().recordCount());
    // The last call reports every row done.
    EXPECT_EQ(last, total);
}

TEST_F(RowsExport, UnwritablePlaceIsAClearFailureAndLeavesNoFile) {
    const QString missing = dir.filePath("nao/existe/dia.xlsx");
    for (SheetFormat format : {SheetFormat::Xlsx, SheetFormat::Csv}) {
        try {
            // The folders in this path do not exist, so both formats must fail.
            exportRows(model, missing, format);
            ADD_FAILURE() << "no failure";
        } catch (const r5::engine::ReportError& e) {
            // The failure is a ReportError whose message names the path.
            EXPECT_TRUE(e.message().contains(missing)) << e.message().toStdString();
        }
    }
    // Neither attempt left a file or folder behind.
    EXPECT_TRUE(folder().isEmpty());
}

TEST(SheetFormatFor, TakesTheFormatFromTheExtension) {
    // The extension is matched whatever its case and however deep the path.
    EXPECT_EQ(sheetFormatFor("a/b/Dia.XLSX"), SheetFormat::Xlsx);
    EXPECT_EQ(sheetFormatFor("dia.csv"), SheetFormat::Csv);
    EXPECT_EQ(sheetFormatFor("dia.pdf"), std::nullopt);
    // A name without an extension gives no format.
    EXPECT_EQ(sheetFormatFor("dia"), std::nullopt);
}

}  // namespace
}  // namespace r5::reports
