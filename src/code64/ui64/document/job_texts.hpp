// The job texts melvui hands the graphics driver at a document's start:
// three localised texts from the escape-text library (the printer's
// help-file name with the extension "dll", in the driver folder), sent as
// the job-text table of escape 122.
//
// The library's name is the "HelpFileName" printer data with the part after
// its last '.' replaced by "dll"; a name without a '.' gets ".dll"
// appended. A name that does not fit the 260-character path beside the
// driver folder gives no library (cutting it could name another library),
// and the texts stay empty. So does a name with a folder or drive part
// ('\\', '/', ':'): loading a library runs it, and only the driver
// folder's own files are the driver's.
#pragma once

#include <cstdint>

#include "core/job_text_record.hpp"
#include "plat/types.h"

inline constexpr int kJobTextEscape = 122;
inline constexpr int kJobTextTableRows = 4;  // three texts and the end row
inline constexpr int kJobTextTableBytes = kJobTextTableRows * static_cast<int>(sizeof(JobTextRecord));

struct JobTextTable {
  JobTextRecord rows[kJobTextTableRows];
};
static_assert(sizeof(JobTextTable) == 2104);

// The table's keys and string ids with empty texts.
JobTextTable UiEmptyJobTextTable();
// The escape-text library's path into dst (260 characters) → 1; 0 with dst
// empty when "HelpFileName" cannot be read or the path does not fit.
int UiGetEscapeLibraryPath(HANDLE printer, char16_t *dst);
// The library in *slot, loading it on first use → the handle, or null when
// it cannot be loaded.
HMODULE UiLoadEscapeStringModule(HANDLE printer, HMODULE *slot);
// Empties text (capacity characters), loads the library into the empty slot
// and, when it is there, the string into text (at most capacity - 1
// characters).
void UiLoadEscapeString(HANDLE printer, HMODULE *slot, uint32_t stringId, char16_t *text, int capacity);
// Frees a loaded library; null does nothing.
void UiFreeModule(HMODULE module);
// The table with the texts of the printer's escape-text library (empty ones
// without it), the library loaded once and freed.
void UiFillJobTextTable(HANDLE printer, JobTextTable *table);
// The filled table sent to the device context by escape 122; its answer is
// not looked at.
void UiSendJobStringsEscape(HANDLE printer, HDC dc);
