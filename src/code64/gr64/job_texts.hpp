// The job texts melvui sends by escape 122 (header and footer page forms of
// item 111 kdmHFPageForm): one table per process, read when a job header
// writes an item of special kind 13.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "core/job_text_record.hpp"

inline constexpr int kJobTextRows = 3;

// The table: kJobTextRows rows and the terminating row.
JobTextRecord *GrGetJobTextTable();
// Back to the initial rows (keys 731, 733, 735; string ids 15000-15002;
// empty texts).
void GrResetJobTextTable();
// The first row whose key is `key`, or null.
JobTextRecord *GrFindJobText(uint16_t key);

// Escape 122: copies the text of each received record into the table row
// at the same position, for the rows before the key-0 row and as far as
// recordCount whole records go (keys and string ids stay). The records may
// lie unaligned; a text without its terminator is cut to 260 characters.
// Holds GrJobTextLock while it writes.
void GrSetJobTexts(JobTextRecord *table, const void *records, size_t recordCount);
// The one lock of the table for the whole process: held while the table is
// written and around each whole expansion that reads it, so a job header
// never sees half of one escape's texts.
std::mutex &GrJobTextLock();
