#pragma once
// Failures of the data-access layer: the message is the database's own text.
#include "dataaccess/error.h"

namespace r5::data {

class DatabaseError : public r5::Error {
  public:
    using Error::Error;
};

}  // namespace r5::data
