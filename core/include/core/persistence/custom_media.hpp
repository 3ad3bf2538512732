// The printer-defined custom media kept in printer data as one array of
// fixed records, and the special-function items read from the user-
// information ini that the driver data ini names.
//
// The capacity (item 1494, printer data "CustomMediaMax") comes from
// printer data while the model has 16 custom-media slots: every loop over
// slots stops at min(capacity, 16), the count read back is held to it, and
// the records past the slots are written as zeros.
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"
#include "plat/spooler.h"

// One custom medium in printer data "CustomMediaData".
#pragma pack(push, 1)
struct CustomMediaRecord {
  uint32_t baseMediaType;
  uint32_t charSet;
  char name[260];  // 8-bit text, zero-terminated
};
#pragma pack(pop)
static_assert(sizeof(CustomMediaRecord) == 268);

inline constexpr int kCustomMediaSlots = 16;

// 1 when the model has the printer-defined custom media (model flag 1)
// and the build offers them (build feature 12).
int PerIsCustomMediaOn(SettingsContext *context);
// Item 1495 := the capacity; every slot: base media type 1, no name,
// character set 0.
void PerResetCustomMedia(SettingsContext *context);
// → 1 when records were read into the slots, else 0 (the slots reset).
int PerReadCustomMediaData(HANDLE printer, SettingsContext *context);
// → 1 when the count and the capacity's records were stored, 0 when a
// store or memory failed.
int PerWriteCustomMediaData(HANDLE printer, SettingsContext *context);

// Items 1169-1184 (wdmSpecial1-16): those of the build's enabled features
// from "Function<n>" of the user-information ini ("UserInfomationFile" of
// the driver data ini's printer section, "%SYSTEMROOT%" and "%SYSTEMDRIVE%"
// expanded), in the section its "Common" / "SectionName" names ("User" the
// account, "Driver" the driver, "Printer" the printer, any case); the
// others 0. A step that fails zeroes the item being read and every later
// one.
void PerReadSpecialFunctions(SettingsContext *context);
