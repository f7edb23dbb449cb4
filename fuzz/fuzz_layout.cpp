// Layout files: any bytes are read into a layout or refused with LayoutError naming the fault.
#include <QByteArray>
#include <QGuiApplication>
#include <cstdint>

#include "reportengine/layout.h"
#include "reportengine/report_error.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        r5::engine::parseLayout(
            QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    } catch (const r5::engine::LayoutError&) {
    }
    return 0;
}
