// Choosing a printer's most important current statuses and turning them
// into detail rows (message code, location, detail text).
#pragma once

#include <cstddef>
#include <cstdint>

#include "buffer.hpp"
#include "devdata/devdata.h"
#include "plat/types.h"
#include "status_tables.hpp"

// Whose statuses: the device type (all 32 bits) and the record read. The
// code page is the one texts are produced in; service-call codes copied
// into detail rows are cut on its character boundaries.
struct PatStatusRequest {
  uint32_t device_type;
  const PrnInfoEx *record;
  UINT code_page;
};

// A detail row, 264 bytes.
struct PatStatusDetail {
  int32_t message;
  int32_t location;  // 0 none
  char text[256];
};
static_assert(sizeof(PatStatusDetail) == 264);

// A code's "%lu" text.
constexpr size_t kPatCodeTextSize = 11;
void PatCodeText(int32_t code, char (&text)[kPatCodeTextSize]);

// 1 when the code text matches the pattern: same length, each lower-case
// letter of the pattern standing for any one character.
int PatMatchCode(const char *code_text, const char *pattern);
// 1 for codes above 40000 and below 50000, and for 10002 (offline).
int PatIsErrorStatus(int32_t code);
// The priority of a code: an exact row first, else the first pattern row;
// 0 and kPatNoPriority when neither.
int PatFindPriority(const PatTable<PatPriorityRow> &table, int32_t code, uint16_t *priority);

// Fills `codes` (uint32_t elements) with the codes of the best priority,
// in ascending unsigned order (so -254, no response, comes last). 0,
// PAT_ERROR_MISSING when the type has no priority table, or 8 when memory
// runs out.
uint32_t PatSelectStatus(const PatStatusRequest &request, PatArray *codes);
// Appends the detail rows of one code from the view's detail table: rows
// whose code is the code's text, else rows whose pattern matches. 0 or 8.
uint32_t PatCollectStatusRows(const PatStatusRequest &request, int32_t code, PatArray *rows);
// Appends the rows of one code: 40100 and 40800 are built from the record
// (duplex unit; service-call code), the others come from the tables. 0 or 8.
uint32_t PatGetDetailedStatusText(const PatStatusRequest &request, int32_t code, PatArray *rows);
// The selection followed by the rows of every chosen code; stops at the
// first error and returns it.
uint32_t PatSelectStatusForText(const PatStatusRequest &request, PatArray *rows);

// Copies `text` (at most `length` bytes) from its last "SC" to its end into
// out (size bytes with the terminator, whole characters); "" when there is
// no "SC". 0, or 87 for null pointers or a size of 0.
uint32_t PatCopyServiceCallCode(UINT code_page, const char *text, size_t length, char *out, size_t size);
