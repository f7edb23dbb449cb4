/*
 * Stands the Liberation faces in for Arial, Times New Roman and Courier New. ensureReportFonts()
 * registers their twelve files from one fixed folder once per process. mapFontFamily() and
 * reportFontFile() turn a layout's family name into the installed family or file, and
 * makeReportFont() builds the QFont the page model measures with.
 */
#include "reportengine/fonts.h"

#include <QFontDatabase>
#include <QHash>
#include <mutex>

namespace r5::engine {

namespace {

const char* const kFontDir = "/usr/share/fonts/truetype/liberation/";

struct Substitute {
    const char* requested;
    const char* installed;
    // Ordered regular, bold, italic, bold italic, so a style's index is bold + 2 * italic.
    const char* files[4];
};

// Faces with the metrics of the common Windows fonts that layouts name.
const Substitute kSubstitutes[] = {
    {"Arial",
     "Liberation Sans",
     {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf",
      "LiberationSans-BoldItalic.ttf"}},
    {"Times New Roman",
     "Liberation Serif",
     {"LiberationSerif-Regular.ttf", "LiberationSerif-Bold.ttf", "LiberationSerif-Italic.ttf",
      "LiberationSerif-BoldItalic.ttf"}},
    {"Courier New",
     "Liberation Mono",
     {"LiberationMono-Regular.ttf", "LiberationMono-Bold.ttf", "LiberationMono-Italic.ttf",
      "LiberationMono-BoldItalic.ttf"}},
};

}  // namespace

void ensureReportFonts() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const auto& s : kSubstitutes)
            for (const char* file : s.files)
                QFontDatabase::addApplicationFont(QString::fromLatin1(kFontDir) +
                                                  QString::fromLatin1(file));
    });
}

QString mapFontFamily(const QString& family) {
    for (const auto& s : kSubstitutes)
        if (family.compare(QLatin1String(s.requested), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(s.installed);
    return family;
}

QString reportFontFile(const QString& family, bool bold, bool italic) {
    // Falls back to the sans-serif faces; both the requested and the installed name match.
    const Substitute* face = &kSubstitutes[0];
    for (const auto& s : kSubstitutes)
        if (family.compare(QLatin1String(s.requested), Qt::CaseInsensitive) == 0 ||
            family.compare(QLatin1String(s.installed), Qt::CaseInsensitive) == 0)
            face = &s;
    // Bold italic gives index 3, so Arial resolves to "LiberationSans-BoldItalic.ttf".
    return QString::fromLatin1(kFontDir) +
           QString::fromLatin1(face->files[(bold ? 1 : 0) + (italic ? 2 : 0)]);
}

QFont makeReportFont(const FontSpec& fontSpec) {
    ensureReportFonts();
    QFont font(mapFontFamily(fontSpec.family));
    font.setPointSizeF(fontSpec.pointSize);
    font.setBold(fontSpec.bold);
    font.setItalic(fontSpec.italic);
    font.setUnderline(fontSpec.underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    // With kerning off, each glyph's advance does not depend on its neighbours.
    font.setKerning(false);
    return font;
}

}  // namespace r5::engine
