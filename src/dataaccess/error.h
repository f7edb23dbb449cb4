#pragma once
// The one exception type of the product: a failure carrying the message the user reads.
// Each layer names its failures with a small subclass (DatabaseError, SessionError,
// ReportError, LayoutError), so a caller can tell them apart or take them all as Error.
#include <QString>
#include <stdexcept>

namespace r5 {

class Error : public std::runtime_error {
  public:
    explicit Error(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

  private:
    QString message_;
};

}  // namespace r5
