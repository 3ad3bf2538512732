// melvui's job control over the settings library's client.
#include "ui64/services/devices/ui_job_control.hpp"

#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/language_codes.hpp"
#include "core/model_database.hpp"
#include "core/persistence/alternate_keys.hpp"
#include "core/persistence/job_control.hpp"
#include "core/printer_strings.hpp"
#include "core/system_services.hpp"
#include "plat/jobcontrol.h"
#include "plat/text.h"
#include "ui64/services/settings/user_codes.hpp"

namespace item = melv::item;

namespace {

// The code argument that UisSendJobControlLanguage passes to the client's SetLanguage along with
// the language record.
constexpr uint32_t kSetLanguageCode = 1;

// Returns the job-control client record in the context's work area, so callers must already have
// checked the context and its work pointer, as HasConnection does before using it.
const JobControlClient &Client(SettingsContext *context) { return context->work->jobControl; }

// True only when the context, its work area, the client's operation table and its connection all
// exist; the wrappers that call ops directly test this first and answer 0 when it fails.
bool HasConnection(SettingsContext *context) {
  return context && context->work && Client(context).ops && Client(context).connection;
}

// The value-9 operations need an interface id strictly above kJobControlValue9MinimumId: id 516
// fails, id 517 passes.
bool HasValue9Interface(SettingsContext *context) {
  return HasConnection(context) && Client(context).interfaceId > kJobControlValue9MinimumId;
}

}  // namespace

// Open and close answer whatever PerJobControlRequest answers; the connection they manage is the
// one HasConnection tests in the direct-call wrappers below.
uint32_t UisOpenJobControl(SettingsContext *context) { return PerJobControlRequest(context, kJobControlOpen, 0); }

uint32_t UisCloseJobControl(SettingsContext *context) { return PerJobControlRequest(context, kJobControlClose, 0); }

// A read request for the codes selected in option, passed to the client unchanged.
uint32_t UisRequestJobControlCode256(SettingsContext *context, uint32_t option) {
  return PerJobControlRequest(context, kJobControlRead, option);
}

// A write request for the codes selected in option, passed to the client unchanged.
uint32_t UisRequestJobControlCode512(SettingsContext *context, uint32_t option) {
  return PerJobControlRequest(context, kJobControlWrite, option);
}

uint32_t UisClearAndSendJobControl(SettingsContext *context, uint32_t option) {
  return PerJobControlRequest(context, kJobControlClearWrite, option);
}

// The client's finish request with an empty option word.
uint32_t UisResetUserCodeFlags(SettingsContext *context) {
  return PerJobControlRequest(context, kJobControlFinish, 0);
}

// A single code is turned into its option bit; a code with no bit (mask 0) returns
// JC_SIZE_RETURNED without reaching the connection.
uint32_t UisReadJobControlItem(SettingsContext *context, uint32_t code) {
  const uint32_t mask = PerJobControlMaskOfCode(code);
  if (mask == 0) return JC_SIZE_RETURNED;
  return PerJobControlRequest(context, kJobControlRead, mask);
}

uint32_t UisJobControlCall(SettingsContext *context, uint32_t code) {
  if (!HasConnection(context)) return 0;
  return Client(context).ops->Call(Client(context).connection, code);
}

// Needs the settings buffer as well, because the language index comes from the kdmLanguageID item;
// the index is cut to 8 bits, mapped to a primary and sublanguage id, and both are cut to WORD in
// a JC_LANGUAGE record whose first field is its own size.
uint32_t UisSendJobControlLanguage(SettingsContext *context) {
  if (!HasConnection(context) || !context->buffer) return 0;
  uint32_t sublanguage = 0;
  const auto index = static_cast<uint8_t>(CfgGetItemValue(context, item::kdmLanguageID));
  const uint32_t primary = CfgGetLangIdByIndex(index, &sublanguage);
  const JC_LANGUAGE language{sizeof(JC_LANGUAGE), static_cast<WORD>(primary), static_cast<WORD>(sublanguage)};
  return Client(context).ops->SetLanguage(Client(context).connection, kSetLanguageCode, &language);
}

uint32_t UisCallJobControlDialog(SettingsContext *context) { return UisSendJobControlLanguage(context); }

uint32_t UisLoadJobControlValues(SettingsContext *context) { return PerReadJobControlItems(context, kJobItemsAll); }

int UisReadJobControlItemsFromPrinterData(SettingsContext *context, uint32_t option) {
  return PerReadJobItemsFromAlternateKeys(context, option);
}

int UisWriteJobControlItemsToPrinterData(SettingsContext *context, uint32_t option) {
  return PerWriteJobItemsToAlternateKeys(context, option);
}

void UisClearJobControlItems(SettingsContext *context, uint32_t option) {
  if (!context || !context->buffer) return;
  for (uint32_t bit = 1; bit <= kJobCodeMaskLast; bit <<= 1) {
    if (!(option & bit)) continue;
    const uint16_t id = PerJobControlItemOfMask(bit);
    ItemDescriptor *d = id ? CfgFindDescriptor(context, id) : nullptr;
    if (!d) continue;
    if (id == item::kdmTelLine) {
      CfgWriteItemValue(context, d, 0);
    } else {
      CfgWriteItemText(context, d, u"");
    }
  }
}

int UisReadItemWithAltKey(HANDLE printer, SettingsContext *context, ItemDescriptor *descriptor) {
  return PerReadItemWithAltKey(printer, context, descriptor);
}

int UisWriteItemWithAltKey(HANDLE printer, SettingsContext *context, ItemDescriptor *descriptor) {
  return PerWriteItemWithAltKey(printer, context, descriptor);
}

// Returns 0 when the library fails to load (nonzero); otherwise tries to open a connection under
// the printer's connection name, which is cut to kConnectionNameChars or left empty when there is
// none. An opened connection is closed at once, and the library is unloaded whether or not the
// open succeeded.
int UisIsJobControlUsable(SettingsContext *context) {
  if (!context || !context->work) return 0;
  // A record of its own: the context's connection, if it holds one, stays.
  JobControlClient client{};
  if (PerLoadJobControlLibrary(context->printer, &client) != 0) return 0;
  char16_t name[kConnectionNameChars] = {};
  if (const char16_t *connection = CfgGetPrinterConnectionName(context))
    lstrcpynW(name, connection, kConnectionNameChars);
  HANDLE connection = nullptr;
  const bool opened = client.ops->Open(name, &connection) == 0;
  if (opened) client.ops->Close(connection);
  PerUnloadJobControlLibrary(&client);
  return opened ? 1 : 0;
}

// The answer is always the result of the final write-once of kJobDriverCodes; the reset and the
// user-code step before it run only when the usability probe fails, and their results are dropped.
uint32_t UisSyncJobControlAtSetup(SettingsContext *context) {
  if (!context || !context->work) return ERROR_INVALID_PARAMETER;
  if (!UisIsJobControlUsable(context)) {
    UisResetUserCodeFlags(context);
    UisApplyUserCodeToJobControl(context);
  }
  return PerJobControlRequest(context, kJobControlWriteOnce, kJobDriverCodes);
}

uint32_t UisJobControlAccess(SettingsContext *context, uint32_t open, uint32_t close) {
  if (!HasValue9Interface(context)) return 0;
  return Client(context).ops->Access(Client(context).connection, open, close);
}

// Asks for one DWORD typed value into value with a buffer size of sizeof *value; the needed count
// the library reports is discarded.
uint32_t UisGetJobControlTypedValue(SettingsContext *context, uint32_t code, uint32_t *value) {
  if (!value || !HasValue9Interface(context)) return 0;
  DWORD needed = 0;
  return Client(context).ops->GetTypedValue(Client(context).connection, code, JC_KIND_TEXT, JC_TYPE_DWORD, value,
                                            sizeof *value, &needed);
}

// Opens and closes the connection itself; when the interface is too old, value stays 0, so the
// answer is 0.
int UisIsJobControlValue9Flagged(SettingsContext *context) {
  if (!context || !context->work) return 0;
  UisOpenJobControl(context);
  uint32_t value = 0;
  if (HasValue9Interface(context)) value = PerGetJobControlValue(Client(context).ops, Client(context).connection);
  UisCloseJobControl(context);
  return (value & JC_AUTH_NO_SEND) ? 1 : 0;
}

void UisProbeJobControlValue9(HANDLE printer) { UisProbeJobControlValue9WithIds(printer, nullptr); }

// Needs no context: it loads the printer's library with the given ids and goes further only for an
// interface above 516. The level-2 printer info is used only to fill the connection name and is
// freed before the open, and a connection is opened only when that name is non-empty. The library
// is unloaded on every path after a successful load.
void UisProbeJobControlValue9WithIds(HANDLE printer, const uint16_t *interfaceIds) {
  if (!printer) return;
  JobControlClient client{};
  if (PerLoadJobControlLibrary(printer, &client, interfaceIds) != 0) return;
  if (client.interfaceId > kJobControlValue9MinimumId) {
    auto *info = static_cast<PRINTER_INFO_2W *>(CfgGetPrinterInfo(printer, 2));
    char16_t name[kConnectionNameChars] = {};
    const bool named = info && CfgGetPrinterConnectionNameInto(printer, name, kConnectionNameChars, info) && name[0];
    CfgFree(info);
    HANDLE connection = nullptr;
    if (named && client.ops->Open(name, &connection) == 0) {
      // When JC_AUTH_NO_SEND is set, the access bracket is opened with JC_ACCESS_DOCUMENT_PROBE as
      // the open mask and closed by passing it as the close mask. Between the two, GetValue with a
      // null buffer of size 0 asks only for the size of the user name, and that size is thrown
      // away.
      if (PerGetJobControlValue(client.ops, connection) & JC_AUTH_NO_SEND) {
        DWORD needed = 0;
        client.ops->Access(connection, JC_ACCESS_DOCUMENT_PROBE, 0);
        client.ops->GetValue(connection, JC_CODE_AUTH_USER_NAME, JC_KIND_TEXT, nullptr, 0, &needed);
        client.ops->Access(connection, 0, JC_ACCESS_DOCUMENT_PROBE);
      }
      client.ops->Close(connection);
    }
  }
  PerUnloadJobControlLibrary(&client);
}
