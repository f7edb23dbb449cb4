#include "support/sheet_reader.h"

#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace r5::test {

namespace {

// "AB12" -> row 11, column 27 (both from 0).
std::pair<int, int> cellPosition(QStringView ref) {
    int col = 0;
    qsizetype i = 0;
    for (; i < ref.size() && ref[i].isLetter(); ++i) col = col * 26 + (ref[i].unicode() - 'A' + 1);
    return {ref.mid(i).toInt() - 1, col - 1};
}

}  // namespace

const SheetCell* XlsxSheet::cell(int row, int col) const {
    const auto r = rows.find(row);
    if (r == rows.end()) return nullptr;
    const auto c = r->second.find(col);
    return c == r->second.end() ? nullptr : &c->second;
}

QString XlsxSheet::text(int row, int col) const {
    const SheetCell* c = cell(row, col);
    return c ? c->value : QString();
}

QByteArray unzipMember(const QString& package, const QString& member) {
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), package, member});
    if (!unzip.waitForFinished(60000)) return {};
    return unzip.readAllStandardOutput();
}

XlsxSheet readXlsxSheet(const QString& xlsx, int n) {
    XlsxSheet sheet;
    QXmlStreamReader xml(unzipMember(xlsx, QStringLiteral("xl/worksheets/sheet%1.xml").arg(n)));
    SheetCell* current = nullptr;
    while (!xml.atEnd()) {
        if (!xml.readNextStartElement()) continue;
        const auto a = xml.attributes();
        const QStringView name = xml.name();
        if (name == u"pane") {
            sheet.paneState = a.value(QLatin1String("state")).toString();
            sheet.paneRows = a.value(QLatin1String("ySplit")).toInt();
        } else if (name == u"autoFilter") {
            sheet.autoFilter = a.value(QLatin1String("ref")).toString();
        } else if (name == u"col") {
            if (a.hasAttribute(QLatin1String("width"))) ++sheet.columnWidths;
        } else if (name == u"c") {
            const auto [row, col] = cellPosition(a.value(QLatin1String("r")));
            current = &sheet.rows[row][col];
            current->type = a.value(QLatin1String("t")).toString();
            current->style = a.value(QLatin1String("s")).toInt();
        } else if ((name == u"v" || name == u"t") && current) {
            current->value = xml.readElementText();
        }
    }
    return sheet;
}

QStringList xlsxSheetNames(const QString& xlsx) {
    QStringList names;
    QXmlStreamReader xml(unzipMember(xlsx, QStringLiteral("xl/workbook.xml")));
    while (!xml.atEnd())
        if (xml.readNextStartElement() && xml.name() == u"sheet")
            names << xml.attributes().value(QLatin1String("name")).toString();
    return names;
}

QSet<int> xlsxDateStyles(const QString& xlsx) {
    QXmlStreamReader xml(unzipMember(xlsx, QStringLiteral("xl/styles.xml")));
    QSet<int> dateFormats{14, 15, 16, 17, 22};  // the built-in date formats
    QSet<int> styles;
    bool inCellXfs = false;
    int xf = 0;
    static const QRegularExpression dateCode(QStringLiteral("[dy]"));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == u"cellXfs") inCellXfs = false;
        if (!xml.isStartElement()) continue;
        const auto a = xml.attributes();
        if (xml.name() == u"numFmt" &&
            a.value(QLatin1String("formatCode")).toString().contains(dateCode))
            dateFormats << a.value(QLatin1String("numFmtId")).toInt();
        else if (xml.name() == u"cellXfs")
            inCellXfs = true;
        else if (inCellXfs && xml.name() == u"xf") {
            if (dateFormats.contains(a.value(QLatin1String("numFmtId")).toInt())) styles << xf;
            ++xf;
        }
    }
    return styles;
}

std::vector<QStringList> splitCsv(const QString& text) {
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        any = true;
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u';') {
            row << field;
            field.clear();
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            row << field;
            rows.push_back(row);
            row.clear();
            field.clear();
            any = false;
        } else {
            field += c;
        }
    }
    if (any) {
        row << field;
        rows.push_back(row);
    }
    return rows;
}

}  // namespace r5::test
