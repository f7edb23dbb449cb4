#pragma once
// Shared database and text routines. Each database routine runs one statement on a
// temporary query of the given connection (by default Global_Library.DBXConnection).
#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>

#include "dataaccess/connection.h"
#include "dataaccess/query.h"
#include "dataaccess/value.h"
#include "session/tagged_value.h"

namespace r5::session {

// The current company's logo (BMP, with or without the 8-byte header); none on any failure.
std::optional<QImage> GetLogotipoEmpresa();
std::optional<QImage> GetLogotipoEmpresa(r5::data::Connection& connection);
// Decodes logo bytes; none when they are no readable bitmap.
std::optional<QImage> logoFromBytes(const QByteArray& bytes);

// The database server's current date and time.
r5::data::DateTime GetDataServidor();
r5::data::DateTime GetDataServidor(r5::data::Connection& connection);

// Deletes every value stored under `chave` in KORVA.CLAUSULA_IN.
void DeleteClausulaIn(std::int32_t chave);
void DeleteClausulaIn(r5::data::Connection& connection, std::int32_t chave);

// Stores one value under `chave`; its type tag chooses the column. Other tags fail
// with "Tipo de dado inválido!" and nothing is executed.
void InsertClausulaIn(std::int32_t chave, const TaggedValue& dados);
void InsertClausulaIn(r5::data::Connection& connection, std::int32_t chave,
                      const TaggedValue& dados);
// The column line for a type tag, or none for a refused tag.
std::optional<QString> clausulaInColumnLine(VarType type);

// Replaces the marker in every line of the query's text; a marker split across lines stays.
void ReplaceInSQL(r5::data::Query& query, const QString& marker, const QString& replacement);
void ReplaceInSQL(QStringList& lines, const QString& marker, const QString& replacement);

// Replaces every occurrence of `pattern` (exact case, left to right, no overlap);
// the replacement is never searched again; an empty pattern changes nothing.
QString ReplaceAllText(const QString& text, const QString& pattern, const QString& replacement);

}  // namespace r5::session
