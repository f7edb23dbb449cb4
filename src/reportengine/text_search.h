#pragma once
// Finding a text in produced pages, as a document viewer's find does: case and accents
// are ignored ("joao" finds "JOÃO"), and matches come in reading order, page by page.
// Pages are searched in the compact store without expanding them; pages appended to the
// store later are searched when scan() is called again.
#include <QRectF>
#include <QString>
#include <cstdint>
#include <vector>

#include "reportengine/page_store.h"

namespace r5::engine {

// `text` with each character in lower case and without its accent, one character for each
// character of `text`, so positions in the folded text are positions in the original.
QString foldForSearch(QStringView text);

// One occurrence: characters [from, from + length) of the text run `item` on `page`.
struct TextMatch {
    int page = 0;  // 0-based
    int item = 0;  // the run's position among the page's primitives
    int from = 0;
    int length = 0;
    bool operator==(const TextMatch&) const = default;
};

class TextFinder {
  public:
    // Starts a new search; no matches until scan().
    void setQuery(const QString& query);
    const QString& query() const { return query_; }

    // Searches the pages of `pages` not searched yet. A store that is not the one scanned
    // before (or has fewer pages) is searched from its first page. True when matches were added.
    bool scan(const PageStore& pages);
    // Forgets the pages searched and the texts folded, for a new document.
    void reset();

    const std::vector<TextMatch>& matches() const { return matches_; }
    int pagesScanned() const { return scanned_; }

  private:
    void foldNewTexts(const PageStore& pages);

    QString query_;
    QString foldedQuery_;
    const PageStore* store_ = nullptr;
    int scanned_ = 0;
    std::vector<TextMatch> matches_;
    std::vector<QString> folded_;           // per text of the store, folded once
    std::vector<std::int8_t> hits_;         // per text, for this query: -1 unknown, 0 no, 1 yes
    std::vector<PageStore::TextRef> runs_;  // scratch
};

// Where a match lies on its page, in mm: the width of the run's text before it and of the
// matched characters, measured as the producer measured them, by the run's box height.
QRectF matchRect(const TextRun& run, int from, int length);

}  // namespace r5::engine
