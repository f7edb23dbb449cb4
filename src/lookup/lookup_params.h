#pragma once
// Parameters the caller fills before each call of the lookup dialogs.
#include <QString>

namespace r5::lookup {

// pgSingle: pick a row, no search panel; pgWordSearch: pick a row with the search panel.
enum pgStyle { pgSingle, pgWordSearch };

struct TParametrosPesquisa {
    QString Sql;              // the caller's SELECT, without a trailing semicolon
    int ResultField = 1;      // kept for callers; the result column is fixed
    int DefaultField = 2;     // 1-based entry of the search column list
    int DefaultOperator = 3;  // 1-based entry of the operator list ("Contendo")
    QString nomeCampoAtivo;   // upper-case name of the active-flag column; empty: detect
    pgStyle Style = pgWordSearch;
    bool utilizaMultiplasSelecao = false;

    bool operator==(const TParametrosPesquisa&) const = default;
};

}  // namespace r5::lookup
