// The real library loaded with dlopen into a Qt program (the host's QApplication is used).
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "host/loaded_library.h"
#include "support/modal_driver.h"
#include "support/qt_printers.h"
#include "support/scoped_env.h"
#include "support/test_database.h"

namespace {

using r5::test::ModalWatcher;
using r5::test::ScopedEnv;

// Finds the report's top-level window by object name. It returns null when none exists, which is
// how a closed modal run is told apart from an open modeless one.
QWidget* reportWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "F_RRastreabilidadeAbateAnaliticoV6") return w;
    return nullptr;
}

TEST(LibraryDlopen, HostCallSequence) {
    ScopedEnv role("KORVA_ROLE_PASSWORD", r5::test::kRolePassword);
    r5::test::TestDatabase db;

    r5::host::LoadedLibrary lib(R5_BUILD_DIR "/lib/libr5rastreabilidade.so");
    ASSERT_EQ(lib.failed(), 0) << lib.lastError();

    // A wrong password fails the call; the message does not carry it.
    const QByteArray wrong = "SERVER NAME=embedded:" + db.logon.databasePath.toLocal8Bit() +
                             "\nUSER NAME=" + db.logon.userName.toLocal8Bit() +
                             "\nPASSWORD=Wr0ngSecret=x\n";
    // With a wrong password, the call must set failed() to 1 and leave a non-empty message.
    lib.sync(nullptr, nullptr, wrong.constData());
    EXPECT_EQ(lib.failed(), 1);
    EXPECT_STRNE(lib.lastError(), "");
    EXPECT_EQ(std::string(lib.lastError()).find("Wr0ngSecret"), std::string::npos)
        << lib.lastError();

    // These settings use CRLF line endings, where the wrong-password settings used LF, so both
    // line endings are exercised.
    const QByteArray good = "SERVER NAME=embedded:" + db.logon.databasePath.toLocal8Bit() +
                            "\r\nUSER NAME=" + db.logon.userName.toLocal8Bit() +
                            "\r\nPASSWORD=" + db.logon.password.toLocal8Bit() +
                            "\r\nDEFAULT COMPANY=3\r\n";
    lib.sync(nullptr, nullptr, good.constData());
    ASSERT_EQ(lib.failed(), 0) << lib.lastError();
    EXPECT_STREQ(lib.lastError(), "");
    // Calling SetEmpresa after DEFAULT COMPANY=3 must win: the connection check reports company 4.
    lib.setEmpresa(4);
    ASSERT_EQ(lib.failed(), 0) << lib.lastError();
    char buffer[256];
    ASSERT_EQ(lib.checkConnection(buffer, sizeof buffer), 0) << lib.lastError();
    EXPECT_TRUE(QString::fromUtf8(buffer).endsWith("Empresa da sessão: 4")) << buffer;

    {  // modal: shown modally on the real clock, released when closed
        ModalWatcher watcher;
        // Mode 1 shows the report modally. The watcher sees it once and closes it, and afterwards
        // no report window is left.
        lib.report(nullptr, 1);
        EXPECT_EQ(lib.failed(), 0) << lib.lastError();
        EXPECT_EQ(watcher.seen(), 1);
        EXPECT_EQ(reportWindow(), nullptr);
    }
    {  // 256: low byte 0, modeless
        ModalWatcher watcher;
        // With a low byte of 0 the report is modeless. The watcher sees no modal, and the window
        // stays open after the call returns.
        lib.report(nullptr, 256);
        EXPECT_EQ(lib.failed(), 0) << lib.lastError();
        EXPECT_EQ(watcher.seen(), 0);
        QPointer<QWidget> window = reportWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());

        // A host without a loop of its own waits in R5_RunEventLoop until the user closes it.
        QTimer::singleShot(300, window, [window] { window->close(); });
        // Closes every window after 10 s, so runEventLoop returns even if the first close fails.
        QTimer::singleShot(10000, [] {  // deadline: never hang the test
            for (QWidget* w : QApplication::topLevelWidgets()) w->close();
        });
        // Returns only when the library's windows are closed.
        lib.runEventLoop();
        EXPECT_EQ(lib.failed(), 0) << lib.lastError();
        EXPECT_TRUE(window.isNull() || !window->isVisible());
    }

    lib.libExit();
    EXPECT_EQ(lib.failed(), 0) << lib.lastError();
    EXPECT_EQ(reportWindow(), nullptr) << "LibExit removes the library's windows";
    // A second LibExit is accepted without error.
    lib.libExit();
    EXPECT_EQ(lib.failed(), 0);
    // After LibExit, calls are refused, and the message names LibExit.
    lib.setEmpresa(1);
    EXPECT_EQ(lib.failed(), 1);
    EXPECT_NE(std::string(lib.lastError()).find("LibExit"), std::string::npos) << lib.lastError();
}

}  // namespace
