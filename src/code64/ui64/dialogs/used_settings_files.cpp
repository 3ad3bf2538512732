// The in-use test of a settings file, by marks written into the files the
// preset and quality lists name.
#include "ui64/dialogs/used_settings_files.hpp"

#include <string>
#include <vector>

#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/printer_strings.hpp"
#include "core/user_lists.hpp"
#include "ui64/dialogs/file_names.hpp"

namespace {

constexpr const char16_t *kMarkSection = u"MELV";
constexpr const char16_t *kMarkKey = u"USED";
constexpr int kEntryPathChars = 1025;

std::vector<std::u16string> ListedFiles(SettingsContext *context) {
  std::vector<std::u16string> files;
  const char16_t *section = CfgGetPrinterName(context);
  const char16_t *ini = CfgGetPrinterIniPath(context);
  const auto collect = [&](void (*format)(char16_t *, int, int), int count) {
    for (int n = 0; n < count; ++n) {
      char16_t key[kListKeyChars] = {};
      format(key, n, 0);
      char16_t file[kEntryPathChars] = {};
      CfgIniReadString(section, key, u"", file, kEntryPathChars, ini);
      // A listed file that is gone is not made anew by its mark.
      if (file[0] && UiFileExists(file)) files.emplace_back(file);
    }
  };
  collect(CfgFormatPresetKey, CfgGetPresetCount(context));
  collect(CfgFormatQualityKey, CfgGetQualityCount(context));
  return files;
}

}  // namespace

int UiMarkUsedSettingsFiles(SettingsContext *context, const char16_t *path) {
  if (!context || !path || !*path) return 0;
  const std::vector<std::u16string> files = ListedFiles(context);
  for (const std::u16string &file : files) CfgIniWriteString(kMarkSection, kMarkKey, u"1", file.c_str());
  const int used = CfgIniReadInt(kMarkSection, kMarkKey, 0, path) == 1 ? 1 : 0;
  for (const std::u16string &file : files) CfgIniWriteString(kMarkSection, kMarkKey, u"0", file.c_str());
  return used;
}
