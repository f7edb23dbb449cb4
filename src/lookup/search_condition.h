#pragma once
// The search condition of the lookup dialogs. The search value never enters the
// statement text: it is bound to the parameter :PESQUISA, so quotes, comment
// markers or semicolons typed by the user are searched for literally, while
// LIKE wildcards (% and _) keep their meaning.
#include <QString>
#include <QStringList>

namespace r5::lookup {

inline constexpr auto kSearchParameter = "PESQUISA";

// Operator items in list order.
QStringList operatorItems();

// How the search column and the search value are folded before comparing.
enum class CaseOption { Upper, Lower, Identical };

struct Predicate {
    QString condition;  // e.g. "LIKE :PESQUISA "
    QString value;      // the value bound to :PESQUISA, e.g. "%ABC%"
    bool operator==(const Predicate&) const = default;
};

// The condition for one operator item and one search value.
Predicate Predicado(const QString& operador, const QString& valor);

// The search clause: "WHERE <column expression> <condition>", with the value
// folded by the case option.
Predicate searchClause(const QString& column, CaseOption caseOption, const QString& operador,
                       const QString& valor);

// A name as a quoted identifier, inner double quotes doubled.
QString quoteIdentifier(const QString& name);

// The text without leading and trailing blanks and control characters.
QString trimBlanksAndControls(const QString& text);

}  // namespace r5::lookup
