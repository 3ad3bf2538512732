// The small services the capability handlers, the device-mode rebuild and
// the status handlers of the numeric interface share: the driver data ini's
// interface keys, session snapshots, availability tests of items, controls
// and values, value and name lists of an item's node, narrow file-name and
// path tests, the font test, fix-ups of related items, the user-code
// fields, and the chapter and colour-profile operations.
//
// Tests answer 1 or 0 (0 for a missing node, page, control or file); lists
// answer a count or -1. Narrow text is in the system code page and every
// walk over it is double-byte aware.
#pragma once

#include <cstdint>

#include "core/dialog_ids.hpp"
#include "core/settings_context.hpp"
#include "numeric/codes.hpp"
#include "plat/spooler.h"

struct ApiSession;
struct DescriptionNode;
struct ItemDescriptor;

// --- The driver data ini ---------------------------------------------------

// "MELVAPIFunc1" bits.
inline constexpr uint32_t kApiFlagWatermark128 = 0x1;   // capability 30 offers kind 128
inline constexpr uint32_t kApiFlagColorMode255 = 0x2;   // capability 61 appends 255
inline constexpr uint32_t kApiFlagFunctionBit2 = 0x4;  // answered by capability 57
inline constexpr uint32_t kApiFlagPageSeparation = 0x200;  // capability 118, status 73

// The driver data ini of the printer's driver into buffer (size characters):
// the model's name as it is when it names a drive ("X:..."), else the
// driver's folder + the name; the bare name when the driver cannot be
// asked. → the length, 0 when nothing fits.
int ApiGetDriverIniPath(HANDLE printer, char16_t *buffer, int size);
// The driver data ini's "MELVAPIVer" (-1 without it or without a path) and
// "MELVAPIFunc1" (0 likewise); a value that is no number reads as 0.
int32_t ApiReadApiVersion(HANDLE printer);
uint32_t ApiReadApiFlags(HANDLE printer);
// Any bit of the mask set in the flags of the context's printer.
int ApiHasApiFlag(SettingsContext *context, uint32_t mask);

// --- Snapshots -------------------------------------------------------------

// A copy of the device-mode area (or of area 3) of the current buffer, or
// null; the restore writes it back when apply is non-zero and frees it in
// either case (null does nothing).
uint8_t *ApiSnapshotSettings(SettingsContext *context);
void ApiRestoreSettings(SettingsContext *context, uint8_t *snapshot, int apply);
uint8_t *ApiSnapshotArea3(SettingsContext *context);
void ApiRestoreArea3(SettingsContext *context, uint8_t *snapshot, int apply);

// --- Availability ----------------------------------------------------------

// ApiFindItemNode (core/description/node_queries.hpp) finds an item's node
// through the item-control table. This stores the node named like the
// control of an item's row into the control → the node, or null.
DescriptionNode *ApiBindItemControlNode(uint16_t item, SettingsContext *context);
// The item has a node, a control of some page (or of the page given) carries
// the node's name, and the node's choice 0 is not excluded.
int ApiIsItemAvailable(SettingsContext *context, uint16_t item);
int ApiIsItemAvailableOnPage(SettingsContext *context, uint16_t item, PageId page);
// Mode bits of ApiIsItemOffered and ApiIsControlUsable.
inline constexpr uint32_t kOfferedNotExcluded = 0x1;
inline constexpr uint32_t kOfferedNotMarked = 0x2;
// The item has an active node (kind not TypeUnknown) and ApiFindItemNode
// finds one; with mode bit 0 the value's choice is not excluded, with bit 1
// not marked.
int ApiIsItemOffered(SettingsContext *context, uint16_t item, uint32_t value, uint32_t mode);
// The page's control exists and carries a rule (its name); with mode bit 0
// the rule's choice-0 exclusion does not hold, with bit 1 its mark.
int ApiIsControlUsable(SettingsContext *context, PageId page, ControlId control, uint32_t mode);
int ApiIsTerminalServerSession(SettingsContext *context);  // kdmTSE set
int ApiIsRestrictedTerminalUser(SettingsContext *context); // kdmTSE set, kdmAdmin clear
int ApiIsUserMacro160(SettingsContext *context);           // kdmUseUserMacro on, kdmUserPrintMacro 160
// The n-up or duplex code while kdmFuncSelectMargin is on.
int ApiIsMarginKind(SettingsContext *context, StatusCode code);
// kdmFuncSelectMargin, after resetting the margin items when it is off.
uint32_t ApiEnsureMarginItems(SettingsContext *context);
// Whether the first alert that fires on the item's node (with mode 1 after
// setting the item to the value) shows the message whose text is
// messageWord; mode 1 puts the item back only on a match (a caller relies
// on the trial value staying otherwise).
int ApiAlertMatches(SettingsContext *context, uint16_t item, uint16_t messageWord, uint32_t value, int mode);
// The item a colour setting is written to: its per-object variant while
// kdmAdjustMode is 1 (by kdmAdjustObject 0, 1, 2), else the item itself.
uint16_t ApiMapAdjustedItem(SettingsContext *context, uint16_t item);

// --- Value and name lists of an item's list node ---------------------------

// The public value of each choice (mode 1: leaving out excluded and marked
// ones), or the choice's name (its string) in slots of `slot` characters;
// at most `capacity` entries are written, the answer is the whole count;
// -1 when the node is no list with choices or a choice has no public value.
int ApiListOfferedValues(SettingsContext *context, uint16_t *out, uint32_t capacity, uint16_t item, int mode);
int ApiListOfferedNames(SettingsContext *context, char16_t *out, uint32_t capacity, uint32_t slot, uint16_t item,
                        int mode);
// The option id of the first choice whose public value is the given one;
// 0 when there is none or a choice has no public value; for a node that is
// no list with choices 0, or 0xFFFF0000 when its kind has bit 15 set.
uint32_t ApiFindChoiceByPublicValue(SettingsContext *context, uint16_t item, uint32_t publicValue);

// --- Narrow text and files -------------------------------------------------

int ApiIsAlphanumeric(const char *text);
// No / : ; , * ? " < > | (and no \ unless allowed); a double-byte character
// is skipped whole; null fails.
int ApiIsValidFileName(const char *text);
int ApiIsValidFileNameEx(const char *text, int allowBackslash);
// A leading drive letter and colon are skipped, the rest may hold \.
int ApiIsValidPath(const char *text);
const char *ApiFindFileNamePart(const char *text);
// After the last '.' of the file part, with its length; the whole text and
// 0 when there is none.
const char *ApiFindExtensionPart(const char *text, int *length);
int ApiIsOverlayFileName(const char *text);  // a valid path of a valid ".npo" file name
int ApiHasCharacter(const char *text, char character);
// Kind 2: an absolute path of a bitmap file with a 40-byte header; kind 3:
// an absolute path of an existing ".npo" file; other kinds 0.
int ApiIsUsableFile(SettingsContext *context, int kind, const char *path);
// The path copied (narrow, at most 260 bytes with its end) → 1; 0 for null.
int ApiGetShortPath(const char *path, char *out);
// Proves the path usable: a file that does not exist is created and deleted
// (with its folder, made and removed, when that is missing); an existing file
// is left untouched. Then its full path (narrow, 260 bytes) into out when
// given → 1, else 0.
int ApiPrepareFullPath(const char *path, char *out);
// A TrueType family of that face (at most 32 characters, no leading '@')
// among the families of the desktop's display context.
int ApiIsFontInstalled(SettingsContext *context, const char *face);
int ApiIsKind1To3(uint32_t kind);
// A narrow text copied into width bytes, cut on a character boundary (a
// lead byte never ends it), always ended; null copies an empty text.
void ApiCopyNarrow(char *out, uint32_t width, const char *text);

// --- Settings fix-ups ------------------------------------------------------

void ApiSetOSKind(SettingsContext *context);
// Capability 34's answer: ranges for both shift margins.
int ApiHasShiftMarginRanges(SettingsContext *context);
// Without shift-margin ranges kdmShiftDir and kdmShiftMarginX follow the
// options their nodes select.
void ApiSyncShiftItems(SettingsContext *context);
void ApiResetMarginItems(SettingsContext *context);
void ApiApplyMacroQualityPlanes(SettingsContext *context);
void ApiRunResolutionActions(SettingsContext *context);
int ApiNeeds600DpiFallback(SettingsContext *context);
int ApiPaperFitsComputedItem(SettingsContext *context);
// dmPaperSize, dmPaperWidth, dmPaperLength from a status record (+4, +8, +12).
void ApiSetPaperDimensions(SettingsContext *context, const void *record);
void ApiApplyPaperFollowUp(SettingsContext *context, int kind);
// Stores the item as the 16-bit "kdmAction" group of printer data.
int ApiWriteActionItems(SettingsContext *context, ItemDescriptor *descriptor);
int ApiHasStamp256(SettingsContext *context);
// The job-control items of the mask read from the job-control library, or
// one item (a single mask bit) written to it → the library's result.
inline constexpr uint32_t kUserCodeDevmodeMask = 0x389F;
uint32_t ApiReadUserCodeFields(SettingsContext *context, uint32_t mask);
uint32_t ApiWriteUserCodeField(SettingsContext *context, uint32_t which);

// --- Load sharing ----------------------------------------------------------

inline constexpr int kLoadShareEntries = 6;
struct LoadShareEntry {
  uint32_t value;   // the status value
  uint32_t type;    // the item value of kdmLoadShare
  uint16_t option;  // the option of kdmLoadShare that names the type
};
extern const LoadShareEntry kLoadShareTable[kLoadShareEntries];
// Sets the flag of each entry whose choice of kdmLoadShare is not excluded.
// Flags are process-wide and never cleared: they gather over every enable.
void ApiRefreshLoadShareList(SettingsContext *context);
bool ApiIsLoadShareOffered(int entry);
void ApiMarkLoadShareOffered(int entry);
void ApiResetLoadShareFlags();  // tests

// --- Chapters and colour-matching profiles ---------------------------------

enum ApiChapterOp : int {
  kOpProfileCount = 0,
  kOpProfileName = 1,
  kOpChapterAdd = 2,
  kOpChapterDelete = 3,
  kOpChapterClear = 4,
  kOpChapterRead = 5,
  kOpChapterCompare = 6,
};
struct ApiChapterArgs {
  int32_t index;          // in: profile index (1), entry index (3, 5)
  int32_t firstPage;      // in (2)
  int32_t lastPage;       // in (2): 0 or the first page for a single page
  char16_t *text;         // in (1): room for the profile's name, kCmmTextChars characters
  const void *tables[2];  // in (6): two chapter lists
  int32_t count;          // out (0): the profiles
  int32_t result;         // out: the merge (2), delete (3), clear (4), compare (6); the end page (5)
  uint32_t values[4];     // out (5): the entry's values of kinds 1, 3, 2, 4
};
// → 1, or 0 for any other op and the failures of each op.
int ApiChapterProfileOp(SettingsContext *context, int op, ApiChapterArgs *args);
int ApiGetProfileCount(SettingsContext *context);
int ApiGetProfileName(SettingsContext *context, int index, char16_t *buffer);

// --- Constant tables -------------------------------------------------------

struct DisplayNameRow {
  uint16_t option;
  uint16_t stringId;
};
// The string of an option's display name; 0 when the table has none.
uint16_t ApiFindDisplayNameString(uint16_t option);
struct AdjustedItemRow {
  uint16_t item;
  uint16_t variants[3];  // by kdmAdjustObject 0 text, 1 line, 2 image
};
const AdjustedItemRow *ApiFindAdjustedItem(uint16_t item);
