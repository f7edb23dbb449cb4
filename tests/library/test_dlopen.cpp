// The real library loaded with dlopen into a Qt program (the host's QApplication is used).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "embeddeddb/edb_fixture.h"
#include "library/modal_watcher.h"
#include "r5rastreabilidade.h"
#include "session/scoped_env.h"
#include "support/qt_printers.h"

namespace {

using r5::session::test::ScopedEnv;

struct Exports {
    decltype(&DBSyncXE) sync;
    decltype(&SetEmpresa) setEmpresa;
    void (*report)(void*, int);  // the host passes a full register; only its low byte counts
    decltype(&LibExit) libExit;
    decltype(&R5_Failed) failed;
    decltype(&R5_LastError) lastError;
    decltype(&R5_CheckConnection) check;
};

QWidget* reportWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "F_RRastreabilidadeAbateAnaliticoV6") return w;
    return nullptr;
}

TEST(LibraryDlopen, HostCallSequence) {
    ScopedEnv role("KORVA_ROLE_PASSWORD", r5::edb::test::kRolePassword);
    r5::edb::test::TestDatabase db;

    void* handle = dlopen(R5_BUILD_DIR "/lib/libr5rastreabilidade.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    Exports lib{};
    lib.sync = reinterpret_cast<decltype(lib.sync)>(dlsym(handle, "DBSyncXE"));
    lib.setEmpresa = reinterpret_cast<decltype(lib.setEmpresa)>(dlsym(handle, "SetEmpresa"));
    lib.report = reinterpret_cast<decltype(lib.report)>(
        dlsym(handle, "Ex_F_RRastreabilidadeAbateAnaliticoV6"));
    lib.libExit = reinterpret_cast<decltype(lib.libExit)>(dlsym(handle, "LibExit"));
    lib.failed = reinterpret_cast<decltype(lib.failed)>(dlsym(handle, "R5_Failed"));
    lib.lastError = reinterpret_cast<decltype(lib.lastError)>(dlsym(handle, "R5_LastError"));
    lib.check = reinterpret_cast<decltype(lib.check)>(dlsym(handle, "R5_CheckConnection"));
    ASSERT_TRUE(lib.sync && lib.setEmpresa && lib.report && lib.libExit && lib.failed &&
                lib.lastError && lib.check);
    ASSERT_EQ(lib.failed(), 0) << lib.lastError();

    // A wrong password fails the call; the message does not carry it.
    const QByteArray wrong = "SERVER NAME=embedded:" + db.logon.databasePath.toLocal8Bit() +
                             "\nUSER NAME=" + db.logon.userName.toLocal8Bit() +
                             "\nPASSWORD=Wr0ngSecret=x\n";
    lib.sync(nullptr, nullptr, wrong.constData());
    EXPECT_EQ(lib.failed(), 1);
    EXPECT_STRNE(lib.lastError(), "");
    EXPECT_EQ(std::string(lib.lastError()).find("Wr0ngSecret"), std::string::npos)
        << lib.lastError();

    const QByteArray good = "SERVER NAME=embedded:" + db.logon.databasePath.toLocal8Bit() +
                            "\r\nUSER NAME=" + db.logon.userName.toLocal8Bit() +
                            "\r\nPASSWORD=" + db.logon.password.toLocal8Bit() +
                            "\r\nDEFAULT COMPANY=3\r\n";
    lib.sync(nullptr, nullptr, good.constData());
    ASSERT_EQ(lib.failed(), 0) << lib.lastError();
    EXPECT_STREQ(lib.lastError(), "");
    lib.setEmpresa(4);
    ASSERT_EQ(lib.failed(), 0) << lib.lastError();
    char buffer[256];
    ASSERT_EQ(lib.check(buffer, sizeof buffer), 0) << lib.lastError();
    EXPECT_TRUE(QString::fromUtf8(buffer).endsWith("Empresa da sessão: 4")) << buffer;

    {  // modal: shown modally on the real clock, released when closed
        ModalWatcher watcher;
        lib.report(nullptr, 1);
        EXPECT_EQ(lib.failed(), 0) << lib.lastError();
        EXPECT_EQ(watcher.seen(), 1);
        EXPECT_EQ(reportWindow(), nullptr);
    }
    {  // 256: low byte 0, modeless
        ModalWatcher watcher;
        lib.report(nullptr, 256);
        EXPECT_EQ(lib.failed(), 0) << lib.lastError();
        EXPECT_EQ(watcher.seen(), 0);
        QPointer<QWidget> window = reportWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());

        // A host without a loop of its own waits in R5_RunEventLoop until the user closes it.
        auto runLoop =
            reinterpret_cast<decltype(&R5_RunEventLoop)>(dlsym(handle, "R5_RunEventLoop"));
        ASSERT_NE(runLoop, nullptr);
        QTimer::singleShot(300, window, [window] { window->close(); });
        QTimer::singleShot(10000, [] {  // deadline: never hang the test
            for (QWidget* w : QApplication::topLevelWidgets()) w->close();
        });
        runLoop();
        EXPECT_EQ(lib.failed(), 0) << lib.lastError();
        EXPECT_TRUE(window.isNull() || !window->isVisible());
    }

    lib.libExit();
    EXPECT_EQ(lib.failed(), 0) << lib.lastError();
    EXPECT_EQ(reportWindow(), nullptr) << "LibExit removes the library's windows";
    lib.libExit();
    EXPECT_EQ(lib.failed(), 0);
    lib.setEmpresa(1);
    EXPECT_EQ(lib.failed(), 1);
    EXPECT_NE(std::string(lib.lastError()).find("LibExit"), std::string::npos) << lib.lastError();
    dlclose(handle);
}

}  // namespace
