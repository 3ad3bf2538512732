// Driver-command, authentication and tray-information status records:
// driver commands by sub-command (code 50), the authentication mode (54),
// user and password (59), the network key (60) and tray information (63).
#include <cstring>
#include <string>

#include "core/command_tables.hpp"
#include "core/description/node_queries.hpp"
#include "core/dialog_ids.hpp"
#include "core/feature_modules.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/model_lookups.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/printer_data.hpp"
#include "core/setting_predicates.hpp"
#include "core/settings_context.hpp"
#include "core/system_services.hpp"
#include "core/units.hpp"
#include "core/user_lists.hpp"
#include "melvexc/melvexc.h"
#include "numeric/capability_dispatch.hpp"
#include "numeric/interface_version.hpp"
#include "numeric/numeric_interface.hpp"
#include "numeric/services.hpp"
#include "plat/registry.h"
#include "plat/text.h"
#include "status/status_handlers.hpp"
#include "status/status_terms.hpp"
#include "status/values_records.hpp"
#include "status/tray_margins.hpp"

namespace {

using namespace melv::item;

// The stamp that a copy is saved into; a request naming it as the source is refused.
constexpr uint32_t kCurrentStamp = 256;
// Tag texts are cut to 20 characters plus the terminator.
constexpr uint32_t kTagMarkChars = 20;
// Sub-command 0 returns the text between the '=' and the next '*' of this marker.
constexpr const char kCoreVersionMarker[] = "********CoreVersion=6.654********";
// The printer-data value name that holds the user code when the companion cannot read it.
constexpr const char16_t kJobControlUserCode[] = u"JCUserCode";

// Selectors passed to ApiReadUserCodeFields and ApiWriteUserCodeField to name the field they act
// on.
enum UserCodeField : uint32_t {
  kFieldUserCode = 1,
  kFieldAuthenticationUser = 2048,
  kFieldAuthenticationPassword = 4096,
  kFieldNetworkKey = 8192,
};

// Sets the last error and then refuses, so the caller sees the reason along with kRefused.
int32_t Refuse(ApiSession *session, int32_t error) {
  ApiSetLastError(session, error);
  return kRefused;
}
// Always asks for the size of record version 1.
int32_t Size(StatusCode code) { return static_cast<int32_t>(ApiStatusRecordSize(code, 1)); }
bool Since(int32_t version) { return ApiGetEffectiveVersion() >= version; }
// Used to reject any double-byte character in single-byte inputs.
bool Lead(char c) { return IsDBCSLeadByte(static_cast<BYTE>(c)) != FALSE; }

MelvStatusCommand *Command(void *record) { return static_cast<MelvStatusCommand *>(record); }

bool UserCodeControlUsable(ApiSession *session) {
  return ApiIsControlUsable(session->context, PageId::MVX_IDD_DIALOG_INIT, ControlId::MVX_IDC_INIT_BUTTON_USERCODE, kOfferedNotMarked) != 0;
}

// The authentication mode: 0 off, 1 on, 2 on with the secure mode.
uint32_t AuthenticationMode(ApiSession *session) {
  if (!ApiItem(session, kdmPrnFuncAuthenticationMode)) return 0;
  return ApiItem(session, kdmPrnFuncAuthenticationSecureMode) ? 2 : 1;
}

// The code must be 1 to 8 decimal digits. Only a missing administrator right or a non-digit sets a
// last error; the other refusals leave it unchanged.
int32_t SetUserCode(ApiSession *session, MelvStatusCommand *command) {
  if (!UserCodeControlUsable(session)) return kRefused;
  if (!CfgCheckAdministrator()) return Refuse(session, kErrAdministrator);
  const char *text = command->szText;
  if (!ApiTextEnds(text, sizeof command->szText)) return kRefused;
  for (const char *p = text; *p; ++p)
    if (*p < '0' || *p > '9') return Refuse(session, kErrCharacters);
  // An empty text passes the digit loop and is refused here by its length.
  const size_t n = std::strlen(text);
  if (n == 0 || n > 8) return kRefused;
  // A companion that cannot read its own user code is handed it; else the
  // driver keeps it for the companion in the printer's data. The read
  // comes first: a read that works fills the item with the companion's
  // code, which the code set here replaces.
  const bool unreadable = ApiReadUserCodeFields(session->context, kFieldUserCode) != 0;
  // The item takes the new code in both branches below.
  ApiFieldToItemText(session, kdmUserCode, text);
  if (unreadable) {
    ApiWriteUserCodeField(session->context, kFieldUserCode);
    return kTaken;
  }
  // Sixteen wide characters are enough for 8 digits and the terminator.
  char16_t wide[16] = {};
  if (!ApiWiden(text, wide, 16)) return kRefused;
  // The byte count includes the terminator: 8 digits give (8 + 1) * 2 = 18 bytes.
  const auto bytes = static_cast<uint32_t>((std::char_traits<char16_t>::length(wide) + 1) * sizeof(char16_t));
  return PerSetPrinterData(session->context->printer, wide, bytes, REG_SZ, kJobControlUserCode) ? kTaken : kRefused;
}

// Stamp numbers are 1-based: stamp 3 is loaded from index 2 and saved into kCurrentStamp.
int32_t CopyStampToCurrent(ApiSession *session, uint32_t number) {
  if (number == kCurrentStamp || !ApiCapabilityListHas(session, CapabilityCode::kStampIds, number)) return kRefused;
  SettingsContext *context = session->context;
  CfgPushHistory(context);  // into the history's own buffers: it cannot fail
  // The save runs only if the load succeeded, and the pop below runs either way.
  const bool copied = CfgLoadStamp(context, static_cast<int>(number - 1)) && CfgSaveStamp(context, kCurrentStamp);
  CfgPopHistory(context, 1);
  return copied ? kTaken : kRefused;
}

// The value words of the paper-source command (or, without one, of the
// computed item 723) into the caller's buffer by the record's mode.
int32_t GetCommandWords(ApiSession *session, MelvStatusCommand *command) {
  // Mode 0 reports the needed size in dwValue2; mode 1 copies into the buffer whose address is
  // dwValue2, which must not be zero.
  const uint32_t wordsMode = command->u.values.dwValue;
  if (wordsMode > 1 || (wordsMode == 1 && command->u.values.dwValue2 == 0)) return Refuse(session, kErrRefused);
  SettingsContext *context = session->context;
  uint16_t id = kdmFuncSelectPunch;
  uint32_t needed = 0;
  // A call with a null buffer only reports the size needed.
  ApiGetCommandAllowedTexts(context, id, 0, nullptr, &needed);
  // A size of 0 or 1 means the item has no text beyond a terminator, so the lookup moves to item
  // 723.
  if (needed <= 1) {
    id = 723;  // the computed item standing for the command when the item has none
    ApiGetCommandAllowedTexts(context, id, 0, nullptr, &needed);
  }
  if (wordsMode == 0) {
    command->u.values.dwValue2 = needed;
    return Size(StatusCode::kCommand);
  }
  // The buffer lies below 4 GiB: its address is the zero-extended field,
  // and it holds the size a mode-0 call reported.
  auto *buffer = reinterpret_cast<char *>(static_cast<uintptr_t>(command->u.values.dwValue2));
  // Copies exactly the size found above, which the caller's buffer must hold.
  ApiGetCommandAllowedTexts(context, id, needed, buffer, nullptr);
  return Size(StatusCode::kCommand);
}

}  // namespace

// Dispatches on the sub-command. Below the version each one needs, it is accepted without effect,
// and sub-commands not handled here, such as 255, are accepted without effect as well.
MELV_STATUS_SET(StSetCommand) {
  (void)code, (void)changed, (void)mode;
  MelvStatusCommand *command = Command(record);
  const uint32_t sub = command->dwSubCommand;
  if (sub == 246) return Since(13) ? SetUserCode(session, command) : kTaken;
  if (sub == 247) return Since(12) ? CopyStampToCurrent(session, command->u.values.dwValue) : kTaken;
  // Sub-commands 248 to 253 can only be read; setting them is refused with its own error.
  if (sub >= 248 && sub <= 253) return Since(12) ? Refuse(session, kErrSubCommand) : kTaken;
  if (sub == 254) {
    if (!Since(12)) return kTaken;
    if (!ApiAllowed(session, kdmJobBinder, command->u.values.dwValue)) return kRefused;
    ApiPut(session, kdmJobBinder, command->u.values.dwValue);
    return kTaken;
  }
  if (sub == 256) {
    if (!Since(10)) return kTaken;
    // An unterminated text is refused before anything is copied.
    if (!ApiTextEnds(command->szText, sizeof command->szText)) return kRefused;
    char tag[kTagMarkChars + 1] = {};
    // The tag text goes through a 21-byte buffer before it is stored in the item.
    ApiCopyNarrow(tag, sizeof tag, command->szText);
    ApiFieldToItemText(session, kdmTagMark, tag);
  }
  return kTaken;
}

// Only the job binder (254) is checked; every other sub-command verifies as taken.
MELV_STATUS_SET(StVerifyCommand) {
  (void)code, (void)changed, (void)mode;
  const MelvStatusCommand *command = Command(record);
  if (command->dwSubCommand == 254 && Since(12))
    return ApiItem(session, kdmJobBinder) == command->u.values.dwValue ? kTaken : kRefused;
  return kTaken;
}

// A null record returns only the size. Sub-commands that are unknown or below their version leave
// the record as given and still return the size.
MELV_STATUS_GET(StGetCommand) {
  (void)version;
  if (!record) return Size(code);
  MelvStatusCommand *command = Command(record);
  const uint32_t sub = command->dwSubCommand;
  SettingsContext *context = session->context;
  // Indexed by sub-command minus 249: sub-command 251 reads kdmScaleCentering.
  static constexpr uint16_t kPanelItems[] = {kdmExtOutputIndexRotation, kdmFuncSelectReverseCover, kdmScaleCentering,
                                             kdmFuncSelectChapter, kdmFuncSelectBack};
  if (sub == 0) {
    ApiWideToSlot(command->u.szVersion, sizeof command->u.szVersion,
                  CfgGetConstantText(context, ConstantSlot::DescriptionVersion));
    // The size passed is the length between '=' and '*' plus one for the terminator.
    const char *start = std::strchr(kCoreVersionMarker, '=') + 1;
    ApiCopyNarrow(command->szText, static_cast<uint32_t>(std::strchr(start, '*') - start) + 1, start);
  } else if (sub == 246 && Since(13)) {
    // dwValue reports whether the user-code control is usable.
    command->u.values.dwValue = UserCodeControlUsable(session) ? 1 : 0;
    // Per the read-first rule in SetUserCode, a read that works refreshes the item with the
    // companion's code before it is returned.
    ApiReadUserCodeFields(context, kFieldUserCode);
    char code8[16] = {};
    ApiItemTextToField(session, kdmUserCode, code8, sizeof code8);
    // The text is filled only for a code of 1 to 8 characters; otherwise szText keeps what the
    // caller passed.
    if (code8[0] && std::strlen(code8) <= 8) ApiCopyNarrow(command->szText, sizeof command->szText, code8);
  } else if (sub == 247 && Since(12)) {
    return Refuse(session, kErrSubCommandGet);
  } else if (sub == 248 && Since(12)) {
    return GetCommandWords(session, command);
  } else if (sub >= 249 && sub <= 253 && Since(12)) {
    const uint16_t id = kPanelItems[sub - 249];
    // Reads 0 for an item that is not both offered and free.
    command->u.values.dwValue = ApiOfferedAndFree(session, id) ? ApiItem(session, id) : 0;
  } else if (sub == 254 && Since(12)) {
    command->u.values.dwValue = ApiItem(session, kdmJobBinder);
  } else if (sub == 256 && Since(10)) {
    char tag[kTagMarkChars + 1] = {};
    ApiItemTextToField(session, kdmTagMark, tag, sizeof tag);
    ApiCopyNarrow(command->szText, sizeof command->szText, tag);
  }
  return Size(code);
}

// --- Authentication -------------------------------------------------------------

MELV_STATUS_GET(StGetAuthenticationMode) {
  (void)version;
  auto *r = static_cast<ValueRecord *>(record);
  // The capability is checked before the record, so a size query is refused as well when
  // authentication is missing.
  if (!ApiHasCapability(session, CapabilityCode::kAuthentication)) return kRefused;
  if (record) r->value = AuthenticationMode(session);
  return Size(code);
}

namespace {
// Single-byte characters of the input kind, ended within the length.
int32_t CheckInput(ApiSession *session, const char *text, uint32_t width, int32_t length, int kind) {
  // A length of 0 or less refuses every text, even an empty one.
  if (length <= 0 || !ApiTextEnds(text, width) || std::strlen(text) > static_cast<size_t>(length)) return kRefused;
  for (const char *p = text; *p; ++p)
    if (Lead(*p) || !CfgIsAllowedInputChar(static_cast<uint8_t>(*p), kind)) return Refuse(session, kErrCharacters);
  return kTaken;
}
}  // namespace

// Needs all three capabilities and a user name that is not empty. The password may be empty unless
// the version is 12 or later and the mode is 2.
MELV_STATUS_SET(StSetAuthentication) {
  (void)code, (void)changed, (void)mode;
  const auto *auth = static_cast<const MelvStatusAuthentication *>(record);
  if (!ApiHasCapability(session, CapabilityCode::kAuthenticationMode) ||
      !ApiHasCapability(session, CapabilityCode::kUserNameLength) || !ApiHasCapability(session, CapabilityCode::kPasswordLength))
    return kRefused;
  if (!auth->szUserName[0]) return kRefused;
  if (CheckInput(session, auth->szUserName, sizeof auth->szUserName,
                 ApiAskCapability(session, CapabilityCode::kUserNameLength), kInputName) != kTaken)
    return kRefused;
  // The terminator is checked here so that an empty string is tested only when it is real; an
  // unterminated password is still refused by CheckInput.
  if (Since(12) && AuthenticationMode(session) == 2 && ApiTextEnds(auth->szPassword, sizeof auth->szPassword) &&
      !auth->szPassword[0])
    return kRefused;
  if (CheckInput(session, auth->szPassword, sizeof auth->szPassword,
                 ApiAskCapability(session, CapabilityCode::kPasswordLength), kInputText) != kTaken)
    return kRefused;
  // Both texts are stored as items and then written out as user-code fields.
  ApiFieldToItemText(session, wdmAuthenticationUserName, auth->szUserName);
  ApiFieldToItemText(session, wdmAuthenticationPassword, auth->szPassword);
  ApiWriteUserCodeField(session->context, kFieldAuthenticationUser);
  ApiWriteUserCodeField(session->context, kFieldAuthenticationPassword);
  return kTaken;
}

MELV_STATUS_GET(StGetAuthentication) {
  (void)version;
  auto *r = static_cast<ValueRecord *>(record);
  if (record) r->value = AuthenticationMode(session);  // the texts are never returned
  return Size(code);
}

// An authentication answer of 0 or -1 refuses the request; mode 2 also needs an answer of at least
// 2.
MELV_STATUS_SET(StSetNetworkKey) {
  (void)code, (void)changed, (void)mode;
  const auto *key = static_cast<const MelvStatusNetworkKey *>(record);
  const int32_t offered = ApiAskCapability(session, CapabilityCode::kAuthentication);
  if (offered == 0 || offered == -1) return kRefused;
  if (!CfgCheckAdministrator()) return Refuse(session, kErrAdministrator);
  if (key->dwMode > 2 || (key->dwMode == 2 && offered < 2)) return kRefused;
  if (key->dwMode == 2) {
    if (!ApiTextEnds(key->szKey, sizeof key->szKey)) return kRefused;
    // Only printable single-byte characters pass: bytes below 32, 127 and lead bytes are refused.
    for (const char *p = key->szKey; *p; ++p)
      if (Lead(*p) || static_cast<uint8_t>(*p) < 32 || *p == 127) return Refuse(session, kErrCharacters);
  }
  // The old values, restored if the new ones cannot be written to printer data.
  const uint32_t before[2] = {ApiItem(session, kdmPrnFuncAuthenticationMode),
                              ApiItem(session, kdmPrnFuncAuthenticationSecureMode)};
  // Both items are written to printer data even if the first write fails; the result is true only
  // when both succeed.
  const auto store = [&](uint32_t on, uint32_t secure) {
    ApiPut(session, kdmPrnFuncAuthenticationMode, on);
    ApiPut(session, kdmPrnFuncAuthenticationSecureMode, secure);
    SettingsContext *context = session->context;
    const bool first = PerWriteItemToPrinterData(context->printer, context,
                                                 CfgFindDescriptor(context, kdmPrnFuncAuthenticationMode)) != 0;
    const bool second = PerWriteItemToPrinterData(context->printer, context,
                                                  CfgFindDescriptor(context, kdmPrnFuncAuthenticationSecureMode)) != 0;
    return first && second;
  };
  // Modes 0, 1 and 2 store (0, 0), (1, 0) and (1, 1). On failure the old pair is put back and the
  // result of that restore is ignored.
  if (!store(key->dwMode >= 1 ? 1 : 0, key->dwMode == 2 ? 1 : 0)) {
    store(before[0], before[1]);
    return kRefused;
  }
  // The key is stored only after both mode items were written.
  if (key->dwMode == 2) {
    ApiFieldToItemText(session, wdmAuthenticationNetworkKey, key->szKey);
    ApiWriteUserCodeField(session->context, kFieldNetworkKey);
  }
  return kTaken;
}

MELV_STATUS_SET(StVerifyNetworkKey) {
  (void)code, (void)changed, (void)mode;
  // AuthenticationMode gives 0 to 2, the same scale as dwMode.
  return AuthenticationMode(session) == static_cast<const MelvStatusNetworkKey *>(record)->dwMode ? kTaken : kRefused;
}

// --- Tray information --------------------------------------------------------------

int ApiWalkTrayMargins(const TrayMarginRow *table, uint32_t tray, uint16_t system, int32_t first[4],
                       int32_t second[4]) {
  // Bit 1 marks group 1 as found and bit 2 marks any other group. The walk stops at a row with
  // tray 0, at a null table, or once both bits are set.
  int filled = 0;
  for (const TrayMarginRow *row = table; row && row->tray != 0 && filled != 3; ++row) {
    // Platform 3 matches every system.
    if (row->tray != tray || (row->platform != 3 && row->platform != system)) continue;
    const int bit = row->group == 1 ? 1 : 2;
    // The first matching row of each group wins; later rows for it are skipped.
    if (filled & bit) continue;
    std::memcpy(bit == 1 ? first : second, row->margins, sizeof row->margins);
    filled |= bit;
  }
  return filled;
}

namespace {
// The index is the slot number. StGetTray keeps the last index whose entry matches, so tray 4
// gives slot 28 unless its choice condition selects 27.
constexpr uint32_t kTraySlots[32] = {1,   3,   2,   256, 261, 262, 263, 0, 0, 0, 0, 0,  0, 298, 295, 296,
                                     287, 288, 289, 290, 0,   0,   0,   0, 0, 11, 0, 4, 4, 286, 0,   0};
constexpr uint32_t kTrayFour = 4;
constexpr int kTrayFourFirstSlot = 27;
constexpr uint32_t kTrayFourChoice = 8;
}  // namespace

MELV_STATUS_GET(StGetTray) {
  (void)version;
  if (!record) return Size(code);
  auto *tray = static_cast<MelvStatusTray *>(record);
  SettingsContext *context = session->context;
  if (!ApiCapabilityListHas(session, CapabilityCode::kDefaultSources, tray->dwTray)) return Refuse(session, kErrRefused);
  int slot = -1;
  for (int n = 0; n < 32; ++n)
    if (kTraySlots[n] == tray->dwTray) slot = n;
  // When the choice condition answers 1, tray 4 uses slot 27 instead of 28.
  if (tray->dwTray == kTrayFour && RulEvalChoiceCondition(dmDefaultSource, kTrayFourChoice, context) == 1)
    slot = kTrayFourFirstSlot;
  if (slot < 0) return Refuse(session, kErrRefused);
  const auto n = static_cast<uint16_t>(slot);
  // The tray items run in order from each base id, so slot 2 reads kdmTray1Paper + 2.
  tray->dwPaper = ApiItem(session, static_cast<uint16_t>(kdmTray1Paper + n));
  tray->dwOrientation = ApiItem(session, static_cast<uint16_t>(kdmTrayOrient0 + n));
  tray->dwMedia = ApiItem(session, static_cast<uint16_t>(kdmTray1Media + n));
  tray->dwLock = ApiItem(session, static_cast<uint16_t>(kdmTrayLock0 + n));
  int32_t first[4] = {}, second[4] = {};
  // A group with no matching row keeps zero margins, which convert to 0.
  ApiWalkTrayMargins(CfgGetTrayMarginTable(), tray->dwTray, kTrayMarginSystemNt, first, second);
  for (int i = 0; i < 4; ++i) {
    // Margins are converted from dots at kDeviceDpi to metric units.
    tray->alMargins1[i] = static_cast<int32_t>(CfgDotsToUnits(kUnitMetric, static_cast<uint32_t>(first[i]), kDeviceDpi));
    tray->alMargins2[i] = static_cast<int32_t>(CfgDotsToUnits(kUnitMetric, static_cast<uint32_t>(second[i]), kDeviceDpi));
  }
  return Size(code);
}
