/*
 * Tests three pure settings helpers. `parseConnectionSettings` reads name=value lines.
 * `resolveServerName` picks a driver and database from a server name's prefix. `companyFromText`
 * parses a company number in the default locale's format, giving 0 when there is none.
 */
#include <gtest/gtest.h>

#include "session/connection_settings.h"
#include "session/global_library.h"
#include "support/qt_printers.h"

namespace r5::session {
namespace {

// An empty expected string means the name was not found; a company of `std::nullopt` means it was
// absent or empty.
struct SettingsCase {
    const char* name;
    const char* text;
    const char* server;
    const char* user;
    const char* password;
    std::optional<QString> company;
};

TEST(ConnectionSettings, ParsesNamesValuesAndLineEnds) {
    // The rules covered: line breaks may be CR, LF or CR LF; names match in any case; the split is
    // at the first "=", so later ones stay in the value. A blank before "=" stops the name from
    // matching, while the value is kept untrimmed. The first line with a name wins, even when its
    // value is empty.
    const SettingsCase cases[] = {
        {"all four, CR LF", "SERVER NAME=srv\r\nUSER NAME=u\r\nPASSWORD=p\r\nDEFAULT COMPANY=7",
         "srv", "u", "p", "7"},
        {"CR and LF alone", "SERVER NAME=srv\rUSER NAME=u\nPASSWORD=p", "srv", "u", "p",
         std::nullopt},
        {"names in any case", "server name=srv\nuser name=joao\nPassword=p", "srv", "joao", "p",
         std::nullopt},
        {"= inside the password", "PASSWORD=a=b==c", "", "", "a=b==c", std::nullopt},
        {"blank before = does not match", "SERVER NAME =srv", "", "", "", std::nullopt},
        {"blank after = is kept", "SERVER NAME= srv ", " srv ", "", "", std::nullopt},
        {"first of two server lines", "SERVER NAME=one\nSERVER NAME=two", "one", "", "",
         std::nullopt},
        {"empty company is none", "DEFAULT COMPANY=", "", "", "", std::nullopt},
        {"first company line wins even if empty", "DEFAULT COMPANY=\nDEFAULT COMPANY=3", "", "", "",
         std::nullopt},
        {"lines without = and other names ignored", "junk\nOTHER=1\nUSER NAME=u", "", "u", "",
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = parseConnectionSettings(QString::fromUtf8(c.text));
        EXPECT_EQ(s.serverName, QString(c.server));
        EXPECT_EQ(s.userName, QString(c.user));
        EXPECT_EQ(s.password, QString(c.password));
        EXPECT_EQ(s.defaultCompany, c.company);
    }
}

TEST(ConnectionSettings, ServerNameSelectsDriverAndDatabase) {
    const struct {
        const char* server;
        const char* driver;
        const char* database;
    } cases[] = {
        {"embedded:/var/db/korva", "Embedded", "/var/db/korva"},
        {"EMBEDDED:/x", "Embedded", "/x"},
        {"postgresql:host=a dbname=b", "PostgreSQL", "host=a dbname=b"},
        {"postgresql://db.example:5433/korva?sslmode=require", "PostgreSQL",
         "postgresql://db.example:5433/korva?sslmode=require"},
        {"KORVAPRD", "Ora", "KORVAPRD"},
        {"", "Ora", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        const auto t = resolveServerName(c.server);
        EXPECT_EQ(t.driverId, QString(c.driver));
        EXPECT_EQ(t.database, QString(c.database));
    }
}

TEST(CompanyText, FollowsTheLocaleNumberFormat) {
    const struct {
        const char* locale;
        std::optional<QString> text;
        double expected;
    } cases[] = {
        {"C", "12", 12},       {"C", "12.5", 12.5}, {"C", std::nullopt, 0},  {"C", "", 0},
        {"C", "abc", 0},       {"C", "1,000", 0},   {"pt_BR", "12,5", 12.5}, {"pt_BR", "12.5", 0},
        {"pt_BR", "1.000", 0}, {"pt_BR", "12", 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.text.value_or("<none>").toStdString());
        QLocale::setDefault(QLocale(c.locale));
        EXPECT_DOUBLE_EQ(companyFromText(c.text), c.expected);
    }
    // There is no fixture here, so the locale is restored by hand.
    QLocale::setDefault(QLocale::c());
}

}  // namespace
}  // namespace r5::session
