/*
 * Drives modal windows from 10 ms timers that watch `QApplication::activeModalWidget`, which lets
 * code that opens a modal window run without a user. Each timer ignores the modal window that was
 * active when it was created. A `ModalWatcher` handles matching windows until it is destroyed. A
 * `whenModal` poll handles the first visible match and then stops, or gives up after its deadline.
 * Timers fire only while an event loop runs, such as the one a modal window's own loop provides.
 */
#include "support/modal_driver.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QTimer>

namespace r5::test {

void closeModal(QWidget* modal) {
    // `close` can delete a window that deletes itself on close; the guard becomes null then, and
    // the reject is skipped.
    QPointer<QWidget> guard(modal);
    guard->close();
    if (guard && guard->isVisible())
        if (auto* dialog = qobject_cast<QDialog*>(guard.data())) dialog->reject();
}

QString messageBoxText(QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    return box ? box->text() : QString();
}

ModalWatcher::ModalWatcher(std::function<void(QWidget*)> handle, const QMetaObject* type)
    : handle_(std::move(handle)),
      timer_(std::make_unique<QTimer>()),
      below_(QApplication::activeModalWidget()) {
    timer_->setInterval(10);
    QObject::connect(timer_.get(), &QTimer::timeout, [this, type] {
        // `last_` keeps a window the handler left up from being handled twice.
        QWidget* modal = QApplication::activeModalWidget();
        // `last_` blocks only the window still on top. Once another window is active it is
        // cleared, so a window that comes back on top later is handled again.
        if (modal != last_) last_.clear();
        if (!modal || modal == below_ || modal == last_ || (type && !type->cast(modal))) return;
        last_ = modal;
        ++seen_;
        QPointer<QWidget> guard(modal);
        if (handle_) handle_(modal);
        // A window is closed only while it is still the active one, so a window the handler opened
        // above it is not closed by mistake.
        if (guard && QApplication::activeModalWidget() == guard) closeModal(guard);
    });
    timer_->start();
}

ModalWatcher::~ModalWatcher() = default;

void whenModal(const QMetaObject* type, std::function<void(QWidget*)> script, int deadlineMs) {
    // The poll deletes itself once it ran the script or passed its deadline.
    auto* poll = new QTimer;
    // Shared so that the lambda's copies all read the same start time.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QWidget* below = QApplication::activeModalWidget();
    QObject::connect(poll, &QTimer::timeout, [=, script = std::move(script)] {
        QWidget* modal = QApplication::activeModalWidget();
        // Unlike `ModalWatcher`, a window must also be visible, so one that is active but not yet
        // shown waits for a later tick.
        if (modal && modal != below && modal->isVisible() && (!type || type->cast(modal))) {
            // Stopping before the script keeps a tick during the script from handing over the same
            // window again.
            poll->stop();
            poll->deleteLater();
            QPointer<QWidget> guard(modal);
            script(modal);
            if (guard && guard->isVisible()) closeModal(guard);
        } else if (clock->elapsed() > deadlineMs) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start(10);
}

QStringList messageBoxesDuring(const std::function<void()>& action) {
    QStringList texts;
    // The watcher and its timer end when this function returns, so the handler appends to `texts`
    // only while `action` runs.
    ModalWatcher watcher([&texts](QWidget* modal) { texts.append(messageBoxText(modal)); },
                         &QMessageBox::staticMetaObject);
    action();
    return texts;
}

std::shared_ptr<QString> whenMessageBox() {
    auto text = std::make_shared<QString>();
    // The text is shared because the script runs later, inside the modal call; it stays empty when
    // no message box came or the window is another kind.
    whenModal([text](QWidget* w) { *text = messageBoxText(w); });
    return text;
}

std::shared_ptr<bool> whenPrintDialog(const QString& pdfPath) {
    auto seen = std::make_shared<bool>(false);
    whenModal([seen, pdfPath](QWidget* w) {
        auto* dialog = qobject_cast<QPrintDialog*>(w);
        // For another kind of window `seen` stays false, and `whenModal` then closes the window
        // because it is still visible.
        if (!dialog) return;
        *seen = true;
        if (pdfPath.isEmpty()) {
            dialog->reject();
            return;
        }
        if (auto* printers = dialog->findChild<QComboBox*>("printers"))
            printers->setCurrentIndex(printers->count() - 1);  // "Print to File (PDF)"
        // Children are found by object name; a missing one is skipped and the dialog is still
        // accepted.
        if (auto* file = dialog->findChild<QLineEdit*>("filename")) file->setText(pdfPath);
        dialog->accept();
    });
    return seen;
}

}  // namespace r5::test
