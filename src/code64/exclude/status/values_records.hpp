// The values record (MelvStatusValues, melvexc/melvexc.h) as each family of
// status codes reads it: the same 32 packed bytes, its six values named as
// the code uses them and the on flag last. A handler casts the caller's
// record to its family's view; the asserts below hold every view to the
// public layout, so a caller's bytes mean the same under every name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "melvexc/melvexc.h"

#pragma pack(push, 1)

// Most codes: one item's value (codes 17, 68, 264 with their on flag).
struct ValueRecord {
  uint32_t version, value, unused[5], on;
};
// Codes 7 and 8.
struct PaperRecord {
  uint32_t version, paper, width, length, orientation, unused[2], on;
};
// Code 11.
struct ScaleRecord {
  uint32_t version, type, horizontal, vertical, centering, unused[2], on;
};
// Codes 12 and 13: the sheet's type and tray.
struct SheetRecord {
  uint32_t version, type, tray, unused[4], on;
};
// Code 14.
struct NupRecord {
  uint32_t version, type, line, unused[4], on;
};
// Code 15: margins in tenths of a millimetre.
struct DuplexRecord {
  uint32_t version, type, oddMargin, evenMargin, unused[3], on;
};
// Code 18: shifts in tenths of a millimetre.
struct MarginShiftRecord {
  uint32_t version, direction, horizontal, vertical, unused[3], on;
};
// Code 19.
struct SortRecord {
  uint32_t version, sort, separationSheet, cycle, unused[3], on;
};
// Code 28: the n-up and book layouts from the third layout on.
struct RotationRecord {
  uint32_t version, rotation, mode, layouts[2], unused[2], on;
};
// Code 35: cyan, magenta, yellow, black.
struct PlanesRecord {
  uint32_t version, planes[4], unused[2], on;
};
// Code 58: the manual tray's own orientation switch and its orientation.
struct ManualTrayRecord {
  uint32_t version, enabled, orientation, unused[4], on;
};
// Codes 64 and 65.
struct BackCoverRecord {
  uint32_t version, mode, tray, outside, unused[3], on;
};
// Code 70.
struct CropsRecord {
  uint32_t version, crops, first, unused[4], on;
};
// Code 71: margins in tenths of a millimetre.
struct CreepRecord {
  uint32_t version, inside, outside, unused[4], on;
};
// Code 79.
struct FoldingRecord {
  uint32_t version, type, detail, flags, unused[3], on;
};
// Code 262.
struct UserMacroRecord {
  uint32_t version, print, balance, user, unused[3], on;
};

#pragma pack(pop)

namespace values_layout {
// The byte of the public record's value i.
constexpr size_t ValueAt(size_t i) { return offsetof(MelvStatusValues, adwValue) + i * sizeof(uint32_t); }
template <typename View>
constexpr bool Frames() {
  return sizeof(View) == sizeof(MelvStatusValues) && offsetof(View, version) == offsetof(MelvStatusValues, dwVersion) &&
         offsetof(View, on) == offsetof(MelvStatusValues, dwOn);
}
}  // namespace values_layout

using values_layout::ValueAt;
static_assert(values_layout::Frames<ValueRecord>() && offsetof(ValueRecord, value) == ValueAt(0), "value view");
static_assert(values_layout::Frames<PaperRecord>() && offsetof(PaperRecord, paper) == ValueAt(0) &&
                  offsetof(PaperRecord, width) == ValueAt(1) && offsetof(PaperRecord, length) == ValueAt(2) &&
                  offsetof(PaperRecord, orientation) == ValueAt(3),
              "paper view");
static_assert(values_layout::Frames<ScaleRecord>() && offsetof(ScaleRecord, type) == ValueAt(0) &&
                  offsetof(ScaleRecord, horizontal) == ValueAt(1) && offsetof(ScaleRecord, vertical) == ValueAt(2) &&
                  offsetof(ScaleRecord, centering) == ValueAt(3),
              "scale view");
static_assert(values_layout::Frames<SheetRecord>() && offsetof(SheetRecord, type) == ValueAt(0) &&
                  offsetof(SheetRecord, tray) == ValueAt(1),
              "sheet view");
static_assert(values_layout::Frames<NupRecord>() && offsetof(NupRecord, type) == ValueAt(0) &&
                  offsetof(NupRecord, line) == ValueAt(1),
              "n-up view");
static_assert(values_layout::Frames<DuplexRecord>() && offsetof(DuplexRecord, type) == ValueAt(0) &&
                  offsetof(DuplexRecord, oddMargin) == ValueAt(1) && offsetof(DuplexRecord, evenMargin) == ValueAt(2),
              "duplex view");
static_assert(values_layout::Frames<MarginShiftRecord>() && offsetof(MarginShiftRecord, direction) == ValueAt(0) &&
                  offsetof(MarginShiftRecord, horizontal) == ValueAt(1) &&
                  offsetof(MarginShiftRecord, vertical) == ValueAt(2),
              "margin-shift view");
static_assert(values_layout::Frames<SortRecord>() && offsetof(SortRecord, sort) == ValueAt(0) &&
                  offsetof(SortRecord, separationSheet) == ValueAt(1) && offsetof(SortRecord, cycle) == ValueAt(2),
              "sort view");
static_assert(values_layout::Frames<RotationRecord>() && offsetof(RotationRecord, rotation) == ValueAt(0) &&
                  offsetof(RotationRecord, mode) == ValueAt(1) && offsetof(RotationRecord, layouts) == ValueAt(2),
              "rotation view");
static_assert(values_layout::Frames<PlanesRecord>() && offsetof(PlanesRecord, planes) == ValueAt(0), "planes view");
static_assert(values_layout::Frames<ManualTrayRecord>() && offsetof(ManualTrayRecord, enabled) == ValueAt(0) &&
                  offsetof(ManualTrayRecord, orientation) == ValueAt(1),
              "manual-tray view");
static_assert(values_layout::Frames<BackCoverRecord>() && offsetof(BackCoverRecord, mode) == ValueAt(0) &&
                  offsetof(BackCoverRecord, tray) == ValueAt(1) && offsetof(BackCoverRecord, outside) == ValueAt(2),
              "back-cover view");
static_assert(values_layout::Frames<CropsRecord>() && offsetof(CropsRecord, crops) == ValueAt(0) &&
                  offsetof(CropsRecord, first) == ValueAt(1),
              "crops view");
static_assert(values_layout::Frames<CreepRecord>() && offsetof(CreepRecord, inside) == ValueAt(0) &&
                  offsetof(CreepRecord, outside) == ValueAt(1),
              "creep view");
static_assert(values_layout::Frames<FoldingRecord>() && offsetof(FoldingRecord, type) == ValueAt(0) &&
                  offsetof(FoldingRecord, detail) == ValueAt(1) && offsetof(FoldingRecord, flags) == ValueAt(2),
              "folding view");
static_assert(values_layout::Frames<UserMacroRecord>() && offsetof(UserMacroRecord, print) == ValueAt(0) &&
                  offsetof(UserMacroRecord, balance) == ValueAt(1) && offsetof(UserMacroRecord, user) == ValueAt(2),
              "user-macro view");

// The layout version every record carries first.
static_assert(offsetof(MelvStatusJob, dwVersion) == 0 && offsetof(MelvStatusWatermark, dwVersion) == 0 &&
                  offsetof(MelvStatusSettingsFile, dwVersion) == 0 && offsetof(MelvStatusHeaderFooter, dwVersion) == 0 &&
                  offsetof(MelvStatusChapter, dwVersion) == 0 && offsetof(MelvStatusColor, dwVersion) == 0,
              "every record opens with its layout version");
inline uint32_t RecordVersion(const void *record) { return static_cast<const ValueRecord *>(record)->version; }
inline void PutRecordVersion(void *record, uint32_t version) { static_cast<ValueRecord *>(record)->version = version; }
