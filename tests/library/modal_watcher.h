#pragma once
// Drives modal windows in tests: each modal widget that appears is handed to a
// handler and closed if the handler leaves it open; nothing can hang the test.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

class ModalWatcher {
  public:
    explicit ModalWatcher(std::function<void(QWidget*)> handle = {}) : handle_(std::move(handle)) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == last_) return;
            last_ = modal;
            ++seen_;
            if (handle_) handle_(modal);
            if (QApplication::activeModalWidget() == modal) modal->close();
        });
        timer_.start();
    }
    int seen() const { return seen_; }

  private:
    std::function<void(QWidget*)> handle_;
    QTimer timer_;
    QWidget* last_ = nullptr;
    int seen_ = 0;
};
