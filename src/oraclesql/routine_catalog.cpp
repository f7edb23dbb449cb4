/*
 * Holds the fixed list of known package routines, each with a procedure flag and an argument
 * count, and looks them up by name without regard to case. findRoutine returns a pointer into the
 * static list, or nullptr.
 */
#include "oraclesql/routine_catalog.h"

namespace r5::oraclesql {

const std::vector<RoutineInfo>& routineCatalog() {
    static const std::vector<RoutineInfo> catalog = {
        {"KORVA.PKG_KORVA.SET_EMPRESA", true, 1},
        {"KORVA.PKG_KORVA.GET_EMPRESA", false, 0},
        {"KORVA.SET_NLS_PARAMETERS", true, 0},
        {"KORVA.PERMISSAO_EMPRESA", false, 1},
        {"KORVA_PEC.PKG_LOTE_ABATE.NOME_PECUARISTA_LOTE", false, 1},
        {"KORVA_PEC.PKG_LOTE_ABATE.PROPRIEDADE_RURAL_LOTE", false, 1},
        {"KORVA_PEC.PKG_LOTE_ABATE.PROPRIEDADE_RURAL_LOTE_CIDADE", false, 1},
        {"KORVA_PEC.PKG_HISTORICO_ANOMALIA.ANOMALIAS_ABATE_ATE_PONTO", false, 4},
    };
    return catalog;
}

const RoutineInfo* findRoutine(const QString& name) {
    // Linear scan; the first case-insensitive match wins.
    for (const RoutineInfo& r : routineCatalog()) {
        if (name.compare(QLatin1String(r.name), Qt::CaseInsensitive) == 0) return &r;
    }
    return nullptr;
}

}  // namespace r5::oraclesql
