#pragma once
// Spreadsheet files read back as a user's program would see them: an XLSX sheet from its
// XML inside the package (through the unzip tool), a CSV split as RFC 4180 with ";".
#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

namespace r5::test {

struct SheetCell {
    QString type;   // the "t" attribute: "" for a number, "inlineStr", "s", "str", "b"...
    int style = 0;  // the "s" attribute
    QString value;  // the number, or the text of an inline string
};

struct XlsxSheet {
    std::map<int, std::map<int, SheetCell>> rows;  // row, column (both from 0) -> cell
    QString paneState;                             // "frozen" when panes are frozen
    int paneRows = 0;                              // rows above the frozen split
    QString autoFilter;                            // its range, "" when there is none
    int columnWidths = 0;                          // <col> entries with a width
    const SheetCell* cell(int row, int col) const;
    QString text(int row, int col) const;  // "" for a missing cell
};

// The bytes of one member of a zip package; empty when it is missing.
QByteArray unzipMember(const QString& package, const QString& member);
// Sheet `n` (from 1) of a workbook.
XlsxSheet readXlsxSheet(const QString& xlsx, int n);
// The names of the workbook's sheets, in order.
QStringList xlsxSheetNames(const QString& xlsx);
// The cell styles ("s" values) whose number format shows a date.
QSet<int> xlsxDateStyles(const QString& xlsx);

// Rows of a CSV text: ";" between fields, quoted fields with doubled quotes, CRLF or LF ends.
std::vector<QStringList> splitCsv(const QString& text);

}  // namespace r5::test
