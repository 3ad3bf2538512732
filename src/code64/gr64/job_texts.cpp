// The process-wide job-text table of escape 122 and its lock.
#include "gr64/job_texts.hpp"

#include <cstring>
#include <iterator>

namespace {

// The last row keeps key 0 and ends every walk. The table is zero-initialised, so row 0's key
// stays 0 until the first reset.
JobTextRecord table[kJobTextRows + 1];

}  // namespace

void GrResetJobTextTable() {
  constexpr uint16_t keys[kJobTextRows] = {731, 733, 735};
  for (int i = 0; i < kJobTextRows; ++i) table[i] = JobTextRecord{keys[i], static_cast<uint16_t>(15000 + i), {}};
  table[kJobTextRows] = JobTextRecord{};
}

JobTextRecord *GrGetJobTextTable() {
  // A zero key in row 0 means the table was never reset, so the first access fills it.
  if (table[0].key == 0) GrResetJobTextTable();
  return table;
}

JobTextRecord *GrFindJobText(uint16_t key) {
  for (JobTextRecord *row = GrGetJobTextTable(); row->key != 0; ++row)
    if (row->key == key) return row;
  return nullptr;
}

std::mutex &GrJobTextLock() {
  static std::mutex lock;
  return lock;
}

void GrSetJobTexts(JobTextRecord *rows, const void *records, size_t recordCount) {
  if (rows == nullptr || records == nullptr) return;
  const std::lock_guard<std::mutex> hold(GrJobTextLock());
  const auto *bytes = static_cast<const uint8_t *>(records);
  // The walk stops at the key-0 row, so at most kJobTextRows records are read. Each record is
  // found at its position times sizeof(JobTextRecord), and its text is copied with memcpy because
  // it may lie unaligned.
  for (size_t row = 0; row < recordCount && rows[row].key != 0; ++row) {
    const uint8_t *text = bytes + row * sizeof(JobTextRecord) + offsetof(JobTextRecord, text);
    std::memcpy(rows[row].text, text, sizeof rows[row].text);
    rows[row].text[std::size(rows[row].text) - 1] = 0;
  }
}
