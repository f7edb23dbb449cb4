#include "embeddeddb/package_routines.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <stdexcept>
#include <tuple>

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

// Binds a routine's argument as SQLite holds it, without a detour through text; an empty
// text is NULL, as the server stores it.
void bindArgument(sqlite3_stmt* stmt, int index, sqlite3_value* v) {
    const int rc = sqlite3_value_type(v) == SQLITE_TEXT && sqlite3_value_bytes(v) == 0
                       ? sqlite3_bind_null(stmt, index)
                       : sqlite3_bind_value(stmt, index, v);
    if (rc != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(sqlite3_db_handle(stmt)));
}

// Runs a statement kept prepared for the session with the arguments as given and hands each
// row's statement to `row`.
template <typename BindFn, typename RowFn>
void queryRaw(sqlite3_context* ctx, const char* sql, BindFn bind, RowFn row) {
    SessionCore& core = coreOf(ctx);
    SqlStatement& stmt = core.internalStatement(sql);
    SessionCore::InternalScope internal(core);
    stmt.reset();
    bind(stmt.get());
    while (stmt.step()) row(stmt.get());
    stmt.reset();
}

QByteArray columnBytes(sqlite3_stmt* stmt, int index) {
    return QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(stmt, index)),
                      sqlite3_column_bytes(stmt, index));
}

void resultBytes(sqlite3_context* ctx, const QByteArray& utf8) {
    if (utf8.isEmpty()) return sqlite3_result_null(ctx);  // Oracle: '' is NULL
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

const char* const kLotFarmSql =
    "SELECT P.NOME, PR.NOME, C.NOME, C.UF FROM KORVA_PEC.LOTE_ABATE L "
    "JOIN KORVA_PEC.PROPRIEDADE_RURAL PR ON PR.ID_PROPRIEDADE_RURAL = L.ID_PROPRIEDADE_RURAL "
    "JOIN KORVA_PEC.PECUARISTA P ON P.ID_PECUARISTA = PR.ID_PECUARISTA "
    "LEFT JOIN KORVA_FIS.CIDADE C ON C.ID_CIDADE = PR.ID_CIDADE "
    "WHERE L.ID_LOTE_ABATE = ?1";

enum class LotText { Farmer, Farm, FarmWithTown };

// The three texts of a lot: the farmer, the farm, the farm with its town ("farm - town/UF").
std::array<QByteArray, 3> readLotTexts(sqlite3_context* ctx, sqlite3_value* lot) {
    std::array<QByteArray, 3> texts;
    queryRaw(
        ctx, kLotFarmSql, [&](sqlite3_stmt* s) { bindArgument(s, 1, lot); },
        [&](sqlite3_stmt* s) {
            texts[0] = columnBytes(s, 0);
            texts[1] = columnBytes(s, 1);
            texts[2] = texts[1];
            if (sqlite3_column_type(s, 2) != SQLITE_NULL)
                texts[2] += " - " + columnBytes(s, 2) + "/" + columnBytes(s, 3);
        });
    return texts;
}

// A report asks for the same lot's texts on every one of its rows: they are read once per
// statement and lot.
template <LotText What>
void lotText(sqlite3_context* ctx, int, sqlite3_value** argv) {
    guarded(ctx, [&] {
        const auto index = static_cast<std::size_t>(What);
        if (sqlite3_value_type(argv[0]) != SQLITE_INTEGER)
            return resultBytes(ctx, readLotTexts(ctx, argv[0])[index]);
        auto& cache = coreOf(ctx).routineCache().lotTexts;
        const sqlite3_int64 id = sqlite3_value_int64(argv[0]);
        auto it = cache.find(id);
        if (it == cache.end()) it = cache.emplace(id, readLotTexts(ctx, argv[0])).first;
        resultBytes(ctx, it->second[index]);
    });
}

// The line order of an inspection point; none when the point does not exist.
std::optional<sqlite3_int64> pointOrder(sqlite3_context* ctx, sqlite3_value* point) {
    const auto read = [&] {
        std::optional<sqlite3_int64> order;
        queryRaw(
            ctx, "SELECT ORDEM FROM KORVA_PEC.PONTO_CONTROLE WHERE SIGLA = ?1",
            [&](sqlite3_stmt* s) { bindArgument(s, 1, point); },
            [&](sqlite3_stmt* s) { order = sqlite3_column_int64(s, 0); });
        return order;
    };
    if (sqlite3_value_type(point) != SQLITE_TEXT) return read();
    auto& cache = coreOf(ctx).routineCache().pointOrders;
    const QByteArray key(reinterpret_cast<const char*>(sqlite3_value_text(point)),
                         sqlite3_value_bytes(point));
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.emplace(key, read()).first;
    return it->second;
}

using AnomalyEvent = RoutineCache::AnomalyEvent;

// Each code once, in line order (then the events' order), separated by commas.
QByteArray anomalyCodes(std::vector<const AnomalyEvent*>& events) {
    std::sort(events.begin(), events.end(), [](const AnomalyEvent* a, const AnomalyEvent* b) {
        return std::tie(a->order, a->historyId, a->code) <
               std::tie(b->order, b->historyId, b->code);
    });
    QByteArray codes;
    std::vector<const QByteArray*> seen;
    for (const AnomalyEvent* event : events) {
        if (std::find_if(seen.begin(), seen.end(),
                         [&](const QByteArray* c) { return *c == event->code; }) != seen.end())
            continue;
        if (!seen.empty()) codes += ',';
        codes += event->code;
        seen.push_back(&event->code);
    }
    return codes;
}

// The events of one carcass and band up to a point, read by their own statement.
QByteArray anomaliesOfCarcass(sqlite3_context* ctx, sqlite3_value** argv, sqlite3_int64 order) {
    std::vector<AnomalyEvent> events;
    queryRaw(
        ctx,
        "SELECT P.ORDEM, H.ID_HISTORICO_ANOMALIA, H.MOTIVO_DESCLASSIFICACAO "
        "FROM KORVA_PEC.HISTORICO_ANOMALIA H "
        "JOIN KORVA_PEC.PONTO_CONTROLE P ON P.SIGLA = H.PONTO "
        "WHERE H.ID_REGISTRO_ABATE = ?1 AND H.BANDA = ?2 AND (?3 = 1 OR H.ATIVO = 1) "
        "AND P.ORDEM <= ?4",
        [&](sqlite3_stmt* s) {
            bindArgument(s, 1, argv[0]);
            bindArgument(s, 2, argv[3]);
            bindArgument(s, 3, argv[2]);
            sqlite3_bind_int64(s, 4, order);
        },
        [&](sqlite3_stmt* s) {
            events.push_back({sqlite3_column_int64(s, 0),
                              sqlite3_column_int64(s, 1),
                              {},
                              columnBytes(s, 2),
                              true});
        });
    std::vector<const AnomalyEvent*> chosen;
    for (const AnomalyEvent& e : events) chosen.push_back(&e);
    return anomalyCodes(chosen);
}

// Adds the events up to the point of every carcass of the lot of `carcass`.
void readAnomalyLot(sqlite3_context* ctx, sqlite3_value* carcass, sqlite3_int64 order,
                    RoutineCache::AnomalyLots& lots) {
    if (lots.pointOrder != order) lots = {order, {}};
    queryRaw(
        ctx,
        "SELECT R.ID_REGISTRO_ABATE, H.ID_HISTORICO_ANOMALIA, P.ORDEM, H.BANDA, "
        "H.MOTIVO_DESCLASSIFICACAO, H.ATIVO = 1 "
        "FROM KORVA_PEC.REGISTRO_ABATE R "
        "LEFT JOIN KORVA_PEC.HISTORICO_ANOMALIA H ON H.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE "
        "LEFT JOIN KORVA_PEC.PONTO_CONTROLE P ON P.SIGLA = H.PONTO AND P.ORDEM <= ?2 "
        "WHERE R.ID_LOTE_ABATE = (SELECT C.ID_LOTE_ABATE FROM KORVA_PEC.REGISTRO_ABATE C "
        "WHERE C.ID_REGISTRO_ABATE = ?1)",
        [&](sqlite3_stmt* s) {
            bindArgument(s, 1, carcass);
            sqlite3_bind_int64(s, 2, order);
        },
        [&](sqlite3_stmt* s) {
            auto& events = lots.carcasses[sqlite3_column_int64(s, 0)];
            // No event, or an event past the point or at an unknown point: nothing to list.
            if (sqlite3_column_type(s, 1) == SQLITE_NULL ||
                sqlite3_column_type(s, 2) == SQLITE_NULL)
                return;
            events.push_back({sqlite3_column_int64(s, 2), sqlite3_column_int64(s, 1),
                              columnBytes(s, 3), columnBytes(s, 4), sqlite3_column_int(s, 5) == 1});
        });
}

// The arguments a lot read answers exactly as the carcass's own statement would: a carcass
// key, a band text and an all-events flag given as a number.
bool lotReadFits(sqlite3_value** argv) {
    const int flag = sqlite3_value_type(argv[2]);
    return sqlite3_value_type(argv[0]) == SQLITE_INTEGER &&
           sqlite3_value_type(argv[3]) == SQLITE_TEXT && sqlite3_value_bytes(argv[3]) > 0 &&
           (flag == SQLITE_INTEGER || flag == SQLITE_FLOAT);
}

// A report asks for every carcass of a lot in turn: after a few carcasses read one by one, the
// routine reads the carcass's whole lot, and keeps doing so while lots answer several carcasses
// each (a statement that picks one carcass here and there goes back to reading them one by one).
const std::vector<AnomalyEvent>* lotEvents(sqlite3_context* ctx, sqlite3_value** argv,
                                           sqlite3_int64 order) {
    constexpr int kCarcassReadsFirst = 32;
    constexpr int kAnswersPerLotRead = 4;
    if (!lotReadFits(argv)) return nullptr;
    RoutineCache& cache = coreOf(ctx).routineCache();
    const sqlite3_int64 carcass = sqlite3_value_int64(argv[0]);
    const auto answer = [&]() -> const std::vector<AnomalyEvent>* {
        if (cache.anomalyLots.pointOrder != order) return nullptr;
        const auto it = cache.anomalyLots.carcasses.find(carcass);
        if (it == cache.anomalyLots.carcasses.end()) return nullptr;
        ++cache.anomalyLotAnswers;
        return &it->second;
    };
    if (const auto* events = answer()) return events;
    if (++cache.anomalyCarcassReads <= kCarcassReadsFirst) return nullptr;
    if (cache.anomalyLotReads > 0 &&
        cache.anomalyLotAnswers < cache.anomalyLotReads * kAnswersPerLotRead)
        return nullptr;
    ++cache.anomalyLotReads;
    readAnomalyLot(ctx, argv[0], order, cache.anomalyLots);
    return answer();
}

void anomaliasAtePonto(sqlite3_context* ctx, int, sqlite3_value** argv) {
    guarded(ctx, [&] {
        const std::optional<sqlite3_int64> order = pointOrder(ctx, argv[1]);
        if (!order) {
            sqlite3_result_error(ctx, "ORA-20001: ponto de controle inexistente", -1);
            return;
        }
        const std::vector<AnomalyEvent>* events = lotEvents(ctx, argv, *order);
        if (!events) return resultBytes(ctx, anomaliesOfCarcass(ctx, argv, *order));
        const bool all = sqlite3_value_double(argv[2]) == 1.0;
        const QByteArray band =
            QByteArray::fromRawData(reinterpret_cast<const char*>(sqlite3_value_text(argv[3])),
                                    sqlite3_value_bytes(argv[3]));
        std::vector<const AnomalyEvent*> chosen;
        for (const AnomalyEvent& e : *events)
            if (e.band == band && (all || e.active)) chosen.push_back(&e);
        resultBytes(ctx, anomalyCodes(chosen));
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
        // A function gives one result for the same arguments within a statement, which lets
        // SQLite compute it once where its arguments are constant; a procedure has effects.
        const int flags = SQLITE_UTF8 | (info->procedure ? 0 : SQLITE_DETERMINISTIC);
        sqlite3_create_function_v2(core.db(), r.name, info->argumentCount, flags, &core, r.function,
                                   nullptr, nullptr, nullptr);
    }
}

}  // namespace r5::edb
