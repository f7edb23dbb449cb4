// Exports called from R5_ExportPdf's page progress are refused; the running export goes on
// with its own session and filter, and the library stays usable after it.
#include <gtest/gtest.h>

#include <QApplication>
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

struct Nested {
    LoadedLibrary* lib = nullptr;
    QByteArray otherSettings;
    QByteArray pdf;
    std::vector<std::string> refusals;  // one per nested call, "" when it was accepted
    bool done = false;

    void record() { refusals.push_back(lib->failed() ? lib->lastError() : ""); }
};

TEST(LibraryReentry, CallsFromTheProgressCallbackAreRefused) {
    r5::test::ScopedEnv role("KORVA_ROLE_PASSWORD", r5::test::kRolePassword);
    r5::test::TestDatabase db, other;
    {
        auto admin = db.admin();
        r5::edb::DemoOptions demo;
        demo.animalsPerDay = 40;
        demo.days = 1;
        demo.lastDay = QDate(2024, 6, 3);
        demo.oneLine = true;
        r5::edb::generateDemoData(admin, db.logon.userName, demo);
    }
    const auto settingsOf = [](const r5::test::TestDatabase& d) {
        return "SERVER NAME=embedded:" + d.logon.databasePath.toLocal8Bit() +
               "\nUSER NAME=" + d.logon.userName.toLocal8Bit() +
               "\nPASSWORD=" + d.logon.password.toLocal8Bit() + "\nDEFAULT COMPANY=1\n";
    };
    LoadedLibrary lib(R5_BUILD_DIR "/lib/libr5rastreabilidade.so");
    const QByteArray settings = settingsOf(db);
    lib.sync(nullptr, nullptr, settings.constData());
    ASSERT_EQ(lib.failed(), 0) << lib.lastError();

    Nested nested;
    nested.lib = &lib;
    nested.otherSettings = settingsOf(other);
    nested.pdf = db.dir.filePath("nested.pdf").toUtf8();
    const auto progress = [](int, void* context) {
        auto& n = *static_cast<Nested*>(context);
        if (n.done) return;
        n.done = true;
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
        EXPECT_EQ(nested.refusals[i].rfind(std::string(names[i]) + " recusada", 0), 0u)
            << nested.refusals[i];
        EXPECT_NE(nested.refusals[i].find("R5_ExportPdf"), std::string::npos);
    }
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_FALSE(QFile::exists(QString::fromUtf8(nested.pdf)));

    // The session is still the outer call's, with its company.
    char buffer[256];
    ASSERT_EQ(lib.checkConnection(buffer, sizeof buffer), 0) << lib.lastError();
    EXPECT_TRUE(QString::fromUtf8(buffer).endsWith("Empresa da sessão: 1")) << buffer;
    lib.libExit();
    EXPECT_EQ(lib.failed(), 0) << lib.lastError();
}

}  // namespace
