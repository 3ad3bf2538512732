#include "gr64/job_texts.hpp"

namespace {

JobTextRecord table[kJobTextRows + 1];

}  // namespace

void GrResetJobTextTable() {
  constexpr uint16_t keys[kJobTextRows] = {731, 733, 735};
  for (int i = 0; i < kJobTextRows; ++i) table[i] = JobTextRecord{keys[i], static_cast<uint16_t>(15000 + i), {}};
  table[kJobTextRows] = JobTextRecord{};
}

JobTextRecord *GrGetJobTextTable() {
  if (table[0].key == 0) GrResetJobTextTable();
  return table;
}

JobTextRecord *GrFindJobText(uint16_t key) {
  for (JobTextRecord *row = GrGetJobTextTable(); row->key != 0; ++row)
    if (row->key == key) return row;
  return nullptr;
}
