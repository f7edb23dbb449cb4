/*
 * Draws the preview buttons' pictures with QPainter paths and shapes on a 32 px transparent
 * canvas, and wraps them in icons. drawPicture picks the shapes for each PreviewPicture, and
 * render gives it an antialiased pixmap. previewIcon calls render twice, in navy on white for the
 * normal state and in greys for the disabled one.
 */
#include "forms/preview_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace r5::forms {

namespace {
// All coordinates below are in this 32 × 32 space; QIcon scales the result to the size each button
// asks for.
constexpr int kSide = 32;

// A triangle pointing left or right, with an optional bar at its tip.
void drawArrow(QPainter& p, bool right, bool bar, double x0) {
    QPainterPath path;
    // The shape is 12 px wide and 18 px tall, with its tip at mid-height 16. Example: LastPage at
    // x0 = 8 has its base at 8, its tip at 20 and its bar from 21 to 24.
    const double tip = right ? x0 + 12 : x0;
    const double base = right ? x0 : x0 + 12;
    path.moveTo(base, 7);
    path.lineTo(tip, 16);
    path.lineTo(base, 25);
    path.closeSubpath();
    p.drawPath(path);
    if (bar) p.drawRect(QRectF(right ? tip + 1 : tip - 4, 7, 3, 18));
}

void drawPicture(QPainter& p, PreviewPicture picture, const QColor& ink, const QColor& paper) {
    // Ink fills the shapes by default; cases that need a paper-coloured inside switch the brush.
    p.setPen(QPen(ink, 1.5));
    p.setBrush(ink);
    switch (picture) {
        case PreviewPicture::FirstPage:
            drawArrow(p, false, true, 12);
            break;
        case PreviewPicture::PriorPage:
            drawArrow(p, false, false, 10);
            break;
        case PreviewPicture::NextPage:
            drawArrow(p, true, false, 10);
            break;
        case PreviewPicture::LastPage:
            drawArrow(p, true, true, 8);
            break;
        case PreviewPicture::Print:
            p.setBrush(paper);
            p.drawRect(QRectF(9, 4, 14, 10));  // paper going in
            p.setBrush(ink);
            p.drawRoundedRect(QRectF(4, 12, 24, 11), 2, 2);  // body
            p.setBrush(paper);
            p.drawRect(QRectF(9, 19, 14, 9));  // printed sheet
            p.drawLine(QPointF(11, 23), QPointF(21, 23));
            break;
        case PreviewPicture::Find:
            p.setBrush(paper);
            p.drawEllipse(QPointF(13, 13), 8, 8);  // lens
            p.setPen(QPen(ink, 4, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(19, 19), QPointF(27, 27));  // handle
            break;
        case PreviewPicture::Close:
            p.setBrush(paper);
            p.drawRect(QRectF(6, 4, 14, 24));  // door frame
            p.setBrush(ink);
            p.drawLine(QPointF(14, 16), QPointF(28, 16));  // arrow leaving
            p.drawLine(QPointF(23, 11), QPointF(28, 16));
            p.drawLine(QPointF(23, 21), QPointF(28, 16));
            break;
        case PreviewPicture::Export:
            p.setBrush(paper);
            p.drawRect(QRectF(4, 4, 18, 22));  // a sheet with its grid
            for (double y : {10.0, 15.0, 20.0}) p.drawLine(QPointF(4, y), QPointF(22, y));
            p.drawLine(QPointF(12, 4), QPointF(12, 26));
            p.setBrush(ink);
            p.drawLine(QPointF(18, 22), QPointF(29, 22));  // arrow leaving
            p.drawLine(QPointF(25, 18), QPointF(29, 22));
            p.drawLine(QPointF(25, 26), QPointF(29, 22));
            break;
    }
}

QPixmap render(PreviewPicture picture, const QColor& ink, const QColor& paper) {
    QPixmap pm(kSide, kSide);
    // Starts transparent so that only the drawn shapes cover the button.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    drawPicture(p, picture, ink, paper);
    return pm;
}
}  // namespace

QIcon previewIcon(PreviewPicture picture) {
    QIcon icon;
    icon.addPixmap(render(picture, QColor(0, 0, 128), Qt::white), QIcon::Normal);
    // A separate disabled pixmap, so a greyed button keeps the picture's shapes in lighter tones.
    icon.addPixmap(render(picture, QColor(160, 160, 160), QColor(240, 240, 240)), QIcon::Disabled);
    return icon;
}

}  // namespace r5::forms
