// The header of a settings section ("NstVersion", "NstMachine",
// "NstLanguage", "NstOSKind"), its check on import with the conversion of
// an older minor version, and the lock check of an exact import.
#include "core/devmode.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/model_names.hpp"
#include "core/ini_text.hpp"
#include "core/persistence/lock_data.hpp"
#include "core/persistence/settings_files.hpp"
#include "core/setting_predicates.hpp"
#include "plat/format.h"
#include "settings_transfer_detail.hpp"

namespace item = melv::item;

namespace melv::persistence {

namespace {

// Versions from which settings files carry the conversion steps' numbering.
constexpr int64_t kFirstConvertibleVersion = 300;
constexpr uint32_t kValueChars = 16;

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// A decimal key of the section → false when it is missing, empty, cut
// short or no plain number (a damaged header is no header).
bool ReadNumber(SettingsTransfer &t, const char16_t *key, int64_t &value) {
  char16_t text[kValueChars] = {};
  bool cut = false;
  if (ReadKey(t, key, u"", text, kValueChars, &cut) == 0 || cut) return false;
  const char16_t *p = text;
  while (IsBlank(*p)) ++p;
  const bool negative = *p == u'-';
  if (*p == u'-' || *p == u'+') ++p;
  const char16_t *digits = p;
  int64_t n = 0;
  for (; *p >= u'0' && *p <= u'9' && n < 0x7fffffff; ++p) n = n * 10 + (*p - u'0');
  while (IsBlank(*p)) ++p;
  value = negative ? -n : n;
  return p > digits && *p == 0;
}

bool AppendNumber(SettingsTransfer &t, const char16_t *key, uint64_t value) {
  char16_t text[24];
  wsprintfW(text, u"%d", static_cast<int32_t>(value));
  return AppendLine(t, key, text);
}

// A file of the same major and an older minor version is converted before
// its items are read.
void ConvertOlderVersion(SettingsTransfer &t, int64_t version) {
  const auto current = static_cast<uint32_t>(CfgGetConstant(t.context, ConstantSlot::PrivateVersion));
  if (version < kFirstConvertibleVersion || current < kFirstConvertibleVersion) return;
  if (CfgCompareVersions(static_cast<uint32_t>(version), current) != kVersionConvert) return;
  CfgRunConversionSteps(static_cast<uint32_t>(version), current, t.context);
}

// The file's value of a locked item must exist and equal the context's,
// compared in the item's own width.
bool FileAgrees(SettingsTransfer &t, uint16_t id, bool anyNupKind) {
  ItemDescriptor *d = CfgFindDescriptor(t.context, id);
  if (!d || !d->side.fieldName) return false;
  char16_t text[kValueChars] = {};
  bool cut = false;
  if (ReadKey(t, d->side.fieldName, u"", text, kValueChars, &cut) == 0 || cut) return false;
  const uint64_t file = NumberOfText(d, text);
  if (anyNupKind) return file >= 1 && file <= 4;
  const uint64_t now = CfgReadItemValue(t.context, d);
  if (IsBitType(TypeOfWord(d->sizeWord))) return (file != 0) == (now != 0);
  const uint32_t width = SizeOfWord(d->sizeWord);
  const uint64_t mask = width >= 4 ? 0xffffffffu : (uint64_t{1} << (8 * width)) - 1;
  return (file & mask) == (now & mask);
}

}  // namespace

bool WriteHeader(SettingsTransfer &t) {
  const uint32_t f = t.flags;
  const bool versionOnly = (f & (kFileStampSet | kFileFreeSize)) != 0;
  if (!versionOnly && (f & (kFileSrcFreeSize | kFileNoHeader))) return true;
  if (!AppendNumber(t, u"NstVersion", CfgGetConstant(t.context, ConstantSlot::SettingsFileVersion))) return false;
  if (versionOnly) return true;
  return AppendNumber(t, u"NstMachine", CfgGetConstant(t.context, ConstantSlot::MachineId)) &&
         AppendNumber(t, u"NstLanguage", CfgGetItemValue(t.context, item::kdmLanguageID)) &&
         AppendNumber(t, u"NstOSKind", CfgGetItemValue(t.context, item::kdmOSKind));
}

bool AcceptHeader(SettingsTransfer &t) {
  const uint32_t f = t.flags;
  const bool unchecked = (f & kFileLanguageSection) || !(f & kFileImport);
  int64_t version = 0;
  if (f & (kFileStampSet | kFileFreeSize | kFileSrcFreeSize | kFileNoHeader)) {
    // The lists' own sections carry the version at most.
    if (!(f & (kFileStampSet | kFileFreeSize)) || unchecked) return true;
    if (ReadNumber(t, u"NstVersion", version)) ConvertOlderVersion(t, version);
    return true;
  }
  if (unchecked) return true;  // the language section, or no import
  int64_t machine = 0;
  int64_t language = 0;
  if (!ReadNumber(t, u"NstVersion", version) || !ReadNumber(t, u"NstMachine", machine) ||
      !ReadNumber(t, u"NstLanguage", language)) {
    return false;
  }
  // The operating system the file was written on is not read back, but a
  // header line that holds no number is a damaged header all the same.
  int64_t osKind = 0;
  char16_t present[2] = {};
  if (ReadKey(t, u"NstOSKind", u"", present, 2) != 0 && !ReadNumber(t, u"NstOSKind", osKind)) return false;
  const auto own = static_cast<int64_t>(CfgGetConstant(t.context, ConstantSlot::SettingsFileVersion));
  if (machine != static_cast<int64_t>(CfgGetConstant(t.context, ConstantSlot::MachineId))) return false;
  if (language != static_cast<int64_t>(CfgGetItemValue(t.context, item::kdmLanguageID))) return false;
  if (version < 0 || version > 0xffff || !PerIsSameMajorVersion(static_cast<uint16_t>(version),
                                                                static_cast<uint16_t>(own))) {
    return false;
  }
  ConvertOlderVersion(t, version);
  return true;
}

bool PassesLockCheck(SettingsTransfer &t) {
  SettingsContext *c = t.context;
  const bool resolution = CfgIsResolutionLocked(c) != 0;
  if (CfgIsTrayLocked(c) && !FileAgrees(t, item::dmDefaultSource, false)) return false;
  if (CfgIsMediaLocked(c) && !FileAgrees(t, item::kdmMediaType, false)) return false;
  if (CfgIsNupKindLocked(c)) {
    if (!FileAgrees(t, item::kdmFuncSelectNup, false)) return false;
    if (!FileAgrees(t, item::kdmNUPPOSTKind, CfgIsNupKindAllLocked(c) != 0)) return false;
  }
  if (CfgIsPrintTypeLocked(c) && !FileAgrees(t, item::kdmPrnMethod, false)) return false;
  if (CfgIsDuplexLocked(c) && !FileAgrees(t, item::kdmFuncSelectDuplex, false)) return false;
  if (CfgIsColorLocked(c) && !FileAgrees(t, item::dmColor, false)) return false;
  if (resolution) {
    const int node = PerCheckResolutionNode(c);
    if (node < 0) return false;
    if (node == 1 && !FileAgrees(t, item::kdmDstResolutionBoth, false)) return false;
    if (!FileAgrees(t, item::kdmDstResolutionW, false) || !FileAgrees(t, item::kdmDstResolutionH, false)) {
      return false;
    }
  }
  return true;
}

}  // namespace melv::persistence
