// The user-macro record (code 262, which also serves 258-261): the print,
// balance and user macros with the macro switch, the user macros taken
// from and kept in the quality list.
#include "core/devmode_fields.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/user_lists.hpp"
#include "numeric/services.hpp"
#include "status/status_handlers.hpp"
#include "status/status_terms.hpp"
#include "status/values_records.hpp"

namespace {

using namespace melv::item;

// A set with user macro 160 saves the current settings into quality entry 128 instead of applying
// an entry. A get with only balance macros offered still reports the switch for 160.
constexpr uint32_t kCurrentSettingsMacro = 160;  // the settings as they are, kept as quality entry 128
constexpr int kCurrentSettingsEntry = 128;
// For example, user macro 35 applies quality entry 3. The value 32 is also what the balance item
// gets while a user macro is on with only balance macros offered, and what the user item returns
// to when the switch goes off.
constexpr uint32_t kFirstUserMacro = 32;  // user macro n is quality entry n - 32

// Which macro kinds the capabilities offer. It is read again on every call, so the set, verify and
// get agree on it.
struct Offered {
  bool print, balance;
};
Offered MacrosOffered(ApiSession *session) {
  return {ApiHasCapability(session, CapabilityCode::kPrintMacros), ApiHasCapability(session, CapabilityCode::kBalanceMacros)};
}

}  // namespace

// With the switch on, the quality entry is applied or saved before the switch and user items are
// written. With it off, every offered macro value is checked before the first write, so a refused
// record leaves the items as they were.
MELV_STATUS_SET(StSetUserMacro) {
  (void)changed, (void)mode;
  auto *r = static_cast<UserMacroRecord *>(record);
  if (!ApiFindStatusSwitch(code)) return kRefused;
  SettingsContext *context = session->context;
  const Offered offered = MacrosOffered(session);
  const uint32_t print = r->print, balance = r->balance, user = r->user;
  if (r->on) {
    if (!ApiAllowed(session, kdmUserPrintMacro, user)) return kRefused;
    if (user == kCurrentSettingsMacro) {
      CfgSaveQualityEntry(context, kCurrentSettingsEntry);
    } else {
      // A user value below 32 has no quality entry, so it is refused.
      if (!ApiIsItemAvailable(context, kdmUserPrintMacro) || user < kFirstUserMacro) return kRefused;
      CfgApplyQualityEntry(context, static_cast<int>(user - kFirstUserMacro));
    }
    ApiPut(session, kdmUseUserMacro, r->on);
    ApiPut(session, kdmUserPrintMacro, user);
    if (!offered.print && offered.balance) ApiPut(session, kdmBalanceMacro, kFirstUserMacro);
    return kTaken;
  }
  // Both offered values are tested before any write.
  if ((offered.print && !ApiAllowed(session, kdmPrintMacro, print)) ||
      (offered.balance && !ApiAllowed(session, kdmBalanceMacro, balance)))
    return kRefused;
  ApiPut(session, kdmUseUserMacro, 0);
  if (offered.print) ApiPut(session, kdmPrintMacro, print);
  if (offered.balance) {
    // The user item goes back to 32 and the media-type node actions run between wdmUIStart 1 and
    // 0. The balance value is written after them, so it is the value left in the item.
    ApiPut(session, wdmUIStart, 1);
    ApiPut(session, kdmUserPrintMacro, kFirstUserMacro);
    CfgApplyItemNodeActions(context, kdmMediaType);
    ApiPut(session, wdmUIStart, 0);
    ApiPut(session, kdmBalanceMacro, balance);
    if (balance == kFirstUserMacro) CfgApplyQualityEntry(context, 0);
  }
  return kTaken;
}

MELV_STATUS_SET(StVerifyUserMacro) {
  (void)code, (void)changed, (void)mode;
  auto *r = static_cast<UserMacroRecord *>(record);
  const uint32_t on = r->on;
  if (on)
    return ApiItem(session, kdmUserPrintMacro) == r->user && ApiItem(session, kdmUseUserMacro) == on
               ? kTaken
               : kRefused;
  const Offered offered = MacrosOffered(session);
  if ((offered.print && ApiItem(session, kdmPrintMacro) != r->print) ||
      (offered.balance && ApiItem(session, kdmBalanceMacro) != r->balance))
    return kRefused;
  // A balance of 32 passes without looking at the switch.
  if (r->balance == kFirstUserMacro) return kTaken;
  return ApiItem(session, kdmUseUserMacro) ? kRefused : kTaken;
}

MELV_STATUS_GET(StGetUserMacro) {
  auto *r = static_cast<UserMacroRecord *>(record);
  if (record) {
    const Offered offered = MacrosOffered(session);
    const uint32_t user = ApiItem(session, kdmUserPrintMacro);
    r->print = ApiItem(session, kdmPrintMacro);
    r->balance = ApiItem(session, kdmBalanceMacro);
    r->user = user;
    // This mirrors the set: with only balance macros offered and a user macro other than 160, the
    // record reads off.
    const bool balanceOnly = !offered.print && offered.balance && user != kCurrentSettingsMacro;
    r->on = balanceOnly ? 0 : ApiItem(session, kdmUseUserMacro);
  }
  return static_cast<int32_t>(ApiStatusRecordSize(code, version));
}
