#include "reportengine/page_store.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

namespace r5::engine {

namespace {

std::size_t mixBits(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return static_cast<std::size_t>(x);
}

// A short hash of a text's characters, eight bytes at a time.
std::size_t hashChars(const char16_t* data, std::size_t size) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    const std::size_t n = size * sizeof(char16_t);
    std::uint64_t h = n;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        h = (h ^ word) * 0x9e3779b97f4a7c15ULL;
        h ^= h >> 29;
    }
    std::uint64_t rest = 0;
    if (i < n) std::memcpy(&rest, bytes + i, n - i);
    return mixBits(h ^ rest);
}

constexpr std::size_t kMostVarintBytes = 5;

void putVarint(std::uint8_t*& out, std::uint32_t v) {
    while (v >= 0x80) {
        *out++ = static_cast<std::uint8_t>(v | 0x80);
        v >>= 7;
    }
    *out++ = static_cast<std::uint8_t>(v);
}

std::uint32_t getVarint(const std::uint8_t*& p) {
    std::uint32_t v = 0;
    for (int shift = 0;; shift += 7) {
        const std::uint8_t b = *p++;
        v |= std::uint32_t(b & 0x7f) << shift;
        if (!(b & 0x80)) return v;
    }
}

// Each kind of primitive is a fixed list of fields, each an index into a table or a small
// number. The header's bits after the kind tell which fields differ from the previous
// primitive of the same kind on the page; fields that change most often come first, so
// that a typical header fits one byte.
enum Kind : std::uint32_t { kText, kLine, kRect, kImage, kKinds };
constexpr int kMostFields = 11;
constexpr std::array<int, kKinds> kFieldCount = {11, 6, 7, 5};
constexpr int kKindBits = 2;
using Fields = std::array<std::uint32_t, kMostFields>;
constexpr std::uint32_t kNoField = 0xffffffffu;

// Text fields:   box x, origin x, text, box width, box y, origin y, box height, font, colour,
//                alignment, clipped.
// Line fields:   from x, from y, to x, to y, width, colour.
// Rect fields:   x, y, width, height, border width, border colour, fill colour.
// Image fields:  x, y, width, height, image.

constexpr std::size_t kTextBlockChars = 16384;

// Calls `each(position, kind, fields)` for the `count` primitives encoded from `p`, each with
// all its fields (those not written repeat the previous primitive of its kind).
template <typename Each>
void decodePrimitives(const std::uint8_t* p, std::uint32_t count, Each each) {
    std::array<Fields, kKinds> previous;
    for (Fields& f : previous) f.fill(kNoField);
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t header = getVarint(p);
        const auto kind = Kind(header & ((1u << kKindBits) - 1));
        const std::uint32_t changed = header >> kKindBits;
        Fields& fields = previous[kind];
        for (int i = 0; i < kFieldCount[kind]; ++i)
            if (changed & (1u << i)) fields[std::size_t(i)] = getVarint(p);
        each(k, kind, fields);
    }
}

}  // namespace

struct PageStore::Tables {
    // Open-addressing hash index over the entries of a table: each slot holds an entry's
    // position plus one, 0 when empty. The table keeps the entries; the index only finds them.
    class FlatIndex {
      public:
        // The position of the entry for which `equal(position)` holds, searched from `hash`; when
        // there is none, `add()` appends it and returns its position. `hashOf(position)` rehashes.
        template <typename Equal, typename Add, typename HashOf>
        std::uint32_t findOrAdd(std::size_t hash, Equal equal, Add add, HashOf hashOf) {
            if ((count_ + 1) * 10 > slots_.size() * 7) grow(hashOf);
            const std::size_t mask = slots_.size() - 1;
            for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
                if (slots_[i] == 0) {
                    const std::uint32_t position = add();
                    slots_[i] = position + 1;
                    ++count_;
                    return position;
                }
                if (equal(slots_[i] - 1)) return slots_[i] - 1;
            }
        }
        std::size_t bytes() const { return slots_.capacity() * sizeof(std::uint32_t); }

      private:
        template <typename HashOf>
        void grow(HashOf hashOf) {
            std::vector<std::uint32_t> old(std::max<std::size_t>(64, slots_.size() * 2), 0);
            old.swap(slots_);
            const std::size_t mask = slots_.size() - 1;
            for (const std::uint32_t slot : old) {
                if (slot == 0) continue;
                std::size_t i = hashOf(slot - 1) & mask;
                while (slots_[i] != 0) i = (i + 1) & mask;
                slots_[i] = slot;
            }
        }

        std::vector<std::uint32_t> slots_;
        std::size_t count_ = 0;
    };

    std::vector<double> numbers;
    FlatIndex numberIndex;

    struct Text {
        const char16_t* data;
        std::uint32_t size;
    };
    std::vector<Text> texts;
    FlatIndex textIndex;
    std::vector<std::unique_ptr<char16_t[]>> textBlocks;
    std::size_t textBlockChars = 0;  // allocated, for the usage figures
    char16_t* block = nullptr;       // the block short texts go to
    std::size_t blockUsed = 0;

    std::vector<QFont> fonts;
    std::vector<QColor> colours;
    std::vector<QImage> images;

    std::vector<std::uint8_t> scratch;  // the page being encoded

    // Each lookup first tries `hint`, the entry the same field had in the previous primitive
    // of its kind: rows repeat most fields of the row before.
    std::uint32_t number(double v, std::uint32_t hint) {
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
        if (hint < numbers.size() && std::bit_cast<std::uint64_t>(numbers[hint]) == bits)
            return hint;
        return numberIndex.findOrAdd(
            mixBits(bits),
            [&](std::uint32_t i) { return std::bit_cast<std::uint64_t>(numbers[i]) == bits; },
            [&] {
                numbers.push_back(v);
                return std::uint32_t(numbers.size() - 1);
            },
            [&](std::uint32_t i) { return mixBits(std::bit_cast<std::uint64_t>(numbers[i])); });
    }

    std::uint32_t text(const QString& s, std::uint32_t hint) {
        const auto* data = reinterpret_cast<const char16_t*>(s.constData());
        const auto size = std::size_t(s.size());
        const auto equal = [&](std::uint32_t i) {
            return texts[i].size == size &&
                   (size == 0 || std::memcmp(texts[i].data, data, size * sizeof(char16_t)) == 0);
        };
        if (hint < texts.size() && equal(hint)) return hint;
        return textIndex.findOrAdd(
            hashChars(data, size), equal,
            [&] {
                texts.push_back({keepChars(data, size), std::uint32_t(size)});
                return std::uint32_t(texts.size() - 1);
            },
            [&](std::uint32_t i) { return hashChars(texts[i].data, texts[i].size); });
    }

    // Copies the characters into the current block, or a block of their own when long.
    const char16_t* keepChars(const char16_t* data, std::size_t size) {
        if (size == 0) return nullptr;
        char16_t* to;
        if (size > kTextBlockChars / 4) {
            to = newBlock(size);
        } else {
            if (!block || blockUsed + size > kTextBlockChars) {
                block = newBlock(kTextBlockChars);
                blockUsed = 0;
            }
            to = block + blockUsed;
            blockUsed += size;
        }
        std::memcpy(to, data, size * sizeof(char16_t));
        return to;
    }
    char16_t* newBlock(std::size_t chars) {
        textBlocks.push_back(std::make_unique_for_overwrite<char16_t[]>(chars));
        textBlockChars += chars;
        return textBlocks.back().get();
    }

    template <typename T, typename Equal>
    static std::uint32_t findOrAppend(std::vector<T>& table, const T& value, std::uint32_t hint,
                                      Equal equal) {
        if (hint < table.size() && equal(table[hint], value)) return hint;
        for (std::size_t i = 0; i < table.size(); ++i)
            if (equal(table[i], value)) return std::uint32_t(i);
        table.push_back(value);
        return std::uint32_t(table.size() - 1);
    }
    std::uint32_t font(const QFont& f, std::uint32_t hint) {
        return findOrAppend(fonts, f, hint, [](const QFont& a, const QFont& b) { return a == b; });
    }
    std::uint32_t colour(const QColor& c, std::uint32_t hint) {
        return findOrAppend(colours, c, hint,
                            [](const QColor& a, const QColor& b) { return a == b; });
    }
    std::uint32_t image(const QImage& img, std::uint32_t hint) {
        // Pictures repeat as copies of one image; the same key means the same pixels.
        return findOrAppend(images, img, hint, [](const QImage& a, const QImage& b) {
            return a.cacheKey() == b.cacheKey() || a == b;
        });
    }

    // The fields of `item`; `previous` holds those of the previous primitive of each kind.
    Kind fieldsOf(const Primitive& item, const std::array<Fields, kKinds>& previous, Fields& f) {
        const Fields* before = nullptr;
        const auto num = [&](std::size_t i, double v) { f[i] = number(v, (*before)[i]); };
        const auto col = [&](std::size_t i, const QColor& c) { f[i] = colour(c, (*before)[i]); };
        const auto box = [&](const QRectF& r) {  // fields 0 to 3
            num(0, r.x());
            num(1, r.y());
            num(2, r.width());
            num(3, r.height());
        };
        if (const auto* t = std::get_if<TextRun>(&item)) {
            before = &previous[kText];
            num(0, t->box.x());
            num(1, t->origin.x());
            f[2] = text(t->text, (*before)[2]);
            num(3, t->box.width());
            num(4, t->box.y());
            num(5, t->origin.y());
            num(6, t->box.height());
            f[7] = font(t->font, (*before)[7]);
            col(8, t->colour);
            f[9] = std::uint32_t(t->alignment.toInt());
            f[10] = std::uint32_t(t->clipped);
            return kText;
        }
        if (const auto* l = std::get_if<Line>(&item)) {
            before = &previous[kLine];
            num(0, l->from.x());
            num(1, l->from.y());
            num(2, l->to.x());
            num(3, l->to.y());
            num(4, l->width);
            col(5, l->colour);
            return kLine;
        }
        if (const auto* r = std::get_if<Rect>(&item)) {
            before = &previous[kRect];
            box(r->box);
            num(4, r->borderWidth);
            col(5, r->border);
            col(6, r->fill);
            return kRect;
        }
        const auto& img = std::get<Image>(item);
        before = &previous[kImage];
        box(img.target);
        f[4] = image(img.image, (*before)[4]);
        return kImage;
    }

    Primitive primitiveOf(Kind kind, const Fields& f) const {
        const auto n = [&](int i) { return numbers[f[std::size_t(i)]]; };
        switch (kind) {
            case kText: {
                TextRun t;
                t.box = QRectF(n(0), n(4), n(3), n(6));
                t.origin = QPointF(n(1), n(5));
                const Text& s = texts[f[2]];
                t.text = QString(reinterpret_cast<const QChar*>(s.data), qsizetype(s.size));
                t.font = fonts[f[7]];
                t.colour = colours[f[8]];
                t.alignment = Qt::Alignment::fromInt(int(f[9]));
                t.clipped = f[10] != 0;
                return t;
            }
            case kLine:
                return Line{QPointF(n(0), n(1)), QPointF(n(2), n(3)), n(4), colours[f[5]]};
            case kRect:
                return Rect{QRectF(n(0), n(1), n(2), n(3)), colours[f[5]], n(4), colours[f[6]]};
            default:
                return Image{QRectF(n(0), n(1), n(2), n(3)), images[f[4]]};
        }
    }
};

PageStore::PageStore() : tables_(std::make_unique<Tables>()) {}

PageStore::PageStore(const Document& doc) : PageStore() {
    margins_ = doc.margins;
    title_ = doc.title;
    for (const Page& page : doc.pages) append(page);
}

PageStore::~PageStore() = default;
PageStore::PageStore(PageStore&&) noexcept = default;
PageStore& PageStore::operator=(PageStore&&) noexcept = default;

void PageStore::append(const Page& page) {
    Tables& t = *tables_;
    // Room for the page's largest possible encoding, written without checks.
    t.scratch.resize(kMostVarintBytes * (3 + page.items.size() * (1 + kMostFields)));
    std::uint8_t* out = t.scratch.data();
    putVarint(out, t.number(page.size.width(), kNoField));
    putVarint(out, t.number(page.size.height(), kNoField));
    putVarint(out, std::uint32_t(page.items.size()));
    std::array<Fields, kKinds> previous;
    for (Fields& f : previous) f.fill(kNoField);
    Fields fields{};
    for (const Primitive& item : page.items) {
        const Kind kind = t.fieldsOf(item, previous, fields);
        Fields& before = previous[kind];
        std::uint32_t changed = 0;
        for (int i = 0; i < kFieldCount[kind]; ++i)
            if (fields[std::size_t(i)] != before[std::size_t(i)]) changed |= 1u << i;
        putVarint(out, kind | changed << kKindBits);
        for (int i = 0; i < kFieldCount[kind]; ++i)
            if (changed & (1u << i)) putVarint(out, fields[std::size_t(i)]);
        before = fields;
    }
    pages_.emplace_back(t.scratch.data(), out);
    for (const OutlineMark& mark : page.marks) marks_.push_back({pageCount() - 1, mark});
}

Page PageStore::page(int index) const {
    const Tables& t = *tables_;
    const std::uint8_t* p = pages_.at(std::size_t(index)).data();
    Page page;
    const double width = t.numbers[getVarint(p)];
    page.size = QSizeF(width, t.numbers[getVarint(p)]);
    const std::uint32_t count = getVarint(p);
    page.items.reserve(count);
    decodePrimitives(p, count, [&](std::uint32_t, Kind kind, const Fields& fields) {
        page.items.push_back(t.primitiveOf(kind, fields));
    });
    auto mark = std::lower_bound(marks_.begin(), marks_.end(), index,
                                 [](const PageMark& m, int page) { return m.page < page; });
    for (; mark != marks_.end() && mark->page == index; ++mark) page.marks.push_back(mark->mark);
    return page;
}

void PageStore::textsOf(int index, std::vector<TextRef>& out) const {
    out.clear();
    const std::uint8_t* p = pages_.at(std::size_t(index)).data();
    getVarint(p);  // width
    getVarint(p);  // height
    const std::uint32_t count = getVarint(p);
    decodePrimitives(p, count, [&](std::uint32_t k, Kind kind, const Fields& fields) {
        if (kind == kText) out.push_back({int(k), fields[2]});
    });
}

std::uint32_t PageStore::textCount() const { return std::uint32_t(tables_->texts.size()); }

QStringView PageStore::text(std::uint32_t id) const {
    const Tables::Text& s = tables_->texts.at(id);
    return QStringView(s.data, qsizetype(s.size));
}

QSizeF PageStore::pageSize(int index) const {
    const std::uint8_t* p = pages_.at(std::size_t(index)).data();
    const double width = tables_->numbers[getVarint(p)];
    return QSizeF(width, tables_->numbers[getVarint(p)]);
}

PageStore::Usage PageStore::usage() const {
    const Tables& t = *tables_;
    Usage u;
    for (const auto& page : pages_) u.pageBytes += page.capacity();
    u.pageBytes += pages_.capacity() * sizeof(pages_[0]);
    u.pageBytes += marks_.capacity() * sizeof(PageMark);
    u.tableBytes = t.numbers.capacity() * sizeof(double) + t.numberIndex.bytes() +
                   t.texts.capacity() * sizeof(Tables::Text) + t.textIndex.bytes() +
                   t.textBlockChars * sizeof(char16_t) +
                   t.textBlocks.capacity() * sizeof(t.textBlocks[0]);
    u.numbers = t.numbers.size();
    u.texts = t.texts.size();
    for (const Tables::Text& s : t.texts) u.textChars += s.size;
    u.fonts = t.fonts.size();
    u.colours = t.colours.size();
    u.images = t.images.size();
    return u;
}

}  // namespace r5::engine
