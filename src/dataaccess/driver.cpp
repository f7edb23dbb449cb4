/*
 * Keeps one table of driver factories for the whole process, keyed by the upper-cased DriverID. It
 * also gives statements a default batch run that binds and executes one row at a time and passes
 * each DatabaseError to the caller's callback.
 */
#include "dataaccess/driver.h"

#include <map>

#include "dataaccess/db_error.h"

namespace r5::data {

namespace {
std::map<QString, DriverFactory>& registry() {
    // Built on the first call, so the table exists whenever registerDriver runs, even from another
    // static initializer.
    static std::map<QString, DriverFactory> drivers;
    return drivers;
}
}  // namespace

void DriverStatement::executeBatch(const QStringList& names,
                                   const std::vector<std::vector<Value>>& rows,
                                   const BatchFailure& failed) {
    for (std::size_t r = 0; r < rows.size(); ++r) {
        try {
            // Values pair with names by position, so each row must hold at least as many values as
            // there are names.
            for (int i = 0; i < names.size(); ++i) bind(names[i], rows[r].at(std::size_t(i)));
            execute();
        } catch (const DatabaseError& e) {
            failed(r, e);
        }
    }
}

void registerDriver(const QString& driverId, DriverFactory factory) {
    // Upper-casing here and in createDriver makes the lookup case-insensitive; registering an id
    // again replaces its factory.
    registry()[driverId.toUpper()] = std::move(factory);
}

std::unique_ptr<Driver> createDriver(const QString& driverId) {
    if (driverId.isEmpty())
        throw DatabaseError("Conexão sem driver definido (parâmetro DriverID vazio).");
    auto it = registry().find(driverId.toUpper());
    if (it == registry().end())
        throw DatabaseError(
            QString("Driver de banco de dados \"%1\" não disponível nesta versão.").arg(driverId));
    return it->second();
}

}  // namespace r5::data
