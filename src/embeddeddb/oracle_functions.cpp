/*
 * Adds Oracle-like SQL functions to a SQLite connection, together with the number and date
 * formatting they use. registerOracleFunctions installs the scalar functions from a table and the
 * LISTAGG window aggregates. Each gets the session's SessionState as user data, from which the
 * functions read the NLS separators and the user name. Texts that come out empty are returned as
 * NULL, as in Oracle. Dates are day counts from 1899-12-30, with the time as the fraction of a
 * day. TO_CHAR chooses formatDate or formatNumber by whether its format parses as a number format.
 */
#include "embeddeddb/oracle_functions.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>
#include <QTime>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>

namespace r5::edb {

namespace {

// The user data is the SessionState pointer given at registration. It has to stay alive for as
// long as the connection calls these functions.
SessionState& stateOf(sqlite3_context* ctx) {
    return *static_cast<SessionState*>(sqlite3_user_data(ctx));
}

bool isNullArg(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }
bool isNumberArg(sqlite3_value* v) {
    const int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

QString rawText(sqlite3_value* v) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                             sqlite3_value_bytes(v));
}

// Oracle's implicit conversion of an argument to text; a null QString for NULL.
QString textOf(sqlite3_context* ctx, sqlite3_value* v) {
    // Floats use the session decimal separator, so 0.5 with ',' gives ",5". Integers are plain
    // digits, and other types are their text.
    switch (sqlite3_value_type(v)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER:
            return QString::number(sqlite3_value_int64(v));
        case SQLITE_FLOAT:
            return oracleNumberText(sqlite3_value_double(v), stateOf(ctx).nls.decimalSeparator);
        default:
            return rawText(v);
    }
}

void resultText(sqlite3_context* ctx, const QString& text) {
    if (text.isEmpty()) return sqlite3_result_null(ctx);  // Oracle: '' is NULL
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since the local buffer is gone on return.
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void resultError(sqlite3_context* ctx, const QString& message) {
    const QByteArray utf8 = message.toUtf8();
    sqlite3_result_error(ctx, utf8.constData(), int(utf8.size()));
}

// The parts are joined as the UTF-8 SQLite holds them; only numbers are formatted.
void concatFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // NULL parts add nothing, so 'A' || NULL || 12 gives "A12". The 24-byte buffer holds any
    // 64-bit integer.
    QByteArray out;
    for (int i = 0; i < argc; ++i) {
        switch (sqlite3_value_type(argv[i])) {
            case SQLITE_NULL:
                break;
            case SQLITE_INTEGER: {  // whole numbers as their digits
                char digits[24];
                const auto end =
                    std::to_chars(digits, digits + sizeof digits, sqlite3_value_int64(argv[i])).ptr;
                out.append(digits, end - digits);
                break;
            }
            case SQLITE_FLOAT:
                out += textOf(ctx, argv[i]).toUtf8();
                break;
            default:
                out.append(reinterpret_cast<const char*>(sqlite3_value_text(argv[i])),
                           sqlite3_value_bytes(argv[i]));
        }
    }
    if (out.isEmpty()) return sqlite3_result_null(ctx);  // Oracle: '' is NULL
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

void nvlFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // The chosen argument is passed through unchanged, type included.
    sqlite3_result_value(ctx, isNullArg(argv[0]) ? argv[1] : argv[0]);
}

// DECODE compares like Oracle: two NULLs are equal; a text compared with a number is
// read as a number.
bool decodeEquals(sqlite3_value* a, sqlite3_value* b) {
    // '10 ' against 10 trims to "10" and compares equal. 'x' against 10 fails to parse and is
    // unequal. Two texts compare exactly, case and spaces included.
    if (isNullArg(a) || isNullArg(b)) return isNullArg(a) && isNullArg(b);
    if (isNumberArg(a) || isNumberArg(b)) {
        bool okA = true, okB = true;
        const double x =
            isNumberArg(a) ? sqlite3_value_double(a) : rawText(a).trimmed().toDouble(&okA);
        const double y =
            isNumberArg(b) ? sqlite3_value_double(b) : rawText(b).trimmed().toDouble(&okB);
        return okA && okB && x == y;
    }
    return rawText(a) == rawText(b);
}

// The arguments are the expression, then search and result pairs, then an optional default.
// DECODE(x,1,'a',2,'b','z') has six: the loop tests positions 1 and 3, stops at 5, and since 5 < 6
// it returns 'z'. With five arguments it also stops at 5, and the result is NULL.
void decodeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc < 3) return resultError(ctx, "ORA-00938: not enough arguments for function");
    int i = 1;
    for (; i + 1 < argc; i += 2) {
        if (decodeEquals(argv[0], argv[i])) return sqlite3_result_value(ctx, argv[i + 1]);
    }
    if (i < argc) return sqlite3_result_value(ctx, argv[i]);
    sqlite3_result_null(ctx);
}

void toCharFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (isNullArg(argv[0])) return sqlite3_result_null(ctx);
    if (argc == 1 || isNullArg(argv[1])) return resultText(ctx, textOf(ctx, argv[0]));
    const QString format = rawText(argv[1]);
    // A format needs a number. Dates here are day counts, so they pass this check.
    if (!isNumberArg(argv[0])) return resultError(ctx, "ORA-01722: invalid number");
    try {
        const double v = sqlite3_value_double(argv[0]);
        // The formatters report a bad format by throwing a QString, which becomes the SQL error.
        resultText(ctx, isDateFormat(format) ? formatDate(v, format)
                                             : formatNumber(v, format, stateOf(ctx).nls));
    } catch (const QString& error) {
        resultError(ctx, error);
    }
}

void toNumberFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // Numbers and NULL pass through. In a text, the session decimal separator is first turned into
    // '.', so "3,5" with ',' gives 3.5.
    if (isNullArg(argv[0]) || isNumberArg(argv[0])) return sqlite3_result_value(ctx, argv[0]);
    QString text = rawText(argv[0]).trimmed();
    text.replace(stateOf(ctx).nls.decimalSeparator, '.');
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok) return resultError(ctx, "ORA-01722: invalid number");
    sqlite3_result_double(ctx, v);
}

// Trims characters of set from either end. The indexes never cross, so a text made only of set
// characters gives an empty string, which resultText turns into NULL.
QString trimSet(const QString& s, const QString& set, bool left, bool right) {
    int from = 0, to = int(s.size());
    while (left && from < to && set.contains(s[from])) ++from;
    while (right && to > from && set.contains(s[to - 1])) --to;
    return s.mid(from, to - from);
}

// The same on UTF-8 text and a set of ASCII characters, which never occur inside another
// character's bytes; false when the arguments are not such.
template <bool Left, bool Right>
bool trimBytes(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // The byte path takes text arguments only, with one space as the default set. Numbers, and
    // sets holding non-ASCII bytes, return false, and the caller then trims through QString.
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT ||
        (argc > 1 && sqlite3_value_type(argv[1]) != SQLITE_TEXT))
        return false;
    const auto* set =
        argc > 1 ? sqlite3_value_text(argv[1]) : reinterpret_cast<const unsigned char*>(" ");
    const int setBytes = argc > 1 ? sqlite3_value_bytes(argv[1]) : 1;
    if (std::any_of(set, set + setBytes, [](unsigned char c) { return c >= 0x80; })) return false;
    const auto inSet = [&](unsigned char c) {
        return std::find(set, set + setBytes, c) != set + setBytes;
    };
    const auto* text = sqlite3_value_text(argv[0]);
    int from = 0, to = sqlite3_value_bytes(argv[0]);
    while (Left && from < to && inSet(text[from])) ++from;
    while (Right && to > from && inSet(text[to - 1])) --to;
    if (from == to) {
        sqlite3_result_null(ctx);  // Oracle: '' is NULL
    } else {
        sqlite3_result_text(ctx, reinterpret_cast<const char*>(text) + from, to - from,
                            SQLITE_TRANSIENT);
    }
    return true;
}

template <bool Left, bool Right>
void trimFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // A NULL text or a NULL set gives NULL. TRIM is registered with one argument only, so it trims
    // spaces alone.
    if (isNullArg(argv[0]) || (argc > 1 && isNullArg(argv[1]))) return sqlite3_result_null(ctx);
    if (trimBytes<Left, Right>(ctx, argc, argv)) return;
    // Numbers reach this point and are trimmed as their Oracle text.
    const QString set = argc > 1 ? textOf(ctx, argv[1]) : QStringLiteral(" ");
    resultText(ctx, trimSet(textOf(ctx, argv[0]), set, Left, Right));
}

// SUBSTR with Oracle positions: 1-based, 0 counts as 1, negative counts from the end.
void substrFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i) {
        if (isNullArg(argv[i])) return sqlite3_result_null(ctx);
    }
    // From the start, for at least as many characters as the text has bytes: the whole text.
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT && sqlite3_value_bytes(argv[0]) > 0 &&
        std::abs(sqlite3_value_double(argv[1])) < 2 && sqlite3_value_double(argv[1]) > -1 &&
        (argc == 2 || std::trunc(sqlite3_value_double(argv[2])) >= sqlite3_value_bytes(argv[0])))
        return sqlite3_result_value(ctx, argv[0]);
    // A text of ASCII characters only is cut by its bytes; any other goes through QString.
    const unsigned char* ascii = nullptr;
    // Bytes stand for characters only when every byte is ASCII. Otherwise n becomes the QString
    // length below.
    std::int64_t n = 0;
    QString s;
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        ascii = sqlite3_value_text(argv[0]);
        n = sqlite3_value_bytes(argv[0]);
        if (std::any_of(ascii, ascii + n, [](unsigned char c) { return c >= 0x80; }))
            ascii = nullptr;
    }
    if (!ascii) {
        s = textOf(ctx, argv[0]);
        n = s.size();
    }
    // Positions are truncated toward zero. For "ABCDE", position 2 starts at index 1, 0 and 1 at
    // index 0, and -2 at 5 - 2 = 3, so SUBSTR('ABCDE',-2) is "DE". Position 6 or -6 falls outside
    // and gives NULL.
    const auto position = std::int64_t(std::trunc(sqlite3_value_double(argv[1])));
    std::int64_t start = position > 0 ? position - 1 : position == 0 ? 0 : n + position;
    if (start < 0 || start >= n) return sqlite3_result_null(ctx);
    std::int64_t length = n - start;
    // A length is truncated and capped at what remains, so SUBSTR('ABCDE',4,10) gives "DE". A
    // length below 1 gives NULL.
    if (argc > 2) {
        const double l = std::trunc(sqlite3_value_double(argv[2]));
        if (l < 1) return sqlite3_result_null(ctx);
        length = std::min<std::int64_t>(length, std::int64_t(l));
    }
    if (ascii)
        return sqlite3_result_text(ctx, reinterpret_cast<const char*>(ascii + start), int(length),
                                   SQLITE_TRANSIENT);
    resultText(ctx, s.mid(start, length));
}

// With the third argument missing or NULL, the matches are removed: REPLACE('A-B','-') gives "AB".
// A NULL or empty search text leaves the text unchanged.
void replaceFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (isNullArg(argv[0])) return sqlite3_result_null(ctx);
    QString s = textOf(ctx, argv[0]);
    const QString from = textOf(ctx, argv[1]);
    const QString to = argc > 2 ? textOf(ctx, argv[2]) : QString();
    if (!from.isEmpty()) s.replace(from, to);
    resultText(ctx, s);
}

template <bool Upper>
void caseFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNullArg(argv[0])) return sqlite3_result_null(ctx);
    // Numbers become their Oracle text before the case change, so the result is always a text or
    // NULL.
    const QString s = textOf(ctx, argv[0]);
    resultText(ctx, Upper ? s.toUpper() : s.toLower());
}

void truncFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (isNullArg(argv[0])) return sqlite3_result_null(ctx);
    // TRUNC accepts numbers only. A date, being a day count, truncates to midnight of its day.
    if (!isNumberArg(argv[0])) return resultError(ctx, "ORA-01722: invalid number");
    // digits scales the value. TRUNC(1234.56,1) gives 1234.5, and TRUNC(1234.5,-2) computes
    // trunc(12.345) / 0.01 = 1200. With digits of 0 or below, results under 9e15 in magnitude are
    // returned as integers.
    const int digits = argc > 1 ? sqlite3_value_int(argv[1]) : 0;
    const double scale = std::pow(10.0, digits);
    const double v = std::trunc(sqlite3_value_double(argv[0]) * scale) / scale;
    if (digits <= 0 && std::abs(v) < 9e15) return sqlite3_result_int64(ctx, sqlite3_int64(v));
    sqlite3_result_double(ctx, v);
}

void sysdateFunction(sqlite3_context* ctx, int, sqlite3_value**) {
    const QDateTime now = QDateTime::currentDateTime();  // local wall-clock time, like the server's
    // Noon of a day gives that day's count plus 0.5.
    const double days = double(QDate(1899, 12, 30).daysTo(now.date())) +
                        now.time().msecsSinceStartOfDay() / 86400000.0;
    sqlite3_result_double(ctx, days);
}

void userFunction(sqlite3_context* ctx, int, sqlite3_value**) {
    // An empty user name becomes NULL through resultText.
    resultText(ctx, stateOf(ctx).userName);
}

// LISTAGG keeps its parts in arrival order, or ordered by a value given with each part
// (WITHIN GROUP (ORDER BY ...)); NULL parts are skipped, no parts give NULL.
struct ListAggPart {
    QString text;  // QString() marks a skipped NULL (kept for xInverse)
    // The key's SQLite type, filled by orderedListAggStep. number holds a numeric key, and bytes
    // holds a text or blob key.
    int keyKind = SQLITE_NULL;
    double number = 0;
    QByteArray bytes;
};

struct ListAgg {
    std::deque<ListAggPart> parts;
    // Empty until a non-NULL separator arrives, so parts are joined directly until then.
    QString separator;
    bool descending = false;
};

// Oracle's default order: ascending with NULLs last (descending: NULLs first); numbers
// before texts; texts by their bytes.
bool keyLess(const ListAggPart& a, const ListAggPart& b) {
    // Rank 0 is for numbers, 1 for texts and blobs and 2 for NULL keys, so ascending order puts
    // NULLs last. For descending order the caller swaps the arguments, which puts them first.
    // Equal-rank NULL keys are never less than each other.
    const auto rank = [](const ListAggPart& p) {
        return p.keyKind == SQLITE_NULL                               ? 2
               : p.keyKind == SQLITE_TEXT || p.keyKind == SQLITE_BLOB ? 1
                                                                      : 0;
    };
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    if (rank(a) == 0) return a.number < b.number;
    return rank(a) == 1 && a.bytes < b.bytes;
}

ListAgg* listAggOf(sqlite3_context* ctx, bool create) {
    // The aggregate context holds only a pointer to the heap object. With create false, SQLite is
    // asked for 0 bytes and returns null when no row arrived, so an empty group gives NULL.
    auto** slot =
        static_cast<ListAgg**>(sqlite3_aggregate_context(ctx, create ? sizeof(ListAgg*) : 0));
    if (!slot) return nullptr;
    if (!*slot && create) *slot = new ListAgg;  // freed in listAggFinal
    return *slot;
}

void addPart(sqlite3_context* ctx, ListAgg* agg, sqlite3_value* text, sqlite3_value* separator,
             ListAggPart part) {
    // The last non-NULL separator seen is the one used.
    if (separator && !isNullArg(separator)) agg->separator = textOf(ctx, separator);
    // A NULL value stays a null QString, which listAggValue skips.
    part.text = textOf(ctx, text);
    agg->parts.push_back(std::move(part));
}

void listAggStep(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    ListAgg* agg = listAggOf(ctx, true);
    if (!agg) return sqlite3_result_error_nomem(ctx);
    addPart(ctx, agg, argv[0], argc > 1 ? argv[1] : nullptr, {});
}

// ORA_LISTAGG_ORDERED(key, descending, value[, separator]).
void orderedListAggStep(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    ListAgg* agg = listAggOf(ctx, true);
    if (!agg) return sqlite3_result_error_nomem(ctx);
    // Each row sets the direction, and the last row's flag is the one used.
    agg->descending = sqlite3_value_int(argv[1]) != 0;
    ListAggPart part;
    part.keyKind = isNullArg(argv[0]) ? SQLITE_NULL : sqlite3_value_type(argv[0]);
    if (part.keyKind == SQLITE_INTEGER || part.keyKind == SQLITE_FLOAT)
        part.number = sqlite3_value_double(argv[0]);
    else if (part.keyKind != SQLITE_NULL)
        part.bytes = QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])),
                                sqlite3_value_bytes(argv[0]));
    addPart(ctx, agg, argv[2], argc > 3 ? argv[3] : nullptr, std::move(part));
}

void listAggInverse(sqlite3_context* ctx, int, sqlite3_value**) {
    ListAgg* agg = listAggOf(ctx, false);
    // Rows leave a window frame in the order they entered, so the oldest part is dropped. NULL
    // parts were kept so that this stays in step.
    if (agg && !agg->parts.empty()) agg->parts.pop_front();
}

void listAggValue(sqlite3_context* ctx) {
    ListAgg* agg = listAggOf(ctx, false);
    if (!agg) return sqlite3_result_null(ctx);
    std::vector<const ListAggPart*> ordered;
    for (const ListAggPart& p : agg->parts) ordered.push_back(&p);
    // stable_sort keeps arrival order among equal keys, and plain LISTAGG parts all have NULL
    // keys. Parts ('b', key 2), ('a', key 1) and ('c', NULL key) with ',' give "a,b,c" ascending
    // and "c,b,a" descending.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&](const ListAggPart* a, const ListAggPart* b) {
                         return agg->descending ? keyLess(*b, *a) : keyLess(*a, *b);
                     });
    QStringList present;
    for (const ListAggPart* p : ordered) {
        if (!p->text.isNull()) present << p->text;
    }
    resultText(ctx, present.join(agg->separator));
}

void listAggFinal(sqlite3_context* ctx) {
    // The result is set before the object is freed. listAggOf without create finds the same
    // pointer.
    listAggValue(ctx);
    delete listAggOf(ctx, false);
}

struct ScalarFunction {
    const char* name;
    int argc;
    void (*function)(sqlite3_context*, int, sqlite3_value**);
    bool deterministic;
};

// A name listed with several counts is registered once per count, and SQLite picks the entry by
// the number of arguments. An argc of -1 takes any number of arguments.
const ScalarFunction kScalarFunctions[] = {
    {"ORA_CONCAT", -1, concatFunction, true},
    {"NVL", 2, nvlFunction, true},
    {"DECODE", -1, decodeFunction, true},
    {"TO_CHAR", 1, toCharFunction, true},
    {"TO_CHAR", 2, toCharFunction, true},
    {"TO_NUMBER", 1, toNumberFunction, true},
    {"TRIM", 1, trimFunction<true, true>, true},
    {"LTRIM", 1, trimFunction<true, false>, true},
    {"LTRIM", 2, trimFunction<true, false>, true},
    {"RTRIM", 1, trimFunction<false, true>, true},
    {"RTRIM", 2, trimFunction<false, true>, true},
    {"SUBSTR", 2, substrFunction, true},
    {"SUBSTR", 3, substrFunction, true},
    {"REPLACE", 2, replaceFunction, true},
    {"REPLACE", 3, replaceFunction, true},
    {"UPPER", 1, caseFunction<true>, true},
    {"LOWER", 1, caseFunction<false>, true},
    {"TRUNC", 1, truncFunction, true},
    {"TRUNC", 2, truncFunction, true},
    {"SYSDATE", 0, sysdateFunction, false},
    {"KORVA_SESSION_USER", 0, userFunction, true},  // one user per session
};

// Splits a format at its decimal element; returns false when it is no number format.
bool splitNumberFormat(const QString& format, QString& integer, QString& fraction) {
    // The first '.' or 'D' splits the format. "999G990D00" gives "999G990" and "00", a number
    // format. "YYYY-MM-DD" has no split and fails the character check, so it is no number format.
    const int at = int(format.indexOf(QRegularExpression("[.D]")));
    integer = at < 0 ? format : format.left(at);
    fraction = at < 0 ? QString() : format.mid(at + 1);
    static const QRegularExpression integerChars("^[90,G]*$"), fractionChars("^[90]*$");
    return integerChars.match(integer).hasMatch() && fractionChars.match(fraction).hasMatch();
}

QString stripFm(const QString& format, bool& fm) {
    // The FM prefix is found in any case and removed, and the rest is upper-cased, so 'fm99d9'
    // reads as 99D9.
    fm = format.startsWith(QLatin1String("FM"), Qt::CaseInsensitive);
    return (fm ? format.mid(2) : format).toUpper();
}

}  // namespace

void registerOracleFunctions(sqlite3* db, SessionState* state) {
    for (const ScalarFunction& f : kScalarFunctions) {
        const int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        sqlite3_create_function_v2(db, f.name, f.argc, flags, state, f.function, nullptr, nullptr,
                                   nullptr);
    }
    // LISTAGG takes a value and an optional separator. ORA_LISTAGG_ORDERED takes two more
    // arguments in front: the key and the direction flag.
    for (int argc : {1, 2}) {
        sqlite3_create_window_function(db, "LISTAGG", argc, SQLITE_UTF8, state, listAggStep,
                                       listAggFinal, listAggValue, listAggInverse, nullptr);
        sqlite3_create_window_function(db, "ORA_LISTAGG_ORDERED", argc + 2, SQLITE_UTF8, state,
                                       orderedListAggStep, listAggFinal, listAggValue,
                                       listAggInverse, nullptr);
    }
}

QString oracleNumberText(double value, QChar decimalSeparator) {
    // Whole numbers under 1e15 in magnitude are written as integer digits. Others get up to 15
    // significant digits.
    if (value == std::trunc(value) && std::abs(value) < 1e15)
        return QString::number(std::int64_t(value));
    QString text = QString::number(value, 'g', 15);
    // The leading zero is dropped, so 0.25 gives ".25" and -0.5 gives "-.5", before '.' becomes
    // the session separator.
    if (text.startsWith(QLatin1String("0."))) text.remove(0, 1);
    if (text.startsWith(QLatin1String("-0."))) text.remove(1, 1);
    return text.replace('.', decimalSeparator);
}

bool isDateFormat(const QString& format) {
    bool fm = false;
    QString integer, fraction;
    // Any format that does not parse as a number format counts as a date format, and formatDate
    // then rejects what it cannot read.
    return !splitNumberFormat(stripFm(format, fm), integer, fraction);
}

// A worked case: -1234.5 with "9G999D99", group '.' and decimal ','. The integer part "9G999" has
// four slots and the fraction has two. scaled is 123450, split into "1234" and "50". Laid out
// right to left this gives "1.234"; then ",50" is added, and the '-' goes before the first digit:
// "-1.234,50". A positive value gets a space there instead.
QString formatNumber(double value, const QString& rawFormat, const NlsSettings& nls) {
    bool fm = false;
    const QString format = stripFm(rawFormat, fm);
    QString intFormat, fracFormat;
    if (!splitNumberFormat(format, intFormat, fracFormat))
        throw QString("ORA-01481: invalid number format model");
    const bool hasDecimal = format.contains('.') || format.contains('D');
    // '.' is printed as it is; only 'D' takes the session decimal separator.
    const QChar decimal = format.contains('D') ? nls.decimalSeparator : QChar('.');
    const int fracDigits = int(fracFormat.size());
    // Rounding is done on the magnitude, so halves round away from zero, and the sign is added at
    // the end.
    const double scaled = std::round(std::abs(value) * std::pow(10.0, fracDigits));
    // Padding to one more digit than the fraction leaves at least one integer digit. 0.05 with two
    // fraction digits gives "005", split into "0" and "05".
    const QString digits = QString::number(scaled, 'f', 0).rightJustified(fracDigits + 1, '0');
    QString intDigits = digits.left(digits.size() - fracDigits);
    QString fracText = digits.right(fracDigits);
    const int intSlots = int(intFormat.count('9') + intFormat.count('0'));
    // A lone zero integer digit is dropped when no '0' slot asks for it and there is a fraction or
    // no integer slot: 0.5 with "99.99" gives "   .50".
    if (intDigits == "0" && !intFormat.contains('0') && (fracDigits > 0 || intSlots == 0))
        intDigits.clear();
    // Too many digits fill the result with '#', one longer than the format to leave room for the
    // sign: 12345 with "999" gives "####".
    if (intDigits.size() > intSlots) return QString(format.size() + 1, '#');
    QString laid;
    int next = int(intDigits.size()) - 1;
    // Once a '0' slot has padded with a zero, every slot to its left pads with a zero too.
    bool leadingZeros = false;
    for (int i = int(intFormat.size()) - 1; i >= 0; --i) {
        const QChar c = intFormat[i];
        if (c == '9' || c == '0') {
            if (next >= 0)
                laid.prepend(intDigits[next--]);
            else if (c == '0' || leadingZeros) {
                laid.prepend('0');
                leadingZeros = true;
            } else
                laid.prepend(' ');
        } else {  // group separator: only between digits
            // A separator with no digit to its left prints a space, so 5 with "9G999" shows no
            // separator. A '0' slot further left counts as a digit.
            const bool digitsLeft = next >= 0 || intFormat.left(i).contains('0');
            laid.prepend(digitsLeft ? (c == 'G' ? nls.groupSeparator : QChar(',')) : QChar(' '));
        }
    }
    // FM drops trailing zeros only under '9' fraction slots, working from the right and stopping
    // at the first '0' slot. 1.5 with "FM9.99" gives "1.5", and with "FM9.90" it gives "1.50".
    if (fm) {
        for (int i = int(fracFormat.size()) - 1;
             i >= 0 && fracFormat[i] == '9' && fracText.endsWith('0'); --i) {
            fracText.chop(1);
        }
    }
    QString text = laid + (hasDecimal ? QString(decimal) + fracText : QString());
    const int firstDigit = int(text.indexOf(QRegularExpression("[^ ]")));
    // A value that rounds to zero gets no minus: -0.001 with "9.99" gives "  .00".
    const QString sign = value < 0 && scaled != 0 ? "-" : " ";
    // The sign goes just before the first non-space character, so the width stays fixed. A text of
    // spaces only gets the sign at the end.
    text = firstDigit < 0 ? text + sign : text.left(firstDigit) + sign + text.mid(firstDigit);
    return fm ? text.trimmed() : text;
}

QString formatDate(double days, const QString& format) {
    // The whole part picks the day, and the fraction gives the seconds, rounded. A fraction that
    // rounds to 86400 seconds moves to midnight of the next day.
    const double whole = std::floor(days);
    auto seconds = std::int64_t(std::llround((days - whole) * 86400.0));
    QDate date = QDate(1899, 12, 30).addDays(std::int64_t(whole));
    if (seconds >= 86400) {
        date = date.addDays(1);
        seconds -= 86400;
    }
    const QTime time = QTime(0, 0).addSecs(int(seconds));
    // The alternatives are tried in order, so YYYY wins over YY and HH24 over HH. Quoted text and
    // the listed separators are copied, and anything else raises ORA-01821.
    static const QRegularExpression element(R"((YYYY|YY|MM|DD|HH24|HH|MI|SS|"[^"]*"|[-/:.,; ]))",
                                            QRegularExpression::CaseInsensitiveOption);
    bool fm = false;
    const QString f = stripFm(format, fm);
    QString out;
    int at = 0;
    while (at < f.size()) {
        // Because the match is anchored at the offset, each element must start exactly where the
        // last one ended, and no character is skipped.
        const auto m = element.match(f, at, QRegularExpression::NormalMatch,
                                     QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch()) throw QString("ORA-01821: date format not recognized");
        const QString e = m.captured(1).toUpper();
        // FM drops the leading zero of the two-digit elements only; YYYY and YY stay padded.
        const auto two = [fm](int v) {
            return fm ? QString::number(v) : QString::number(v).rightJustified(2, '0');
        };
        if (e == "YYYY")
            out += QString::number(date.year()).rightJustified(4, '0');
        else if (e == "YY")
            out += QString::number(date.year() % 100).rightJustified(2, '0');
        else if (e == "MM")
            out += two(date.month());
        else if (e == "DD")
            out += two(date.day());
        else if (e == "HH24")
            out += two(time.hour());
        else if (e == "HH")
            out += two(time.hour() % 12 == 0 ? 12 : time.hour() % 12);
        else if (e == "MI")
            out += two(time.minute());
        else if (e == "SS")
            out += two(time.second());
        else if (e.startsWith('"'))
            out += m.captured(1).mid(1, m.captured(1).size() - 2);
        else
            out += m.captured(1);
        at = int(m.capturedEnd(1));
    }
    return out;
}

}  // namespace r5::edb
