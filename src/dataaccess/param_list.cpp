/*
 * Stores parameters as an ordered vector of pairs and finds a name by a linear, case-insensitive
 * search. Entries therefore keep their insertion order and the spelling they were first stored
 * with.
 */
#include "dataaccess/param_list.h"

#include <algorithm>

namespace r5::data {

namespace {
auto findEntry(auto& entries, const QString& name) {
    return std::find_if(entries.begin(), entries.end(), [&](const auto& e) {
        return e.first.compare(name, Qt::CaseInsensitive) == 0;
    });
}
}  // namespace

std::optional<QString> ParamList::value(const QString& name) const {
    auto it = findEntry(entries_, name);
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

QString ParamList::valueOr(const QString& name, const QString& fallback) const {
    return value(name).value_or(fallback);
}

bool ParamList::set(const QString& name, const QString& value) {
    auto it = findEntry(entries_, name);
    if (it == entries_.end()) {
        entries_.emplace_back(name, value);
        return true;
    }
    // Setting an existing name keeps its first spelling; an equal value returns false.
    if (it->second == value) return false;
    it->second = value;
    return true;
}

bool ParamList::remove(const QString& name) {
    auto it = findEntry(entries_, name);
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
}

// Names come back in insertion order, with their stored case.
QStringList ParamList::names() const {
    QStringList result;
    for (const auto& e : entries_) result.append(e.first);
    return result;
}

}  // namespace r5::data
