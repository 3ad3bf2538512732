// The capability query of the numeric interface: the frame of
// MELVDrvGetCaps (the named mutex, handle 0, code 0, the supported set, the
// all-capabilities block), the dispatch that runs a code's handler, and
// what handlers share: the call record, lists and name slots written within
// the caller's room, and guards that put temporarily changed settings back.
#pragma once

#include <cstdint>

#include "numeric/command_tables.hpp"
#include "numeric/session.hpp"

// One capability query as a handler sees it.
struct ApiCall {
  ApiSession *session;
  SettingsContext *context;
  const CapabilityCommand *command;
  CapabilityCode code;
  void *data;         // null: the count (or the answer) only
  uint32_t capacity;  // entries the caller's data holds: the last count query's answer
};

// MELVDrvGetCaps under the named mutex.
int32_t ApiGetCaps(uint32_t handle, uint32_t code, void *data);
// The supported status codes of the effective version as a bitmap (32 bytes
// below version 6, else 64) into data when given → the size.
int32_t ApiSupportedStatusBitmap(void *data);
// Runs the handler of a code for the session: no record or supported 0: 0;
// the printer cannot be opened: -1, last error 100; an item the code
// requires not available, or a code a terminal-server session does not
// get: 0; else the handler's answer, the last error 100 left only when it
// answers -1 without a code of its own.
int32_t ApiDispatchCapability(ApiSession *session, CapabilityCode code, void *data);
// Another code's answer within a call (no frame, no printer of its own);
// data null asks the count only.
int32_t ApiAskCode(ApiCall &call, CapabilityCode code, void *data = nullptr);

// A list of 32-bit values a handler builds in blocks of the layer's
// allocator (so allocation failures reach the handler).
class ValueList {
 public:
  ValueList() = default;
  ~ValueList();
  ValueList(const ValueList &) = delete;
  ValueList &operator=(const ValueList &) = delete;
  bool push(uint32_t value);
  bool append(const uint32_t *values, uint32_t count);
  uint32_t size() const { return size_; }
  const uint32_t *data() const { return values_; }
  uint32_t operator[](uint32_t i) const { return values_[i]; }
  bool contains(uint32_t value) const;

 private:
  bool reserve(uint32_t count);
  uint32_t *values_ = nullptr;
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
};

// Narrow name slots of a fixed width, each ended within its slot and cut
// on a character boundary of the system code page.
class NameList {
 public:
  explicit NameList(uint32_t width) : width_(width) {}
  ~NameList();
  NameList(const NameList &) = delete;
  NameList &operator=(const NameList &) = delete;
  // A UTF-16 or narrow name; an empty slot for null. False when memory or
  // the conversion fails (the list is then unusable).
  bool add(const char16_t *name);
  bool addNarrow(const char *name);
  uint32_t size() const { return size_; }
  uint32_t width() const { return width_; }
  const char *slot(uint32_t i) const { return slots_ + static_cast<size_t>(i) * width_; }

 private:
  char *next();
  uint32_t width_;
  char *slots_ = nullptr;
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
};

// The answer of a list: its size for a count query, else the entries
// written into data, at most the call's capacity.
int32_t ApiAnswerValues(ApiCall &call, const ValueList &list);
int32_t ApiAnswerNames(ApiCall &call, const NameList &list);
// UTF-16 text into a narrow slot of `width` bytes, ended within it and cut
// on a character boundary → false when the conversion fails.
bool ApiWideToSlot(char *slot, uint32_t width, const char16_t *text);

// The values the command table allows for an item, and the enabled values
// of an item's list node, appended to a list → the count added, -1 when the
// values cannot be read (no node or list; no memory).
int32_t ApiCollectAllowed(SettingsContext *context, uint16_t item, ValueList &out);
int32_t ApiCollectEnabled(SettingsContext *context, uint16_t item, ValueList &out);
// Capability 6's list: 0, then the non-zero trays allowed; the leading 0
// alone when that makes fewer than 3 → the count, or -1.
int32_t ApiCollectOutputTrays(SettingsContext *context, ValueList &out);
// The enabled values of an item named by their options' texts (mode 0: the
// option's display name, mode 1: the option's own string) appended to a
// name list; a value without a name gets an empty slot → the count, or -1.
int32_t ApiListValueNames(ApiCall &call, uint16_t item, int mode, NameList &list);
// The minimum and maximum of an item's numeric node → false without one.
bool ApiItemRange(SettingsContext *context, uint16_t item, int32_t *minimum, int32_t *maximum);

// Settings changed for a trial, put back on every path.
class HistoryTrial {
 public:
  explicit HistoryTrial(SettingsContext *context);
  ~HistoryTrial();
  HistoryTrial(const HistoryTrial &) = delete;
  HistoryTrial &operator=(const HistoryTrial &) = delete;

 private:
  SettingsContext *context_;
};
class DevmodeTrial {
 public:
  explicit DevmodeTrial(SettingsContext *context);
  ~DevmodeTrial();
  DevmodeTrial(const DevmodeTrial &) = delete;
  DevmodeTrial &operator=(const DevmodeTrial &) = delete;
  bool ok() const { return snapshot_ != nullptr; }

 private:
  SettingsContext *context_;
  uint8_t *snapshot_;
};
// kdmAdjustMode at 0 for the scope when it is 1.
class AdjustModeOff {
 public:
  explicit AdjustModeOff(SettingsContext *context);
  ~AdjustModeOff();
  AdjustModeOff(const AdjustModeOff &) = delete;
  AdjustModeOff &operator=(const AdjustModeOff &) = delete;

 private:
  SettingsContext *context_;
  bool was1_;
};

// The capability handlers (one per code or form); the table names them.
namespace capability {
int32_t Always(ApiCall &call);
int32_t Offered(ApiCall &call);
int32_t Active(ApiCall &call);
int32_t AllowedValues(ApiCall &call);
int32_t EnabledValues(ApiCall &call);
int32_t RangeMaxUnits(ApiCall &call);
int32_t RangeMinUnits(ApiCall &call);
int32_t RangeMaxWord(ApiCall &call);
int32_t RangeMinWord(ApiCall &call);
int32_t TextLimit(ApiCall &call);
int32_t BinNames(ApiCall &call);
int32_t MediaTypeNames(ApiCall &call);
int32_t OutputTrays(ApiCall &call);
int32_t OutputTrayNames(ApiCall &call);
int32_t OutputPaperNames(ApiCall &call);
int32_t Color(ApiCall &call);
int32_t Landscape(ApiCall &call);
int32_t Papers(ApiCall &call);
int32_t PaperNames(ApiCall &call);
int32_t PaperExtents(ApiCall &call);
int32_t CustomSizeMax16(ApiCall &call);
int32_t CustomSizeMin16(ApiCall &call);
int32_t MaxCopies(ApiCall &call);
int32_t PrintMethods(ApiCall &call);
int32_t ScaleTypes(ApiCall &call);
int32_t ScaleMax(ApiCall &call);
int32_t ScaleMin(ApiCall &call);
int32_t Cover(ApiCall &call);
int32_t MarkSheet(ApiCall &call);
int32_t Duplex(ApiCall &call);
int32_t WatermarkKinds(ApiCall &call);
int32_t StampIds(ApiCall &call);
int32_t StampTexts(ApiCall &call);
int32_t ShiftMargin(ApiCall &call);
int32_t Emulations(ApiCall &call);
int32_t JobBinder(ApiCall &call);
int32_t HardDisk(ApiCall &call);
int32_t Resolutions(ApiCall &call);
int32_t MarkPaperTypes(ApiCall &call);
int32_t ApiFlagBit(ApiCall &call);
int32_t ColorModes(ApiCall &call);
int32_t EnabledWhenAllowed(ApiCall &call);
int32_t VersionAtLeast(ApiCall &call);
int32_t FoldTypes(ApiCall &call);
int32_t SeparationCycle(ApiCall &call);
int32_t StampPlanes(ApiCall &call);
int32_t OfferedFree(ApiCall &call);
int32_t Authentication(ApiCall &call);
int32_t Presets(ApiCall &call);
int32_t PresetNames(ApiCall &call);
int32_t AuthenticationMode(ApiCall &call);
int32_t AuthenticationKinds(ApiCall &call);
int32_t LoadShares(ApiCall &call);
int32_t CoverMedia(ApiCall &call);
int32_t ChapterMax(ApiCall &call);
int32_t DuplexTypesOn(ApiCall &call);
int32_t DuplexTypes(ApiCall &call);
int32_t NupKinds(ApiCall &call);
int32_t NupTypesAll(ApiCall &call);
int32_t Colors(ApiCall &call);
int32_t CornerPositions(ApiCall &call);
int32_t MarginOverlap(ApiCall &call);
int32_t CustomSizeMax32(ApiCall &call);
int32_t CustomSizeMin32(ApiCall &call);
int32_t Folding(ApiCall &call);
int32_t MediaTypeLongNames(ApiCall &call);
int32_t MacroNames(ApiCall &call);
int32_t UserMacros(ApiCall &call);
int32_t UserMacroNames(ApiCall &call);
int32_t TonerSavePage(ApiCall &call);
int32_t TonerSaveValues(ApiCall &call);
int32_t ColorMatching(ApiCall &call);
int32_t WhenColorMatching(ApiCall &call);
int32_t IcmIntentNames(ApiCall &call);
int32_t ColorMatchingModes(ApiCall &call);
int32_t ColorMatchingModeNames(ApiCall &call);
int32_t MachineColor(ApiCall &call);
}  // namespace capability
