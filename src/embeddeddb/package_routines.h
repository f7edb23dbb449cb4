#pragma once
// The server's package routines (see routine_catalog.h), computed from the tables
// with statements that each session prepares once.
//
//  KORVA.PKG_KORVA.SET_EMPRESA(n) / GET_EMPRESA   the session's current company
//  KORVA.SET_NLS_PARAMETERS                        Brazilian numeric characters (",.")
//  KORVA.PERMISSAO_EMPRESA(n)                      1 when KORVA_FIS.USUARIO_EMPRESA lets the
//                                                  session's user see company n, else 0
//  KORVA_PEC.PKG_LOTE_ABATE.NOME_PECUARISTA_LOTE(lot)           owner of the lot's farm
//  KORVA_PEC.PKG_LOTE_ABATE.PROPRIEDADE_RURAL_LOTE(lot)         the lot's farm
//  KORVA_PEC.PKG_LOTE_ABATE.PROPRIEDADE_RURAL_LOTE_CIDADE(lot)  "farm - town/UF"
//  KORVA_PEC.PKG_HISTORICO_ANOMALIA.ANOMALIAS_ABATE_ATE_PONTO(record, point, all, band)
//      the distinct reason codes of KORVA_PEC.HISTORICO_ANOMALIA for that carcass and band
//      recorded at inspection points up to `point` (KORVA_PEC.PONTO_CONTROLE.ORDEM), in line
//      order, comma-separated; `all` = 0 leaves out cancelled events (ATIVO = 0); NULL when none.
namespace r5::edb {

class SessionCore;
void registerPackageRoutines(SessionCore& core);

}  // namespace r5::edb
