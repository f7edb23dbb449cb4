/*
 * Tests the activity log at a fixed moment. The pure helpers decide each message's lines and the
 * daily file name. `SaveLog`, run through a module with an injected clock and folder, appends
 * those lines to the file and creates the folder when needed.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "session/activity_log.h"
#include "session/global_library.h"
#include "session/session_error.h"
#include "support/qt_printers.h"

namespace r5::session {
namespace {

// A fixed moment, so timestamps and file names in the expectations do not depend on when the test
// runs.
const QDateTime kNow(QDate(2024, 10, 4), QTime(19, 40, 9));

TEST(ActivityLog, LineRules) {
    // A message containing "INICIO" is written without a timestamp; one containing "FIM" is also
    // followed by an empty line; one with both gets neither extra. The match is case-sensitive, so
    // lowercase "inicio" is stamped like any other message.
    const struct {
        const char* msg;
        QStringList lines;
    } cases[] = {
        {"INICIO da carga", {"INICIO da carga"}},
        {"carga FIM", {"carga FIM", ""}},
        {"INICIO e FIM", {"INICIO e FIM"}},
        {"Lote 7 gravado", {"04/10/2024 19:40:09 - Lote 7 gravado"}},
        {"inicio minúsculo", {"04/10/2024 19:40:09 - inicio minúsculo"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.msg);
        EXPECT_EQ(activityLogLines(QString::fromUtf8(c.msg), kNow), c.lines);
    }
}

TEST(ActivityLog, FileName) {
    // The name is the prefix followed by the two-digit year, month and day and ".txt". An empty
    // prefix is replaced by "Notificacoes_".
    EXPECT_EQ(activityLogFileName("Caixa", kNow.date()), QString("Caixa241004.txt"));
    EXPECT_EQ(activityLogFileName("", kNow.date()), QString("Notificacoes_241004.txt"));
}

TEST(ActivityLog, SaveLogAppendsWithCrLfUnderTheLogFolder) {
    QTemporaryDir tmp;
    TGlobal_Library module;
    module.setClock([] { return kNow; });
    module.setLogFolder(tmp.filePath("a/b/LogPDV"));  // missing parents are created
    module.SaveLog("INICIO", "Caixa");
    module.SaveLog("Lote 7 gravado", "Caixa");
    module.SaveLog("FIM", "Caixa");
    QFile file(tmp.filePath("a/b/LogPDV/Caixa241004.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Each line ends in CR LF. The empty line that follows "FIM" produces the doubled CR LF at the
    // end.
    EXPECT_EQ(file.readAll(),
              QByteArray("INICIO\r\n04/10/2024 19:40:09 - Lote 7 gravado\r\nFIM\r\n\r\n"));
}

TEST(ActivityLog, DefaultFolderIsBesideTheHostProgram) {
    TGlobal_Library module;
    EXPECT_EQ(module.logFolder(), QCoreApplication::applicationDirPath() + "/LogPDV");
}

TEST(ActivityLog, FolderThatCannotBeCreatedWritesNothing) {
    QTemporaryDir tmp;
    // A plain file takes the place of a parent folder, so the log folder cannot be created;
    // `SaveLog` then writes nothing and raises no error.
    QFile blocker(tmp.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TGlobal_Library module;
    module.setLogFolder(tmp.filePath("file/LogPDV"));
    EXPECT_NO_THROW(module.SaveLog("Lote 7 gravado", ""));
}

TEST(ActivityLog, FileThatCannotBeWrittenFails) {
    QTemporaryDir tmp;
    TGlobal_Library module;
    module.setClock([] { return kNow; });
    module.setLogFolder(tmp.path());
    // Here the folder exists but the file cannot be opened, which, unlike the missing folder, is
    // reported as a `SessionError`.
    ASSERT_TRUE(QDir(tmp.path()).mkdir("Caixa241004.txt"));  // a folder where the file should be
    EXPECT_THROW(module.SaveLog("Lote 7 gravado", "Caixa"), SessionError);
}

}  // namespace
}  // namespace r5::session
