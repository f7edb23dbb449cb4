#pragma once
// A failure of the library's own rules (not the database's), carrying its message.
#include <QString>
#include <stdexcept>

namespace r5::session {

class SessionError : public std::runtime_error {
  public:
    explicit SessionError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

  private:
    QString message_;
};

}  // namespace r5::session
