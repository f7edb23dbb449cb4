#pragma once
// Runs code that opens a modal dialog, reads the dialog and closes it from a
// timer, with a deadline so that a dialog that never comes cannot hang a test.
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <functional>

struct ModalSeen {
    bool seen = false;
    QString title;
    QString text;
};

// `inspect` runs on the modal widget before it is closed.
inline ModalSeen closeNextModal(const std::function<void()>& action, int deadlineMs = 5000,
                                const std::function<void(QWidget*)>& inspect = {}) {
    ModalSeen result;
    QTimer poll;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            result.seen = true;
            result.title = modal->windowTitle();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) result.text = box->text();
            if (inspect) inspect(modal);
            modal->close();
            poll.stop();
        } else if (clock.elapsed() > deadlineMs) {
            poll.stop();
        }
    });
    poll.start(10);
    action();
    poll.stop();
    return result;
}
