#pragma once
// A small destination table in a throw-away embedded database, and a session on it.
#include "dataaccess/connection.h"
#include "support/modal_driver.h"
#include "support/test_database.h"

namespace r5::lookup::test {

using r5::test::messageBoxesDuring;
using r5::test::whenModal;

// The report window's destination lookup statement.
inline const QString kDestinationSql =
    "SELECT 0 SEL, d.sigla \"Destino\", d.descricao \"Descrição\", d.ativo"
    "  FROM korva_pec.destino_abate d"
    " WHERE d.tipo_destino = 'P'"
    "   AND NOT EXISTS (SELECT 1 FROM korva.clausula_in c"
    "                    WHERE c.chave = 3 AND c.caracter = d.sigla)"
    " ORDER BY NVL(prioridade, 999)";

class LookupDatabase {
  public:
    LookupDatabase() {
        r5::edb::AdminConnection admin = db.admin();
        struct Row {
            int id;
            const char* sigla;
            const char* descricao;
            const char* tipo;
            int prioridade;  // 0: none
            int ativo;
        };
        // Order by priority (none last), active only: UE CN HL OB US.
        const Row rows[] = {
            {1, "UE", "União Europeia", "P", 1, 1},  {2, "CN", "China", "P", 2, 1},
            {3, "US", "Estados Unidos", "P", 0, 1},  {4, "RU", "Rússia", "P", 3, 0},
            {5, "MI", "Mercado Interno", "I", 1, 1}, {6, "HL", "Halal_50%", "P", 4, 1},
            {7, "OB", "Mercado D'Oeste", "P", 5, 1},
        };
        for (const Row& r : rows) {
            r5::test::insertRow(
                admin,
                "KORVA_PEC.DESTINO_ABATE(ID_DESTINO_ABATE, SIGLA, DESCRICAO, TIPO_DESTINO, "
                "PRIORIDADE, ATIVO)",
                {std::int64_t{r.id}, r.sigla, r.descricao, r.tipo,
                 r.prioridade ? r5::data::Value(std::int64_t{r.prioridade}) : r5::data::Value(),
                 std::int64_t{r.ativo}});
        }
        db.configure(connection);
    }

    // Statements this session received so far.
    int statementCount() {
        return static_cast<int>(
            r5::test::scalar(connection, "SELECT COUNT(*) FROM KORVA_SESSION.TRACE").toInt64());
    }

    r5::test::TestDatabase db{"lookup"};
    r5::data::Connection connection;
};

}  // namespace r5::lookup::test
