#pragma once
// Reads a PDF back as a user would see it, through poppler-utils.
#include <QString>
#include <QStringList>
#include <ostream>
#include <vector>

namespace r5::test {

struct PdfWord {
    int page = 0;  // 1-based
    QString text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;  // mm from the paper's top-left corner
};

// One entry of the document's outline (bookmarks) as poppler lists it.
struct PdfOutlineEntry {
    int level = 0;  // 0 at the top
    int page = 0;   // 1-based
    QString title;
    bool operator==(const PdfOutlineEntry&) const = default;
};
inline void PrintTo(const PdfOutlineEntry& e, std::ostream* os) {
    *os << "level " << e.level << " page " << e.page << " \"" << e.title.toStdString() << '"';
}

QString runTool(const QString& program, const QStringList& args);
std::vector<PdfWord> pdfWords(const QString& pdf);
QString pdfPageText(const QString& pdf, int page);            // pdftotext -layout of one page
QString pdfText(const QString& pdf);                          // pdftotext -layout of the whole file
std::vector<PdfOutlineEntry> pdfOutline(const QString& pdf);  // pdftohtml -xml's outline

}  // namespace r5::test
