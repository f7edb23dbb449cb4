// Company logo bytes: decoded or refused, and a decoded logo scales and paints as the
// report draws it.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdint>

#include "session/korva7.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto logo = r5::session::logoFromBytes(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!logo) return 0;
    QImage page(200, 100, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&page);
    painter.drawImage(QRectF(10, 10, 60, 40), *logo);
    return 0;
}
