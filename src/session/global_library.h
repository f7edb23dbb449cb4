#pragma once
// The library's data module: the main connection on which every statement runs,
// its session set-up, the unused second connection, and the activity log.
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

#include "dataaccess/connection.h"

namespace r5::session {

class TGlobal_Library : public QObject {
    Q_OBJECT
  public:
    explicit TGlobal_Library(QObject* owner = nullptr);
    ~TGlobal_Library() override;

    r5::data::Connection SQLconectionThreads;  // for worker threads; never opened here
    r5::data::Connection DBXConnection;        // the main connection

    void FormCreate(QObject* Sender);
    // Session set-up of each new session: role, language settings, company.
    void DBXConnectionAfterConnect(r5::data::Connection& Sender);
    void SQLconectionThreadsBeforeConnect(r5::data::Connection& Sender);
    void SQLconectionThreadsAfterConnect(r5::data::Connection& Sender);
    // Makes `codigo_empresa` the current session's company.
    void SetEmpresa(double codigo_empresa);
    // Appends `msg` to the day's log <host program folder>/LogPDV/<Nome><yymmdd>.txt.
    void SaveLog(const QString& msg, const QString& Nome);

    bool ePDVOFFLine() const { return FePDVOFFLine; }
    void setEPDVOFFLine(bool on) { FePDVOFFLine = on; }

    // Test hooks: the clock and the folder of SaveLog.
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
    void setLogFolder(const QString& folder) { logFolder_ = folder; }
    QString logFolder() const;

  private:
    void runSessionSetUp(r5::data::Connection& connection);

    bool FePDVOFFLine = false;
    std::function<QDateTime()> clock_ = [] { return QDateTime::currentDateTime(); };
    QString logFolder_;
};

// The single instance, created at load and released by LibExit; empty otherwise.
extern QPointer<TGlobal_Library> Global_Library;

// Global_Library.DBXConnection; fails when the data module does not exist.
r5::data::Connection& mainConnection();

// The company code of "DEFAULT COMPANY" in the current locale's number format
// (decimal separator, no group separators); absent, empty or not a number gives 0.
double companyFromText(const std::optional<QString>& text);
// The company code itself when it is finite and within +-(2^53 - 1), the whole numbers a
// double holds exactly; throws SessionError otherwise.
double checkedCompanyCode(double codigo);

// The folder of the host program's executable file.
QString hostProgramFolder();

inline constexpr char kSetEmpresaSql[] = "BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;";

}  // namespace r5::session
