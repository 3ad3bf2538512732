// Small rules that rest on the model database.
#include "core/model_rules.hpp"

#include <cstring>

#include "core/description/node_queries.hpp"
#include "core/hooks.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/model_lookups.hpp"
#include "core/paper_decisions.hpp"
#include "core/settings_context.hpp"

namespace {

constexpr char kModelCode[] = "k614060009e043";
constexpr char kAlphaCode[] = "k614020009e031";
constexpr char16_t kAlphaDriver[] = u"NORVE Kestro Alpha MELV";

// Matches only when the stored name equals the whole constant up to and including its terminator.
// A stored name that goes on past the constant's last character fails at the terminator's
// position.
bool IsAlphaDriver(SettingsContext *context) {
  if (!context || !context->work) return false;
  const char16_t *name = context->work->context.driverName;
  size_t i = 0;
  for (; i < sizeof kAlphaDriver / sizeof kAlphaDriver[0] && i < kDriverNameChars; ++i) {
    if (name[i] != kAlphaDriver[i]) return false;
    if (name[i] == 0) return true;
  }
  return false;
}

// Node kinds as the node queries report them (flags cleared).
constexpr uint32_t kNodePickOne = 1, kNodeNumeric = 8;

}  // namespace

// Ignores its argument, so every call gives the same model code.
const char *CfgGetDriverTypeCode(uint32_t) { return kModelCode; }

int CfgSetDriverIdText(SettingsContext *context) {
  ItemDescriptor *other = nullptr;
  CfgGetItemValue(context, melv::item::kdmOther, &other);
  // The buffer takes the size word of the kdmOther descriptor, or 33 bytes when the item has none.
  // strncpy copies at most size - 1 characters of the chosen code.
  size_t size = other ? SizeOfWord(other->sizeWord) : 33;
  auto *block = static_cast<char *>(CfgAlloc(size));
  if (!block) return 0;
  const char *code = IsAlphaDriver(context) ? kAlphaCode : CfgGetDriverTypeCode(0);
  std::strncpy(block, code, size - 1);
  // The block is set as the item's value while still allocated, and it is freed only after the set
  // call returns.
  CfgSetItemValue(context, melv::item::kdmOther, reinterpret_cast<uintptr_t>(block));
  CfgFree(block);
  return 1;
}

int CfgIsInModelKeyList(SettingsContext *context, uint32_t key) {
  uint32_t fit = CfgGetFitPaperSize(context);
  const uint32_t *keys = CfgGetHooks().getModelKeyList();
  // The key list is read up to its 0 terminator and split at kModelKeySeparator. Fit sizes 1 and 9
  // search only the keys before the first separator, and any other fit size searches only those
  // after it. For {a, b, separator, c, 0}, fit 9 finds a and b but not c.
  bool firstRun = fit == 1 || fit == 9;
  bool inFirst = true;
  for (; *keys != 0; ++keys) {
    if (*keys == kModelKeySeparator) {
      inFirst = false;
    } else if (inFirst == firstRun && *keys == key) {
      return 1;
    }
  }
  return 0;
}

void CfgSetOneStepOptionNum(uint16_t id, uint32_t code, uint32_t *count, SettingsContext *context) {
  // Worked case: address type 0, code 106 and count 3 give set 4, which is written to the item and
  // to *count. A count of 2 matches no case and changes nothing, and so does any address type
  // other than 0 or 1.
  if (id != melv::item::kdmSourceOptionType1Step || (code != 105 && code != 106) || !count) return;
  uint64_t address = CfgGetItemValue(context, melv::item::kdmAddressType);
  uint32_t n = *count, set = 0;
  if (address == 1) {
    if (code == 105 && n == 0) set = 1;
    if (code == 106 && n <= 1) set = 2;
  } else if (address == 0) {
    if (code == 105 && n <= 1) set = 3;
    if (code == 106 && (n <= 1 || n == 3)) set = 4;
  }
  if (set == 0) return;
  CfgSetItemValue(context, melv::item::kdm1StepOptionNum, set);
  *count = set;
}

void CfgSetBalanceMacroByResolution(uint32_t resolution, SettingsContext *context) {
  if (CfgGetItemValue(context, melv::item::kdmLock000InfoBitResolution) == 1 ||
      CfgGetItemValue(context, melv::item::kdmUseUserMacro) != 0) {
    return;
  }
  // 200, 300, 400 and 600 dpi choose macro 17; any other resolution, 1200 for example, chooses 18.
  bool fine = resolution == 200 || resolution == 300 || resolution == 400 || resolution == 600;
  CfgSetItemValue(context, melv::item::kdmBalanceMacro, fine ? 17 : 18);
}

int CfgGetResolutionNodeState(SettingsContext *context) {
  constexpr uint16_t id = melv::item::kdmDstResolutionW;
  // Existence is checked through the control-aware lookup, while the kind and the choices come
  // from the plain item node.
  if (!ApiFindItemNode(id, context)) return -1;
  uint32_t kind = RulGetNodeKind(id, context);
  if (kind == kNodePickOne) {
    return RulCountNodeChoices(id, context) > 0 && RulGetNodeChoices(id, context, nullptr) ? 0 : -1;
  }
  if (kind != kNodeNumeric || CfgGetItemValue(context, id) == 0) return -1;
  // A numeric node with a nonzero value gives 0 when its values pointer is set and 1 when it is
  // null.
  return RulGetNodeChoices(id, context, nullptr) ? 0 : 1;
}
