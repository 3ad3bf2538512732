// The parts of a settings file that decide whether it applies, and install
// lists: the "condition", "disable" and watermark keys of a settings file
// and the preset refresh and preset import over an install list, all from
// text of other users and packages, in the code pages 1252 and 932. The
// first byte chooses the file's extension, the tint block and the import
// flags, the second the code page, the rest is the file, which also serves
// as the install list. The preset list may never pass 16 entries; every
// condition term keeps its symbol inside its buffer.
#include <stdio.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/language_codes.hpp"
#include "core/persistence/preset_files.hpp"
#include "core/printer_strings.hpp"
#include "core/settings_file_checks.hpp"
#include "core/settings_snapshot.hpp"
#include "core/user_lists.hpp"
#include "plat/files.h"
#include "file_helpers.hpp"
#include "fuzz_printer.hpp"

namespace {

constexpr const char16_t *kExtensions[] = {u"nsr", u"nsd", u"NSR", u"nst"};
constexpr uint32_t kPresetFlags[] = {0x1, 0x41, 0xc1, 0x141, 0x11, 0x2, 0x22, 0x1002, 0x103};
constexpr unsigned kCodePages[] = {1252, 932};

void Fail(const char *what) {
  fprintf(stderr, "%s\n", what);
  __builtin_trap();
}

struct Fixture {
  melv::fuzz::FuzzPrinter printer = melv::fuzz::OpenFuzzPrinter(true);
  SettingsSnapshot fresh;
  std::u16string folder;
  std::u16string ini;

  Fixture() {
    if (!CfgTakeSettingsSnapshot(printer.context, &fresh)) abort();
    ini = CfgGetPrinterIniPath(printer.context);
    folder = ini.substr(0, ini.rfind(u'\\') + 1);
    CreateDirectoryW(folder.substr(0, folder.size() - 1).c_str(), nullptr);
  }
  // A preset list of an "nsr" copy, a settings file and a name without
  // extension, and the install list.
  void ResetList(const std::u16string &list) {
    const char16_t *section = CfgGetPrinterSection(printer.context);
    const std::u16string entries[] = {folder + u"cond.nsr", folder + u"cond.nst", folder + u"plain"};
    for (int i = 0; i < 3; ++i) {
      char16_t key[32];
      CfgFormatPresetKey(key, i, 0);
      CfgIniWriteString(section, key, entries[i].c_str(), ini.c_str());
    }
    CfgIniWriteString(section, u"Count", u"3", ini.c_str());
    CfgIniWriteString(section, u"DefaultNst", list.c_str(), ini.c_str());
  }
};

void ParseTerms(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  text.push_back('\0');
  char symbol[kConditionSymbolBytes + 1];
  for (size_t at = 0; at < size && text[at];) {
    int notFlag = 0;
    int andFlag = 0;
    const int used = CfgParseConditionTerm(text.c_str() + at, symbol, &notFlag, &andFlag);
    if (std::strlen(symbol) > static_cast<size_t>(kConditionSymbolBytes)) Fail("a symbol longer than its buffer");
    if (!symbol[0]) break;
    if (used <= 0) Fail("a term with a symbol consumed nothing");
    at += static_cast<size_t>(used);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Fixture f;
  if (size < 2 || size > 100000) return 0;
  SettingsContext *context = f.printer.context;
  melv::fuzz::UseCodePage(f.printer, kCodePages[data[1] % std::size(kCodePages)]);
  const std::u16string path = f.folder + u"cond." + kExtensions[data[0] % std::size(kExtensions)];
  const std::string text(reinterpret_cast<const char *>(data + 2), size - 2);
  if (!melv::test::put_file(path.c_str(), text) || !melv::test::put_file((f.folder + u"cond.nst").c_str(), text)) {
    abort();
  }
  CfgSetItemValue(context, melv::item::kdmFunc2SelectTintBlockUI, (data[0] >> 2) & 1);
  CfgEvalFileConditions(path.c_str(), context);
  CfgIsFileEnabledForModel(path.c_str(), context);
  CfgCheckFileWatermarkOff(path.c_str(), context);
  CfgHasNstVersion(path.c_str(), context);
  ParseTerms(data + 2, size - 2);

  DeleteFileW(f.ini.c_str());
  f.ResetList(path);
  PerRefreshPresetList(context);
  if (CfgGetPresetCount(context) > kPresetListMax) Fail("a refreshed preset list of more than 16 entries");
  const uint32_t flags = kPresetFlags[(data[0] >> 3) % std::size(kPresetFlags)];
  PerImportPresetFiles(path.c_str(), CfgGetLanguageSection(context), flags, context, 0, nullptr);
  if (CfgGetPresetCount(context) > kPresetListMax) Fail("an import made a preset list of more than 16 entries");
  CfgRestoreSettingsSnapshot(context, &f.fresh);
  return 0;
}
