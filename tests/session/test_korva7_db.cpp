/*
 * Runs the routines from korva7 against the fixture's database. It covers server time, writing
 * tagged values to the clause table, refusing unsupported tags, deleting by key, and reading the
 * session company's logo. A logo may be a plain bitmap or a bitmap behind an eight-byte header.
 * Failures are checked on both sides: server time throws, while the logo reader returns no image.
 */
#include <QBuffer>
#include <QtEndian>

#include "session/korva7.h"
#include "session/session_error.h"
#include "session/session_fixture.h"
#include "support/qt_printers.h"

namespace r5::session {
namespace {

using r5::data::DateTime;
using r5::data::Value;
using r5::test::fetch;
using test::SessionDbTest;

// A 3×2 red image with one blue pixel at (1, 1), encoded in memory as BMP. Decoding can then be
// checked by size and by a single pixel.
QByteArray bitmapBytes() {
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.setPixel(1, 1, qRgb(0, 0, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// Prepends an eight-byte header: two little-endian 16-bit values, then the bitmap's byte count as
// a 32-bit value. The test expects the logo reader to skip it and decode the same image.
QByteArray withHeader(const QByteArray& bmp) {
    QByteArray header(8, '\0');
    qToLittleEndian<quint16>(1, header.data());
    qToLittleEndian<quint16>(0x0100, header.data() + 2);
    qToLittleEndian<quint32>(bmp.size(), header.data() + 4);
    return header + bmp;
}

class Korva7DbTest : public SessionDbTest {
  protected:
    // Columns come back in the order NUMERO, DATA, CARACTER, matching the 0–2 indices of `column`
    // in the cases.
    std::vector<std::vector<Value>> rowsOfKey(int key) {
        return fetch(connection(),
                     "SELECT NUMERO, DATA, CARACTER FROM KORVA.CLAUSULA_IN WHERE CHAVE = :c",
                     {{"c", Value(key)}})
            .rows;
    }
};

TEST_F(Korva7DbTest, ServerTimeIsNow) {
    // `DateTime` counts days, so a tolerance of 60 seconds is 60/86400 ≈ 0.000694 of a day.
    EXPECT_NEAR(GetDataServidor().days, DateTime::now().days, 60.0 / 86400);
}

TEST_F(Korva7DbTest, ServerTimeFailureReachesTheCaller) {
    // Pointing the connection at a file that does not exist makes the automatic opening fail, and
    // that failure must reach the caller.
    connection().setDatabase(db.dir.filePath("missing"));
    EXPECT_ANY_THROW(GetDataServidor());
}

TEST_F(Korva7DbTest, InsertClausulaInWritesTheColumnOfTheTypeTag) {
    const DateTime date = DateTime::fromQDateTime(QDateTime(QDate(2024, 10, 4), QTime(8, 30)));
    const struct {
        const char* name;
        TaggedValue value;
        int column;  // 0 NUMERO, 1 DATA, 2 CARACTER
        Value stored;
    } cases[] = {
        {"smallint", TaggedValue::smallint(-7), 0, Value(-7.0)},
        {"integer", TaggedValue::integer(123456), 0, Value(123456.0)},
        {"single", TaggedValue::single(1.5f), 0, Value(1.5)},
        {"double", TaggedValue::dbl(2.25), 0, Value(2.25)},
        {"currency", TaggedValue::currency(123456), 0, Value(12.3456)},
        {"byte", TaggedValue::byte(200), 0, Value(200.0)},
        {"date", TaggedValue::date(date), 1, Value(date)},
        {"8-bit string", TaggedValue::ansiString("ABC"), 2, Value("ABC")},
        {"UTF-16 string", TaggedValue::unicodeString("Não"), 2, Value(QString("Não"))},
    };
    // Each case is inserted under its own key, 101 to 109, so `rowsOfKey` sees only that case's
    // row.
    int key = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InsertClausulaIn(++key, c.value);
        const auto rows = rowsOfKey(key);
        ASSERT_EQ(rows.size(), 1u);
        for (int col = 0; col < 3; ++col) {
            // Only the column chosen by the tag is filled; the other two must be null.
            if (col != c.column) {
                EXPECT_TRUE(rows[0][col].isNull()) << col;
            } else if (col == 0) {
                EXPECT_DOUBLE_EQ(rows[0][col].toDouble(), c.stored.toDouble());
            } else if (col == 1) {
                // Dates are compared within 1e-9 of a day, about 86 microseconds, to allow for
                // storage rounding.
                EXPECT_NEAR(rows[0][col].toDateTime().days, date.days, 1e-9);
            } else {
                EXPECT_EQ(rows[0][col].toString(), c.stored.toString());
            }
        }
    }
}

TEST_F(Korva7DbTest, RefusedKindsWriteNothingAndKeepEarlierRows) {
    InsertClausulaIn(3, TaggedValue::unicodeString("A"));
    for (const TaggedValue& refused :
         {TaggedValue(), TaggedValue::null(), TaggedValue::boolean(true), TaggedValue::int64(5),
          TaggedValue::oleString("B"), TaggedValue::withTag(0x2003)}) {
        SCOPED_TRACE(refused.tag());
        try {
            InsertClausulaIn(3, refused);
            ADD_FAILURE() << "no failure";
        } catch (const SessionError& e) {
            EXPECT_EQ(e.message(), QString("Tipo de dado inválido!"));
        }
    }
    // The row written for key 3 before the refused inserts is still the only one, so a refused
    // value neither writes nor clears anything.
    EXPECT_EQ(rowsOfKey(3).size(), 1u);
}

TEST_F(Korva7DbTest, DeleteClausulaInClearsOnlyItsKey) {
    // Deleting a key that has no rows is not an error.
    EXPECT_NO_THROW(DeleteClausulaIn(42));
    InsertClausulaIn(5, TaggedValue::unicodeString("A"));
    InsertClausulaIn(5, TaggedValue::unicodeString("B"));
    InsertClausulaIn(6, TaggedValue::unicodeString("C"));
    DeleteClausulaIn(5);
    EXPECT_EQ(rowsOfKey(5).size(), 0u);
    EXPECT_EQ(rowsOfKey(6).size(), 1u);
}

TEST_F(Korva7DbTest, LogoOfTheSessionCompany) {
    const QByteArray bmp = bitmapBytes();
    auto admin = db.admin();
    // Company 1 has no row; 2 has a null logo; 3 has bytes that are not an image; 4 has a plain
    // bitmap; 5 has the same bitmap behind the header.
    const std::vector<std::pair<std::int64_t, Value>> companies = {
        {2, Value()},
        {3, Value(QByteArray("not a bitmap"))},
        {4, Value(bmp)},
        {5, Value(withHeader(bmp))}};
    for (const auto& [code, logo] : companies)
        admin.exec(
            "INSERT INTO KORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, LOGOTIPO) VALUES (?, "
            "'E', ?)",
            {code, logo});
    const auto logoOf = [&](double company) {
        // The logo is looked up for the session company, so `SetEmpresa` is called before each
        // read.
        module->SetEmpresa(company);
        return GetLogotipoEmpresa();
    };
    EXPECT_FALSE(logoOf(1).has_value());  // no row
    EXPECT_FALSE(logoOf(2).has_value());  // null
    EXPECT_FALSE(logoOf(3).has_value());  // not a bitmap
    const auto plain = logoOf(4);
    const auto headed = logoOf(5);
    ASSERT_TRUE(plain.has_value());
    ASSERT_TRUE(headed.has_value());
    EXPECT_EQ(plain->size(), QSize(3, 2));
    EXPECT_EQ(plain->pixel(1, 1), qRgb(0, 0, 255));
    EXPECT_EQ(*plain, *headed);
}

TEST_F(Korva7DbTest, LogoFailureOfTheStatementGivesNone) {
    connection().setDatabase(db.dir.filePath("missing"));
    // Unlike `GetDataServidor`, a failing statement here yields no image instead of an exception.
    EXPECT_FALSE(GetLogotipoEmpresa().has_value());
}

}  // namespace
}  // namespace r5::session
