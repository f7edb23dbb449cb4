/*
 * Holds parameters and one driver session: parameter changes close it, session() opens on demand
 * and reopens a lost one, and open runs the handlers around the driver's connect.
 */
#include "dataaccess/connection.h"

namespace r5::data {

Connection::~Connection() { close(); }

void Connection::setParam(const QString& name, const QString& value) {
    // An unchanged value keeps the open session.
    if (params_.value(name) == value) return;
    close();
    params_.set(name, value);
}

void Connection::removeParam(const QString& name) {
    if (!params_.contains(name)) return;
    close();
    params_.remove(name);
}

void Connection::setParams(const ParamList& params) {
    if (params_ == params) return;
    close();
    params_ = params;
}

void Connection::open() {
    if (isOpen()) return;
    if (beforeConnect_) beforeConnect_(*this);
    // The driver is rebuilt only when the driver id changed, compared ignoring letter case.
    if (!driver_ || driverIdOfDriver_.compare(driverId(), Qt::CaseInsensitive) != 0) {
        driver_ = createDriver(driverId());
        driverIdOfDriver_ = driverId();
    }
    session_ = driver_->connect(params_);
    // Counted before the handler runs, so a session dropped by a failing handler still counts.
    ++openCount_;
    if (afterConnect_) {
        try {
            afterConnect_(*this);
        } catch (...) {
            session_.reset();
            throw;
        }
    }
}

void Connection::close() { session_.reset(); }

DriverSession& Connection::session() {
    if (isOpen() && session_->lost()) close();  // a dropped server link: open a new session
    if (!isOpen()) open();
    return *session_;
}

}  // namespace r5::data
