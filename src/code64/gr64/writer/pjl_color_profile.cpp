// The colour-profile line: a template item of special kind 101 or 102
// writes as its node text the path of the colour-matching profile that
// fits the model, the colour-matching setting and the kind of object its
// node stands for (the node's variant: 0 text, 1 and 2 line art, 3 image).
// Kind 101 chooses by model and print media, kind 102 by colour-matching
// mode and may name a profile the user registered.
#include <cstring>

#include "core/color_matching.hpp"
#include "core/conversions.hpp"
#include "core/driver_folder.hpp"
#include "core/feature_modules.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "gr64/writer/pjl_text.hpp"

namespace item = melv::item;

namespace {

constexpr uint8_t kSpecialProfileByModel = 101, kSpecialProfileByMode = 102;
constexpr size_t kPathBytes = 260;

// The profile files of a model group: melvp<group><mode>.ncm.
struct ProfileRow {
  uint32_t modelCode;  // 0: the default row
  const char *files[4];
};
// Only the default row: the model tables' code 90 has no row of its own,
// and the rows of other model groups have no data here.
constexpr ProfileRow kProfileRows[] = {
    {0, {"melvp991.ncm", "melvp992.ncm", "melvp993.ncm", "melvp994.ncm"}},
};

const ProfileRow &RowOf(SettingsContext *context) {
  const uint64_t model = CfgGetConstant(context, ConstantSlot::MachineId);
  for (const ProfileRow &row : kProfileRows)
    if (row.modelCode == model) return row;
  return kProfileRows[0];
}

// Colour-matching modes: 1 on, 128-131 the combined modes (131 off for
// every object), 200-215 the user's profiles.
bool Matching(uint32_t mode) { return mode == 1 || mode == 128 || mode == 130; }

uint32_t Value(SettingsContext *context, uint16_t id) { return static_cast<uint32_t>(CfgGetItemValue(context, id)); }

void WriteNodeText(DescriptionNode *node, char *text, PjlText *out) {
  OutDropControlBytes(text);
  OutAppendText(node->optionCommand, text, out);
}

// The driver directory (at most 260 bytes) followed by the file name.
void WriteDriverFile(SettingsContext *context, DescriptionNode *node, const char *file, PjlText *out) {
  char text[kPathBytes + 1 + 16] = {};
  const char16_t *folder = CfgGetDriverDirectory(context);
  RulWideToAnsiZ(text, folder ? folder : u"", kPathBytes + 1);
  std::strncat(text, file, sizeof text - std::strlen(text) - 1);
  WriteNodeText(node, text, out);
}

}  // namespace

int OutPickProfileByModel(uint32_t, DescriptionNode *node, PjlText *out, SettingsContext *context) {
  if (Value(context, item::kdmMachineTypeColor) == 0) return 1;
  const uint16_t object = node->variant;
  const bool image = object > 2;
  uint32_t mode = Value(context, item::kdmColorMatchingMode);
  if (Value(context, item::kdmAdjustMode) == 1)
    mode = Value(context, object == 0 ? item::wdmColorMatchingText : image ? item::wdmColorMatchingImage
                                                                           : item::wdmColorMatchingLine);
  if (mode == 0 || mode == 131) return 1;
  if (image) mode = 2;
  const bool transparency = Value(context, item::kdmMediaType) == 2;
  const ProfileRow &row = RowOf(context);
  const char *file = transparency ? (Matching(mode) ? row.files[2] : row.files[3])
                                  : (Matching(mode) ? row.files[0] : row.files[1]);
  WriteDriverFile(context, node, file, out);
  return 1;
}

int OutPickProfileByMode(uint32_t, DescriptionNode *node, PjlText *out, SettingsContext *context) {
  if (Value(context, item::kdmMachineTypeColor) == 0) return 1;
  const uint16_t object = node->variant;
  uint32_t mode = 0;
  uint16_t command = 0;
  if (Value(context, item::kdmAdjustMode) == 1) {
    const int slot = object == 0 ? 1 : object <= 2 ? 2 : 3;
    mode = Value(context, kCmmChoiceItems[slot]);
    command = static_cast<uint16_t>(kCommandSelectCmmProfile + slot);
  } else {
    mode = Value(context, item::kdmColorMatchingMode);
    command = kCommandSelectCmmProfile;
    if (mode >= 128 && mode <= 131) {
      const bool combined = mode == 128 || mode == 130;
      if (object == 3 || mode == 129) mode = 2;
      else if ((object == 1 || object == 2) && combined) mode = 1;
      else if (object == 0 && combined) mode = 6;
      else mode = 0;
    }
  }
  if (mode == 0) return 1;
  if (mode >= kCmmFirstProfileValue && mode < kCmmFirstProfileValue + kCmmMaxProfiles) {
    // The colour-matching module loads that object's profile into the
    // profile-path text.
    CfgSendModuleCommand(context, command);
    const char16_t *path = RulGetCmmProfilePath(context);
    char16_t bounded[kCmmTextChars] = {};
    if (path) std::memcpy(bounded, path, sizeof bounded - sizeof(char16_t));
    char text[kPathBytes + 1] = {};
    RulWideToAnsiZ(text, bounded, sizeof text);
    WriteNodeText(node, text, out);
    return 1;
  }
  const ProfileRow &row = RowOf(context);
  WriteDriverFile(context, node, mode == 2 ? row.files[1] : mode == 6 ? row.files[2] : row.files[0], out);
  return 1;
}

int OutWriteColorProfile(SettingsContext *context, const ItemDescriptor *descriptor, uint32_t value,
                         DescriptionNode *node, PjlText *out) {
  if (!descriptor || !node) return 0;
  if (descriptor->specialKind == kSpecialProfileByModel) return OutPickProfileByModel(value, node, out, context);
  if (descriptor->specialKind == kSpecialProfileByMode) return OutPickProfileByMode(value, node, out, context);
  return 0;
}
