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

namespace {

using namespace melv::item;

constexpr uint32_t kPrintMacroCapability = 266;
constexpr uint32_t kBalanceMacroCapability = 268;
constexpr uint32_t kCurrentSettingsMacro = 160;  // the settings as they are, kept as quality entry 128
constexpr int kCurrentSettingsEntry = 128;
constexpr uint32_t kFirstUserMacro = 32;  // user macro n is quality entry n - 32
constexpr uint32_t kOn = 28;

struct Offered {
  bool print, balance;
};
Offered MacrosOffered(ApiSession *session) {
  return {ApiHasCapability(session, kPrintMacroCapability), ApiHasCapability(session, kBalanceMacroCapability)};
}

}  // namespace

MELV_STATUS_SET(StSetUserMacro) {
  (void)changed, (void)mode;
  if (!ApiFindStatusSwitch(code)) return kRefused;
  SettingsContext *context = session->context;
  const Offered offered = MacrosOffered(session);
  const uint32_t print = ApiField(record, 4), balance = ApiField(record, 8), user = ApiField(record, 12);
  if (ApiField(record, kOn)) {
    if (!ApiAllowed(session, kdmUserPrintMacro, user)) return kRefused;
    if (user == kCurrentSettingsMacro) {
      CfgSaveQualityEntry(context, kCurrentSettingsEntry);
    } else {
      if (!ApiIsItemAvailable(context, kdmUserPrintMacro) || user < kFirstUserMacro) return kRefused;
      CfgApplyQualityEntry(context, static_cast<int>(user - kFirstUserMacro));
    }
    ApiPut(session, kdmUseUserMacro, ApiField(record, kOn));
    ApiPut(session, kdmUserPrintMacro, user);
    if (!offered.print && offered.balance) ApiPut(session, kdmBalanceMacro, kFirstUserMacro);
    return kTaken;
  }
  if ((offered.print && !ApiAllowed(session, kdmPrintMacro, print)) ||
      (offered.balance && !ApiAllowed(session, kdmBalanceMacro, balance)))
    return kRefused;
  ApiPut(session, kdmUseUserMacro, 0);
  if (offered.print) ApiPut(session, kdmPrintMacro, print);
  if (offered.balance) {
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
  const uint32_t on = ApiField(record, kOn);
  if (on)
    return ApiItem(session, kdmUserPrintMacro) == ApiField(record, 12) && ApiItem(session, kdmUseUserMacro) == on
               ? kTaken
               : kRefused;
  const Offered offered = MacrosOffered(session);
  if ((offered.print && ApiItem(session, kdmPrintMacro) != ApiField(record, 4)) ||
      (offered.balance && ApiItem(session, kdmBalanceMacro) != ApiField(record, 8)))
    return kRefused;
  if (ApiField(record, 8) == kFirstUserMacro) return kTaken;
  return ApiItem(session, kdmUseUserMacro) ? kRefused : kTaken;
}

MELV_STATUS_GET(StGetUserMacro) {
  if (record) {
    const Offered offered = MacrosOffered(session);
    const uint32_t user = ApiItem(session, kdmUserPrintMacro);
    ApiPutField(record, 4, ApiItem(session, kdmPrintMacro));
    ApiPutField(record, 8, ApiItem(session, kdmBalanceMacro));
    ApiPutField(record, 12, user);
    const bool balanceOnly = !offered.print && offered.balance && user != kCurrentSettingsMacro;
    ApiPutField(record, kOn, balanceOnly ? 0 : ApiItem(session, kdmUseUserMacro));
  }
  return static_cast<int32_t>(ApiStatusRecordSize(code, version));
}
