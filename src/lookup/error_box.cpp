/*
 * Shows a critical message box titled "Erro" with the given text.
 */
#include "lookup/error_box.h"

#include <QMessageBox>

namespace r5::lookup {

void showErrorBox(QWidget* parent, const QString& message) {
    QMessageBox::critical(parent, QStringLiteral("Erro"), message);
}

}  // namespace r5::lookup
