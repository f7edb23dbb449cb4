/*
 * Builds the WHERE clause of a search. The column expression goes into the text, while the trimmed
 * value, wrapped in wildcards for LIKE items, is returned separately for binding to :PESQUISA.
 */
#include "lookup/search_condition.h"

namespace r5::lookup {

namespace {
// The space and every code unit below it count; other whitespace, such as a non-breaking space, is
// kept.
bool isBlankOrControl(QChar c) { return c.unicode() <= 0x20; }

QString parameterRef() { return QStringLiteral(":") + QString::fromLatin1(kSearchParameter); }
}  // namespace

QStringList operatorItems() {
    return {"Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>"};
}

QString trimBlanksAndControls(const QString& text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && isBlankOrControl(text[begin])) ++begin;
    while (end > begin && isBlankOrControl(text[end - 1])) --end;
    return text.mid(begin, end - begin);
}

Predicate Predicado(const QString& operador, const QString& valor) {
    const QString v = trimBlanksAndControls(valor);
    const QString like = "LIKE " + parameterRef() + " ";
    // Example: "Contendo" with "  abc " gives "LIKE :PESQUISA " and "%abc%"; "Iniciado" would bind
    // "abc%".
    if (operador == "Contendo") return {like, "%" + v + "%"};
    if (operador == "Iniciado") return {like, v + "%"};
    if (operador == "Finalizado") return {like, "%" + v};
    // Any other item becomes the operator itself, so "<=" gives "<= :PESQUISA " with the value
    // only trimmed.
    return {operador + " " + parameterRef() + " ", v};
}

QString quoteIdentifier(const QString& name) {
    QString inner = name;
    // Example: a"b becomes "a""b".
    inner.replace('"', "\"\"");
    return '"' + inner + '"';
}

Predicate searchClause(const QString& column, CaseOption caseOption, const QString& operador,
                       const QString& valor) {
    QString expression = quoteIdentifier(column);
    QString value = valor;
    switch (caseOption) {
        case CaseOption::Upper:
            expression = "Upper(" + expression + ")";
            // The value is folded to match the folded column, so Upper with Contendo and "ab"
            // binds "%AB%".
            value = value.toUpper();
            break;
        case CaseOption::Lower:
            expression = "Lower(" + expression + ")";
            value = value.toLower();
            break;
        case CaseOption::Identical:
            break;
    }
    const Predicate p = Predicado(operador, value);
    return {"WHERE " + expression + " " + p.condition, p.value};
}

}  // namespace r5::lookup
