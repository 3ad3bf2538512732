// The job texts melvui sends by escape 122 (header and footer page forms of
// item 111 kdmHFPageForm): one table per process, read when a job header
// writes an item of special kind 13.
#pragma once

#include <cstdint>

#pragma pack(push, 2)
struct JobTextRecord {
  uint16_t key;       // option id of a choice; 0 ends the table
  uint16_t stringId;  // the default text's string id
  char16_t text[261];
};
#pragma pack(pop)
static_assert(sizeof(JobTextRecord) == 526);

inline constexpr int kJobTextRows = 3;

// The table: kJobTextRows rows and the terminating row.
JobTextRecord *GrGetJobTextTable();
// Back to the initial rows (keys 731, 733, 735; string ids 15000-15002;
// empty texts).
void GrResetJobTextTable();
// The first row whose key is `key`, or null.
JobTextRecord *GrFindJobText(uint16_t key);
