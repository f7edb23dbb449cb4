/*
 * Tests the clock-tolerance rule and showReport in its modal and modeless forms. The fixture
 * starts the library runtime and installs hooks before each test. Every created window becomes a
 * RecordingWindow that counts its show events and is held through a QPointer, so the tests can see
 * when it is deleted. The server clock is fixed at 10:00, and the local clock reads the fixture's
 * `local` field. TearDown resets the hooks and then releases the runtime.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QMessageBox>

#include "library/library_runtime.h"
#include "library/report_export.h"
#include "session/global_library.h"
#include "support/modal_driver.h"
#include "support/qt_printers.h"

namespace r5::library {
namespace {

using r5::data::DateTime;

// Every case uses the same date, so cases differ only by clock time.
DateTime at(int h, int m, int s) {
    return DateTime::fromQDateTime(QDateTime(QDate(2024, 10, 4), QTime(h, m, s)));
}

// The tolerance is three hours either side of 10:00. 13:00:00 and 07:00:00 pass, but one second
// beyond either bound (13:00:01, 06:59:59) fails. 23:00 is thirteen hours off and fails.
TEST(ClockCheck, ThreeHoursEitherWayBothBoundsIncluded) {
    const struct {
        DateTime local;
        bool within;
    } cases[] = {
        {at(10, 0, 0), true}, {at(13, 0, 0), true},   {at(13, 0, 1), false},
        {at(7, 0, 0), true},  {at(6, 59, 59), false}, {at(23, 0, 0), false},
    };
    for (const auto& c : cases) {
        // Labels any failure with the case's local time.
        SCOPED_TRACE(c.local.toQDateTime().toString().toStdString());
        EXPECT_EQ(clockWithinTolerance(at(10, 0, 0), c.local), c.within);
    }
}

// A report window that counts how often it was shown.
class RecordingWindow : public QDialog {
  public:
    explicit RecordingWindow(int& shows) : shows_(shows) {}

  protected:
    // Counts every show event this dialog receives before passing it on.
    void showEvent(QShowEvent* e) override {
        ++shows_;
        QDialog::showEvent(e);
    }

  private:
    // Bound to the fixture's `shows`, so every window created in one test adds to the same
    // counter.
    int& shows_;
};

class ReportExportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        LibraryRuntime::instance().start();
        auto& hooks = reportExportHooks();
        // Each window is recorded as a QPointer, which turns null once the widget is deleted.
        hooks.createWindow = [this] {
            auto* w = new RecordingWindow(shows);
            windows.emplace_back(w);
            return w;
        };
        // With the server at 10:00 and the three-hour rule, local times from 07:00 to 13:00
        // inclusive pass.
        hooks.serverTime = [] { return at(10, 0, 0); };
        // Reads `local` at call time, so a test can change it between calls.
        hooks.localTime = [this] { return local; };
    }
    void TearDown() override {
        resetReportExportHooks();
        LibraryRuntime::instance().release();
    }

    DateTime local = at(10, 0, 0);
    int shows = 0;
    std::vector<QPointer<QWidget>> windows;
};

// At both bounds the window is shown once and no warning appears. At 13:00:01 the window is never
// shown, and the watcher's single modal is the warning box. In every case the window is deleted by
// the time the call returns.
TEST_F(ReportExportTest, ModalCallShowsWithinToleranceAndWarnsOtherwise) {
    const struct {
        DateTime local;
        int shows;
        const char* message;
    } cases[] = {
        {at(13, 0, 0), 1, nullptr},
        {at(7, 0, 0), 1, nullptr},
        {at(13, 0, 1), 0, "Data/hora do servidor é muito diferente do computador local."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.local.toQDateTime().toString().toStdString());
        local = c.local;
        // The counter is shared by all windows of the test, so it is reset for each case.
        shows = 0;
        QString warning;
        // Only a QMessageBox sets `warning`. The report window is a plain QDialog, so when it is
        // the modal, `warning` stays empty.
        r5::test::ModalWatcher watcher([&](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal)) warning = box->text();
        });
        showReport(true);
        EXPECT_EQ(shows, c.shows);
        EXPECT_EQ(warning, c.message ? QString::fromUtf8(c.message) : QString());
        EXPECT_EQ(watcher.seen(), 1);
        EXPECT_TRUE(windows.back().isNull()) << "the modal call releases its window";
    }
}

// 23:00 would fail the clock check, so a shown window proves the modeless call skips it. Two calls
// make two distinct visible windows, and the global pointer names the later one. Both live until
// the runtime is released.
TEST_F(ReportExportTest, ModelessCallReturnsAtOnceAndTheWindowStaysUntilRelease) {
    local = at(23, 0, 0);  // no clock check for a modeless call
    r5::test::ModalWatcher watcher;
    showReport(false);
    showReport(false);
    EXPECT_EQ(watcher.seen(), 0);
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_NE(windows[0].data(), windows[1].data());
    EXPECT_TRUE(windows[0] && windows[0]->isVisible());
    EXPECT_EQ(F_RRastreabilidadeAbateAnaliticoV6.data(), windows[1].data());
    LibraryRuntime::instance().release();
    EXPECT_TRUE(windows[0].isNull());
    EXPECT_TRUE(windows[1].isNull());
}

// The server-time hook throws. The exception leaves showReport even in the modeless form, after
// the window was created but before it was shown, and the window is left for TearDown's release.
TEST_F(ReportExportTest, ServerTimeFailureFailsTheCallAndLeavesTheWindowUnshown) {
    reportExportHooks().serverTime = []() -> DateTime { throw std::runtime_error("ORA-03113"); };
    EXPECT_THROW(showReport(false), std::runtime_error);
    EXPECT_EQ(shows, 0);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_FALSE(windows[0].isNull());
}

// After release the global library pointer is null. A second release does not throw, but
// showReport then does. TearDown releases once more.
TEST_F(ReportExportTest, ReleaseTwiceAndCallsAfterRelease) {
    auto& runtime = LibraryRuntime::instance();
    runtime.release();
    EXPECT_TRUE(r5::session::Global_Library.isNull());
    EXPECT_NO_THROW(runtime.release());
    EXPECT_THROW(showReport(true), std::exception);
}

}  // namespace
}  // namespace r5::library
