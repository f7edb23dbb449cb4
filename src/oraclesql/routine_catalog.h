#pragma once
// The server's package routines by full dotted name: the rewrite step turns these
// names into calls of SQLite functions registered under the same (quoted) name.
#include <QString>
#include <vector>

namespace r5::oraclesql {

struct RoutineInfo {
    const char* name;  // upper case, dotted
    bool procedure;    // callable only from a PL/SQL block
    int argumentCount;
};

const std::vector<RoutineInfo>& routineCatalog();
const RoutineInfo* findRoutine(const QString& name);  // case-insensitive

}  // namespace r5::oraclesql
