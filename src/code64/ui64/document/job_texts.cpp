// The job-text table of escape 122 and the escape-text library it is
// filled from.
#include "ui64/document/job_texts.hpp"

#include <iterator>

#include "core/driver_folder.hpp"
#include "plat/gdi.h"
#include "plat/module.h"
#include "plat/resource.h"
#include "plat/text.h"
#include "ui64/services/settings/printer_data_records.hpp"

namespace {

constexpr char16_t kLibraryExtension[] = u"dll";

struct TableRow {
  uint16_t key;
  uint16_t stringId;
};
constexpr TableRow kRows[] = {{731, 15000}, {733, 15001}, {735, 15002}, {0, 0}};
static_assert(std::size(kRows) == kJobTextTableRows);

// The help-file name with its extension replaced, into dst of `room`
// characters → false when it does not fit or names more than a file of
// the driver folder.
bool LibraryNameOf(const char16_t *help, char16_t *dst, int room) {
  const int length = lstrlenW(help);
  for (int i = 0; i < length; ++i)
    if (help[i] == u'\\' || help[i] == u'/' || help[i] == u':') return false;
  int stem = length;
  for (int i = length - 1; i >= 0; --i)
    if (help[i] == u'.') {
      stem = i;
      break;
    }
  const int extension = static_cast<int>(std::size(kLibraryExtension)) - 1;
  if (stem + 1 + extension + 1 > room) return false;
  for (int i = 0; i < stem; ++i) dst[i] = help[i];
  dst[stem] = u'.';
  for (int i = 0; i <= extension; ++i) dst[stem + 1 + i] = kLibraryExtension[i];
  return true;
}

}  // namespace

JobTextTable UiEmptyJobTextTable() {
  JobTextTable table{};
  for (int i = 0; i < kJobTextTableRows; ++i) {
    table.rows[i].key = kRows[i].key;
    table.rows[i].stringId = kRows[i].stringId;
  }
  return table;
}

int UiGetEscapeLibraryPath(HANDLE printer, char16_t *dst) {
  dst[0] = 0;
  // One character more than a path holds: a longer name is refused by the
  // read rather than cut.
  char16_t help[kPathChars + 1];
  if (!UisReadHelpFileName(help, sizeof help, printer) || !help[0]) return 0;
  CfgGetDriverDirectoryInto(printer, dst);
  const int folder = lstrlenW(dst);
  if (folder == 0 || !LibraryNameOf(help, dst + folder, kPathChars - folder)) {
    dst[0] = 0;
    return 0;
  }
  return 1;
}

HMODULE UiLoadEscapeStringModule(HANDLE printer, HMODULE *slot) {
  if (*slot) return *slot;
  char16_t path[kPathChars];
  if (!UiGetEscapeLibraryPath(printer, path)) return nullptr;
  *slot = LoadLibraryW(path);
  return *slot;
}

void UiLoadEscapeString(HANDLE printer, HMODULE *slot, uint32_t stringId, char16_t *text, int capacity) {
  if (capacity <= 0) return;
  text[0] = 0;
  HMODULE module = UiLoadEscapeStringModule(printer, slot);
  if (!module) return;
  if (LoadStringW(module, stringId, text, capacity) <= 0) text[0] = 0;
}

void UiFreeModule(HMODULE module) {
  if (module) FreeLibrary(module);
}

void UiFillJobTextTable(HANDLE printer, JobTextTable *table) {
  *table = UiEmptyJobTextTable();
  HMODULE module = nullptr;
  for (JobTextRecord &row : table->rows) {
    if (row.key == 0) break;
    UiLoadEscapeString(printer, &module, row.stringId, row.text, static_cast<int>(std::size(row.text)));
  }
  UiFreeModule(module);
}

void UiSendJobStringsEscape(HANDLE printer, HDC dc) {
  JobTextTable table;
  UiFillJobTextTable(printer, &table);
  ExtEscape(dc, kJobTextEscape, kJobTextTableBytes, reinterpret_cast<const char *>(&table), 0, nullptr);
}
