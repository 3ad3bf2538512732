// Feature module 3: the colour-matching profile list of the per-printer ini,
// the commands that add, modify, delete, load and store profiles, the
// events of the print-quality pages and the judge-hook items of the list
// buttons.
#include "core/color_matching.hpp"

#include <algorithm>
#include <iterator>

#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "core/feature_modules.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/language_codes.hpp"
#include "core/model_lookups.hpp"
#include "core/string_resources.hpp"
#include "plat/format.h"
#include "plat/text.h"

namespace item = melv::item;

namespace {

// Fallback for CmmDefault when the ini lacks it; the judge hook for Ucf20 answers 1 for any list
// index below this value.
constexpr int kDefaultSupplied = 4;
// Room for the section text "ColorMatching", the entry number and the language code, terminator
// included, as built by EntrySection.
constexpr int kSectionChars = 64;

// Inclusive range of string ids answered by ProfileNameText; id - 565 is the profile index, so 565
// gives profile 0 and 580 gives profile 15.
constexpr uint32_t kFirstProfileString = 565, kLastProfileString = 580;

// Event 56: the density sample's parts shaded by the toner-save density of
// their object.
struct ShadedPart {
  uint16_t part;
  uint16_t density;
};
// Each part id of the density sample is paired with the item whose option picks its shade.
constexpr ShadedPart kShadedParts[] = {
    {6990, item::kdmTonerSaveDensityImage}, {6982, item::kdmTonerSaveDensityText}, {7668, item::kdmTonerSaveDensityLine}};
// Indexed by the density option: option 0 gives 25, 1 gives 13 and 2 gives 0; any larger option
// leaves arg[2] as the caller set it.
constexpr uint64_t kShadeOfDensity[] = {25, 13, 0};
// Event 58: MVX_IDC_DENSITY_SCROLLBAR_TEXT, _LINE and _PHOTO run reversed.
constexpr ControlId kReversedScrollBars[] = {ControlId::MVX_IDC_DENSITY_SCROLLBAR_TEXT,
                                             ControlId::MVX_IDC_DENSITY_SCROLLBAR_LINE,
                                             ControlId::MVX_IDC_DENSITY_SCROLLBAR_PHOTO};

// Null when the page is not found, so callers never search a missing page.
ControlDescriptor *ControlOn(SettingsContext *context, PageId page, ControlId id) {
  PageDescriptor *on = CfgFindPage(context, page);
  return on ? CfgFindControlById(context, on, id) : nullptr;
}

// The name and path buffers live in context->work; null without a context or work, and the public
// functions check this first.
ColorMatchingState *State(SettingsContext *context) {
  return context && context->work ? &context->work->colorMatching : nullptr;
}

// Every list value and profile entry is read from and written to this per-printer ini.
const char16_t *Ini(SettingsContext *context) { return CfgGetPrinterIniPath(context); }

// The fallback is returned without reading when the context or the language section is missing;
// otherwise it is passed to CfgIniReadInt as the default.
int ReadListValue(SettingsContext *context, const char16_t *key, int fallback) {
  const char16_t *section = CfgGetLanguageSectionDirect(context);
  if (!context || !section) return fallback;
  return static_cast<int>(CfgIniReadInt(section, key, fallback, Ini(context)));
}

// For example, n = 2 gives "ColorMatching2" followed by the language code.
void EntrySection(SettingsContext *context, int n, char16_t *section) {
  wsprintfW(section, u"ColorMatching%d%s", n, CfgGetLanguageCode(context));
}

// One half of an entry: read into or written from its text.
void LoadText(SettingsContext *context, const char16_t *section, const char16_t *key, char16_t *text) {
  // A null buffer means its control was not found, so nothing is filled; a null section clears the
  // text instead of reading.
  if (!text) return;
  if (!section) text[0] = 0;
  else CfgIniReadString(section, key, u"", text, kCmmTextChars, Ini(context));
  // Forces a terminator in the last slot, so the buffer always ends within kCmmTextChars.
  text[kCmmTextChars - 1] = 0;
}

// A null buffer is skipped, so the ini entry keeps its old text when the control is absent.
void StoreText(SettingsContext *context, const char16_t *section, const char16_t *key, const char16_t *text) {
  if (text) CfgIniWriteString(section, key, text, Ini(context));
}

// The colour-matching item in force: 133 without adjustment, else the one
// of the adjusted object; 0 for an unknown object.
uint16_t ItemInForce(SettingsContext *context) {
  if (CfgGetItemValue(context, item::kdmAdjustMode) == 0) return item::kdmColorMatchingMode;
  const uint64_t object = CfgGetItemValue(context, item::kdmAdjustObject);
  // Object 0 to 2 maps to kCmmChoiceItems[1] to [3]; for example object 2 gives
  // kCmmChoiceItems[3].
  return object <= 2 ? kCmmChoiceItems[1 + object] : 0;
}

// Event 15: the list values of a user's settings ini copied into another.
void CopyListValues(SettingsContext *context, const char16_t *source, const char16_t *target, bool keepCount) {
  const char16_t *section = CfgGetLanguageSection(context);
  if (!source || !target) return;
  char16_t text[16];
  // CmmMax and CmmDefault are copied as decimal text, and a missing value reads as 0.
  wsprintfW(text, u"%d", static_cast<int>(CfgIniReadInt(section, u"CmmMax", 0, source)));
  CfgIniWriteString(section, u"CmmMax", text, target);
  wsprintfW(text, u"%d", static_cast<int>(CfgIniReadInt(section, u"CmmDefault", 0, source)));
  CfgIniWriteString(section, u"CmmDefault", text, target);
  char16_t count[16];
  // After this point text holds CmmDefault. CmmCount in the target is reset to it unless keepCount
  // is set and the target already has a non-empty CmmCount; for example, keepCount with a target
  // count "7" keeps 7.
  const bool hasCount = CfgIniReadString(section, u"CmmCount", u"", count, 16, target) > 0;
  if (!(keepCount && hasCount)) CfgIniWriteString(section, u"CmmCount", text, target);
}

// Event 16 for the strings 565-580: the name of profile id - 565.
void ProfileNameText(SettingsContext *context, uint16_t id, PostFormatTextRequest *request) {
  // The pointer is the state's name buffer, which the load below fills, so it already points at
  // the new name.
  char16_t *name = RulGetCmmProfileName(context);
  if (!name || !request->buffer || request->capacity == 0) return;
  // For example, string 567 loads profile 2; an index at or past the count loads profile 0
  // instead.
  RulLoadCmmProfileToControls(context, id - kFirstProfileString);
  // At most min(capacity, kCmmTextChars) characters are copied, terminator included, so neither
  // buffer is overrun.
  lstrcpynW(request->buffer, name, static_cast<int>(std::min<uint64_t>(request->capacity, kCmmTextChars)));
}

// arg[0] is the control, arg[1] the part id and arg[2] the shade written back; only the density
// sample bitmap is handled.
void ShadePart(SettingsContext *context, uint64_t *arg) {
  const auto *control = reinterpret_cast<const ControlDescriptor *>(static_cast<uintptr_t>(arg[0]));
  if (!control || control->id != ControlId::MVX_IDC_DENSITY_BMP_SAMPLE) return;
  for (const ShadedPart &p : kShadedParts) {
    if (p.part != static_cast<uint16_t>(arg[1])) continue;
    const uint32_t density = CfgGetItemOption(context, p.density);
    if (density < std::size(kShadeOfDensity)) arg[2] = kShadeOfDensity[density];
  }
}

// arg[1] is set to 1 only for the three listed scroll bars; for other controls it is left as
// given.
void MarkReversed(uint64_t *arg) {
  const auto *control = reinterpret_cast<const ControlDescriptor *>(static_cast<uintptr_t>(arg[0]));
  if (!control) return;
  for (ControlId id : kReversedScrollBars)
    if (control->id == id) arg[1] = 1;
}

}  // namespace

ControlDescriptor *RulFindCmmModeControl(SettingsContext *context) {
  return ControlOn(context, PageId::MVX_IDD_CMMADDPROFILE, ControlId::MVX_IDC_CMM_EDIT_NAME);
}
ControlDescriptor *RulFindCmmPathControl(SettingsContext *context) {
  return ControlOn(context, PageId::MVX_IDD_CMMADDPROFILE, ControlId::MVX_IDC_CMM_EDIT_FILE);
}
ControlDescriptor *RulFindCmmListControl(SettingsContext *context) {
  return ControlOn(context, PageId::MVX_IDD_DIALOG_USER_ICMMODE, ControlId::MVX_IDC_USER_QUALITY_CHOICE_ICMMODE);
}

// The name buffer is handed out only while the add-profile page's name edit is found, so loads and
// stores of the name depend on that page.
char16_t *RulGetCmmProfileName(SettingsContext *context) {
  ColorMatchingState *state = State(context);
  return state && RulFindCmmModeControl(context) ? state->profileName : nullptr;
}

char16_t *RulGetCmmProfilePath(SettingsContext *context) {
  ColorMatchingState *state = State(context);
  return state && RulFindCmmPathControl(context) ? state->profilePath : nullptr;
}

// A missing count reads as 0, and any stored value is clamped to 0..kCmmMaxProfiles.
int RulGetCmmCount(SettingsContext *context) {
  return std::clamp(ReadListValue(context, u"CmmCount", 0), 0, kCmmMaxProfiles);
}

// The value is written unclamped; RulGetCmmCount clamps it when it is read.
void RulSetCmmCount(SettingsContext *context, int n) {
  const char16_t *section = CfgGetLanguageSectionDirect(context);
  if (!context || !section) return;
  char16_t text[16];
  wsprintfW(text, u"%d", n);
  CfgIniWriteString(section, u"CmmCount", text, Ini(context));
}

int RulGetCmmMax(SettingsContext *context) {
  // A missing CmmMax reads as kCmmMaxProfiles, and the value is clamped the same way as the count.
  return std::clamp(ReadListValue(context, u"CmmMax", kCmmMaxProfiles), 0, kCmmMaxProfiles);
}

// Unlike the count and the maximum, the default is not clamped.
int RulGetCmmDefault(SettingsContext *context) { return ReadListValue(context, u"CmmDefault", kDefaultSupplied); }

void RulSelectCmmProfile(SettingsContext *context, int n) {
  if (!State(context)) return;
  // An index at or past the count becomes 0, and section 0 is read even when the count is 0. A
  // negative index, such as -1 from an index look-up, clears both buffers through a null section.
  if (n >= RulGetCmmCount(context)) n = 0;
  char16_t section[kSectionChars];
  if (n >= 0) EntrySection(context, n, section);
  const char16_t *from = n >= 0 ? section : nullptr;
  LoadText(context, from, u"kdmColorMatchingMode", RulGetCmmProfileName(context));
  LoadText(context, from, u"wdmColorProfilePath", RulGetCmmProfilePath(context));
}

// Same as RulSelectCmmProfile; it fills the state buffers that the controls show.
void RulLoadCmmProfileToControls(SettingsContext *context, int n) { RulSelectCmmProfile(context, n); }

void RulStoreCmmProfileChoice(SettingsContext *context, int n) {
  // Only existing entries 0..count-1 are written, so adding an entry must raise the count first.
  if (!State(context) || n < 0 || n >= RulGetCmmCount(context)) return;
  char16_t section[kSectionChars];
  EntrySection(context, n, section);
  StoreText(context, section, u"kdmColorMatchingMode", RulGetCmmProfileName(context));
  StoreText(context, section, u"wdmColorProfilePath", RulGetCmmProfilePath(context));
}

// Later entries shift down through the state buffers. For example, with count 4, deleting 1 moves
// 2 to 1 and 3 to 2, then sets the count to 3. The old last section stays in the ini beyond the
// count, and the buffers are left holding the last moved entry.
void RulDeleteCmmProfile(SettingsContext *context, int n) {
  const int count = RulGetCmmCount(context);
  if (n < 0 || n >= count) return;
  for (int k = n + 1; k < count; ++k) {
    RulLoadCmmProfileToControls(context, k);
    RulStoreCmmProfileChoice(context, k - 1);
  }
  RulSetCmmCount(context, count - 1);
}

// For example, value kCmmFirstProfileValue + 2 gives index 2 when the count is 3, and -1 when the
// count is 2.
int RulCmmIndexFromValue(SettingsContext *context, uint32_t value) {
  if (value < kCmmFirstProfileValue) return -1;
  const uint32_t n = value - kCmmFirstProfileValue;
  return n < static_cast<uint32_t>(RulGetCmmCount(context)) ? static_cast<int>(n) : -1;
}

int RulCmmIndexOfItem(SettingsContext *context, uint16_t id) {
  return RulCmmIndexFromValue(context, static_cast<uint32_t>(CfgGetItemValue(context, id)));
}

// -1 when the list control is absent or has no item, which the store and delete paths ignore.
int RulCmmIndexOfListControl(SettingsContext *context) {
  const ControlDescriptor *list = RulFindCmmListControl(context);
  if (!list || !list->item) return -1;
  return RulCmmIndexFromValue(context, static_cast<uint32_t>(CfgReadItemValue(context, list->item)));
}

uint32_t RulCmmJudgeHook(SettingsContext *context, uint16_t id) {
  switch (id) {
    // Also answers 1 when nothing valid is selected, because -1 is below any non-negative default.
    case item::wdmJudgeHookUcf20: return RulCmmIndexOfListControl(context) < RulGetCmmDefault(context) ? 1 : 0;
    // 1 when the list is full, i.e. when no profile can be added.
    case item::wdmJudgeHookUcf21: return RulGetCmmCount(context) >= RulGetCmmMax(context) ? 1 : 0;
    case item::wdmJudgeHookUcf22: return RulGetCmmProfilePath(context) ? 1 : 0;
    default: return 0;
  }
}

uint32_t RulQualityOnCommand(SettingsContext *context, uint16_t command, void *) {
  switch (command) {
    case kCommandAddCmmProfile: {
      // The count is raised before the store, because RulStoreCmmProfileChoice rejects n at or
      // past the count; a full list adds nothing but still returns 1.
      const int n = RulGetCmmCount(context);
      if (n < RulGetCmmMax(context)) {
        RulSetCmmCount(context, n + 1);
        RulStoreCmmProfileChoice(context, n);
      }
      return 1;
    }
    case kCommandDeleteCmmProfile:
      // After the deletion the current choice is saved for a possible cancel, and the repair event
      // resets choice values that now point past the shorter list.
      RulDeleteCmmProfile(context, RulCmmIndexOfListControl(context));
      RulSaveColorMatchingChoice(context);
      CfgBroadcastModuleEvent(context, kEventFixColorMatchingChoices, nullptr);
      return 1;
    case kCommandModifyCmmProfile:
      RulStoreCmmProfileChoice(context, RulCmmIndexOfListControl(context));
      return 1;
    case kCommandOfferModifyCmmProfile:
      CfgSendModuleCommand(context, kCommandModifyCmmProfile);
      return 1;
    case kCommandOfferAddCmmProfile:
      CfgSendModuleCommand(context, kCommandAddCmmProfile);
      return 1;
    case kCommandSelectCmmProfileInForce:
      // Acts only when the adjust-mode value is in that item's value list; an unknown object or a
      // non-profile value leaves the buffers unchanged.
      if (CfgIsInValueList(item::kdmAdjustMode, static_cast<uint32_t>(CfgGetItemValue(context, item::kdmAdjustMode)))) {
        const uint16_t inForce = ItemInForce(context);
        if (const int n = inForce ? RulCmmIndexOfItem(context, inForce) : -1; n >= 0) RulSelectCmmProfile(context, n);
      }
      return 1;
    default:
      break;
  }
  // One select and one store command per colour-matching item.
  if (command >= kCommandSelectCmmProfile && command <= kCommandSelectImageCmmProfile) {
    // The offset from the first select command indexes kCmmChoiceItems, so the select commands
    // must be contiguous and in the table's order; the store commands below follow the same rule.
    RulSelectCmmProfile(context, RulCmmIndexOfItem(context, kCmmChoiceItems[command - kCommandSelectCmmProfile]));
    return 1;
  }
  if (command >= kCommandStoreCmmProfile && command <= kCommandStoreImageCmmProfile) {
    RulStoreCmmProfileChoice(context, RulCmmIndexOfItem(context, kCmmChoiceItems[command - kCommandStoreCmmProfile]));
    return 1;
  }
  // 0 tells the caller the command was not handled here.
  return 0;
}

uint32_t RulQualityOnEvent(SettingsContext *context, uint32_t event, void *argument, void *) {
  auto *arg = static_cast<uint64_t *>(argument);
  switch (event) {
    // arg[0] and arg[1] are the source and target ini paths and arg[2] the keep-count flag;
    // without a language section the event is left unanswered.
    case kEventCopySettingsIni: {
      const char16_t *section = CfgGetLanguageSection(context);
      if (!section || !section[0]) return 0;
      if (arg)
        CopyListValues(context, reinterpret_cast<const char16_t *>(static_cast<uintptr_t>(arg[0])),
                       reinterpret_cast<const char16_t *>(static_cast<uintptr_t>(arg[1])),
                       static_cast<uint32_t>(arg[2]) != 0);
      return 1;
    }
    case kEventPostFormatText: {
      // This event's argument is a PostFormatTextRequest rather than a uint64_t array; strings
      // outside 565-580 return 0.
      auto *request = static_cast<PostFormatTextRequest *>(argument);
      if (!request) return 0;
      const auto id = static_cast<uint16_t>(request->stringId);
      if (id < kFirstProfileString || id > kLastProfileString) return 0;
      ProfileNameText(context, id, request);
      return 1;
    }
    case kEventFixColorMatchingChoices:
      RulFixCmmChoicesAfterChange(context);
      return 1;
    case kEventPictureShading:
      if (arg) ShadePart(context, arg);
      return 1;
    case kEventScrollReversedQuery:
      if (arg) MarkReversed(arg);
      return 1;
    default:
      return 0;
  }
}
