/*
 * Shared routines, each building a temporary Query on a connection: the current company's logo,
 * the server time, and storing or deleting values under a key in CLAUSULA_IN. Every variant
 * without a connection argument forwards to mainConnection(), which throws when the data module is
 * gone. The logo path strips an optional 8-byte header before decoding a BMP and turns any failure
 * into no image. ReplaceInSQL and ReplaceAllText rewrite query text line by line.
 */
#include "session/korva7.h"

#include <QtEndian>

#include "dataaccess/dataset.h"
#include "session/global_library.h"
#include "session/session_error.h"

namespace r5::session {

using r5::data::Connection;
using r5::data::Dataset;
using r5::data::DateTime;
using r5::data::Query;

namespace {

constexpr int kLogoHeaderSize = 8;

// True when the first 8 bytes are a header: count 1, type 0x0100, length of the rest.
bool hasLogoHeader(const QByteArray& bytes) {
    // Fewer than 8 bytes can hold no header, so such bytes are decoded whole.
    if (bytes.size() < kLogoHeaderSize) return false;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    return qFromLittleEndian<quint16>(p) == 1 && qFromLittleEndian<quint16>(p + 2) == 0x0100 &&
           qFromLittleEndian<quint32>(p + 4) == quint32(bytes.size() - kLogoHeaderSize);
}

}  // namespace

std::optional<QImage> logoFromBytes(const QByteArray& bytes) {
    const QByteArray picture = hasLogoHeader(bytes) ? bytes.mid(kLogoHeaderSize) : bytes;
    QImage image;
    // Only the BMP decoder is tried.
    if (!image.loadFromData(picture, "BMP")) return std::nullopt;
    return image;
}

std::optional<QImage> GetLogotipoEmpresa() {
    try {
        // The SessionError from mainConnection is caught here, just like query errors.
        return GetLogotipoEmpresa(mainConnection());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<QImage> GetLogotipoEmpresa(Connection& connection) {
    try {
        Query query(connection);
        query.addLine("SELECT LOGOTIPO FROM KORVA_FIS.EMPRESA");
        query.addLine(" WHERE CODIGO_EMPRESA = KORVA.PKG_KORVA.GET_EMPRESA");
        Dataset result(query);
        result.open();
        // A missing row for the current company and a null LOGOTIPO both give no image.
        if (result.isEmpty()) return std::nullopt;
        const auto logo = result.fieldByName("LOGOTIPO");
        if (logo.isNull()) return std::nullopt;
        return logoFromBytes(logo.asBytes());
    } catch (const std::exception&) {
        return std::nullopt;  // a missing logo never stops the report
    }
}

DateTime GetDataServidor() { return GetDataServidor(mainConnection()); }

DateTime GetDataServidor(Connection& connection) {
    Query query(connection);
    query.setText("SELECT SYSDATE \"Data\" FROM DUAL");
    Dataset result(query);
    result.open();
    // The alias is quoted so Oracle keeps its case and fieldByName("Data") finds it.
    return result.fieldByName("Data").asDateTime();
}

void DeleteClausulaIn(std::int32_t chave) { DeleteClausulaIn(mainConnection(), chave); }

void DeleteClausulaIn(Connection& connection, std::int32_t chave) {
    Query query(connection);
    query.setText("DELETE KORVA.CLAUSULA_IN WHERE CHAVE = :Chave");
    query.setInteger("Chave", chave);
    query.execute();
}

std::optional<QString> clausulaInColumnLine(VarType type) {
    switch (type) {
        case VarType::Smallint:
        case VarType::Integer:
        case VarType::Single:
        case VarType::Double:
        case VarType::Currency:
        case VarType::Byte:
            // All numeric tags share the NUMERO column; each line also closes the column list with
            // ')'.
            return QString("NUMERO ) ");
        case VarType::Date:
            return QString("DATA )");
        case VarType::String:
        case VarType::UString:
            return QString("CARACTER ) ");
        // Every other tag gets none, so InsertClausulaIn fails before building a query.
        default:
            return std::nullopt;
    }
}

void InsertClausulaIn(std::int32_t chave, const TaggedValue& dados) {
    InsertClausulaIn(mainConnection(), chave, dados);
}

void InsertClausulaIn(Connection& connection, std::int32_t chave, const TaggedValue& dados) {
    const auto column = clausulaInColumnLine(dados.type());
    if (!column) throw SessionError("Tipo de dado inválido!");
    Query query(connection);
    query.addLine("INSERT INTO KORVA.CLAUSULA_IN ( CHAVE , ");
    // Joined, the lines read "INSERT INTO KORVA.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( :CHAVE ,
    // :DADOS )" for a numeric tag.
    query.addLine(*column);
    query.addLine("VALUES ( :CHAVE , :DADOS )");
    query.setInteger("CHAVE", chave);
    query.bind("DADOS", dados.value());
    query.execute();
}

void ReplaceInSQL(Query& query, const QString& marker, const QString& replacement) {
    // Edits the query's own list of lines in place.
    ReplaceInSQL(query.sql(), marker, replacement);
}

void ReplaceInSQL(QStringList& lines, const QString& marker, const QString& replacement) {
    const qsizetype count = lines.size();
    for (qsizetype i = 0; i < count; ++i) lines[i] = ReplaceAllText(lines[i], marker, replacement);
}

QString ReplaceAllText(const QString& text, const QString& pattern, const QString& replacement) {
    // Without this guard an empty pattern would match at every position.
    if (pattern.isEmpty()) return text;
    QString result;
    qsizetype from = 0;
    // The search resumes in the source just past the replaced text: pattern "aa" in "aaa" with "b"
    // gives "ba".
    for (qsizetype at; (at = text.indexOf(pattern, from, Qt::CaseSensitive)) >= 0;
         from = at + pattern.size())
        result += text.mid(from, at - from) + replacement;
    result += text.mid(from);
    return result;
}

}  // namespace r5::session
