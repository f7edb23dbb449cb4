// AtomicFile: the target is replaced only by a complete file, and is never taken over.
#include "reportengine/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>

#include "reportengine/report_error.h"

namespace {

using r5::engine::AtomicFile;
using r5::engine::ReportError;

// Gives "<missing>" when the file cannot be opened, so a vanished target never compares equal to
// empty content.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // ASSERT in a void helper only returns from the helper; the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

mode_t modeOf(const QString& path) {
    struct stat st {};
    // lstat and not stat, so a symbolic link reports its own mode. On failure the zeroed mode is
    // returned after the EXPECT.
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_mode;
}

class AtomicFileTest : public ::testing::Test {
  protected:
    // Only the target (and what the test put there) is left in the folder.
    QStringList entries() const {
        // Hidden entries are listed too, so a leftover temporary file fails the comparison even if
        // its name starts with a dot; sorting by name keeps the list stable.
        return QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    QTemporaryDir dir;
    // dir is declared first, so it is built before this path is taken from it.
    QString target = dir.filePath("out.pdf");
};

TEST_F(AtomicFileTest, CommitReplacesTheTargetKeepingItsPermissions) {
    writeFile(target, "old");
    ::chmod(QFile::encodeName(target).constData(), 0640);
    AtomicFile file(target);
    file.create();
    // write returns the byte count, and nothing reaches the target until commit.
    EXPECT_EQ(file.write("new "), 4);
    EXPECT_EQ(file.write("content"), 7);
    EXPECT_EQ(readAll(target), "old");  // nothing visible before the commit
    file.commit();
    EXPECT_EQ(readAll(target), "new content");
    // The permissions of the replaced file carry over to the new content; only the permission bits
    // are compared.
    EXPECT_EQ(modeOf(target) & 07777, 0640u);
    EXPECT_EQ(entries(), QStringList{"out.pdf"});
}

TEST_F(AtomicFileTest, NewFileGetsTheGivenPermissions) {
    AtomicFile file(target, 0600);
    file.create();
    file.write("x");
    file.commit();
    EXPECT_EQ(modeOf(target) & 07777, 0600u);
}

TEST_F(AtomicFileTest, UncommittedOrDiscardedLeavesTheTargetAsItWas) {
    writeFile(target, "old");
    {
        // Destroyed without commit, the file acts as if discarded: the target keeps its old
        // content and no temporary file is left.
        AtomicFile file(target);
        file.create();
        file.write("half");
    }
    EXPECT_EQ(readAll(target), "old");
    AtomicFile discarded(target);
    discarded.create();
    discarded.write("half");
    discarded.discard();
    EXPECT_EQ(readAll(target), "old");
    EXPECT_EQ(entries(), QStringList{"out.pdf"});
}

// The link itself is replaced by a regular file, and the file it pointed to keeps its content.
TEST_F(AtomicFileTest, ASymbolicLinkIsReplacedNotFollowed) {
    const QString elsewhere = dir.filePath("elsewhere.txt");
    writeFile(elsewhere, "keep");
    ASSERT_TRUE(QFile::link(elsewhere, target));
    AtomicFile file(target);
    file.create();
    file.write("new");
    file.commit();
    EXPECT_EQ(readAll(elsewhere), "keep");
    EXPECT_TRUE(S_ISREG(modeOf(target)));
    EXPECT_EQ(readAll(target), "new");
}

// A directory and a device are refused as not regular files. A missing parent folder gives a
// message naming the file, and an empty path is refused as well. Afterwards only the folder the
// test made remains.
TEST_F(AtomicFileTest, RefusesTargetsItMustNotReplace) {
    QDir(dir.path()).mkdir("folder");
    const struct {
        QString path;
        const char* message;
    } cases[] = {
        {dir.filePath("folder"), "not a regular file"},
        {"/dev/full", "not a regular file"},
        {dir.filePath("no/such/folder/x.pdf"), "x.pdf"},
        {"", "No file name"},
    };
    for (const auto& c : cases) {
        AtomicFile file(c.path);
        try {
            file.create();
            ADD_FAILURE() << "accepted " << c.path.toStdString();
        } catch (const ReportError& e) {
            EXPECT_TRUE(e.message().contains(c.message)) << e.what();
        }
    }
    EXPECT_EQ(entries(), QStringList{"folder"});
}

// The file-size limit stands for a full disk: the write fails with EFBIG.
TEST_F(AtomicFileTest, AFailedWriteIsReportedAndTheTargetKept) {
    writeFile(target, "old");
    // The soft file-size limit drops to 1000 bytes. SIGXFSZ is ignored, so going past the limit
    // makes the write fail instead of ending the process.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString message;
    {
        AtomicFile file(target);
        file.create();
        // The write is outside the try; the test expects the failure to be reported by commit.
        file.write(QByteArray(4000, 'x'));
        try {
            file.commit();
        } catch (const ReportError& e) {
            message = e.message();
        }
    }
    // The limit and the signal handler are restored right after the block and before the checks.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(message.contains("Cannot write " + target)) << message.toStdString();
    EXPECT_EQ(readAll(target), "old");
    EXPECT_EQ(entries(), QStringList{"out.pdf"});
}

}  // namespace
