#pragma once
// What belongs to one database session of the stand-in server.
#include <QString>
#include <optional>

namespace r5::edb {

// Language settings that KORVA.SET_NLS_PARAMETERS applies (Brazilian conventions).
struct NlsSettings {
    QChar decimalSeparator = '.';
    QChar groupSeparator = ',';
};

struct SessionState {
    QString userName;               // upper case, as USER returns it
    std::optional<double> company;  // KORVA.PKG_KORVA.SET_EMPRESA / GET_EMPRESA
    NlsSettings nls;
    bool roleEnabled = false;
};

}  // namespace r5::edb
