/*
 * Folds text into a caseless, accentless form, one character for each character, and uses it to
 * find a query in a PageStore's text runs page by page. TextFinder folds each store text once and
 * remembers, per text, whether the current query occurs in it. Each scan() walks the pages from
 * scanned_ onward and appends matches in page and run order. matchRect turns a match's character
 * range back into a rectangle by measuring the run's text before it and the matched characters.
 */
#include "reportengine/text_search.h"

#include "reportengine/text_layout.h"

namespace r5::engine {

QString foldForSearch(QStringView text) {
    QString folded(text.size(), Qt::Uninitialized);
    QChar* out = folded.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        // A letter with an accent decomposes canonically into its base letter first.
        if (c.decompositionTag() == QChar::Canonical) {
            const QString parts = c.decomposition();
            // Only the first unit of the decomposition is kept, so length stays one for one: "Ã"
            // becomes "A", then folds to "a". Surrogates stay unfolded.
            if (!parts.isEmpty() && !parts[0].isSurrogate()) c = parts[0];
        }
        out[i] = c.isSurrogate() ? c : QChar(char16_t(QChar::toCaseFolded(c.unicode())));
    }
    return folded;
}

void TextFinder::setQuery(const QString& query) {
    query_ = query;
    foldedQuery_ = foldForSearch(query);
    matches_.clear();
    scanned_ = 0;
    // Folded texts are kept, but every hit flag returns to unknown, because the old query's
    // answers no longer hold.
    hits_.assign(folded_.size(), -1);
}

void TextFinder::reset() {
    store_ = nullptr;
    scanned_ = 0;
    matches_.clear();
    folded_.clear();
    hits_.clear();
}

void TextFinder::foldNewTexts(const PageStore& pages) {
    const std::uint32_t count = pages.textCount();
    folded_.reserve(count);
    for (auto id = std::uint32_t(folded_.size()); id < count; ++id)
        folded_.push_back(foldForSearch(pages.text(id)));
    // Texts folded just now start as unknown for the current query.
    hits_.resize(count, -1);
}

bool TextFinder::scan(const PageStore& pages) {
    // A different store, or one with fewer pages than were scanned, starts over; the query is
    // saved because reset() does not keep it, then set again.
    if (store_ != &pages || scanned_ > pages.pageCount()) {
        const QString query = query_;
        reset();
        store_ = &pages;
        setQuery(query);
    }
    if (foldedQuery_.isEmpty()) {
        // An empty query counts every page as scanned and finds nothing.
        scanned_ = pages.pageCount();
        return false;
    }
    foldNewTexts(pages);
    const std::size_t before = matches_.size();
    for (; scanned_ < pages.pageCount(); ++scanned_) {
        pages.textsOf(scanned_, runs_);
        for (const PageStore::TextRef& run : runs_) {
            std::int8_t& hit = hits_[run.text];
            // Only texts known not to match are skipped; a text known to match is searched again,
            // since each run showing it needs its own matches.
            if (hit == 0) continue;
            const QString& text = folded_[run.text];
            qsizetype at = text.indexOf(foldedQuery_);
            hit = at >= 0 ? 1 : 0;
            // The next search starts after the previous match, so matches never overlap: query
            // "aa" in "aaa" gives one match, at 0.
            for (; at >= 0; at = text.indexOf(foldedQuery_, at + foldedQuery_.size()))
                matches_.push_back({scanned_, run.item, int(at), int(foldedQuery_.size())});
        }
    }
    return matches_.size() != before;
}

QRectF matchRect(const TextRun& run, int from, int length) {
    const double left = run.origin.x() + textWidthMm(run.font, QStringView(run.text).left(from));
    const double width = textWidthMm(run.font, QStringView(run.text).mid(from, length));
    QRectF rect(left, run.box.top(), width, run.box.height());
    // For a trimmed run, the rectangle is cut to the run's box.
    return run.clipped ? rect.intersected(run.box) : rect;
}

}  // namespace r5::engine
