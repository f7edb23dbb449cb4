/*
 * Supplies the embedded database's schema names, file paths and DDL texts. The persistent files
 * and the role's schemas come from fixed lists. The longer DDL is read from compiled-in Qt
 * resources, and the resource is registered before each read. The trace and DUAL tables use short
 * inline DDL.
 */
#include "embeddeddb/schema.h"

#include <QDir>
#include <QFile>
#include <vector>

#include "dataaccess/db_error.h"

// Outside any namespace: the macro declares the resource's registration function.
static void initSchemaResources() { Q_INIT_RESOURCE(embeddeddb_sql); }

namespace r5::edb {

const std::vector<SchemaFile>& persistentSchemas() {
    // A function-local static is built once, on the first call; its order is the attach order.
    static const std::vector<SchemaFile> schemas = {{"KORVA_FIS", "korva_fis.sqlite"},
                                                    {"KORVA_PCP", "korva_pcp.sqlite"},
                                                    {"KORVA_PEC", "korva_pec.sqlite"},
                                                    {"KORVA_SEG", "korva_seg.sqlite"}};
    return schemas;
}

// KORVA_SEG is absent here, so a role never attaches it.
QStringList roleSchemas() { return {"KORVA_FIS", "KORVA_PCP", "KORVA_PEC"}; }

QString schemaFilePath(const QString& dir, const char* file) {
    return QDir(dir).filePath(QString::fromLatin1(file));
}

// The DDL lives in resource files beside the driver's code.
static QString schemaResource(const char* name) {
    initSchemaResources();
    // For the name "clausula_in" this opens ":/r5/embeddeddb/sql/clausula_in.sql". A missing
    // resource throws rather than yielding empty DDL.
    QFile file(QStringLiteral(":/r5/embeddeddb/sql/%1.sql").arg(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly))
        throw r5::data::DatabaseError(
            QStringLiteral("Recurso de esquema ausente: %1").arg(file.fileName()));
    return QString::fromUtf8(file.readAll());
}

QString persistentSchemaDdl() { return schemaResource("persistent_schemas"); }

QString clausulaInDdl() { return schemaResource("clausula_in"); }

QString traceDdl() {
    return QStringLiteral(
        "CREATE TABLE KORVA_SESSION.TRACE (SEQ NUMBER(10,0) NOT NULL PRIMARY KEY, SQL_TEXT CLOB);");
}

QString dualDdl() {
    // The single row makes SELECT ... FROM DUAL return exactly one row.
    return QStringLiteral(
        "CREATE TABLE main.DUAL (DUMMY VARCHAR2(1)); INSERT INTO main.DUAL VALUES ('X');");
}

}  // namespace r5::edb
