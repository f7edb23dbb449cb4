/*
 * Shows a failure's what() text, read as UTF-8, in a critical message box titled with the
 * application's display name.
 */
#include "forms/error_report.h"

#include <QApplication>
#include <QMessageBox>

namespace r5::forms {

void showError(QWidget* parent, const std::exception& failure) {
    QMessageBox::critical(parent, QApplication::applicationDisplayName(),
                          QString::fromUtf8(failure.what()));
}

}  // namespace r5::forms
