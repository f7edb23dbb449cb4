#pragma once
// Failures of the data-access layer: the message is the database's own text.
#include <QString>
#include <stdexcept>

namespace r5::data {

class DatabaseError : public std::runtime_error {
  public:
    explicit DatabaseError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

  private:
    QString message_;
};

}  // namespace r5::data
