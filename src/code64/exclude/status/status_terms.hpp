// What the status handlers share: the per-code version tables, the status
// switch table, the capability answers taken inside the library, and the
// terms every record uses (a value allowed, a switch turned off, the
// switch-on trial, texts read out of and written into fixed fields).
#pragma once

#include <cstdint>

#include "numeric/command_tables.hpp"
#include "numeric/session.hpp"
#include "plat/devmode.h"

// Handler results.
inline constexpr int32_t kTaken = 1;
inline constexpr int32_t kRefused = -1;

// Last errors of the status interface.
enum StatusError : int32_t {
  kErrNotSupported = MELVDRV_ERROR_NOT_SUPPORTED,
  kErrNoRecord = MELVDRV_ERROR_MISSING_ARGUMENT,
  kErrVersion = MELVDRV_ERROR_RECORD_VERSION,
  kErrRefused = MELVDRV_ERROR_REFUSED,
  kErrFont = MELVDRV_ERROR_FONT,
  kErrNoStamp = MELVDRV_ERROR_NO_STAMP,
  kErrFile = MELVDRV_ERROR_FILE,
  kErrCharacters = MELVDRV_ERROR_CHARACTERS,
  kErrSubCommand = MELVDRV_ERROR_SUBCOMMAND,
  kErrSubCommandGet = MELVDRV_ERROR_SUBCOMMAND_GET,
  kErrAdministrator = MELVDRV_ERROR_ADMINISTRATOR,
  kErrCombination = MELVDRV_ERROR_COMBINATION,
  kErrResource = MELVDRV_ERROR_RESOURCE,
  kErrUserMacro = MELVDRV_ERROR_TS_USER_MACRO,
  kErrSettingsFile = MELVDRV_ERROR_SETTINGS_FILE,
  kErrTerminalServer = MELVDRV_ERROR_TS_JOB_ACTION,
};

// --- Version tables --------------------------------------------------------

struct StatusVersionRow {
  uint32_t size;
  uint32_t minimumVersion;  // the lowest interface version that speaks the layout
};
// The rows of a code's version table indexed by record version (row 0
// empty), with the newest version; null for codes without a table.
const StatusVersionRow *ApiFindVersionTable(StatusCode code, uint32_t *newest);
// The layout a handler takes for a record version: version 0 is version 1,
// a version above the newest is the newest; → the row, or null when the
// layout's minimum interface version is above the session's (refused).
const StatusVersionRow *ApiTakeRecordVersion(StatusCode code, uint32_t version, uint32_t *taken);
// The size of a code's record at a version: the table's row where it has
// one, else the code's fixed size.
uint32_t ApiStatusRecordSize(StatusCode code, uint32_t version);

// --- Switches --------------------------------------------------------------

struct StatusSwitchEntry {
  StatusCode code;
  int32_t item;
  int32_t flags;
};
inline constexpr int32_t kSwitchIgnoreBlocked = 0x1;   // related changes do not count while the switch is blocked
inline constexpr int32_t kSwitchIgnoreCoverOff = 0x2;  // items 122/124 do not count while the switch is off
// The code's row, or null.
const StatusSwitchEntry *ApiFindStatusSwitch(StatusCode code);

// --- Capabilities ----------------------------------------------------------

// Capability N as MELVDrvGetCaps answers it (its frame and mutex).
int32_t ApiAskCapability(ApiSession *session, CapabilityCode code);
// Present: the answer is neither 0 nor -1.
bool ApiHasCapability(ApiSession *session, CapabilityCode code);
// The code's list (count, then fill) contains the value.
bool ApiCapabilityListHas(ApiSession *session, CapabilityCode code, uint32_t value);

// --- Items -----------------------------------------------------------------

uint32_t ApiItem(ApiSession *session, uint16_t id);
void ApiPut(ApiSession *session, uint16_t id, uint32_t value);
// The rules allow the value (the availability verdict 1).
bool ApiAllowed(ApiSession *session, uint16_t id, uint32_t value);
// Offered, and its choice neither excluded nor marked.
bool ApiOfferedAndFree(ApiSession *session, uint16_t id);
// The item stored in the printer's stored settings (one item).
void ApiStoreItem(ApiSession *session, uint16_t id);
// The item read again from the printer's stored settings (printer data
// or the per-printer ini, as the item is kept).
void ApiReloadItem(ApiSession *session, uint16_t id);
// Display units (tenths of a millimetre) as the item's dots, and back.
uint32_t ApiDots(ApiSession *session, uint16_t id, uint32_t units);
uint32_t ApiUnits(ApiSession *session, uint16_t id);
// The device mode's field mask: bits set, bits cleared.
void ApiSetFieldMask(ApiSession *session, uint32_t set, uint32_t clear);
inline constexpr uint32_t kFieldOrientation = DM_ORIENTATION;
inline constexpr uint32_t kFieldPaperSize = DM_PAPERSIZE;
inline constexpr uint32_t kFieldPaperLength = DM_PAPERLENGTH;
inline constexpr uint32_t kFieldPaperWidth = DM_PAPERWIDTH;
inline constexpr uint32_t kFieldCopies = DM_COPIES;
inline constexpr uint32_t kFieldDefaultSource = DM_DEFAULTSOURCE;
inline constexpr uint32_t kFieldColor = DM_COLOR;

// The switch off path: a record whose on flag at +28 is 0 writes 0 into
// the code's switch → true (handled, taken); false when the code has no
// switch or the flag is set.
bool ApiSwitchOffPath(ApiSession *session, StatusCode code, const void *record);
// Writes the switch with the record's on flag (nothing without a switch).
void ApiPutSwitch(ApiSession *session, StatusCode code, const void *record);
// The switch-only verify.
int32_t ApiVerifySwitchOnly(ApiSession *session, StatusCode code, const void *record);
// The switch-on trial of an item's value for a code → true when it passes;
// the device-mode area is put back in every case.
bool ApiTrySwitchOn(ApiSession *session, StatusCode code, uint16_t id, uint32_t value);

// --- Record fields ---------------------------------------------------------

uint32_t ApiField(const void *record, uint32_t offset);
void ApiPutField(void *record, uint32_t offset, uint32_t value);
// A narrow text field: ended inside its width → true.
bool ApiTextEnds(const char *field, uint32_t width);
// A narrow text of the system code page into UTF-16 (size characters with
// the end) → false when it does not fit or convert.
bool ApiTextToWide(const char *field, uint32_t width, char16_t *out, int size);
// A narrow text item into a field of width bytes (cut on a character
// boundary, always ended), and a field's text into the item (cut to the
// item's bytes likewise).
void ApiItemTextToField(ApiSession *session, uint16_t id, char *field, uint32_t width);
void ApiFieldToItemText(ApiSession *session, uint16_t id, const char *field);

// The margin-shift check: the margin switch's node is marked (or, with
// withoutNode, it has none) → the set is refused.
bool ApiMarginShiftRefuses(ApiSession *session, bool withoutNode);
