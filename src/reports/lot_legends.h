#pragma once
// The lot legends' input: each lot's destination codes under key 5 and its anomaly
// codes under key 6 of KORVA.CLAUSULA_IN, one entry of quantity 1 each.
#include <QString>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "dataaccess/connection.h"
#include "dataaccess/dataset.h"
#include "dataaccess/query.h"

namespace r5::reports {

inline constexpr std::int32_t kChaveDestinos = 3;
inline constexpr std::int32_t kChaveLegendaDestinos = 5;
inline constexpr std::int32_t kChaveLegendaAnomalias = 6;

// The rows of the main dataset grouped by the lot's sequence number, built once per
// opening so that each lot footer visits only its own rows.
class LotRowIndex {
  public:
    void build(const r5::data::Dataset& relatorio);
    void clear() { rows_.clear(); }
    const std::vector<int>& rowsOf(std::int32_t sequencia) const;

  private:
    std::unordered_map<std::int32_t, std::vector<int>> rows_;
};

// Stores entries under their keys (InsereLegenda): one lot footer stores hundreds, so they
// are queued and written by one prepared statement in one batch.
class LegendInserter {
  public:
    explicit LegendInserter(r5::data::Connection& connection);
    void add(std::int32_t chave, const QString& valor, double quantidade);
    // Writes the queued entries. An anomaly code (key 6) the table refuses is left out;
    // any other refusal is raised.
    void write();

  private:
    std::unique_ptr<r5::data::DriverStatement> insert_;
    std::vector<std::vector<r5::data::Value>> entries_;
};

// Rewrites keys 5 and 6 from the given rows of the main dataset (columns SIGLA and
// ANOMALIAS). A failed insert of one anomaly code is skipped.
void writeLotLegends(r5::data::Connection& connection, const r5::data::Dataset& relatorio,
                     const std::vector<int>& rows);

}  // namespace r5::reports
