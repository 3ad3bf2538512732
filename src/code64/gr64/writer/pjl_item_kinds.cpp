// The writers of items with a special kind: whole lines of their own (date,
// driver name, chapters) or a value that does not come from the setting
// (paths, names, job texts, resolution-scaled margins).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/chapters.hpp"
#include "core/conversions.hpp"
#include "core/driver_folder.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_types.hpp"
#include "core/printer_data.hpp"
#include "core/printer_strings.hpp"
#include "core/settings_context.hpp"
#include "core/string_resources.hpp"
#include "gr64/job_texts.hpp"
#include "gr64/writer/pjl_chapters.hpp"
#include "gr64/writer/pjl_text.hpp"
#include "plat/clock.h"

namespace {

// The values of descriptor->specialKind that OutWriteSpecialItem dispatches on; kind 4 is not
// listed and falls to the default case.
enum SpecialItemKind : uint8_t {
  kSpecialDate = 1,
  kSpecialMargin = 2,
  kSpecialDriverName = 3,
  kSpecialPrinterIni = 5,
  kSpecialHelpFile = 6,
  kSpecialHelpFileLimited = 7,
  kSpecialItemBlob = 8,
  kSpecialShiftX = 9,
  kSpecialShiftY = 10,
  kSpecialChapters = 11,
  kSpecialDriverDirectory = 12,
  kSpecialJobText = 13,
  kSpecialColorProfile = 101,
  kSpecialColorProfile2 = 102,
};

// Wide values are read up to this many characters, and their narrow buffers take 2 x 260 + 3
// bytes.
constexpr size_t kValueChars = 260;

void AppendNarrowValue(DescriptionNode *node, char *text, PjlText *out) {
  // Control bytes are dropped from text in place, so the caller's buffer is changed.
  OutDropControlBytes(text);
  OutAppendText(node->optionCommand, text, out);
}

// A wide text of at most `size` characters as the value of the node text.
void AppendWideValue(DescriptionNode *node, const char16_t *wide, size_t size, bool quoted, PjlText *out) {
  // 2 x size + 3 bytes is what OutWideToQuoted needs: up to 2 bytes per character, two quotes and
  // a terminator.
  std::vector<char> text(2 * size + 3, '\0');
  if (quoted) {
    OutWideToQuoted(text.data(), wide, size);
  } else {
    OutWideToText(text.data(), wide, size);
  }
  AppendNarrowValue(node, text.data(), out);
}

void WriteDate(DescriptionNode *node, PjlText *out) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char text[32];
  // The modulo holds each field to its digit count, so the quoted text always fits in 32 bytes.
  std::snprintf(text, sizeof text, "\"%04d/%02d/%02d\"", now.wYear % 10000, now.wMonth % 100, now.wDay % 100);
  // The date becomes a DATE line of its own, while the time goes into the node's text.
  OutBuildPjlSetLine("DATE", text, out);
  std::snprintf(text, sizeof text, "\"%02d:%02d:%02d\"", now.wHour % 100, now.wMinute % 100, now.wSecond % 100);
  OutAppendText(node->optionCommand, text, out);
}

void WriteDriverName(SettingsContext *context, DescriptionNode *node, PjlText *out) {
  const char16_t *driver = CfgGetDriverName(context);
  // MELVDRIVERNAME is written only for a nonempty driver name. The printer value is always
  // written, and a missing name gives an empty unquoted value.
  if (driver != nullptr && driver[0] != u'\0') {
    std::vector<char> quoted(2 * kValueChars + 3, '\0');
    OutWideToQuoted(quoted.data(), driver, kValueChars);
    OutDropControlBytes(quoted.data());
    OutBuildPjlSetLine("MELVDRIVERNAME", quoted.data(), out);
  }
  const char16_t *printer = CfgGetPrinterName(context);
  AppendWideValue(node, printer != nullptr ? printer : u"", kValueChars, true, out);
}

void WriteHelpFileName(SettingsContext *context, DescriptionNode *node, bool limited, PjlText *out) {
  char16_t name[kValueChars + 1] = {};
  // The size passed leaves the last of the 261 zeroed characters as a terminator.
  PerGetHelpFileName(name, sizeof name - sizeof(char16_t), context);
  std::vector<char> text(2 * kValueChars + 3, '\0');
  OutWideToText(text.data(), name, kValueChars);
  const size_t n = std::strlen(text.data());
  // The limited kind overwrites the last three bytes with DLL, so "abc.HLP" becomes "abc.DLL";
  // names of three bytes or fewer are left as they are.
  if (limited && n > 3) std::memcpy(text.data() + n - 3, "DLL", 3);
  AppendNarrowValue(node, text.data(), out);
}

// The item's text up to its terminator or its size, without "-", "(" and
// ")", at most size - 1 bytes.
void WriteItemBlob(SettingsContext *context, DescriptionNode *node, const ItemDescriptor *descriptor, PjlText *out) {
  const uint8_t *at = CfgGetItemAddress(context, descriptor);
  const uint32_t size = SizeOfWord(descriptor->sizeWord);
  if (at == nullptr || size == 0) return;
  std::string text;
  // The copy stops at a zero byte, the item's end or size - 1 kept bytes, and drops control bytes
  // as well; for example, "(03)-12" gives "0312".
  for (uint32_t i = 0; i < size && at[i] != 0 && text.size() < size - 1; ++i)
    if (at[i] != '-' && at[i] != '(' && at[i] != ')' && at[i] >= 0x20) text.push_back(static_cast<char>(at[i]));
  OutAppendText(node->optionCommand, text.c_str(), out);
}

void WriteJobText(SettingsContext *context, DescriptionNode *node, uint32_t value, PjlText *out) {
  if (!RulIsListShape(RulNodeValueShape(node->kind))) return;
  DescriptionChoice *choice = nullptr;
  for (auto *c = static_cast<DescriptionChoice *>(node->values); c != nullptr; c = c->next)
    if ((c->optionId & 0xffff) == (value & 0xffff)) {
      choice = c;
      break;
    }
  if (choice == nullptr || choice->command == nullptr) return;
  JobTextRecord *row = GrFindJobText(static_cast<uint16_t>(choice->optionId));
  // A choice without a job-text row writes its own command.
  if (row == nullptr) {
    OutAppendText(node->optionCommand, choice->command, out);
    return;
  }
  // An empty row text is loaded from the string resources into the row, so later calls reuse it.
  if (row->text[0] == u'\0') CfgLoadString(context, row->stringId, row->text, 261, 0);
  // Into 262 bytes: at most 260 bytes of text.
  char16_t bounded[261] = {};
  // 260 characters are copied, leaving the last zero as the terminator.
  std::memcpy(bounded, row->text, sizeof bounded - sizeof(char16_t));
  char text[262];
  RulWideToAnsiZ(text, bounded, 261);
  AppendNarrowValue(node, text, out);
}

bool ShiftNegated(SettingsContext *context, uint8_t kind) {
  const uint64_t direction = CfgGetItemValue(context, melv::item::kdmShiftDir);
  // Directions 2 and 4 negate X, and 3 and 4 negate Y, so direction 4 flips both.
  return kind == kSpecialShiftX ? (direction == 2 || direction == 4) : (direction == 3 || direction == 4);
}

}  // namespace

int OutWriteSpecialItem(SettingsContext *context, uint32_t value, DescriptionNode *node,
                        const ItemDescriptor *descriptor, PjlText *out) {
  // Every handled kind returns 1 and an unknown kind returns 0; colour profiles return whatever
  // OutWriteColorProfile returns.
  switch (descriptor->specialKind) {
    case kSpecialDate:
      WriteDate(node, out);
      return 1;
    case kSpecialMargin:
      OutFormatResolutionScaled(context, value, node, descriptor, false, out);
      return 1;
    case kSpecialShiftX:
    case kSpecialShiftY:
      OutFormatResolutionScaled(context, value, node, descriptor, ShiftNegated(context, descriptor->specialKind), out);
      return 1;
    case kSpecialDriverName:
      WriteDriverName(context, node, out);
      return 1;
    case kSpecialPrinterIni: {
      const char16_t *path = CfgGetPrinterIniPath(context);
      AppendWideValue(node, path != nullptr ? path : u"", kValueChars, false, out);
      return 1;
    }
    case kSpecialHelpFile:
    case kSpecialHelpFileLimited:
      WriteHelpFileName(context, node, descriptor->specialKind == kSpecialHelpFileLimited, out);
      return 1;
    case kSpecialItemBlob:
      WriteItemBlob(context, node, descriptor, out);
      return 1;
    case kSpecialChapters:
      // The chapter writer reads its entries through the settings library's getter passed here.
      OutWriteChapterSettings(context, value, node, RulGetChapterEntry, out);
      return 1;
    case kSpecialDriverDirectory: {
      const char16_t *folder = CfgGetDriverDirectory(context);
      AppendWideValue(node, folder != nullptr ? folder : u"", kValueChars, false, out);
      return 1;
    }
    case kSpecialJobText:
      WriteJobText(context, node, value, out);
      return 1;
    case kSpecialColorProfile:
    case kSpecialColorProfile2:
      return OutWriteColorProfile(context, descriptor, value, node, out);
    default:
      return 0;
  }
}
