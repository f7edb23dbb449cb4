/*
 * Tests how deployment secrets are read. `rolePassword` and `pdvPassword` take their value from an
 * environment variable or, when it is empty, from a settings file named by another variable. The
 * role password must be a letter followed by letters and digits. The file must be a regular file
 * of at most 64 KiB that only its owner can read. Failure messages name the missing variable or
 * the file problem and never echo the rejected value.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "session/deployment_settings.h"
#include "session/session_error.h"
#include "session/session_fixture.h"

namespace r5::session {
namespace {

using test::ScopedEnv;

// The message of the SessionError that `f` throws, or "" when none.
template <class F>
QString failureOf(F f) {
    // Only `SessionError` is caught; any other exception leaves this helper and fails the test.
    try {
        f();
    } catch (const SessionError& e) {
        return e.message();
    }
    return {};
}

TEST(DeploymentSettings, RolePasswordMustBeALetterThenLettersAndDigits) {
    // Rejected cases: a blank, a semicolon, a quote, non-ASCII letters, and a value that begins
    // with a digit.
    const struct {
        const char* value;
        bool accepted;
    } cases[] = {{"ABC123xyz", true}, {"A B", false},  {"A;DROP", false},
                 {"SENHA'", false},   {"ÇÃO1", false}, {"7FUEEWL6V88C", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ScopedEnv env("KORVA_ROLE_PASSWORD", c.value);
        const QString failure = failureOf([] { rolePassword(); });
        EXPECT_EQ(failure.isEmpty(), c.accepted) << failure.toStdString();
        // Even when a value is rejected, its text must not appear in the message.
        EXPECT_FALSE(failure.contains(QString::fromUtf8(c.value)));
    }
}

TEST(DeploymentSettings, MissingSettingNamesTheVariable) {
    ScopedEnv role("KORVA_ROLE_PASSWORD", "");
    ScopedEnv pdv("KORVA_PDV_PASSWORD", "");
    // With all three sources empty there is nothing to read, so each message must name its own
    // variable.
    ScopedEnv file("KORVA_SETTINGS_FILE", "");
    EXPECT_TRUE(failureOf([] { rolePassword(); }).contains("KORVA_ROLE_PASSWORD"));
    EXPECT_TRUE(failureOf([] { pdvPassword(); }).contains("KORVA_PDV_PASSWORD"));
}

TEST(DeploymentSettings, SettingsFileMustBeReadableByItsOwnerOnly) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath("korva.conf");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Blanks around "=" are dropped, as the later expectation of "ROLE42" shows.
    f.write("KORVA_ROLE_PASSWORD = ROLE42\nKORVA_PDV_PASSWORD=pdv0001\n");
    f.close();
    // Both variables are emptied so that the values have to come from the file.
    ScopedEnv role("KORVA_ROLE_PASSWORD", "");
    ScopedEnv pdv("KORVA_PDV_PASSWORD", "");
    ScopedEnv file("KORVA_SETTINGS_FILE", path.toUtf8());

    // Group read access (mode 640) is refused, and the message states the expected mode 600.
    ASSERT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const QString failure = failureOf([] { rolePassword(); });
    EXPECT_TRUE(failure.contains("600")) << failure.toStdString();

    // With owner read and write only, both values are read from the same file.
    ASSERT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_EQ(rolePassword(), QString("ROLE42"));
    EXPECT_EQ(pdvPassword(), QString("pdv0001"));
}

// A folder, a device or an oversized file is no settings file, and is named for what it is.
TEST(DeploymentSettings, SettingsFileMustBeASmallRegularFile) {
    QTemporaryDir tmp;
    const QString big = tmp.filePath("big.conf");
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 70 KiB of filler exceeds the 64 KiB limit.
    f.write(QByteArray(70 * 1024, '#'));
    f.close();
    ASSERT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    // The variable is emptied so that every case has to consult the file.
    ScopedEnv role("KORVA_ROLE_PASSWORD", "");
    const struct {
        QString path;
        const char* message;
    } cases[] = {
        {tmp.path(), "não é um arquivo comum"},
        {"/dev/zero", "não é um arquivo comum"},
        {tmp.filePath("missing.conf"), "não encontrado"},
        {big, "maior que 64 KiB"},
    };
    for (const auto& c : cases) {
        ScopedEnv file("KORVA_SETTINGS_FILE", c.path.toUtf8());
        const QString failure = failureOf([] { rolePassword(); });
        EXPECT_TRUE(failure.contains(c.message)) << failure.toStdString();
    }
}

}  // namespace
}  // namespace r5::session
