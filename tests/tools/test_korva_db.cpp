// korva-db create run as a program: arguments checked before anything is made, paths
// never taken over, and a failure leaves nothing half-made.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <functional>

#include "support/pg_test_server.h"

namespace {

struct ToolRun {
    int exitCode;
    QString err;
};

class KorvaDb : public ::testing::Test {
  protected:
    ToolRun create(const QStringList& args, std::function<void()> inChild = {},
                   const QString& adminPassword = {}) {
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("KORVA_ROLE_PASSWORD", "Role1pass");
        if (!adminPassword.isEmpty()) env.insert("PGPASSWORD", adminPassword);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        if (inChild) p.setChildProcessModifier(inChild);
        p.start(R5_BUILD_DIR "/bin/korva-db", QStringList{"create"} + args);
        EXPECT_TRUE(p.waitForFinished(120000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
    }
    QStringList entries(const QString& path) const {
        return QDir(path).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    static mode_t modeOf(const QString& path) {
        struct stat st {};
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
        return st.st_mode;
    }

    QTemporaryDir top;
    QString db = top.filePath("db");
    const QStringList demo{"--demo", "--animals", "20", "--days", "1", "--date", "2024-06-03"};
};

TEST_F(KorvaDb, RefusesBadArgumentsBeforeCreatingAnything) {
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {{"--demo", "--animals", "0"}, "--animals"},
        {{"--demo", "--animals", "1e3"}, "--animals"},
        {{"--demo", "--days", "x"}, "--days"},
        {{"--demo", "--seed", "abc"}, "--seed"},
        {{"--demo", "--seed", "-1"}, "--seed"},
        {{"--demo", "--date", "2024-06-03T10:00"}, "--date"},
        {{"--demo", "--date", "2024-02-30"}, "--date"},
    };
    for (const auto& c : cases) {
        const ToolRun r = create(QStringList{"--path", db} + c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(db)) << c.args.join(' ').toStdString();
    }
    const ToolRun newline = create({"--path", top.filePath("a\nb")});
    EXPECT_EQ(newline.exitCode, 2);
    EXPECT_TRUE(newline.err.contains("line breaks")) << newline.err.toStdString();
    EXPECT_EQ(entries(top.path()), QStringList{});
    // The next correct run is not refused by leftovers.
    const ToolRun good = create(QStringList{"--path", db} + demo);
    EXPECT_EQ(good.exitCode, 0) << good.err.toStdString();
    EXPECT_TRUE(QFile::exists(db + "/settings.txt"));
}

TEST_F(KorvaDb, AnExistingFolderKeepsItsMode) {
    ASSERT_TRUE(QDir().mkdir(db));
    ::chmod(QFile::encodeName(db).constData(), 01777);
    const ToolRun r = create({"--path", db});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(modeOf(db) & 07777, 01777u);
    EXPECT_EQ(modeOf(db + "/settings.txt") & 07777, 0600u);
    EXPECT_EQ(modeOf(db + "/korva_seg.sqlite") & 07777, 0600u);
    const ToolRun fresh = create({"--path", top.filePath("new")});
    EXPECT_EQ(fresh.exitCode, 0) << fresh.err.toStdString();
    EXPECT_EQ(modeOf(top.filePath("new")) & 07777, 0700u);
}

TEST_F(KorvaDb, LinksInPlaceOfItsFilesAreNotFollowed) {
    ASSERT_TRUE(QDir().mkdir(db));
    const QString victim = top.filePath("victim.txt");
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep");
    f.close();
    ASSERT_TRUE(QFile::link(victim, db + "/settings.txt"));
    const ToolRun r = create({"--path", db});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    EXPECT_EQ(v.readAll(), "keep");
    EXPECT_TRUE(S_ISREG(modeOf(db + "/settings.txt")));

    // A dangling link where a schema file goes: refused, its target never created.
    const QString other = top.filePath("other");
    ASSERT_TRUE(QDir().mkdir(other));
    ASSERT_TRUE(QFile::link(top.filePath("elsewhere.sqlite"), other + "/korva_pec.sqlite"));
    const ToolRun linked = create({"--path", other});
    EXPECT_EQ(linked.exitCode, 1);
    EXPECT_TRUE(linked.err.contains("already exists")) << linked.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(top.filePath("elsewhere.sqlite")));
    EXPECT_EQ(entries(other), QStringList{"korva_pec.sqlite"});
}

// The file-size limit stands for a disk that fills up while the database is made.
TEST_F(KorvaDb, AFullDiskLeavesNothingHalfMade) {
    const ToolRun r = create(QStringList{"--path", db} + demo, [] {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 30000;
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(db)) << entries(db).join(' ').toStdString();
    const ToolRun good = create(QStringList{"--path", db} + demo);
    EXPECT_EQ(good.exitCode, 0) << good.err.toStdString();
}

// --server: the same checks before anything is made, on the server and in DIR; the server
// keeps nothing when DIR cannot take the logon.
TEST_F(KorvaDb, OnAServerArgumentsAreCheckedAndAFailureLeavesNothing) {
    R5_PG_SERVER_OR_SKIP(server);
    const QString uri = server->createDatabase("r5_korva_db");
    const QStringList admin{"--admin-user", server->adminUser()};
    const auto onServer = [&](const QString& target, const QStringList& more) {
        return create(QStringList{"--server", target, "--path", db} + more, {},
                      server->adminPassword());
    };
    const struct {
        QString server;
        QStringList args;
        const char* message;
    } refused[] = {
        {"db.example/korva", admin, "postgresql://"},
        {"postgresql://localhost/korva\nPASSWORD=x", admin, "one line"},
        {"postgresql://intruso:segredo@localhost/korva", admin, "USER NAME"},
        {uri + "&password=x", admin, "USER NAME"},
        {uri, {}, "--admin-user"},
        {uri, admin + QStringList{"--demo", "--animals", "0"}, "--animals"},
    };
    for (const auto& c : refused) {
        const ToolRun r = onServer(c.server, c.args);
        EXPECT_EQ(r.exitCode, 2) << c.server.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(db)) << c.server.toStdString();
    }
    const auto schemas = [&] {
        auto c = server->adminConnection("r5_korva_db");
        return QString::fromUtf8(PQgetvalue(
            r5::pg::exec(c.get(), "SELECT count(*) FROM pg_namespace WHERE nspname LIKE 'korva%'")
                .get(),
            0, 0));
    };
    // DIR cannot be made (a file stands in its path) after the server's work is done.
    QFile blocker(top.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const ToolRun blocked =
        create({"--server", uri, "--path", top.filePath("file/db"), "--demo", "--animals", "20",
                "--days", "1", "--admin-user", server->adminUser()},
               {}, server->adminPassword());
    EXPECT_EQ(blocked.exitCode, 1) << blocked.err.toStdString();
    EXPECT_EQ(schemas(), "0");

    const ToolRun good = onServer(uri, admin + demo);
    ASSERT_EQ(good.exitCode, 0) << good.err.toStdString();
    EXPECT_NE(schemas(), "0");
    EXPECT_EQ(modeOf(db) & 07777, 0700u);
    EXPECT_EQ(modeOf(db + "/settings.txt") & 07777, 0600u);
    EXPECT_EQ(entries(db), QStringList{"settings.txt"});
    QFile settings(db + "/settings.txt");
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray written = settings.readAll();
    EXPECT_TRUE(written.startsWith("SERVER NAME=" + uri.toUtf8() + "\n")) << written.data();

    // A second run never replaces the logon already in DIR.
    const ToolRun again = onServer(server->createDatabase("r5_korva_db2"), admin);
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains("already exists")) << again.err.toStdString();
    // Nor the logon role of the database made above, which belongs to the whole server.
    const ToolRun otherDir = create({"--server", server->uri("r5_korva_db2"), "--path",
                                     top.filePath("other"), "--admin-user", server->adminUser()},
                                    {}, server->adminPassword());
    EXPECT_EQ(otherDir.exitCode, 1);
    EXPECT_TRUE(otherDir.err.contains("KORVA_DEMO")) << otherDir.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(top.filePath("other")));
    settings.seek(0);
    EXPECT_EQ(settings.readAll(), written);
}

}  // namespace
