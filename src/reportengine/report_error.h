#pragma once
// Failures of the report engine: a bad layout, a missing dataset or field, a device error.
#include <QString>
#include <stdexcept>

namespace r5::engine {

class ReportError : public std::runtime_error {
  public:
    explicit ReportError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

  private:
    QString message_;
};

class LayoutError : public ReportError {
  public:
    using ReportError::ReportError;
};

}  // namespace r5::engine
