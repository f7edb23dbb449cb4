#pragma once
// A database connection: parameters, driver session, after-connect handler,
// automatic opening on first use, closed on parameter change and destruction.
#include <QString>
#include <functional>
#include <memory>

#include "dataaccess/driver.h"
#include "dataaccess/param_list.h"

namespace r5::data {

class Connection {
  public:
    using Handler = std::function<void(Connection&)>;

    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const ParamList& params() const { return params_; }
    // Changing a parameter while open closes the session; the next use opens a new one.
    void setParam(const QString& name, const QString& value);
    void removeParam(const QString& name);
    void setParams(const ParamList& params);

    // The usual parameters under their usual names.
    QString driverId() const { return params_.valueOr("DriverID"); }
    QString database() const { return params_.valueOr("Database"); }
    QString userName() const { return params_.valueOr("User_Name"); }
    void setDriverId(const QString& v) { setParam("DriverID", v); }
    void setDatabase(const QString& v) { setParam("Database", v); }
    void setUserName(const QString& v) { setParam("User_Name", v); }
    void setPassword(const QString& v) { setParam("Password", v); }

    void setBeforeConnect(Handler h) { beforeConnect_ = std::move(h); }
    void setAfterConnect(Handler h) { afterConnect_ = std::move(h); }

    // Opens a new session and runs the after-connect handler. When the handler
    // fails the session is closed again and the failure passes to the caller.
    void open();
    void close();
    bool isOpen() const { return session_ != nullptr; }
    int openCount() const { return openCount_; }  // sessions opened so far

    // The open session, opening it first when closed.
    DriverSession& session();

  private:
    ParamList params_;
    Handler beforeConnect_;
    Handler afterConnect_;
    std::unique_ptr<Driver> driver_;
    QString driverIdOfDriver_;
    std::unique_ptr<DriverSession> session_;
    int openCount_ = 0;
};

}  // namespace r5::data
