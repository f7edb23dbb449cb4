#pragma once
// Produced pages kept for the screen in a compact form, and the small interface
// through which a printer reads pages one at a time from a store or a document.
//
// A stored page is a run of bytes: each primitive is a header (its kind and which of
// its fields repeat the previous primitive of that kind) followed by the fields that
// change, as variable-length indices into tables shared by every page: distinct
// numbers (kept exactly), texts, fonts, colours and images. A row of a table differs
// from the previous row in a few fields, so most primitives take a few bytes.
#include <QMarginsF>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "reportengine/page_model.h"

namespace r5::engine {

// Pages read by index, for devices that paint a range of them.
class PageSource {
  public:
    virtual ~PageSource() = default;
    virtual int pageCount() const = 0;
    virtual Page page(int index) const = 0;  // 0-based
    virtual QSizeF pageSize(int index) const = 0;
    virtual QMarginsF margins() const = 0;  // mm
    virtual QString title() const = 0;
};

// A document seen as a page source; the document must outlive it.
class DocumentPages : public PageSource {
  public:
    explicit DocumentPages(const Document& doc) : doc_(doc) {}
    int pageCount() const override { return doc_.pageCount(); }
    Page page(int index) const override { return doc_.pages[std::size_t(index)]; }
    QSizeF pageSize(int index) const override { return doc_.pages[std::size_t(index)].size; }
    QMarginsF margins() const override { return doc_.margins; }
    QString title() const override { return doc_.title; }

  private:
    const Document& doc_;
};

class PageStore : public PageSource {
  public:
    PageStore();
    explicit PageStore(const Document& doc);  // every page of `doc`, its margins and title
    ~PageStore() override;
    PageStore(PageStore&&) noexcept;
    PageStore& operator=(PageStore&&) noexcept;

    void setMargins(QMarginsF margins) { margins_ = margins; }
    void setTitle(QString title) { title_ = std::move(title); }

    // Keeps `page` as the last page.
    void append(const Page& page);

    // An outline entry and the page it starts on (0-based).
    struct PageMark {
        int page = 0;
        OutlineMark mark;
    };
    // Every page's outline entries in page order, read without expanding any page.
    const std::vector<PageMark>& marks() const { return marks_; }

    int pageCount() const override { return static_cast<int>(pages_.size()); }
    // The page as it was appended, every field equal to the last bit.
    Page page(int index) const override;
    QSizeF pageSize(int index) const override;
    QMarginsF margins() const override { return margins_; }
    QString title() const override { return title_; }

    // The text runs of a page, read without expanding it: the run's position among the
    // page's primitives and its text's number in the store's table of distinct texts.
    struct TextRef {
        int item = 0;
        std::uint32_t text = 0;
    };
    void textsOf(int index, std::vector<TextRef>& out) const;  // `out` is replaced
    std::uint32_t textCount() const;
    QStringView text(std::uint32_t id) const;

    // What the store holds, for measurements.
    struct Usage {
        std::size_t pageBytes = 0;   // encoded primitives
        std::size_t tableBytes = 0;  // the shared tables and their indices
        std::size_t numbers = 0;
        std::size_t texts = 0;
        std::size_t textChars = 0;
        std::size_t fonts = 0;
        std::size_t colours = 0;
        std::size_t images = 0;
    };
    Usage usage() const;

  private:
    struct Tables;
    std::unique_ptr<Tables> tables_;
    std::vector<std::vector<std::uint8_t>> pages_;
    std::vector<PageMark> marks_;
    QMarginsF margins_;
    QString title_;
};

}  // namespace r5::engine
