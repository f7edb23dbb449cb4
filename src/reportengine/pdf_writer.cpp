/*
 * Writes a PDF to a QIODevice as pages arrive: addPage queues each page and a worker thread turns
 * it into a compressed content stream through ContentBuilder, writing the stream and its page
 * object at once and recording each object's byte offset. Fonts are embedded as TrueType subsets
 * through HarfBuzz, keeping only the glyphs the pages used, and images are written once per cache
 * key. The caller's thread collects outline entries; the worker owns the output until finish()
 * joins it. finish() then writes fonts, shared resources, page tree, outline, catalog and info,
 * whose numbers 1 to 4 are reserved at the start, and closes with the cross-reference table.
 */
#include "reportengine/pdf_writer.h"

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>
#include <libdeflate.h>

#include <QIODevice>
#include <array>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "reportengine/fonts.h"
#include "reportengine/report_error.h"

namespace r5::engine {

namespace {

// 72 points per inch over 25.4 mm per inch; for example, 210 mm becomes 595.28 pt.
constexpr double kPtPerMm = 72.0 / 25.4;
constexpr int kCompressionLevel = 6;
// addPage waits while this many pages sit in the queue, so the producer runs at most this far
// ahead of the page being written and memory stays bounded.
constexpr std::size_t kPagesInFlight = 2;

// Texts are measured at 1200 dpi (text_layout.cpp), where the font engine takes whole
// pixel sizes; drawing at that size keeps every width as the layout measured it.
double drawnPointSize(double pointSize) {
    // Example: 10 pt is 166.67 pixels at 1200 dpi, rounded to 167, which gives back 167 * 72 /
    // 1200 = 10.02 pt.
    constexpr double kMeasureDpi = 1200.0;
    return std::round(pointSize * kMeasureDpi / 72.0) * 72.0 / kMeasureDpi;
}

// Numbers with at most two decimals, as PDF wants them (no exponent).
void appendNumber(std::string& out, double v) {
    // Rounding to hundredths first means a tiny negative such as -0.004 becomes 0 and is written
    // without a sign.
    long long hundredths = std::llround(v * 100.0);
    // The sign is written separately so the division and modulo below work on a non-negative
    // value; for example, -0.25 gives -25, then "-", 0 and 25, so the result is "-0.25".
    if (hundredths < 0) {
        out += '-';
        hundredths = -hundredths;
    }
    char buf[24];
    auto end = std::to_chars(buf, buf + sizeof buf, hundredths / 100).ptr;
    const int frac = static_cast<int>(hundredths % 100);
    if (frac != 0) {
        *end++ = '.';
        *end++ = static_cast<char>('0' + frac / 10);
        // A trailing zero is dropped: 1.50 is written "1.5", 1.05 keeps both digits and a whole
        // number gets no point.
        if (frac % 10) *end++ = static_cast<char>('0' + frac % 10);
    }
    out.append(buf, end);
}

// Text positions in steps of 1/64 dot at 1200 dpi: 0.0009375 pt, written exactly.
constexpr double kGridPerPt = 64.0 * 1200.0 / 72.0;
// to_chars without a precision writes the shortest decimal that reads back as the same double, in
// fixed notation because PDF numbers take no exponent; for example, 64 steps is written 0.06.
void appendGrid(std::string& out, long long steps) {
    char buf[32];
    out.append(
        buf,
        std::to_chars(buf, buf + sizeof buf, steps / kGridPerPt, std::chars_format::fixed).ptr);
}

void appendInt(std::string& out, long long v) {
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// The fold expression writes each number followed by a space, then the operator and a newline; for
// example, appendOp(s, "re", 1, 2, 3, 4) writes "1 2 3 4 re\n".
template <typename... Numbers>
void appendOp(std::string& out, const char* op, Numbers... numbers) {
    ((appendNumber(out, numbers), out += ' '), ...);
    out += op;
    out += '\n';
}

// Only the low 16 bits are written, as four uppercase hex digits with the highest first; for
// example, 0x41 becomes 0041. Callers pass glyph numbers and UTF-16 code units.
void appendHex4(std::string& out, unsigned v) {
    static const char digits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) out += digits[(v >> shift) & 0xF];
}

// A PDF text string: printable ASCII as is, anything else as UTF-16BE in hex.
std::string pdfTextString(const QString& text) {
    bool ascii = true;
    // A single character outside printable ASCII switches the whole string to the hex form.
    for (QChar c : text) ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x7f;
    std::string out;
    if (ascii) {
        out += '(';
        for (QChar c : text) {
            // Parentheses and backslash delimit and escape a literal string, so they need a
            // backslash in front.
            if (c == u'(' || c == u')' || c == u'\\') out += '\\';
            out += static_cast<char>(c.unicode());
        }
        out += ')';
        return out;
    }
    // FEFF is the byte order mark that marks the string as UTF-16BE. QString units are already
    // UTF-16, so a surrogate pair passes through as two units; for example, "é" becomes
    // <FEFF00E9>.
    out += "<FEFF";
    for (QChar c : text) appendHex4(out, c.unicode());
    out += '>';
    return out;
}

struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
using Compressor = std::unique_ptr<libdeflate_compressor, CompressorDeleter>;

Compressor makeCompressor() {
    // libdeflate returns null when it cannot allocate, which is turned into a ReportError here.
    Compressor c(libdeflate_alloc_compressor(kCompressionLevel));
    if (!c) throw ReportError(QStringLiteral("Sem memória para comprimir o PDF"));
    return c;
}

// zlib-wrapped deflate of `data`, into `out` (reused between calls).
void deflate(libdeflate_compressor* c, const char* data, std::size_t size, std::string& out) {
    // The bound is the worst-case output size, so compression cannot run out of room and a zero
    // return means failure. `out` is shrunk to the real length, and because it is reused its
    // capacity is kept between pages.
    out.resize(libdeflate_zlib_compress_bound(c, size));
    const std::size_t n = libdeflate_zlib_compress(c, data, size, out.data(), out.size());
    if (n == 0) throw ReportError(QStringLiteral("Falha ao comprimir o PDF"));
    out.resize(n);
}

// Binds each HarfBuzz destroy function to a deleter type, so each unique_ptr alias releases its
// own kind of reference.
template <typename T, void (*Destroy)(T*)>
struct HbDeleter {
    void operator()(T* p) const { Destroy(p); }
};
using HbBlob = std::unique_ptr<hb_blob_t, HbDeleter<hb_blob_t, hb_blob_destroy>>;
using HbFace = std::unique_ptr<hb_face_t, HbDeleter<hb_face_t, hb_face_destroy>>;
using HbFont = std::unique_ptr<hb_font_t, HbDeleter<hb_font_t, hb_font_destroy>>;
using HbSubsetInput =
    std::unique_ptr<hb_subset_input_t, HbDeleter<hb_subset_input_t, hb_subset_input_destroy>>;

// One TrueType face: glyphs by character, and the glyphs the document has used.
class EmbeddedFont {
  public:
    // The whole file is loaded as one blob and its first face (index 0) is used. The HarfBuzz font
    // keeps its default scale, which is the face's units per em, so the metrics it returns are in
    // design units. `number` gives the /F resource name and seeds the subset tag.
    EmbeddedFont(const QString& file, int number) : number_(number) {
        blob_.reset(hb_blob_create_from_file_or_fail(file.toLocal8Bit().constData()));
        if (!blob_)
            throw ReportError(QStringLiteral("Fonte do relatório não encontrada: %1").arg(file));
        face_.reset(hb_face_create(blob_.get(), 0));
        font_.reset(hb_font_create(face_.get()));
        upem_ = hb_face_get_upem(face_.get());
        // One slot per glyph in the face, zero meaning no character is known for that glyph yet.
        toUnicode_.assign(hb_face_get_glyph_count(face_.get()), 0);
        latin_.fill(-1);
    }

    int number() const { return number_; }

    // Glyph of `c`, remembered as used; glyph 0 (the empty box) when the face has none.
    unsigned glyph(char32_t c) {
        // Codes below 256 use the array cache, which also stores glyph 0, so a missing character
        // is looked up only once. Other codes go through the hash map.
        if (c < latin_.size() && latin_[c] >= 0) return static_cast<unsigned>(latin_[c]);
        unsigned g = 0;
        if (c < latin_.size()) {
            g = lookup(c);
            latin_[c] = static_cast<int>(g);
        } else if (auto it = others_.find(c); it != others_.end()) {
            g = it->second;
        } else {
            g = others_[c] = lookup(c);
        }
        return g;
    }

    // Advance in PDF text units (1/1000 of the font size), whole as Qt's engine writes
    // them: text extraction sizes characters by these and so lays out the same columns.
    double advance(unsigned glyph) const {
        // Example: with 2048 units per em, an advance of 1139 becomes 1139 * 1000 / 2048 = 556.15,
        // written as 556.
        return std::round(hb_font_get_glyph_h_advance(font_.get(), glyph) * 1000.0 / upem_);
    }

    // The fallbacks apply when the face lacks the metric and are in thousandths of the font size:
    // 100 below the baseline and 50 thick.
    double underlinePosition() const { return metric(HB_OT_METRICS_TAG_UNDERLINE_OFFSET, -100); }
    double underlineThickness() const { return metric(HB_OT_METRICS_TAG_UNDERLINE_SIZE, 50); }

    bool used() const { return !usedGlyphs_.empty(); }

    // Type0 font, descendant CID font, descriptor, subset file and ToUnicode map.
    template <typename WriteObject, typename NewObject>
    void write(int fontObject, WriteObject writeObject, NewObject newObject,
               libdeflate_compressor* c) const {
        // The name is six letters, a plus sign, then the face's PostScript name.
        const std::string name = subsetTag() + postScriptName();
        // All four numbers are reserved first because each dictionary refers to the ones written
        // after it.
        const int cidFont = newObject(), descriptor = newObject(), file = newObject(),
                  cmap = newObject();
        std::string s = "<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
                        " /Encoding /Identity-H /DescendantFonts [";
        appendInt(s, cidFont);
        s += " 0 R] /ToUnicode ";
        appendInt(s, cmap);
        s += " 0 R >>";
        // Identity-H makes each two-byte code a CID, and /CIDToGIDMap /Identity makes each CID a
        // glyph number. That is why drawText writes glyph numbers as two bytes and why the subset
        // keeps the glyph numbers.
        writeObject(fontObject, s, nullptr);

        s = "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
            " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
            " /CIDToGIDMap /Identity /FontDescriptor ";
        appendInt(s, descriptor);
        s += " 0 R /W [";
        appendWidths(s);
        s += "] >>";
        writeObject(cidFont, s, nullptr);

        writeObject(descriptor, descriptorDict(name, file), nullptr);

        const std::string subset = subsetBytes();
        std::string packed;
        deflate(c, subset.data(), subset.size(), packed);
        // /Length1 is the uncompressed subset size. The dictionary is left open so writeObject can
        // add /Length and /Filter.
        s = "<< /Length1 ";
        appendInt(s, static_cast<long long>(subset.size()));
        writeObject(file, s, &packed);

        const std::string map = toUnicodeMap();
        deflate(c, map.data(), map.size(), packed);
        // The CMap stream needs nothing besides the /Length and /Filter that writeObject appends.
        writeObject(cmap, "<<", &packed);
    }

  private:
    unsigned lookup(char32_t c) {
        hb_codepoint_t g = 0;
        // A character the face lacks maps to glyph 0, which is still marked as used.
        if (!hb_font_get_nominal_glyph(font_.get(), c, &g)) g = 0;
        // The first character drawn with a glyph is the one text extraction reports for it. Glyph
        // 0 is never given a character.
        if (g < toUnicode_.size() && toUnicode_[g] == 0 && g != 0) toUnicode_[g] = c;
        usedGlyphs_[g] = true;
        return g;
    }

    double metric(hb_ot_metrics_tag_t tag, double fallback) const {
        hb_position_t v = 0;
        if (!hb_ot_metrics_get_position(font_.get(), tag, &v)) return fallback;
        return v * 1000.0 / upem_;
    }

    double scaled(int designUnits) const { return designUnits * 1000.0 / upem_; }

    // Six letters that name this subset, the same for the same glyphs.
    std::string subsetTag() const {
        // Uses the FNV-1a offset basis and prime, with the font's number added so two fonts with
        // the same glyphs get different tags. The map is ordered, so the same glyph set always
        // hashes the same way.
        std::uint32_t h = 2166136261u + static_cast<std::uint32_t>(number_);
        for (const auto& [g, _] : usedGlyphs_) h = (h ^ g) * 16777619u;
        std::string tag(7, '+');
        // Six base-26 digits of the hash become letters A to Z; the seventh character stays '+'.
        for (int i = 0; i < 6; ++i, h /= 26) tag[i] = static_cast<char>('A' + h % 26);
        return tag;
    }

    std::string postScriptName() const {
        char buf[128];
        // `len` goes in as the buffer size and comes back as the length written;
        // hb_ot_name_get_utf8 returns 0 when the face has no PostScript name.
        unsigned len = sizeof buf;
        if (hb_ot_name_get_utf8(face_.get(), HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID,
                                &len, buf) == 0)
            return "Font" + std::to_string(number_);
        std::string name;
        for (unsigned i = 0; i < len && buf[i]; ++i)
            if (buf[i] > 0x20 && buf[i] < 0x7f && !std::strchr("()<>[]{}/%#", buf[i]))
                name += buf[i];
        return name;
    }

    // Each run is written as a first CID followed by its widths in brackets; for example, glyphs
    // 3, 4, 5 and 9 become "3 [w w w] 9 [w]". Because `previous` starts at -2, glyph 0 still opens
    // a new run and no stray "]" is written before it.
    void appendWidths(std::string& s) const {
        // Runs of consecutive glyphs share one bracket.
        long long previous = -2;
        for (const auto& [g, _] : usedGlyphs_) {
            if (static_cast<long long>(g) != previous + 1) {
                if (previous >= 0) s += "] ";
                appendInt(s, g);
                s += " [";
            } else {
                s += ' ';
            }
            appendNumber(s, advance(g));
            previous = g;
        }
        if (previous >= 0) s += ']';
    }

    std::string descriptorDict(const std::string& name, int file) const {
        // This box is used unless the head table is long enough to hold its bounds.
        std::array<int, 4> box{0, 0, 1000, 1000};
        HbBlob head(hb_face_reference_table(face_.get(), HB_TAG('h', 'e', 'a', 'd')));
        unsigned len = 0;
        const auto* data =
            reinterpret_cast<const unsigned char*>(hb_blob_get_data(head.get(), &len));
        // The head table stores xMin, yMin, xMax and yMax as signed big-endian 16-bit values from
        // byte 36, so at least 44 bytes are needed to read them.
        if (len >= 44)
            for (int i = 0; i < 4; ++i)
                box[i] = static_cast<std::int16_t>((data[36 + 2 * i] << 8) | data[37 + 2 * i]);
        hb_font_extents_t extents{};
        hb_font_get_h_extents(font_.get(), &extents);
        const float slant = hb_style_get_value(font_.get(), HB_STYLE_TAG_SLANT_ANGLE);
        // The cap height falls back to the ascender when the face does not give one.
        const double capHeight = metric(HB_OT_METRICS_TAG_CAP_HEIGHT, scaled(extents.ascender));
        std::string s = "<< /Type /FontDescriptor /FontName /" + name + " /Flags ";
        // In the descriptor flags, 32 marks a nonsymbolic font and 64 marks an italic one, set
        // here when the face reports a nonzero slant.
        appendInt(s, slant != 0 ? 32 + 64 : 32);
        s += " /FontBBox [";
        for (int v : box) {
            appendNumber(s, scaled(v));
            s += ' ';
        }
        s += "] /ItalicAngle ";
        appendNumber(s, slant);
        s += " /Ascent ";
        appendNumber(s, scaled(extents.ascender));
        s += " /Descent ";
        appendNumber(s, scaled(extents.descender));
        s += " /CapHeight ";
        appendNumber(s, capHeight);
        s += " /StemV 80 /FontFile2 ";
        appendInt(s, file);
        s += " 0 R >>";
        return s;
    }

    // The face cut down to the used glyphs, which keep their numbers.
    std::string subsetBytes() const {
        HbSubsetInput input(hb_subset_input_create_or_fail());
        if (!input) throw ReportError(QStringLiteral("Sem memória para a fonte do PDF"));
        hb_set_t* glyphs = hb_subset_input_glyph_set(input.get());
        // Glyph 0 is kept in every subset. Keeping the glyph numbers (RETAIN_GIDS) lets the
        // identity CID map and the codes already written into the content streams keep pointing at
        // the right glyphs.
        hb_set_add(glyphs, 0);
        for (const auto& [g, _] : usedGlyphs_) hb_set_add(glyphs, g);
        hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_RETAIN_GIDS);
        HbFace subset(hb_subset_or_fail(face_.get(), input.get()));
        if (!subset) throw ReportError(QStringLiteral("Falha ao reduzir a fonte do PDF"));
        HbBlob blob(hb_face_reference_blob(subset.get()));
        unsigned len = 0;
        const char* data = hb_blob_get_data(blob.get(), &len);
        return std::string(data, len);
    }

    std::string toUnicodeMap() const {
        std::vector<std::pair<unsigned, char32_t>> pairs;
        for (const auto& [g, _] : usedGlyphs_)
            if (g < toUnicode_.size() && toUnicode_[g] != 0) pairs.emplace_back(g, toUnicode_[g]);
        std::string s =
            "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
            "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
            "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
            "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
        // The entries are split into bfchar blocks of at most 100, the limit a CMap block allows;
        // for example, 250 pairs give blocks of 100, 100 and 50.
        for (std::size_t i = 0; i < pairs.size(); i += 100) {
            const std::size_t n = std::min<std::size_t>(100, pairs.size() - i);
            appendInt(s, static_cast<long long>(n));
            s += " beginbfchar\n";
            for (std::size_t k = i; k < i + n; ++k) {
                s += '<';
                appendHex4(s, pairs[k].first);
                s += "> <";
                const char32_t u = pairs[k].second;
                // Code points beyond the BMP are written as a UTF-16 surrogate pair; for example,
                // U+1F600 becomes D83D DE00.
                if (u > 0xFFFF) {
                    appendHex4(s, 0xD800 + ((u - 0x10000) >> 10));
                    appendHex4(s, 0xDC00 + ((u - 0x10000) & 0x3FF));
                } else {
                    appendHex4(s, u);
                }
                s += ">\n";
            }
            s += "endbfchar\n";
        }
        s += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
        return s;
    }

    int number_;
    HbBlob blob_;
    HbFace face_;
    HbFont font_;
    unsigned upem_ = 1000;
    std::vector<char32_t> toUnicode_;      // by glyph, the first character drawn with it
    std::map<unsigned, bool> usedGlyphs_;  // ordered: widths and tag follow glyph order
    std::array<int, 256> latin_{};         // glyphs of the first 256 characters, -1 unknown
    std::unordered_map<char32_t, unsigned> others_;
};

// What a page's content refers to: fonts and images, written once per document.
class PageResources {
  public:
    // ContentBuilder reaches the document's fonts and images only through this interface. The
    // protected, non-virtual destructor keeps anything from deleting an Impl through it.
    virtual EmbeddedFont& fontFor(const QFont& font) = 0;
    virtual int imageObject(const QImage& image) = 0;

  protected:
    ~PageResources() = default;
};

}  // namespace

// Until finish() joins the worker, the output device, offsets, position, fonts, images and page
// objects are touched only by the worker, apart from the header the constructor writes before
// starting it. After the join, finish() uses them on the caller's thread.
struct PdfWriter::Impl final : PageResources {
    QIODevice& out;
    PdfDocumentInfo info;
    Compressor compressor = makeCompressor();
    // Object 0 is the free entry of the cross-reference table. newObject appends a slot whose
    // offset writeObject fills in later.
    std::vector<qint64> offsets{0, 0, 0, 0, 0};  // by object number; 1-4 are fixed
    qint64 position = 0;
    std::vector<int> pageObjects;
    std::vector<std::unique_ptr<EmbeddedFont>> fonts;
    std::vector<int> fontObjects;
    std::map<std::pair<QString, int>, EmbeddedFont*> fontByFile;  // file, style
    // Searched linearly by the image's cache key; the object number also gives the /Im resource
    // name.
    std::vector<std::pair<qint64, int>> images;                   // cache key, object
    std::string content, packed;                                  // reused per page

    // The outline, collected on the caller's thread as pages are queued.
    struct OutlineEntry {
        int page;    // 0-based
        double top;  // points from the bottom of the page
        int level;
        QString title;
    };
    std::vector<OutlineEntry> outline;
    // Counts the pages handed to addPage, so an outline entry knows its page index before the
    // worker writes that page. The worker writes pages in queue order, so the index also matches
    // the page's position in pageObjects.
    int pagesQueued = 0;

    // Pages handed over by the producing thread, written by the worker.
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Page> queue;
    bool closing = false;
    bool busy = false;
    std::exception_ptr failure;
    std::thread worker;

    // Fixed numbers let each page refer to /Parent 2 0 R and /Resources 3 0 R before those objects
    // exist; they are written in writeTrailer.
    static constexpr int kCatalog = 1, kPages = 2, kResources = 3, kInfo = 4;

    Impl(QIODevice& device, PdfDocumentInfo i) : out(device), info(std::move(i)) {
        // The header is written before the worker starts, so it sits at offset 0 and `position`
        // counts from it. The thread is started last so it only ever sees a fully built Impl.
        write("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
        worker = std::thread([this] { run(); });
    }

    // Without finish() the pages still queued are dropped: the file is being abandoned.
    ~Impl() {
        {
            std::lock_guard lock(mutex);
            // Clearing the queue before setting `closing` lets the worker return after finishing
            // the page it holds, if any.
            queue.clear();
            closing = true;
        }
        changed.notify_all();
        if (worker.joinable()) worker.join();
    }

    void write(const char* data, std::size_t size) {
        // A short write throws. `position` advances only after a full write, so recorded offsets
        // match what the device has received.
        if (out.write(data, static_cast<qint64>(size)) != static_cast<qint64>(size))
            throw ReportError(QStringLiteral("Falha ao gravar o PDF: %1").arg(out.errorString()));
        position += static_cast<qint64>(size);
    }
    void write(const std::string& s) { write(s.data(), s.size()); }
    void write(const char* s) { write(s, std::strlen(s)); }

    int newObject() {
        offsets.push_back(0);
        return static_cast<int>(offsets.size()) - 1;
    }

    // "n 0 obj dict endobj", or with a stream when `stream` is given (`dict` then lacks
    // its closing ">>", to which /Length and /Filter are added).
    void writeObject(int number, const std::string& dict, const std::string* stream) {
        // The offset is recorded before anything is written, so it points at "n 0 obj". For
        // example, writeObject(7, "<<", &data) writes "7 0 obj\n<< /Length N /Filter /FlateDecode
        // >>\nstream\n", then the data.
        offsets[number] = position;
        std::string head;
        appendInt(head, number);
        head += " 0 obj\n";
        head += dict;
        if (stream) {
            head += " /Length ";
            appendInt(head, static_cast<long long>(stream->size()));
            head += " /Filter /FlateDecode >>\nstream\n";
            write(head);
            write(*stream);
            write("\nendstream\nendobj\n");
        } else {
            head += "\nendobj\n";
            write(head);
        }
    }

    void run() {
        for (;;) {
            Page page;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return !queue.empty() || closing; });
                // The worker returns only when the queue is empty and `closing` is set, so
                // finish() gets every queued page written before the trailer.
                if (queue.empty()) return;
                page = std::move(queue.front());
                queue.pop_front();
                busy = true;
            }
            try {
                // Once a failure is stored, later pages are still taken from the queue but not
                // written.
                if (!failure) writePage(page);
            } catch (...) {
                std::lock_guard lock(mutex);
                // The exception is kept for the producing thread, which rethrows it from addPage
                // or finish().
                failure = std::current_exception();
            }
            // The page's memory is released outside the lock, before busy is cleared and addPage
            // is woken to queue the next page.
            page = Page{};
            {
                std::lock_guard lock(mutex);
                busy = false;
            }
            changed.notify_all();
        }
    }

    void rethrowFailure() {
        std::lock_guard lock(mutex);
        if (failure) std::rethrow_exception(failure);
    }

    EmbeddedFont& fontFor(const QFont& f) override {
        // Bold adds 1 and italic adds 2. The key holds both the file and these flags, so the same
        // file used with different flags gets its own EmbeddedFont and resource name.
        const int style = (f.bold() ? 1 : 0) + (f.italic() ? 2 : 0);
        const QString file = reportFontFile(f.family(), f.bold(), f.italic());
        const auto key = std::make_pair(file, style);
        if (auto it = fontByFile.find(key); it != fontByFile.end()) return *it->second;
        // Fonts are numbered from 1 in order of first use, giving /F1, /F2 and so on. Their
        // objects are reserved now and written in writeTrailer, once every glyph is known.
        fonts.push_back(std::make_unique<EmbeddedFont>(file, static_cast<int>(fonts.size()) + 1));
        fontObjects.push_back(newObject());
        return *(fontByFile[key] = fonts.back().get());
    }

    int imageObject(const QImage& image) override {
        // Images are matched by Qt's cache key, so a shared QImage is embedded once no matter how
        // many pages draw it.
        for (const auto& [key, object] : images)
            if (key == image.cacheKey()) return object;
        const int object = newObject();
        const bool alpha = image.hasAlphaChannel();
        // The rows are copied one by one because Qt pads each scanline to a multiple of four
        // bytes; for example, a 3-pixel RGB row uses 9 of its 12 bytes.
        const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
        std::string pixels;
        pixels.reserve(static_cast<std::size_t>(rgb.width()) * rgb.height() * 3);
        for (int y = 0; y < rgb.height(); ++y)
            pixels.append(reinterpret_cast<const char*>(rgb.constScanLine(y)),
                          static_cast<std::size_t>(rgb.width()) * 3);
        int mask = 0;
        if (alpha) {
            // The alpha channel goes into its own DeviceGray image, written first so the colour
            // image can name it as its /SMask.
            mask = newObject();
            const QImage a = image.convertToFormat(QImage::Format_Alpha8);
            std::string alphas;
            for (int y = 0; y < a.height(); ++y)
                alphas.append(reinterpret_cast<const char*>(a.constScanLine(y)),
                              static_cast<std::size_t>(a.width()));
            deflate(compressor.get(), alphas.data(), alphas.size(), packed);
            writeObject(mask, imageDict(a.width(), a.height(), "/DeviceGray", 0), &packed);
        }
        deflate(compressor.get(), pixels.data(), pixels.size(), packed);
        writeObject(object, imageDict(rgb.width(), rgb.height(), "/DeviceRGB", mask), &packed);
        images.emplace_back(image.cacheKey(), object);
        return object;
    }

    // The dictionary is left open for writeObject to close. A mask of 0 means none, since object 0
    // is never a real object.
    static std::string imageDict(int w, int h, const char* space, int mask) {
        std::string s = "<< /Type /XObject /Subtype /Image /Width ";
        appendInt(s, w);
        s += " /Height ";
        appendInt(s, h);
        s += " /ColorSpace ";
        s += space;
        s += " /BitsPerComponent 8";
        if (mask) {
            s += " /SMask ";
            appendInt(s, mask);
            s += " 0 R";
        }
        return s;
    }

    void writePage(const Page& page);
    int writeOutline();
    void writeTrailer();
};

namespace {

// Turns one page's primitives into content-stream operators, sending only the
// state changes (font, colours, line width) that the previous item did not set.
class ContentBuilder {
  public:
    // The page height in points is needed to flip the y axis: the primitives measure down from the
    // top, PDF measures up from the bottom.
    ContentBuilder(std::string& out, double pageHeightPt, PageResources& doc)
        : out_(out), height_(pageHeightPt), doc_(doc) {}

    void operator()(const TextRun& t) {
        if (t.text.isEmpty()) return;
        EmbeddedFont& font = doc_.fontFor(t.font);
        if (t.clipped) {
            // The text object is closed before q because q may not appear between BT and ET.
            endText();
            out_ += "q\n";
            appendRect(t.box);
            out_ += "W n\n";
            // Q throws away the font and colour set inside the clip, so the tracked state is
            // restored to match what the viewer has after Q.
            const State saved = state_;
            drawText(t, font);
            endText();
            out_ += "Q\n";
            state_ = saved;
        } else {
            drawText(t, font);
        }
        // The underline is drawn after the clip has been removed, so it is not cut by the box.
        if (t.font.underline()) underline(t, font);
    }

    void operator()(const Line& l) {
        endText();
        // Lines use butt caps (0); rectangle borders use square caps (2).
        strokeStyle(l.colour, l.width, 0);
        appendNumber(out_, x(l.from.x()));
        out_ += ' ';
        appendNumber(out_, y(l.from.y()));
        out_ += " m ";
        appendNumber(out_, x(l.to.x()));
        out_ += ' ';
        appendNumber(out_, y(l.to.y()));
        out_ += " l S\n";
    }

    void operator()(const Rect& r) {
        endText();
        if (r.fill.isValid()) {
            fillColour(r.fill);
            appendRect(r.box);
            out_ += "f\n";
        }
        if (r.border.isValid() && r.borderWidth > 0) {
            strokeStyle(r.border, r.borderWidth, 2);
            appendRect(r.box);
            out_ += "S\n";
        }
    }

    void operator()(const Image& i) {
        if (i.image.isNull()) return;
        endText();
        const int object = doc_.imageObject(i.image);
        out_ += "q ";
        // cm maps the image's unit square onto the target rectangle. Its origin is the target's
        // bottom edge because y is flipped.
        appendOp(out_, "cm", i.target.width() * kPtPerMm, 0.0, 0.0, i.target.height() * kPtPerMm,
                 x(i.target.left()), y(i.target.bottom()));
        out_ += "/Im";
        appendInt(out_, object);
        out_ += " Do Q\n";
    }

    void endText() {
        if (!inText_) return;
        out_ += "ET\n";
        inText_ = false;
    }

  private:
    struct State {
        int font = 0;
        double fontSize = 0;
        // QColor::rgb() always returns alpha 255, so this alpha of 1 never matches and the first
        // colour set is always written.
        QRgb fill = 0x01000000;  // never a real colour: nothing set yet
        QRgb stroke = 0x01000000;
        // No real width or cap style is -1, so the first stroke always writes them.
        double lineWidth = -1;
        int cap = -1;
    };

    double x(double mm) const { return mm * kPtPerMm; }
    // Example: on an 842 pt page, 10 mm from the top becomes 842 - 28.35 = 813.65.
    double y(double mm) const { return height_ - mm * kPtPerMm; }

    void appendRect(const QRectF& r) {
        // re takes the lower-left corner, which is the rectangle's bottom edge once y is flipped.
        appendOp(out_, "re", x(r.left()), y(r.bottom()), r.width() * kPtPerMm,
                 r.height() * kPtPerMm);
    }

    void appendColour(const QColor& c) {
        appendNumber(out_, c.redF());
        out_ += ' ';
        appendNumber(out_, c.greenF());
        out_ += ' ';
        appendNumber(out_, c.blueF());
    }

    void fillColour(const QColor& c) {
        if (state_.fill == c.rgb()) return;
        state_.fill = c.rgb();
        appendColour(c);
        out_ += " rg\n";
    }

    void strokeStyle(const QColor& c, double widthMm, int cap) {
        if (state_.stroke != c.rgb()) {
            state_.stroke = c.rgb();
            appendColour(c);
            out_ += " RG\n";
        }
        const double w = widthMm * kPtPerMm;
        // An exact comparison is enough because the same width in mm always gives the same double.
        if (state_.lineWidth != w) {
            state_.lineWidth = w;
            appendOp(out_, "w", w);
        }
        if (state_.cap != cap) {
            state_.cap = cap;
            // Square caps come with boxes, whose corners are mitred.
            out_ += cap == 2 ? "2 J 0 j\n" : "0 J\n";
        }
    }

    void drawText(const TextRun& t, EmbeddedFont& font) {
        if (!inText_) {
            out_ += "BT\n";
            inText_ = true;
            // BT resets the text matrix to the origin, so the relative moves start again from
            // zero.
            lineX_ = lineY_ = 0;
        }
        fillColour(t.colour);
        const double size = drawnPointSize(t.font.pointSizeF());
        if (state_.font != font.number() || state_.fontSize != size) {
            state_.font = font.number();
            state_.fontSize = size;
            out_ += "/F";
            appendInt(out_, font.number());
            out_ += ' ';
            appendNumber(out_, size);
            out_ += " Tf\n";
        }
        // Baselines on the grid of Qt's text engine (1/64 of a dot at 1200 dpi, which is
        // where the layout measured), moved relative to the previous text.
        const long long px = std::llround(x(t.origin.x()) * kGridPerPt);
        const long long py = std::llround(y(t.origin.y()) * kGridPerPt);
        // Td moves relative to the previous baseline; for example, going from 1000 to 1500 grid
        // steps writes 500 steps, which is 0.47 pt.
        appendGrid(out_, px - lineX_);
        out_ += ' ';
        appendGrid(out_, py - lineY_);
        out_ += " Td\n";
        lineX_ = px;
        lineY_ = py;
        // Spaces are gaps, not glyphs, as Qt's engine writes them: text extraction then
        // finds the same words and columns.
        out_ += "[(";
        // In TJ a positive number moves the next glyph left, so the space width is written
        // negated; for example, "a b" with a space advance of 278 becomes [(..)-278(..)].
        double gap = 0;
        const QString& s = t.text;
        for (qsizetype i = 0; i < s.size(); ++i) {
            char32_t c = s[i].unicode();
            // A surrogate pair becomes one code point so the font looks up a single glyph for it.
            if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(s[i].unicode(), s[i + 1].unicode());
                ++i;
            }
            // Spaces are looked up too: their glyph is marked as used and their advance gives the
            // width of the gap.
            const unsigned g = font.glyph(c);
            if (c == U' ') {
                gap += font.advance(g);
                continue;
            }
            // A gap is written only before the next glyph, so trailing spaces produce nothing.
            if (gap > 0) {
                out_ += ")-";
                appendNumber(out_, gap);
                out_ += '(';
                gap = 0;
            }
            // Two bytes per glyph, high byte first, as Identity-H codes require.
            appendCodeByte(static_cast<unsigned char>(g >> 8));
            appendCodeByte(static_cast<unsigned char>(g & 0xFF));
        }
        out_ += ")] TJ\n";
    }

    // A raw carriage return inside a literal string is read as a line end, so it is written as the
    // escape \r.
    void appendCodeByte(unsigned char b) {
        switch (b) {
            case '(':
            case ')':
            case '\\':
                out_ += '\\';
                out_ += static_cast<char>(b);
                return;
            case '\r':
                out_ += "\\r";
                return;
            default:
                out_ += static_cast<char>(b);
        }
    }

    void underline(const TextRun& t, EmbeddedFont& font) {
        endText();
        const double size = drawnPointSize(t.font.pointSizeF());
        double width = 0;
        // The width is the sum of the advances of every unit of the text, spaces included, scaled
        // from thousandths to points.
        for (QChar c : t.text) width += font.advance(font.glyph(c.unicode())) * size / 1000.0;
        const double thickness = font.underlineThickness() * size / 1000.0;
        // underlinePosition is negative below the baseline, and the bar is centred on that
        // position.
        const double top = y(t.origin.y()) + font.underlinePosition() * size / 1000.0;
        fillColour(t.colour);
        appendOp(out_, "re", x(t.origin.x()), top - thickness / 2, width, thickness);
        out_ += "f\n";
    }

    std::string& out_;
    double height_;
    PageResources& doc_;
    State state_;
    bool inText_ = false;
    long long lineX_ = 0, lineY_ = 0;
};

// The page in whole points, as PDF viewers and the page-size names expect.
std::pair<double, double> pageSizePt(const QSizeF& mm) {
    // Example: A4 at 210 x 297 mm gives 595.28 x 841.89, written as 595 x 842.
    return {std::round(mm.width() * kPtPerMm), std::round(mm.height() * kPtPerMm)};
}

}  // namespace

// Images met on this page are written in the middle of it, before its content stream. Font objects
// wait for the trailer, while the content keeps referring to them by /F name.
void PdfWriter::Impl::writePage(const Page& page) {
    const auto [width, height] = pageSizePt(page.size);
    content.clear();
    ContentBuilder build(content, height, *this);
    for (const Primitive& item : page.items) std::visit(build, item);
    // The last text object is closed here because ContentBuilder only closes one when a non-text
    // item follows it.
    build.endText();
    deflate(compressor.get(), content.data(), content.size(), packed);
    const int contents = newObject();
    writeObject(contents, "<<", &packed);
    const int object = newObject();
    std::string s = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
    appendNumber(s, width);
    s += ' ';
    appendNumber(s, height);
    s += "] /Resources 3 0 R /Contents ";
    appendInt(s, contents);
    s += " 0 R >>";
    writeObject(object, s, nullptr);
    pageObjects.push_back(object);
}

// The outline's entries as a tree: an entry belongs to the nearest earlier one of a lower
// level. Every entry is open. Returns the outline's object, 0 when there are no entries.
int PdfWriter::Impl::writeOutline() {
    const std::size_t n = outline.size();
    if (n == 0) return 0;
    const int root = newObject();
    std::vector<int> object(n), parent(n, -1), first(n, -1), last(n, -1), prev(n, -1), next(n, -1),
        descendants(n, 0);
    int rootFirst = -1, rootLast = -1;
    // Example: levels 0, 1, 1, 0 make entries 1 and 2 children of entry 0, and entry 3 a top-level
    // sibling of entry 0.
    std::vector<int> open;  // the chain of ancestors of the entry being placed
    for (std::size_t i = 0; i < n; ++i) {
        object[i] = newObject();
        // Ancestors at the same or a deeper level are popped, so an entry's parent is the nearest
        // earlier entry with a lower level.
        while (!open.empty() && outline[std::size_t(open.back())].level >= outline[i].level)
            open.pop_back();
        const int p = open.empty() ? -1 : open.back();
        parent[i] = p;
        int& head = p < 0 ? rootFirst : first[std::size_t(p)];
        int& tail = p < 0 ? rootLast : last[std::size_t(p)];
        if (tail >= 0) {
            next[std::size_t(tail)] = int(i);
            prev[i] = tail;
        } else {
            head = int(i);
        }
        tail = int(i);
        open.push_back(int(i));
    }
    // Going backwards handles children before their parents, so each child's own count is complete
    // before it is added to its parent.
    for (std::size_t i = n; i-- > 0;)
        if (parent[i] >= 0) descendants[std::size_t(parent[i])] += 1 + descendants[i];
    const auto ref = [&](std::string& s, const char* key, int entry) {
        if (entry < 0) return;
        s += key;
        appendInt(s, object[std::size_t(entry)]);
        s += " 0 R";
    };
    for (std::size_t i = 0; i < n; ++i) {
        const OutlineEntry& e = outline[i];
        std::string s = "<< /Title " + pdfTextString(e.title) + " /Parent ";
        appendInt(s, parent[i] < 0 ? root : object[std::size_t(parent[i])]);
        s += " 0 R";
        ref(s, " /Prev ", prev[i]);
        ref(s, " /Next ", next[i]);
        ref(s, " /First ", first[i]);
        ref(s, " /Last ", last[i]);
        // A positive /Count shows the entry opened with that many visible descendants; leaves get
        // no /Count.
        if (descendants[i] > 0) {
            s += " /Count ";
            appendInt(s, descendants[i]);
        }
        s += " /Dest [";
        appendInt(s, pageObjects[std::size_t(e.page)]);
        s += " 0 R /XYZ 0 ";
        // /XYZ with left 0, this top and a null zoom opens the page at the entry's height and
        // keeps the viewer's zoom.
        appendNumber(s, e.top);
        s += " null] >>";
        writeObject(object[i], s, nullptr);
    }
    std::string s = "<< /Type /Outlines";
    ref(s, " /First ", rootFirst);
    ref(s, " /Last ", rootLast);
    s += " /Count ";
    appendInt(s, static_cast<long long>(n));
    s += " >>";
    writeObject(root, s, nullptr);
    return root;
}

void PdfWriter::Impl::writeTrailer() {
    // Fonts are written first because each one creates new objects that must be in the
    // cross-reference table.
    for (std::size_t i = 0; i < fonts.size(); ++i)
        fonts[i]->write(
            fontObjects[i],
            [this](int n, const std::string& d, const std::string* s) { writeObject(n, d, s); },
            [this] { return newObject(); }, compressor.get());

    // The shared resources object lists every font and image of the document, and every page uses
    // it.
    std::string s = "<< /ProcSet [/PDF /Text /ImageB /ImageC]";
    if (!fonts.empty()) {
        s += " /Font <<";
        for (std::size_t i = 0; i < fonts.size(); ++i) {
            s += " /F";
            appendInt(s, fonts[i]->number());
            s += ' ';
            appendInt(s, fontObjects[i]);
            s += " 0 R";
        }
        s += " >>";
    }
    if (!images.empty()) {
        s += " /XObject <<";
        for (const auto& [_, object] : images) {
            s += " /Im";
            appendInt(s, object);
            s += ' ';
            appendInt(s, object);
            s += " 0 R";
        }
        s += " >>";
    }
    s += " >>";
    writeObject(kResources, s, nullptr);

    s = "<< /Type /Pages /Count ";
    appendInt(s, static_cast<long long>(pageObjects.size()));
    s += " /Kids [";
    for (std::size_t i = 0; i < pageObjects.size(); ++i) {
        // A newline after every 16 kids keeps the lines of the page tree short.
        if (i) s += (i % 16) ? " " : "\n";
        appendInt(s, pageObjects[i]);
        s += " 0 R";
    }
    s += "] >>";
    writeObject(kPages, s, nullptr);
    if (const int outlines = writeOutline()) {
        s = "<< /Type /Catalog /Pages 2 0 R /Outlines ";
        appendInt(s, outlines);
        s += " 0 R /PageMode /UseOutlines >>";
        writeObject(kCatalog, s, nullptr);
    } else {
        writeObject(kCatalog, "<< /Type /Catalog /Pages 2 0 R >>", nullptr);
    }
    writeObject(kInfo,
                "<< /Title " + pdfTextString(info.title) + " /Creator " +
                    pdfTextString(info.creator) + " /Producer " + pdfTextString(info.creator) +
                    " >>",
                nullptr);

    // Each entry is exactly 20 bytes: a ten-digit offset, a five-digit generation, "n" and a
    // two-byte line end. The 21st byte holds snprintf's terminating null.
    const qint64 xref = position;
    s = "xref\n0 ";
    appendInt(s, static_cast<long long>(offsets.size()));
    // Object 0 heads the free list with generation 65535, as the cross-reference format requires.
    s += "\n0000000000 65535 f \n";
    char entry[21];
    for (std::size_t i = 1; i < offsets.size(); ++i) {
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n",
                      static_cast<long long>(offsets[i]));
        s += entry;
    }
    s += "trailer\n<< /Size ";
    // /Size is one more than the highest object number, which equals the number of offsets.
    appendInt(s, static_cast<long long>(offsets.size()));
    s += " /Root 1 0 R /Info 4 0 R >>\nstartxref\n";
    appendInt(s, xref);
    s += "\n%%EOF\n";
    write(s);
}

PdfWriter::PdfWriter(QIODevice& out, PdfDocumentInfo info)
    : d_(std::make_unique<Impl>(out, std::move(info))) {}

PdfWriter::~PdfWriter() = default;

void PdfWriter::addPage(Page page) {
    // Outline positions are taken on the caller's thread. A mark y mm from the top becomes height
    // - y * 72 / 25.4 points from the bottom; for example, 10 mm on an 842 pt page gives 813.65.
    const double height = pageSizePt(page.size).second;
    for (OutlineMark& mark : page.marks)
        d_->outline.push_back(
            {d_->pagesQueued, height - mark.y * kPtPerMm, mark.level, std::move(mark.title)});
    ++d_->pagesQueued;
    std::unique_lock lock(d_->mutex);
    // Waits while the queue is full, but a failure also wakes it, so the caller gets the worker's
    // error instead of blocking for good.
    d_->changed.wait(lock, [&] { return d_->queue.size() < kPagesInFlight || d_->failure; });
    if (d_->failure) std::rethrow_exception(d_->failure);
    d_->queue.push_back(std::move(page));
    lock.unlock();
    d_->changed.notify_all();
}

// Call once, after the last addPage. Setting `closing` lets the worker drain the queue and return,
// and the join hands the device and object table back to this thread.
void PdfWriter::finish() {
    {
        std::lock_guard lock(d_->mutex);
        d_->closing = true;
    }
    d_->changed.notify_all();
    if (d_->worker.joinable()) d_->worker.join();
    d_->rethrowFailure();
    // A document with no pages still gets one blank page, made from an empty Page, so the page
    // tree is not empty.
    if (d_->pageObjects.empty()) d_->writePage(Page{});
    d_->writeTrailer();
}

// Counts the page objects written so far, including the blank page finish() adds to an empty
// document.
int PdfWriter::pageCount() const { return static_cast<int>(d_->pageObjects.size()); }

}  // namespace r5::engine
