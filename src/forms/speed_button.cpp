/*
 * Defines the tool-bar button declared in the header and its fonts: the constructor sets a bold
 * 11-pixel caption font and navy text, and shows only an icon when the caption is empty.
 */
#include "forms/speed_button.h"

namespace r5::forms {

QFont windowFont(int pixelSize, bool bold) {
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

QFont toolBarCaptionFont() { return windowFont(11, true); }

TSpeedButton::TSpeedButton(const QString& name, const QString& caption, const QString& hint,
                           QWidget* parent)
    : QToolButton(parent) {
    setObjectName(name);
    setText(caption);
    setToolTip(hint);
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(caption.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
    setFont(toolBarCaptionFont());
    QPalette p = palette();
    p.setColor(QPalette::ButtonText, QColor(0, 0, 128));  // navy
    setPalette(p);
    // OnClick is read at each click, so a handler bound after construction still runs; an empty
    // one is skipped.
    connect(this, &QToolButton::clicked, this, [this] {
        if (OnClick) OnClick(this);
    });
}

}  // namespace r5::forms
