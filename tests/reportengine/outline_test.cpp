// Outline entries: where the bands the layout names print, in the page model, the compact
// store and the PDF's bookmarks read back by poppler.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "dataaccess/dataset.h"
#include "reportengine/devices.h"
#include "reportengine/page_store.h"
#include "reportengine/report.h"
#include "reportengine/report_error.h"
#include "support/page_equality.h"
#include "support/pdf_reader.h"

using namespace r5::engine;
using r5::data::Dataset;
using r5::data::FieldDef;
using r5::data::FieldType;
using r5::data::RowSet;
using r5::data::Value;
using r5::test::PdfOutlineEntry;

namespace {

// A 100 mm square page whose body runs from 20 mm to 90 mm. Farms hold lots; a lot's header
// reprints when the lot goes on to the next page, the farm's does not.
const char* const kLayout = R"({
  "name": "Farms", "dataset": "main",
  "page": { "width": 100, "height": 100,
            "margins": { "left": 10, "top": 10, "right": 10, "bottom": 10 } },
  "pageHeader": { "height": 10, "elements": [ { "type": "text", "text": "Farms", "w": 50, "h": 5 } ] },
  "groups": [
    { "name": "farm", "breakField": "FARM",
      "header": { "name": "farmHeader", "height": 5, "outline": "Fazenda {FARM}",
        "elements": [ { "type": "field", "field": "FARM", "w": 50, "h": 4 } ] } },
    { "name": "lot", "breakField": "LOT", "reprintHeader": true,
      "header": { "name": "lotHeader", "height": 10, "outline": "Lote {lot} -  {OWNER}",
                  "outlineLevel": 1,
        "elements": [ { "type": "text", "text": "Lote:", "w": 10, "h": 4 },
                      { "type": "field", "field": "LOT", "format": "#,0", "x": 10, "w": 10, "h": 4 },
                      { "type": "field", "field": "OWNER", "x": 20, "w": 50, "h": 4 } ] } }
  ],
  "detail": { "height": 10, "elements": [ { "type": "field", "field": "ANIMAL", "w": 20, "h": 4 } ] },
  "summary": { "name": "summary", "height": 4, "outline": "Resumo",
    "elements": [ { "type": "text", "text": "Resumo", "w": 20, "h": 4 } ] }
})";

// One lot and how many animals it has; farmRows expands this into one row per animal.
struct LotRows {
    const char* farm;
    int lot;
    const char* owner;
    int animals;
};

// Four columns, FARM, LOT, OWNER and ANIMAL, with animals numbered from 1 across all lots in the
// order given.
RowSet farmRows(std::initializer_list<LotRows> lots) {
    RowSet rs;
    for (auto [name, type] : {std::pair{"FARM", FieldType::Text},
                              {"LOT", FieldType::Int32},
                              {"OWNER", FieldType::Text},
                              {"ANIMAL", FieldType::Int32}})
        rs.fields.push_back(
            FieldDef{QString::fromLatin1(name), type, {}, r5::data::kDefaultFieldFlags, false});
    int animal = 0;
    for (const LotRows& l : lots)
        for (int i = 0; i < l.animals; ++i)
            rs.rows.push_back({Value(QString::fromUtf8(l.farm)), Value(std::int32_t(l.lot)),
                               Value(QString::fromUtf8(l.owner)), Value(std::int32_t(++animal))});
    return rs;
}

// main is declared before report, so it is destroyed after it and outlives the binding made in the
// constructor.
struct FarmsReport {
    Dataset main;
    Report report;

    explicit FarmsReport(RowSet rows, const QByteArray& layout = kLayout)
        : report(Report::fromJson(layout)) {
        main.load(std::move(rows));
        report.bindDataset(QStringLiteral("main"), main);
    }
    // Numbers as a Brazilian user reads them: lot 1001 prints "1.001".
    static ProduceOptions options() {
        ProduceOptions options;
        options.locale = QLocale(QLocale::Portuguese, QLocale::Brazil);
        return options;
    }
};

// Lot 2 fills page 1 and goes on to page 2, where its header prints again.
RowSet dayRows() {
    // This gives 2 + 5 + 1 = 8 detail rows in two farms and three lots.
    return farmRows({{"A", 1001, "João Ninguém", 2},
                     {"A", 1002, "Maria  d'Ávila", 5},
                     {"São Bento", 1003, "Zé", 1}});
}

// page together with the mark; the defaulted == compares page, title, y and level.
struct PagedMark {
    int page;  // 0-based
    OutlineMark mark;
    bool operator==(const PagedMark&) const = default;
};

// Lets gtest print a mismatching PagedMark readably instead of as bytes.
void PrintTo(const PagedMark& m, std::ostream* os) {
    *os << "page " << m.page << " \"" << m.mark.title.toStdString() << "\" y " << m.mark.y
        << " level " << m.mark.level;
}

// y is in mm from the page top. The body starts at 20, and the farm header's 5 mm puts lot 1001 at
// 25. That lot's 10 mm header and two 10 mm details put lot 1002 at 55, and its details at 65 and
// 75 fill page 1, since 85 + 10 would pass 90. On page 2 the reprinted lot header is at 20 and
// three details follow, then the farm at 60, its lot at 65, one detail, and the summary at 85.
// Titles collapse double spaces, and 1001 reads 1.001 under the Brazilian locale.
const std::vector<PagedMark> kDayMarks = {
    {0, {QStringLiteral("Fazenda A"), 20.0, 0}},
    {0, {QStringLiteral("Lote 1.001 - João Ninguém"), 25.0, 1}},
    {0, {QStringLiteral("Lote 1.002 - Maria d'Ávila"), 55.0, 1}},
    {1, {QStringLiteral("Fazenda São Bento"), 60.0, 0}},
    {1, {QStringLiteral("Lote 1.003 - Zé"), 65.0, 1}},
    {1, {QStringLiteral("Resumo"), 85.0, 0}},
};

int textCount(const Page& page, const QString& text) {
    // Counts TextRun primitives whose text matches exactly.
    return int(std::count_if(page.items.begin(), page.items.end(), [&](const Primitive& p) {
        const auto* t = std::get_if<TextRun>(&p);
        return t && t->text == text;
    }));
}

}  // namespace

TEST(Outline, EntriesMarkWhereTheirBandsPrintOncePerGroup) {
    FarmsReport r(dayRows());
    const Document doc = r.report.produce(FarmsReport::options());
    ASSERT_EQ(doc.pageCount(), 2);
    // Lot 2's header printed again on page 2, yet the lot has one entry, on page 1.
    ASSERT_EQ(textCount(doc.pages[1], QStringLiteral("Lote:")), 2);
    std::vector<PagedMark> marks;
    for (int p = 0; p < doc.pageCount(); ++p)
        for (const OutlineMark& m : doc.pages[std::size_t(p)].marks) marks.push_back({p, m});
    EXPECT_EQ(marks, kDayMarks);
}

TEST(Outline, StoreListsTheMarksAndGivesEachPageItsOwn) {
    FarmsReport r(dayRows());
    const Document doc = r.report.produce(FarmsReport::options());
    const PageStore store(doc);
    // The store must rebuild the same pages, and list each mark with its page in document order.
    EXPECT_TRUE(r5::test::samePages(store, doc));
    std::vector<PagedMark> listed;
    for (const PageStore::PageMark& m : store.marks()) listed.push_back({m.page, m.mark});
    EXPECT_EQ(listed, kDayMarks);
}

TEST(Outline, UnknownFieldInATitleIsAReportError) {
    QByteArray json(kLayout);
    json.replace("Fazenda {FARM}", "Fazenda {FAZENDA}");
    FarmsReport r(dayRows(), json);
    try {
        // The unknown field is only found when the report is produced, and the error names it.
        r.report.produce();
        FAIL() << "no error";
    } catch (const ReportError& e) {
        EXPECT_TRUE(e.message().contains(u"FAZENDA")) << e.message().toStdString();
    }
}

TEST(Outline, PdfBookmarksNestAndPointAtTheirPagesAndPositions) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("farms.pdf"));
    {
        FarmsReport r(dayRows());
        Production production = r.report.start(FarmsReport::options());
        writePdf(production, path);
    }
    // Each entry gives the level, the 1-based page and the title; lots nest under their farm, and
    // the summary sits at level 0.
    const std::vector<PdfOutlineEntry> expected = {
        {0, 1, QStringLiteral("Fazenda A")},
        {1, 1, QStringLiteral("Lote 1.001 - João Ninguém")},
        {1, 1, QStringLiteral("Lote 1.002 - Maria d'Ávila")},
        {0, 2, QStringLiteral("Fazenda São Bento")},
        {1, 2, QStringLiteral("Lote 1.003 - Zé")},
        {0, 2, QStringLiteral("Resumo")},
    };
    EXPECT_EQ(r5::test::pdfOutline(path), expected);
    // pdfinfo reading a page count shows that the file parses.
    EXPECT_TRUE(r5::test::runTool(QStringLiteral("pdfinfo"), {path}).contains(u"Pages:"));

    // Each destination's top is the band's top, in points from the bottom of the 283 pt page.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString bytes = QString::fromLatin1(file.readAll());
    // Picks the XYZ top of each /Dest in file order, which the loop below pairs with the marks in
    // order.
    static const QRegularExpression dest(
        QStringLiteral(R"(/Dest \[\d+ 0 R /XYZ 0 ([\d.]+) null\])"));
    std::vector<double> tops;
    for (auto it = dest.globalMatch(bytes); it.hasNext();)
        tops.push_back(it.next().captured(1).toDouble());
    ASSERT_EQ(tops.size(), kDayMarks.size());
    for (std::size_t i = 0; i < tops.size(); ++i)
        EXPECT_NEAR(tops[i], 283.0 - kDayMarks[i].mark.y * 72.0 / 25.4, 0.01) << i;
    // The PDF asks viewers to open with the bookmark pane shown.
    EXPECT_TRUE(bytes.contains(u"/PageMode /UseOutlines"));
}

TEST(Outline, NoEntriesNoOutline) {
    QByteArray json(kLayout);
    // The key is matched with its closing quote, so outlineLevel is left alone while every outline
    // title is removed.
    json.replace("\"outline\"", "\"comment\"");
    FarmsReport r(dayRows(), json);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plain.pdf"));
    writePdf(r.report.produce(), path);
    EXPECT_TRUE(r5::test::pdfOutline(path).empty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // With no entries, no /Outlines object is written at all.
    EXPECT_FALSE(file.readAll().contains("/Outlines"));
}
