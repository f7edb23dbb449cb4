#pragma once
// A flat tool-bar button that never takes the focus and calls its bound
// click handler with itself as sender.
#include <QToolButton>

#include "forms/notify_event.h"

namespace r5::forms {

class TSpeedButton : public QToolButton {
    Q_OBJECT
  public:
    TSpeedButton(const QString& name, const QString& caption, const QString& hint, QWidget* parent);

    NotifyEvent OnClick;  // the bound click handler
};

// Bold navy caption font of the tool-bar buttons.
QFont toolBarCaptionFont();
// The window font of our layouts: "MS Sans Serif", 11 pixels (falls back to a sans face).
QFont windowFont(int pixelSize = 11, bool bold = false);

}  // namespace r5::forms
