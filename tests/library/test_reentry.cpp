// Exports called from an export's progress callback are refused; the running export goes on
// with its own session and filter, and the library stays usable after it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <string>
#include <vector>

#include "demodata/demo_generator.h"
#include "host/loaded_library.h"
#include "support/qt_printers.h"
#include "support/scoped_env.h"
#include "support/test_database.h"

namespace {

using r5::host::LoadedLibrary;

// The state handed to the progress callback through its void* context. It records each nested
// call's outcome, in call order.
struct Nested {
    LoadedLibrary* lib = nullptr;
    QByteArray otherSettings;
    QByteArray pdf;
    std::vector<std::string> refusals;  // one per nested call, "" when it was accepted
    bool done = false;

    // Called right after each nested call, so the entries line up with names[] in the test.
    void record() { refusals.push_back(lib->failed() ? lib->lastError() : ""); }
};

// A demo day of `animals` animals on line 101, 03/06/2024.
void fillDemoDay(const r5::test::TestDatabase& db, int animals) {
    auto admin = db.admin();
    r5::edb::DemoOptions demo;
    demo.animalsPerDay = animals;
    demo.days = 1;
    demo.lastDay = QDate(2024, 6, 3);
    demo.oneLine = true;
    r5::edb::generateDemoData(admin, db.logon.userName, demo);
}

// Settings with LF line endings and company 1. The test checks that company afterwards to show the
// nested calls had no effect.
QByteArray settingsOf(const r5::test::TestDatabase& d) {
    return "SERVER NAME=embedded:" + d.logon.databasePath.toLocal8Bit() +
           "\nUSER NAME=" + d.logon.userName.toLocal8Bit() +
           "\nPASSWORD=" + d.logon.password.toLocal8Bit() + "\nDEFAULT COMPANY=1\n";
}

TEST(LibraryReentry, CallsFromTheProgressCallbackAreRefused) {
    r5::test::ScopedEnv role("KORVA_ROLE_PASSWORD", r5::test::kRolePassword);
    // other is the target of the nested sync, which must not take effect.
    r5::test::TestDatabase db, other;
    fillDemoDay(db, 40);
    LoadedLibrary lib(R5_BUILD_DIR "/lib/libr5rastreabilidade.so");
    const QByteArray settings = settingsOf(db);
    lib.sync(nullptr, nullptr, settings.constData());
    ASSERT_EQ(lib.failed(), 0) << lib.lastError();

    Nested nested;
    nested.lib = &lib;
    nested.otherSettings = settingsOf(other);
    nested.pdf = db.dir.filePath("nested.pdf").toUtf8();
    // The lambda captures nothing, so it converts to the plain function pointer the library takes.
    // The done flag limits the nested calls to the first progress call, giving exactly five
    // records.
    const auto progress = [](int, void* context) {
        auto& n = *static_cast<Nested*>(context);
        if (n.done) return;
        n.done = true;
        // LibExit is tried first; if it were accepted, it would tear down the export that is
        // running.
        n.lib->libExit();
        n.record();
        n.lib->sync(nullptr, nullptr, n.otherSettings.constData());
        n.record();
        n.lib->setEmpresa(4);
        n.record();
        n.lib->exportPdf("DATE=2024-06-03\nLINE=101\nSITUATION=0\n", n.pdf.constData(), nullptr,
                         nullptr);
        n.record();
        char buffer[128];
        n.lib->checkConnection(buffer, sizeof buffer);
        n.record();
    };
    const QString pdf = db.dir.filePath("outer.pdf");
    const int pages =
        lib.exportPdf("DATE=2024-06-03\nLINE=101\n", pdf.toUtf8().constData(), progress, &nested);
    EXPECT_GT(pages, 0) << lib.lastError();
    EXPECT_EQ(lib.failed(), 0) << lib.lastError();
    ASSERT_EQ(nested.refusals.size(), 5u);
    const char* names[] = {"LibExit", "DBSyncXE", "SetEmpresa", "R5_ExportPdf",
                           "R5_CheckConnection"};
    for (std::size_t i = 0; i < nested.refusals.size(); ++i) {
        // rfind(..., 0) == 0 means the text starts with "<name> recusada". Each refusal must also
        // name the running export, R5_ExportPdf.
        EXPECT_EQ(nested.refusals[i].rfind(std::string(names[i]) + " recusada", 0), 0u)
            << nested.refusals[i];
        EXPECT_NE(nested.refusals[i].find("R5_ExportPdf"), std::string::npos);
    }
    EXPECT_TRUE(QFile::exists(pdf));
    // The refused nested export must not have written its file.
    EXPECT_FALSE(QFile::exists(QString::fromUtf8(nested.pdf)));

    // The session is still the outer call's, with its company.
    char buffer[256];
    ASSERT_EQ(lib.checkConnection(buffer, sizeof buffer), 0) << lib.lastError();
    // The company is still 1, so neither the nested sync to the other database nor SetEmpresa(4)
    // took hold.
    EXPECT_TRUE(QString::fromUtf8(buffer).endsWith("Empresa da sessão: 1")) << buffer;
    lib.libExit();
    EXPECT_EQ(lib.failed(), 0) << lib.lastError();
}

// R5_ExportRows: a nested export from its row progress is refused, and a progress callback
// that answers 0 stops the export halfway with no file left.
TEST(LibraryReentry, RowProgressCanStopTheExportAndRefusesNestedCalls) {
    r5::test::ScopedEnv role("KORVA_ROLE_PASSWORD", r5::test::kRolePassword);
    r5::test::TestDatabase db;
    fillDemoDay(db, 200);
    LoadedLibrary lib(R5_BUILD_DIR "/lib/libr5rastreabilidade.so");
    lib.sync(nullptr, nullptr, settingsOf(db).constData());
    ASSERT_EQ(lib.failed(), 0) << lib.lastError();

    // The row callback's context: the nested target path, the first nested outcome, and the last
    // done count it saw.
    struct Watch {
        LoadedLibrary* lib;
        QByteArray nested;
        std::string refusal;
        int last = 0;
    } watch{&lib, db.dir.filePath("nested.csv").toUtf8(), {}, 0};
    // Returning 1 continues and 0 stops. With a total of 400, calls with done below 200 answer 1,
    // and the first with done at or above 200 answers 0.
    const auto halfway = [](int done, int total, void* context) {
        auto& w = *static_cast<Watch*>(context);
        // Only the first call with done > 0 tries the nested export. Afterwards the refusal text
        // is non-empty, set to "accepted" if the library let it run.
        if (w.refusal.empty() && done > 0) {
            w.lib->exportRows("DATE=2024-06-03\nLINE=101\n", w.nested.constData(), R5_SHEET_CSV,
                              nullptr, nullptr);
            w.refusal = w.lib->failed() ? w.lib->lastError() : "accepted";
        }
        w.last = done;
        return done < total / 2 ? 1 : 0;
    };
    const QString xlsx = db.dir.filePath("linhas.xlsx");
    // A cancelled export returns -1 and sets the message "Exportação cancelada".
    EXPECT_EQ(lib.exportRows("DATE=2024-06-03\nLINE=101\n", xlsx.toUtf8().constData(),
                             R5_SHEET_XLSX, halfway, &watch),
              -1);
    EXPECT_EQ(lib.failed(), 1);
    EXPECT_EQ(std::string(lib.lastError()), "Exportação cancelada");
    EXPECT_EQ(watch.refusal.rfind("R5_ExportRows recusada", 0), 0u) << watch.refusal;
    EXPECT_GT(watch.last, 0);
    // Neither the workbook, nor a hidden temporary matching ".*.xlsx*", nor the nested CSV may be
    // left.
    EXPECT_EQ(
        QDir(db.dir.path()).entryList({"*.xlsx", ".*.xlsx*", "*.csv"}, QDir::Files | QDir::Hidden),
        QStringList{});

    const int rows = lib.exportRows("DATE=2024-06-03\nLINE=101\n", xlsx.toUtf8().constData(),
                                    R5_SHEET_XLSX, nullptr, nullptr);
    // Each animal gives rows per band, so 200 animals yield more than 200 rows.
    EXPECT_GT(rows, 200) << lib.lastError();
    EXPECT_TRUE(QFile::exists(xlsx));
    // Format 7 is not a known sheet format: the call fails with -1 and a message mentioning the
    // format.
    EXPECT_EQ(lib.exportRows("DATE=2024-06-03\nLINE=101\n", xlsx.toUtf8().constData(), 7, nullptr,
                             nullptr),
              -1);
    EXPECT_TRUE(std::string(lib.lastError()).find("format") != std::string::npos)
        << lib.lastError();
    lib.libExit();
}

}  // namespace
