#pragma once
// A failure of the library's own rules (not the database's), carrying its message.
#include "dataaccess/error.h"

namespace r5::session {

class SessionError : public r5::Error {
  public:
    using Error::Error;
};

}  // namespace r5::session
