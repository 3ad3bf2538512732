// Status ranking, selection and detail rows.
#include "status_select.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "info_record.hpp"
#include "narrow_text.hpp"
#include "plat/errors.h"

namespace {

// Codes whose rows PatGetDetailedStatusText builds itself: 40100's location is 11 when device
// option 1 is present, else 10.
constexpr int32_t kDuplexCoverStatus = 40100;
constexpr int32_t kServiceCallStatus = 40800;
constexpr uint16_t kDuplexUnitOption = 1;
constexpr int32_t kDuplexUnitLocation = 11;
constexpr int32_t kRearCoverLocation = 10;

const PatEngineStatusNode *next_status(const PatEngineStatusNode *node) {
  return reinterpret_cast<const PatEngineStatusNode *>(node->pNext);
}

// Maps the array's failure to ERROR_NOT_ENOUGH_MEMORY.
uint32_t append(PatArray *array, const void *element) {
  return PatArrayAppend(array, element) ? 0 : ERROR_NOT_ENOUGH_MEMORY;
}

// kPatNoPriority when the table has no row for the code; lower numbers win in PatSelectStatus.
uint16_t priority_of(const PatTable<PatPriorityRow> &table, int32_t code) {
  uint16_t priority = kPatNoPriority;
  PatFindPriority(table, code, &priority);
  return priority;
}

// The row of 40800: the service-call code of the first such status.
PatStatusDetail service_call_row(const PatStatusRequest &request) {
  // Message 40800, no location, empty text; the text stays empty when no status carries 40800.
  PatStatusDetail row{kServiceCallStatus, 0, {}};
  for (const PatEngineStatusNode *node = request.record->pEngineStatus; node != nullptr; node = next_status(node)) {
    if (node->lCode != kServiceCallStatus) continue;
    // strnlen keeps the read inside szDetail even without a terminator.
    PatCopyServiceCallCode(request.code_page, node->szDetail, strnlen(node->szDetail, sizeof node->szDetail),
                           row.text, sizeof row.text);
    break;
  }
  return row;
}

}  // namespace

void PatCodeText(int32_t code, char (&text)[kPatCodeTextSize]) {
  // The code is printed as unsigned, so negatives become large: -254 gives "4294967042", ten
  // digits plus the terminator.
  std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(static_cast<uint32_t>(code)));
}

int PatMatchCode(const char *code_text, const char *pattern) {
  // A length mismatch fails at once: pattern "40x00" matches "40100" but not "4010".
  if (std::strlen(code_text) != std::strlen(pattern)) return 0;
  for (size_t i = 0; pattern[i] != '\0'; ++i) {
    const bool wildcard = pattern[i] >= 'a' && pattern[i] <= 'z';
    if (!wildcard && pattern[i] != code_text[i]) return 0;
  }
  return 1;
}

int PatIsErrorStatus(int32_t code) { return (code > 40000 && code < 50000) || code == 10002 ? 1 : 0; }

int PatFindPriority(const PatTable<PatPriorityRow> &table, int32_t code, uint16_t *priority) {
  char text[kPatCodeTextSize];
  PatCodeText(code, text);
  *priority = kPatNoPriority;
  const PatPriorityRow *end = table.rows + table.count;
  const PatPriorityRow *found =
      std::find_if(table.rows, end, [&](const PatPriorityRow &row) { return std::strcmp(row.code, text) == 0; });
  if (found == end)
    found = std::find_if(table.rows, end, [&](const PatPriorityRow &row) { return PatMatchCode(text, row.code); });
  if (found == end) return 0;
  *priority = found->priority;
  return 1;
}

uint32_t PatSelectStatus(const PatStatusRequest &request, PatArray *codes) {
  const PatTable<PatPriorityRow> *table = PatFindPriorityTable(request.device_type);
  if (table == nullptr) return PAT_ERROR_MISSING;
  const PrnInfoEx &record = *request.record;
  // First pass: the lowest priority among all statuses and the no-response code. When nothing is
  // found, best stays kPatNoPriority and every unlisted status is then selected.
  uint16_t best = kPatNoPriority;
  for (const PatEngineStatusNode *node = record.pEngineStatus; node != nullptr; node = next_status(node))
    best = std::min(best, priority_of(*table, node->lCode));
  if (record.bNoResponse) best = std::min(best, priority_of(*table, kPatNoResponse));

  // Second pass appends each status of the best priority in list order: priorities 3, 5, 3 select
  // both codes of priority 3.
  for (const PatEngineStatusNode *node = record.pEngineStatus; node != nullptr; node = next_status(node)) {
    const auto code = static_cast<uint32_t>(node->lCode);
    if (priority_of(*table, node->lCode) == best && append(codes, &code) != 0) return ERROR_NOT_ENOUGH_MEMORY;
  }
  if (record.bNoResponse && priority_of(*table, kPatNoResponse) == best) {
    const auto code = static_cast<uint32_t>(kPatNoResponse);
    if (append(codes, &code) != 0) return ERROR_NOT_ENOUGH_MEMORY;
  }
  const uint32_t count = PatArrayCount(codes);
  if (count > 1) {
    // Array indexes start at 1.
    auto *first = static_cast<uint32_t *>(PatArrayGet(codes, 1));
    std::stable_sort(first, first + count);
  }
  return 0;
}

uint32_t PatCollectStatusRows(const PatStatusRequest &request, int32_t code, PatArray *rows) {
  const PatTable<PatDetailRow> table = PatDetailTable((request.device_type & PAT_ALTERNATE_VIEW) != 0);
  const PatDetailRow *end = table.rows + table.count;
  char text[kPatCodeTextSize];
  PatCodeText(code, text);
  // Decided over the whole table first: either only exact rows or only pattern rows are appended,
  // all matching ones in table order.
  const bool exact = std::any_of(table.rows, end, [&](const PatDetailRow &row) { return std::strcmp(row.code, text) == 0; });
  for (const PatDetailRow *row = table.rows; row != end; ++row) {
    const bool applies = exact ? std::strcmp(row->code, text) == 0 : PatMatchCode(text, row->code) != 0;
    if (!applies) continue;
    // Table rows carry no detail text.
    const PatStatusDetail detail{row->message, row->location, {}};
    if (append(rows, &detail) != 0) return ERROR_NOT_ENOUGH_MEMORY;
  }
  return 0;
}

uint32_t PatGetDetailedStatusText(const PatStatusRequest &request, int32_t code, PatArray *rows) {
  if (code == kDuplexCoverStatus) {
    const bool duplex_unit = PatHasDeviceOption(request.record, kDuplexUnitOption) != 0;
    const PatStatusDetail detail{kDuplexCoverStatus, duplex_unit ? kDuplexUnitLocation : kRearCoverLocation, {}};
    return append(rows, &detail);
  }
  if (code == kServiceCallStatus) {
    const PatStatusDetail detail = service_call_row(request);
    return append(rows, &detail);
  }
  return PatCollectStatusRows(request, code, rows);
}

uint32_t PatSelectStatusForText(const PatStatusRequest &request, PatArray *rows) {
  // Holds uint32_t codes; freed on every path below.
  PatArray *codes = PatCreateArray(sizeof(uint32_t), 8, 1);
  if (codes == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  uint32_t error = PatSelectStatus(request, codes);
  // Codes are read from index 1 on; the first error stops the loop and is returned.
  for (uint32_t i = 1; error == 0 && i <= PatArrayCount(codes); ++i) {
    uint32_t code = 0;
    PatArrayCopyAt(codes, i, &code);
    error = PatGetDetailedStatusText(request, static_cast<int32_t>(code), rows);
  }
  PatFreeArray(codes);
  return error;
}

uint32_t PatCopyServiceCallCode(UINT code_page, const char *text, size_t length, char *out, size_t size) {
  if (text == nullptr || out == nullptr || size == 0) return ERROR_INVALID_PARAMETER;
  // Cleared first, so a text without "SC" yields "".
  out[0] = '\0';
  const char *from = PatFindLastAscii(code_page, text, length, "SC");
  // The copy runs from the last "SC" to the end of the given length, on the code page's character
  // boundaries.
  if (from != nullptr) PatAppendWhole(code_page, out, size, 0, from, length - static_cast<size_t>(from - text));
  return 0;
}
