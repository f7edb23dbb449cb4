#include "embeddeddb/package_routines.h"

#include <QStringList>
#include <cmath>
#include <functional>
#include <optional>

#include "embeddeddb/session_core.h"
#include "oraclesql/routine_catalog.h"

namespace r5::edb {

using r5::oraclesql::findRoutine;
using r5::oraclesql::RoutineInfo;

using r5::data::Value;

namespace {

SessionCore& coreOf(sqlite3_context* ctx) {
    return *static_cast<SessionCore*>(sqlite3_user_data(ctx));
}

Value argument(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            return Value(std::int64_t(sqlite3_value_int64(v)));
        case SQLITE_FLOAT:
            return Value(sqlite3_value_double(v));
        case SQLITE_TEXT:
            return Value(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                                           sqlite3_value_bytes(v)));
        default:
            return Value();
    }
}

// Runs a cached statement with the routine's arguments and hands each row to `row`.
template <typename RowFn>
void query(sqlite3_context* ctx, const char* sql, const std::vector<Value>& args, RowFn row) {
    SessionCore& core = coreOf(ctx);
    SqlStatement& stmt = core.internalStatement(QString::fromLatin1(sql));
    SessionCore::InternalScope internal(core);
    stmt.reset();
    stmt.bindAll(args);
    while (stmt.step()) row(stmt);
    stmt.reset();
}

void guarded(sqlite3_context* ctx, const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

void setEmpresa(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const Value v = argument(argv[0]);
    coreOf(ctx).state().company = v.isNull() ? std::nullopt : std::optional<double>(v.toDouble());
    sqlite3_result_null(ctx);
}

void getEmpresa(sqlite3_context* ctx, int, sqlite3_value**) {
    const auto& company = coreOf(ctx).state().company;
    if (!company) return sqlite3_result_null(ctx);
    // Whole codes as integers, where the conversion is defined; others as they are.
    const bool whole = *company == std::trunc(*company) && std::abs(*company) < 9.2e18;
    resultValue(ctx, whole ? Value(std::int64_t(*company)) : Value(*company));
}

void setNlsParameters(sqlite3_context* ctx, int, sqlite3_value**) {
    coreOf(ctx).state().nls = NlsSettings{',', '.'};
    sqlite3_result_null(ctx);
}

void permissaoEmpresa(sqlite3_context* ctx, int, sqlite3_value** argv) {
    guarded(ctx, [&] {
        int allowed = 0;
        query(ctx,
              "SELECT 1 FROM KORVA_FIS.USUARIO_EMPRESA WHERE NOME_USUARIO = ?1 AND CODIGO_EMPRESA "
              "= ?2",
              {coreOf(ctx).state().userName, argument(argv[0])},
              [&](SqlStatement&) { allowed = 1; });
        sqlite3_result_int(ctx, allowed);
    });
}

const char* kLotFarmSql =
    "SELECT P.NOME, PR.NOME, C.NOME, C.UF FROM KORVA_PEC.LOTE_ABATE L "
    "JOIN KORVA_PEC.PROPRIEDADE_RURAL PR ON PR.ID_PROPRIEDADE_RURAL = L.ID_PROPRIEDADE_RURAL "
    "JOIN KORVA_PEC.PECUARISTA P ON P.ID_PECUARISTA = PR.ID_PECUARISTA "
    "LEFT JOIN KORVA_FIS.CIDADE C ON C.ID_CIDADE = PR.ID_CIDADE "
    "WHERE L.ID_LOTE_ABATE = ?1";

enum class LotText { Farmer, Farm, FarmWithTown };

template <LotText What>
void lotText(sqlite3_context* ctx, int, sqlite3_value** argv) {
    guarded(ctx, [&] {
        QString text;
        query(ctx, kLotFarmSql, {argument(argv[0])}, [&](SqlStatement& s) {
            if (What == LotText::Farmer) text = s.text(0);
            if (What == LotText::Farm) text = s.text(1);
            if (What == LotText::FarmWithTown) {
                text = s.text(1);
                if (!s.isNull(2)) text += " - " + s.text(2) + "/" + s.text(3);
            }
        });
        resultValue(ctx, Value(text));
    });
}

void anomaliasAtePonto(sqlite3_context* ctx, int, sqlite3_value** argv) {
    guarded(ctx, [&] {
        bool pointKnown = false;
        query(ctx, "SELECT 1 FROM KORVA_PEC.PONTO_CONTROLE WHERE SIGLA = ?1", {argument(argv[1])},
              [&](SqlStatement&) { pointKnown = true; });
        if (!pointKnown) {
            sqlite3_result_error(ctx, "ORA-20001: ponto de controle inexistente", -1);
            return;
        }
        QStringList codes;
        query(ctx,
              "SELECT H.MOTIVO_DESCLASSIFICACAO FROM KORVA_PEC.HISTORICO_ANOMALIA H "
              "JOIN KORVA_PEC.PONTO_CONTROLE P ON P.SIGLA = H.PONTO "
              "WHERE H.ID_REGISTRO_ABATE = ?1 AND H.BANDA = ?4 AND (?3 = 1 OR H.ATIVO = 1) "
              "AND P.ORDEM <= (SELECT ORDEM FROM KORVA_PEC.PONTO_CONTROLE WHERE SIGLA = ?2) "
              "ORDER BY P.ORDEM, H.ID_HISTORICO_ANOMALIA",
              {argument(argv[0]), argument(argv[1]), argument(argv[2]), argument(argv[3])},
              [&](SqlStatement& s) {
                  const QString code = s.text(0);
                  if (!codes.contains(code)) codes << code;
              });
        resultValue(ctx, Value(codes.join(',')));
    });
}

struct Routine {
    const char* name;
    void (*function)(sqlite3_context*, int, sqlite3_value**);
};

const Routine kRoutines[] = {
    {"KORVA.PKG_KORVA.SET_EMPRESA", setEmpresa},
    {"KORVA.PKG_KORVA.GET_EMPRESA", getEmpresa},
    {"KORVA.SET_NLS_PARAMETERS", setNlsParameters},
    {"KORVA.PERMISSAO_EMPRESA", permissaoEmpresa},
    {"KORVA_PEC.PKG_LOTE_ABATE.NOME_PECUARISTA_LOTE", lotText<LotText::Farmer>},
    {"KORVA_PEC.PKG_LOTE_ABATE.PROPRIEDADE_RURAL_LOTE", lotText<LotText::Farm>},
    {"KORVA_PEC.PKG_LOTE_ABATE.PROPRIEDADE_RURAL_LOTE_CIDADE", lotText<LotText::FarmWithTown>},
    {"KORVA_PEC.PKG_HISTORICO_ANOMALIA.ANOMALIAS_ABATE_ATE_PONTO", anomaliasAtePonto},
};

}  // namespace

void registerPackageRoutines(SessionCore& core) {
    for (const Routine& r : kRoutines) {
        const RoutineInfo* info = findRoutine(QString::fromLatin1(r.name));
        sqlite3_create_function_v2(core.db(), r.name, info->argumentCount, SQLITE_UTF8, &core,
                                   r.function, nullptr, nullptr, nullptr);
    }
}

}  // namespace r5::edb
