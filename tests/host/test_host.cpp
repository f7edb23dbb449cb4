// r5-host run as a separate program: the library owns its QApplication there.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "host/host_options.h"
#include "support/qt_printers.h"
#include "support/test_database.h"

namespace {

using r5::host::parseHostOptions;

// Checks one full command line field by field, then requires each argument vector in `bad` to
// throw std::invalid_argument: a missing value, an unknown flag, a company that is not a usable
// number (text, inf, nan, huge exponents), and flag combinations the parser refuses.
TEST(HostOptions, ParsesTheCommandLine) {
    const auto o = parseHostOptions(
        {"--settings", "s.txt", "--company", "5", "--modeless", "--library", "x.so"});
    EXPECT_EQ(o.settings, "s.txt");
    // The company is held as a double, so "5" must parse to exactly 5.0.
    EXPECT_EQ(o.company, 5.0);
    EXPECT_TRUE(o.modeless);
    EXPECT_FALSE(o.check);
    EXPECT_EQ(o.library, "x.so");
    const std::vector<std::string> bad[] = {
        {"--check"},
        {"--settings"},
        {"--settings", "s", "--company", "x"},
        {"--settings", "s", "--bogus"},
        {"--settings", "s", "--company", "inf"},
        {"--settings", "s", "--company", "1e308"},
        {"--settings", "s", "--company", "-1e300"},
        {"--settings", "s", "--company", "nan"},
        {"--settings", "s", "--pdf", "", "--date", "2024-06-03", "--line", "1"},
        {"--settings", "s", "--date", "2024-06-03", "--line", "1"},
        {"--settings", "s", "--no-age-summary"},
        {"--settings", "s", "--check", "--pdf", "x.pdf", "--date", "2024-06-03", "--line", "1"},
    };
    // Each rejected vector is joined with spaces so a failure names the arguments that were
    // wrongly accepted.
    for (const auto& args : bad) {
        std::string line;
        for (const auto& a : args) line += a + " ";
        EXPECT_THROW(parseHostOptions(args), std::invalid_argument) << line;
    }
}

// Exit code plus both output streams, decoded as UTF-8 after the child has ended.
struct HostRun {
    int exitCode;
    QString out;
    QString err;
};

// Each test gets its own TestDatabase, whose folder also holds the settings file that run()
// writes; extraEnv is layered over the child's environment on every run.
class HostTest : public ::testing::Test {
  protected:
    // Runs r5-host with a settings file holding `settings`, without a display.
    HostRun run(const QString& settings, const QStringList& args) {
        // The settings file is rewritten on each call, so repeated runs in one test see only the
        // latest contents.
        const QString path = db.dir.filePath("settings.txt");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(settings.toLocal8Bit());
        f.close();
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        // Removing all three display variables leaves the child with no display to open unless a
        // test sets one through extraEnv.
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        env.insert("KORVA_ROLE_PASSWORD", r5::test::kRolePassword);
        // Applied after the defaults, so a case can replace the role password or remove any
        // variable.
        for (const auto& [k, v] : extraEnv) {
            if (v.isNull())
                env.remove(k);
            else
                env.insert(k, v);
        }
        p.setProcessEnvironment(env);
        p.start(R5_BUILD_DIR "/bin/r5-host", QStringList{"--settings", path} + args);
        // Waits up to 60 s; on a timeout the expectation fails but whatever output exists is still
        // returned.
        EXPECT_TRUE(p.waitForFinished(60000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    // The file names company 3; CheckPrintsServerTimeAndCompany passes --company 8 and expects 8,
    // so the command line wins over DEFAULT COMPANY.
    QString settings(const QString& server, const QString& password) const {
        return QString("SERVER NAME=%1\nUSER NAME=%2\nPASSWORD=%3\nDEFAULT COMPANY=3\n")
            .arg(server, db.logon.userName, password);
    }
    QString embedded() const { return "embedded:" + db.logon.databasePath; }

    r5::test::TestDatabase db;
    std::vector<std::pair<QString, QString>> extraEnv;  // a null value removes the variable
};

// A settings file pointing at the test database plus --check must exit 0 and report the server
// time and the session company.
TEST_F(HostTest, CheckPrintsServerTimeAndCompany) {
    const auto r = run(settings(embedded(), db.logon.password), {"--check", "--company", "8"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Data/hora do servidor: ")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("Empresa da sessão: 8")) << r.out.toStdString();
}

TEST_F(HostTest, FailuresArePrintedWithoutPasswordsAndExitNonZero) {
    const struct {
        const char* name;
        QString server;
        QString password;
        std::vector<std::pair<QString, QString>> env;
    } cases[] = {
        {"wrong password", embedded(), "Wr0ngPass", {}},
        {"unknown database", "embedded:" + db.dir.filePath("nowhere"), db.logon.password, {}},
        {"oracle service", "KORVAPRD", db.logon.password, {}},
        {"role password refused",
         embedded(),
         db.logon.password,
         {{"KORVA_ROLE_PASSWORD", "Bad Role1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigned, not appended, so each case runs with only its own overrides.
        extraEnv = c.env;
        const auto r = run(settings(c.server, c.password), {"--check"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains("r5-host: DBSyncXE: ")) << r.err.toStdString();
        // The password is the one from the case, so "Wr0ngPass" is the string that must stay out
        // of stderr in the first case.
        EXPECT_FALSE(r.err.contains(c.password)) << r.err.toStdString();
        // Checked on every case, not only the one that sets this role password.
        EXPECT_FALSE(r.err.contains("Bad Role1")) << r.err.toStdString();
    }
}

// r5-host has no event loop of its own: with --modeless it keeps the window open until the
// user closes it (R5_RunEventLoop; closing is tested through the loaded library).
TEST_F(HostTest, ModelessReportStaysOpen) {
    // Written by hand instead of through run(), because run() waits for the child to end and
    // strips the display.
    const QString path = db.dir.filePath("settings.txt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(settings(embedded(), db.logon.password).toLocal8Bit());
    f.close();
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the window open with no real display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("KORVA_ROLE_PASSWORD", r5::test::kRolePassword);
    p.setProcessEnvironment(env);
    p.start(R5_BUILD_DIR "/bin/r5-host", {"--settings", path, "--modeless"});
    ASSERT_TRUE(p.waitForStarted());
    // waitForFinished returns false on a timeout, so a child still running after 3 s counts as
    // staying open.
    EXPECT_FALSE(p.waitForFinished(3000)) << p.readAllStandardError().toStdString();
    // Kill, then wait, so the child has ended before the test returns.
    p.kill();
    p.waitForFinished();
}

TEST_F(HostTest, WithoutADisplayTheReportIsRefusedClearly) {
    // No arguments, so a report window is requested while run() has removed every display
    // variable.
    const auto r = run(settings(embedded(), db.logon.password), {});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("QT_QPA_PLATFORM=offscreen")) << r.err.toStdString();
}

// A settings file is small: a device without end is refused, not read without bound.
TEST(HostSettingsFile, ReadsAtMost64KiB) {
    QProcess p;
    // /dev/zero never ends, so the child can only exit inside the wait if reading stops at the
    // size limit.
    p.start(R5_BUILD_DIR "/bin/r5-host", {"--settings", "/dev/zero", "--check"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(p.readAllStandardError().contains("larger than 64 KiB"));
}

// Qt wants a private runtime folder; without one the library gives it Qt's own fallback,
// <temp>/runtime-<user>, made private, so the output holds only the program's words. A folder
// already set is kept, and Qt still warns when it is unsafe.
TEST_F(HostTest, CheckPrintsNoQtWarningUnlessTheRuntimeFolderIsUnsafe) {
    // The effective user's name gives the expected fallback name, runtime-<user>.
    const passwd* user = getpwuid(geteuid());
    ASSERT_NE(user, nullptr);
    const QString fallbackName = QString("runtime-") + user->pw_name;
    constexpr auto kPrivate = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                              QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    // A null value makes run() remove XDG_RUNTIME_DIR from the child's environment.
    const QString unset;  // null: removed from the environment
    // Private bits plus group and other read and execute, a folder others can list and enter.
    const auto open =
        kPrivate | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    const struct {
        const char* name;
        QString runtimeDir;  // a folder of the session, made with `mode`
        QFileDevice::Permissions mode;
        QFileDevice::Permissions earlierFallback;  // 0: none left by an earlier run
        bool fallbackExpected;
        const char* warning;  // Qt's, about a folder set by the session
    } cases[] = {
        {"no runtime folder", unset, {}, {}, true, ""},
        {"no runtime folder, an earlier fallback open to others", unset, {}, open, true, ""},
        {"a runtime folder of the session", "own", kPrivate, {}, false, ""},
        {"a runtime folder of the session open to others",
         "own",
         open,
         {},
         true,  // Qt falls back to its own folder
         "QStandardPaths: wrong permissions on runtime directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh temporary folder per case, also passed as TMPDIR, so the fallback is created
        // inside it and nothing carries over between cases.
        QTemporaryDir temp;
        const QString fallback = temp.filePath(fallbackName);
        // A zero mode leaves no earlier folder; otherwise one is made with that mode, and the
        // check below expects it tightened to kPrivate.
        if (c.earlierFallback) {
            ASSERT_TRUE(QDir().mkdir(fallback));
            ASSERT_TRUE(QFile::setPermissions(fallback, c.earlierFallback));
        }
        QString runtimeDir = c.runtimeDir;
        // A null name keeps the variable unset; otherwise the relative name is made inside temp
        // with the case's mode.
        if (!runtimeDir.isNull()) {
            runtimeDir = temp.filePath(runtimeDir);
            ASSERT_TRUE(QDir().mkdir(runtimeDir));
            ASSERT_TRUE(QFile::setPermissions(runtimeDir, c.mode));
        }
        extraEnv = {{"XDG_RUNTIME_DIR", runtimeDir}, {"TMPDIR", temp.path()}};
        const auto r = run(settings(embedded(), db.logon.password), {"--check"});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.out.startsWith("Data/hora do servidor: ")) << r.out.toStdString();
        // An empty warning means stderr must be entirely empty, not just free of Qt's message.
        if (*c.warning) {
            EXPECT_TRUE(r.err.startsWith(c.warning)) << r.err.toStdString();
        } else {
            EXPECT_EQ(r.err, "");
        }
        // In the private session-folder case the fallback must not be created at all.
        EXPECT_EQ(QFileInfo(fallback).isDir(), c.fallbackExpected);
        if (c.fallbackExpected) {
            // Exactly private, whether the library made the folder or found one left open.
            EXPECT_EQ(QFile::permissions(fallback), kPrivate);
        }
    }
}

}  // namespace
