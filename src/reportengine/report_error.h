#pragma once
// Failures of the report engine: a bad layout, a missing dataset or field, a device error.
#include "dataaccess/error.h"

namespace r5::engine {

class ReportError : public r5::Error {
  public:
    using Error::Error;
};

class LayoutError : public ReportError {
  public:
    using ReportError::ReportError;
};

}  // namespace r5::engine
