#pragma once
// The standard error box of the windows: a critical message with the failure's text.
#include <QString>

class QWidget;

namespace r5::lookup {

void showErrorBox(QWidget* parent, const QString& message);

}  // namespace r5::lookup
