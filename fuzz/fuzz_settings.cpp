// The connection settings text: parsed without failing, and what it holds written back
// as name=value lines reads the same.
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "session/connection_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace r5::session;
    // Any bytes, invalid UTF-8 included, become the text to parse.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), size);
    const ConnectionSettings s = parseConnectionSettings(text);
    // Called only so that every parsed server name goes through it.
    resolveServerName(s.serverName);
    const auto oneLine = [](const QString& v) { return !v.contains('\r') && !v.contains('\n'); };
    // A value with a line break would split into two lines when written back, so parsing must
    // never yield one.
    if (!oneLine(s.serverName) || !oneLine(s.userName) || !oneLine(s.password)) std::abort();
    QString again = "SERVER NAME=" + s.serverName + "\nUSER NAME=" + s.userName +
                    "\nPASSWORD=" + s.password + "\n";
    // Written only when present, so an absent company must read back absent.
    if (s.defaultCompany) again += "DEFAULT COMPANY=" + *s.defaultCompany + "\n";
    const ConnectionSettings t = parseConnectionSettings(again);
    if (t.serverName != s.serverName || t.userName != s.userName || t.password != s.password ||
        t.defaultCompany != s.defaultCompany)
        std::abort();
    return 0;
}
