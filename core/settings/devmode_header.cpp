// The private header of the device mode: writing it, accepting a private
// part from outside, and the version rules of its upgrade.
#include <cstddef>
#include <cstring>

#include "core/build_variant.hpp"
#include "core/buffer_fields.hpp"
#include "core/conversions.hpp"
#include "core/description/node_queries.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/devmode.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/model_types.hpp"
#include "settings/devmode_bytes.hpp"
#include "plat/devmode.h"

namespace {

constexpr char kSignature[4] = {'M', 'E', 'L', 'V'};
constexpr char kNcomMark[] = "NCOMMON";
constexpr uint8_t kNcomVersion = 5;

// The model's own values from the template constants (the acceptance tests
// have no context).
uint32_t ModelConstant(ConstantSlot slot) { return static_cast<uint32_t>(CfgGetConstant(nullptr, slot)); }

// The private part when dmDriverExtra covers `width` bytes of it, else null.
const uint8_t *PrivatePart(const uint8_t *devmode, uint32_t width) {
  if (!devmode || melv::dm::Get16(devmode, offsetof(DEVMODEW, dmDriverExtra)) < width) return nullptr;
  return devmode + melv::dm::Get16(devmode, offsetof(DEVMODEW, dmSize));
}

// The tests of the acceptance table; the tag, machine id and driver type
// are always tested.
int Accepts(const uint8_t *devmode, bool size, bool version) {
  const uint8_t *privatePart = PrivatePart(devmode, kPrivDriverType + 1);
  if (!privatePart) return 0;
  if (melv::dm::Get32(privatePart, kPrivTag) != ModelConstant(ConstantSlot::PrivateTag)) return 0;
  if (size && melv::dm::Get32(privatePart, kPrivSize) != kPrivateDevmodeSize) return 0;
  if (version && melv::dm::Get32(privatePart, kPrivVersion) != ModelConstant(ConstantSlot::PrivateVersion)) return 0;
  if (privatePart[kPrivMachineID] != ModelConstant(ConstantSlot::MachineId)) return 0;
  // Driver type 0 and 1 each accept only their own kind; any other type all.
  const uint32_t modelType = ModelConstant(ConstantSlot::DriverType);
  return (modelType > 1 || privatePart[kPrivDriverType] == modelType) ? 1 : 0;
}

// A driver constant's text as narrow text into a fixed field (NUL-padded).
void PutConstantText(uint8_t *field, SettingsContext *context, ConstantSlot slot) {
  char text[kPrivTextWidth] = {};
  if (const char16_t *wide = CfgGetConstantText(context, slot)) RulWideToAnsiZ(text, wide, sizeof text);
  std::memcpy(field, text, sizeof text);
}

}  // namespace

void CfgInitPrivateHeader(uint8_t *devmode, SettingsContext *context) {
  if (!devmode) return;
  // The driver's own layout: the header is written before the public
  // defaults give the device mode its dmSize.
  uint8_t *privatePart = devmode + kPublicDevmodeSize;
  std::memcpy(privatePart + kPrivSignature, kSignature, sizeof kSignature);
  melv::dm::Put32(privatePart, kPrivJobBinder, 0);
  melv::dm::Put32(privatePart, kPrivTag, static_cast<uint32_t>(CfgGetConstant(context, ConstantSlot::PrivateTag)));
  melv::dm::Put32(privatePart, kPrivSize, kPrivateDevmodeSize);
  melv::dm::Put32(privatePart, kPrivVersion, static_cast<uint32_t>(CfgGetConstant(context, ConstantSlot::PrivateVersion)));
  CfgFixPrivateAreaBases(devmode);
}

void CfgWritePrivateStrings(SettingsContext *context) {
  uint8_t *buffer = CfgGetSettingsBuffer(context);
  if (!buffer) return;
  uint8_t *privatePart = buffer + kPublicDevmodeSize;
  PutConstantText(privatePart + kPrivIniFileName, context, ConstantSlot::PrinterIniName);
  PutConstantText(privatePart + kPrivCdcVersion, context, ConstantSlot::CdcVersionText);
  PutConstantText(privatePart + kPrivZpjlVersion, context, ConstantSlot::ZpjlVersionText);
  const bool ui = CfgGetBuildVariant() == CoreVariant::Ui;
  std::memset(privatePart + kPrivNcomMark, 0, kPrivNcomVersion - kPrivNcomMark);
  if (ui) std::memcpy(privatePart + kPrivNcomMark, kNcomMark, sizeof kNcomMark);
  privatePart[kPrivNcomVersion] = ui ? kNcomVersion : 0;
  std::memset(privatePart + kPrivNcomMember, 0, kPrivNcomBlockWidth);
  std::memset(privatePart + kPrivNcomCaps, 0, kPrivNcomBlockWidth);
}

int CfgIsOwnPrivateDevmode(const uint8_t *devmode) { return Accepts(devmode, true, true); }
int CfgIsOwnPrivateSize(const uint8_t *devmode) { return Accepts(devmode, true, false); }
int CfgIsOwnPrivateFamily(const uint8_t *devmode) { return Accepts(devmode, false, false); }

int CfgCompareVersions(uint32_t stored, uint32_t current) {
  const uint32_t storedMajor = stored / 100, currentMajor = current / 100;
  if (storedMajor < 3 && currentMajor < 3) return kVersionDiscard;
  if (storedMajor == currentMajor) return (stored % 100 < current % 100) ? kVersionConvert : kVersionKeep;
  return storedMajor > currentMajor ? kVersionKeep : kVersionDiscard;
}

int CfgCheckPrivateVersion(const uint8_t *devmode) {
  if (!devmode) return -1;
  const uint8_t *privatePart = PrivatePart(devmode, kPrivVersion + 4);
  if (!privatePart) return kVersionDiscard;
  return CfgCompareVersions(melv::dm::Get32(privatePart, kPrivVersion), ModelConstant(ConstantSlot::PrivateVersion));
}

int CfgRunConversionSteps(uint32_t stored, uint32_t current, SettingsContext *context) {
  const NameTableEntry *entry = CfgFindNameEntry("MVX_ConvertDevmode");
  if (!entry || entry->nameIndex <= 0) return 0;
  const auto keyword = static_cast<uint16_t>(entry->nameIndex);
  if (!RulFindNodeByIdEx(context, keyword)) return 0;
  // 64-bit steps: a stored version near the top of the range cannot wrap.
  for (uint64_t step = uint64_t{stored} + 1; step <= current; ++step) {
    CfgSetItemValue(context, melv::item::wdmConvertVersion, step);
    RulRunNamedRule(keyword, context);
    // A step may advance the version itself.
    if (CfgGetItemValue(context, melv::item::wdmConvertVersion) >= current) break;
  }
  return 1;
}

int CfgUpgradePrivateDevmode(const uint8_t *devmode, SettingsContext *context) {
  if (CfgCheckPrivateVersion(devmode) != kVersionConvert) return 0;
  const uint32_t stored = melv::dm::Get32(PrivatePart(devmode, kPrivVersion + 4), kPrivVersion);
  const auto current = static_cast<uint32_t>(CfgGetConstant(context, ConstantSlot::PrivateVersion));
  const int ran = CfgRunConversionSteps(stored, current, context);
  if (uint8_t *buffer = CfgGetSettingsBuffer(context)) melv::dm::Put32(buffer + kPublicDevmodeSize, kPrivVersion, current);
  return ran;
}
