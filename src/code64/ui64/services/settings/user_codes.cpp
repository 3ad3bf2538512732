// User codes: the server's code from printer data and its hand-over to the
// job-control library.
#include "ui64/services/settings/user_codes.hpp"

#include <cstring>

#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/persistence/job_control.hpp"
#include "core/printer_data.hpp"
#include "core/persistence/user_code.hpp"
#include "core/system_services.hpp"
#include "plat/text.h"
#include "ui64/services/devices/ui_job_control.hpp"

namespace item = melv::item;

namespace {

// The largest number of bytes read from the "UserCode" printer data; the buffer below keeps one
// more byte for the terminator.
constexpr uint32_t kUserCodeBytes = 9;
// The logging code's characters with the terminator.
constexpr int kLogCodeChars = 9;

// A value that cannot be read counts as 0. A missing "ServerUse" therefore means the server sets
// nothing, and a missing "UserCodeUse" turns the logging code off.
uint8_t ReadByte(HANDLE printer, const char16_t *name) {
  uint8_t value = 0;
  return PerGetPrinterData(printer, &value, sizeof value, name) ? value : 0;
}

}  // namespace

int UisReadServerUserCode(SettingsContext *context) {
  if (!context || !context->work || !context->buffer) return 0;
  if (CfgIsClientSidePrinter(context)) return 0;
  HANDLE printer = context->printer;
  // With "ServerUse" at 0, the settings library's user-code reader decides both the items and the
  // answer.
  if (ReadByte(printer, u"ServerUse") == 0) return PerApplyUserCode(context);
  CfgSetItemValue(context, item::kdmLogCodeUse, ReadByte(printer, u"UserCodeUse"));
  // One byte more than the value holds: a code of all 9 bytes still ends.
  char code[kUserCodeBytes + 1] = {};
  char16_t wide[kLogCodeChars + 1] = {};
  // On a failed read the wide text stays empty, so the logging code is written as an empty string.
  if (PerGetPrinterData(printer, code, kUserCodeBytes, u"UserCode")) {
    MultiByteToWideChar(CP_ACP, 0, code, -1, wide, kLogCodeChars + 1);
  }
  // Cuts the text to 8 characters: a 9-byte code "ABCDEFGHI" becomes "ABCDEFGH".
  wide[kLogCodeChars - 1] = 0;
  CfgWriteItemText(context, CfgFindDescriptor(context, item::kdmLogCode), wide);
  return 1;
}

int UisApplyUserCodeToJobControl(SettingsContext *context) {
  // The answer is 1 on every path. A code that was not read, is switched off or is empty is never
  // handed over.
  if (!UisReadServerUserCode(context)) return 1;
  if (CfgGetItemValue(context, item::kdmLogCodeUse) == 0) return 1;
  char16_t code[kLogCodeChars + 1] = {};
  CfgReadItemText(context, CfgFindDescriptor(context, item::kdmLogCode), code);
  if (code[0] == 0) return 1;
  CfgWriteItemText(context, CfgFindDescriptor(context, item::kdmUserCode), code);
  // Only the user-code part of the job-control items is written.
  PerWriteJobControlItems(context, kJobUserCodeOnly);
  return 1;
}

void UisUpdateUserCodeProviderFlags(SettingsContext *) {}
