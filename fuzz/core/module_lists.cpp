// The lists the colour-matching and setting-lock modules read from files
// other users and older drivers write: the per-printer ini (counts, list
// entries, profile texts), a preset file and a quality file, then a run of
// module commands, events and judge hooks over them. The input is four
// parts split at zero bytes: the ini text ("@P@" and "@Q@" stand for the
// preset and the quality file's paths), the preset file, the quality file,
// and the operations, two bytes each. After every operation the list values
// must keep their bounds, the module's texts their terminators, and a
// string request its buffer.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "core/color_matching.hpp"
#include "core/context.hpp"
#include "core/feature_modules.hpp"
#include "core/hooks.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_types.hpp"
#include "core/setting_locks.hpp"
#include "core/string_resources.hpp"
#include "file_helpers.hpp"
#include "plat/files.h"
#include "plat/testing.h"
#include "fuzz_printer.hpp"

namespace {

namespace item = melv::item;

// The fuzz printer with the paths of the files an input writes.
struct Printer : melv::fuzz::FuzzPrinter {
  std::u16string ini, preset, quality, copy;
};

Printer OpenPrinter() {
  Printer p;
  static_cast<melv::fuzz::FuzzPrinter &>(p) = melv::fuzz::OpenFuzzPrinter();
  p.ini = CfgGetPrinterIniPath(p.context);
  const std::u16string folder = p.ini.substr(0, p.ini.rfind(u'\\') + 1);
  CreateDirectoryW(folder.substr(0, folder.size() - 1).c_str(), nullptr);
  p.preset = folder + u"preset.nst";
  p.quality = folder + u"quality.nsq";
  p.copy = folder + u"copy.ini";
  return p;
}

std::string Narrow(const std::u16string &wide) { return std::string(wide.begin(), wide.end()); }

// The ini text with the two file tokens replaced by the files' paths.
std::string WithPaths(std::string_view text, const Printer &p) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, 3) == "@P@") {
      out += Narrow(p.preset);
      i += 2;
    } else if (text.substr(i, 3) == "@Q@") {
      out += Narrow(p.quality);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

[[noreturn]] void Fail(const char *what) {
  fprintf(stderr, "%s\n", what);
  __builtin_trap();
}

void CheckBounds(SettingsContext *context) {
  const int count = RulGetCmmCount(context), max = RulGetCmmMax(context);
  if (count < 0 || count > kCmmMaxProfiles || max < 0 || max > kCmmMaxProfiles) Fail("list value out of bounds");
  const ColorMatchingState &state = context->work->colorMatching;
  if (state.profileName[kCmmTextChars - 1] || state.profilePath[kCmmTextChars - 1]) Fail("profile text unterminated");
}

// String 560-583 into a buffer of a small capacity, with guards behind it.
void AskString(SettingsContext *context, uint8_t arg) {
  constexpr char16_t kGuard = 0x7777;
  const uint64_t capacity = arg % 8 + 1;
  char16_t buffer[8 + 4];
  std::fill(std::begin(buffer), std::end(buffer), kGuard);
  PostFormatTextRequest request{560u + arg % 24, buffer, capacity};
  CfgBroadcastModuleEvent(context, kEventPostFormatText, &request);
  for (size_t i = capacity; i < std::size(buffer); ++i)
    if (buffer[i] != kGuard) Fail("string request written past its capacity");
}

constexpr uint16_t kChoiceItems[] = {item::kdmColorMatchingMode, item::wdmColorMatchingText, item::wdmColorMatchingLine,
                                     item::wdmColorMatchingImage, item::kdmAdjustMode, item::kdmAdjustObject};
constexpr uint16_t kLockBits[] = {item::kdmLock000InfoBitDefault, item::kdmLock000InfoBitTray,
                                  item::kdmLock000InfoBitMedia,   item::kdmLock000InfoBitNupKind,
                                  item::kdmLock000InfoBitDuplex,  item::kdmLock000InfoBitPrintType,
                                  item::kdmLock000InfoBitResolution, item::kdmLock001InfoBitColor};

void Run(Printer &p, uint8_t op, uint8_t arg) {
  SettingsContext *context = p.context;
  switch (op % 8) {
    case 0:
      CfgSendModuleCommand(context, static_cast<uint16_t>(kCommandAddCmmProfile + arg % 14));
      break;
    case 1: {
      const uint32_t events[] = {kEventCopySettingsIni, kEventFixColorMatchingChoices, kEventApplySettingLocks,
                                 kEventApplyResolutionLocks};
      const uint32_t event = events[arg % 4];
      uint64_t record[3] = {reinterpret_cast<uintptr_t>(p.ini.c_str()), reinterpret_cast<uintptr_t>(p.copy.c_str()),
                            static_cast<uint64_t>(arg >> 7)};
      CfgBroadcastModuleEvent(context, event, event == kEventCopySettingsIni ? record : nullptr);
      break;
    }
    case 2:
      AskString(context, arg);
      break;
    case 3:
      CfgGetHooks().judgeHookValue(context, static_cast<uint16_t>(item::wdmJudgeHookUcf20 + arg % 16));
      break;
    case 4:
      CfgSetItemValue(context, kChoiceItems[arg % 6], arg % 6 < 4 ? 190u + arg / 6 : arg / 6 % 4);
      break;
    case 5:
      CfgSetItemValue(context, kLockBits[arg % 8], arg >> 7);
      break;
    case 6:
      CfgSetItemValue(context, item::kdmDstResolutionBoth, arg % 40);
      CfgSetItemValue(context, item::kdmDstResolutionW, 150u * (arg % 17));
      CfgSetItemValue(context, item::kdmUseUserMacro, arg & 1);
      CfgSetItemValue(context, item::kdmUserPrintMacro, 33u + arg % 8);
      break;
    default: {
      // Long texts in the transfer fields, as a user types them.
      ColorMatchingState &state = context->work->colorMatching;
      const size_t n = arg % kCmmTextChars;
      std::fill_n(state.profileName, n, static_cast<char16_t>(u'A' + arg % 26));
      state.profileName[n] = 0;
      std::fill_n(state.profilePath, n, u'p');
      state.profilePath[n] = 0;
      CfgSendModuleCommand(context, kCommandLastLockCode - arg);  // a lock code now and then
      break;
    }
  }
  CheckBounds(context);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Printer printer = OpenPrinter();
  std::string_view parts[4];
  std::string_view rest(reinterpret_cast<const char *>(data), size);
  for (int i = 0; i < 3; ++i) {
    const size_t cut = rest.find('\0');
    parts[i] = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
  }
  parts[3] = rest;
  melv::test::put_file(printer.ini.c_str(), WithPaths(parts[0], printer));
  melv::test::put_file(printer.preset.c_str(), parts[1]);
  melv::test::put_file(printer.quality.c_str(), parts[2]);
  DeleteFileW(printer.copy.c_str());
  std::memcpy(printer.context->buffer, printer.fresh.data(), printer.fresh.size());
  printer.context->work->colorMatching = ColorMatchingState{};
  for (size_t i = 0; i + 1 < parts[3].size() && i < 64; i += 2)
    Run(printer, static_cast<uint8_t>(parts[3][i]), static_cast<uint8_t>(parts[3][i + 1]));
  return 0;
}
