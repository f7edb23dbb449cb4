// Test entry point: every test binary runs with a real (offscreen) QApplication.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <cstdio>
#include <cstdlib>

// A server variant of a test program (R5_TEST_DRIVER=PostgreSQL) on a machine without the
// throwaway server: skipped with a message, or failed under R5_REQUIRE_PG=1 (CI).
static bool serverMissing() {
    if (qEnvironmentVariable("R5_TEST_DRIVER") != "PostgreSQL") return false;
    QFile state(QStringLiteral(R5_BUILD_DIR "/pg-test-server.env"));
    if (state.open(QIODevice::ReadOnly) && !state.readAll().startsWith("SKIP")) return false;
    std::fprintf(stderr, "PostgreSQL server tests skipped: no test server on this machine\n");
    return true;
}

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // 77: ctest's SKIP_RETURN_CODE of the server variants.
    if (serverMissing()) return qEnvironmentVariableIntValue("R5_REQUIRE_PG") ? 1 : 77;
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
