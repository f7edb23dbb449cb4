#pragma once
// The per-lot counts of the main dataset, counted over its rows once they are read: on each
// row CONFORME and NAO_CONFORME (the number of the lot's rows in the row's own situation,
// 0 in the other one) and TOTAL_CONFORME and TOTAL_NAO_CONFORME (the lot's rows in each).
// Counting here spares the statement two window levels, each a sort of the whole day.

namespace r5::data {
class Dataset;
}

namespace r5::reports {

// Adds the four columns to the open dataset, from its ID_LOTE_ABATE and SITUACAO.
void addLotCounts(r5::data::Dataset& rows);

}  // namespace r5::reports
