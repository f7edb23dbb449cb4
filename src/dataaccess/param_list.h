#pragma once
// Connection parameters: name=value entries whose names match without regard to letter case.
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace r5::data {

class ParamList {
  public:
    std::optional<QString> value(const QString& name) const;
    QString valueOr(const QString& name, const QString& fallback = {}) const;
    bool contains(const QString& name) const { return value(name).has_value(); }
    // Returns true when the list changed.
    bool set(const QString& name, const QString& value);
    bool remove(const QString& name);
    void clear() { entries_.clear(); }
    QStringList names() const;
    const std::vector<std::pair<QString, QString>>& entries() const { return entries_; }
    bool operator==(const ParamList&) const = default;

  private:
    std::vector<std::pair<QString, QString>> entries_;
};

}  // namespace r5::data
