// The record of the job-text table melvui hands melvgr by escape 122: a
// wire format between the two libraries, 526 bytes, little-endian, fields
// back to back.
#pragma once

#include <cstdint>

#pragma pack(push, 2)
struct JobTextRecord {
  uint16_t key;       // the settings choice whose value text the record carries; 0 ends the table
  uint16_t stringId;  // the string resource that holds the text
  char16_t text[261];  // at most 260 characters and the terminator
};
#pragma pack(pop)
static_assert(sizeof(JobTextRecord) == 526);

inline constexpr int kJobTextChars = 260;  // text characters a record carries
