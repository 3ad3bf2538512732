// What capability handlers share to answer: value lists and narrow name
// slots built in the layer's memory and written within the caller's room,
// and the guards that put trial settings back on every path.
#include <algorithm>
#include <cstring>

#include "core/conversions.hpp"
#include "core/feature_modules.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "numeric/capability_dispatch.hpp"
#include "numeric/services.hpp"
#include "plat/text.h"

namespace {

// Minimum room a list grows to, so the first push into an empty list allocates 16 entries at once
// rather than one.
constexpr uint32_t kFirstRoom = 16;

// A block of count elements of `size` bytes with the old contents copied.
void *Grow(void *old, uint32_t used, uint32_t count, size_t size) {
  // On allocation failure null is returned before the old block is freed, so the list keeps its
  // block and its entries unchanged.
  void *block = CfgAlloc(static_cast<size_t>(count) * size);
  if (!block) return nullptr;
  if (old && used) std::memcpy(block, old, static_cast<size_t>(used) * size);
  // The old block is freed only after its used entries have been copied.
  CfgFree(old);
  return block;
}

}  // namespace

ValueList::~ValueList() { CfgFree(values_); }

bool ValueList::reserve(uint32_t count) {
  if (count <= capacity_) return true;
  // Capacity at least doubles, so repeated pushes are amortised: with capacity 16, a request for
  // 17 grows to 32, while a request for 40 grows to exactly 40.
  const uint32_t room = std::max({count, capacity_ * 2, kFirstRoom});
  void *grown = Grow(values_, size_, room, sizeof(uint32_t));
  if (!grown) return false;
  values_ = static_cast<uint32_t *>(grown);
  capacity_ = room;
  return true;
}

bool ValueList::push(uint32_t value) {
  if (!reserve(size_ + 1)) return false;
  values_[size_++] = value;
  return true;
}

bool ValueList::append(const uint32_t *values, uint32_t count) {
  if (count == 0) return true;
  // A null source with a non-zero count fails and leaves the list unchanged.
  if (!values || !reserve(size_ + count)) return false;
  std::memcpy(values_ + size_, values, static_cast<size_t>(count) * sizeof(uint32_t));
  size_ += count;
  return true;
}

bool ValueList::contains(uint32_t value) const {
  for (uint32_t i = 0; i < size_; ++i)
    if (values_[i] == value) return true;
  return false;
}

NameList::~NameList() { CfgFree(slots_); }

char *NameList::next() {
  // Slots grow like ValueList's entries, doubling with at least 16. Each returned slot is zeroed,
  // so a name that is cut short or left empty still ends within its slot.
  if (size_ == capacity_) {
    const uint32_t room = std::max(capacity_ * 2, kFirstRoom);
    void *grown = Grow(slots_, size_, room, width_);
    if (!grown) return nullptr;
    slots_ = static_cast<char *>(grown);
    capacity_ = room;
  }
  char *slot = slots_ + static_cast<size_t>(size_) * width_;
  std::memset(slot, 0, width_);
  ++size_;
  return slot;
}

bool NameList::add(const char16_t *name) {
  // A list of width 0 never hands out a slot, so both add forms fail for it.
  char *slot = width_ ? next() : nullptr;
  // A null name keeps the zeroed slot as an empty name. Only a failed conversion makes add return
  // false after a slot was taken.
  return slot && (!name || ApiWideToSlot(slot, width_, name));
}

bool NameList::addNarrow(const char *name) {
  char *slot = width_ ? next() : nullptr;
  if (!slot) return false;
  ApiCopyNarrow(slot, width_, name);
  return true;
}

bool ApiWideToSlot(char *slot, uint32_t width, const char16_t *text) {
  if (!slot || width == 0) return false;
  std::memset(slot, 0, width);
  if (!text || !text[0]) return true;
  // Whole characters within width - 1 bytes; a name longer than the slot is
  // cut there, only a failing conversion fails.
  if (WideCharToMultiByte(CP_ACP, 0, text, -1, slot, static_cast<int>(width - 1), nullptr, nullptr) > 0)
    return true;
  // Only a too-small buffer counts as a cut rather than a failure. The last byte is zeroed again
  // so the cut text stays ended.
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
  slot[width - 1] = 0;
  return true;
}

int32_t ApiAnswerValues(ApiCall &call, const ValueList &list) {
  // Without data, the full size answers a count query. The dispatch records that answer as the
  // capacity of the caller's next call for the same code.
  if (!call.data) return static_cast<int32_t>(list.size());
  // Entries beyond the capacity are dropped and the answer is the number written: 20 entries with
  // capacity 12 answer 12.
  const uint32_t n = std::min(list.size(), call.capacity);
  if (n) std::memcpy(call.data, list.data(), static_cast<size_t>(n) * sizeof(uint32_t));
  return static_cast<int32_t>(n);
}

int32_t ApiAnswerNames(ApiCall &call, const NameList &list) {
  if (!call.data) return static_cast<int32_t>(list.size());
  const uint32_t n = std::min(list.size(), call.capacity);
  if (n) std::memcpy(call.data, list.slot(0), static_cast<size_t>(n) * list.width());
  return static_cast<int32_t>(n);
}

// Pushes one history level for the scope, and the destructor pops exactly one.
HistoryTrial::HistoryTrial(SettingsContext *context) : context_(context) { CfgPushHistory(context_); }
HistoryTrial::~HistoryTrial() { CfgPopHistory(context_, 1); }

// The snapshot is taken at construction, and ok() tells whether it was obtained.
DevmodeTrial::DevmodeTrial(SettingsContext *context) : context_(context), snapshot_(ApiSnapshotSettings(context)) {}
DevmodeTrial::~DevmodeTrial() { ApiRestoreSettings(context_, snapshot_, 1); }

AdjustModeOff::AdjustModeOff(SettingsContext *context)
    : context_(context), was1_(CfgGetItemValue(context, melv::item::kdmAdjustMode) == 1) {
  if (was1_) CfgSetItemValue(context_, melv::item::kdmAdjustMode, 0);
}
AdjustModeOff::~AdjustModeOff() {
  if (was1_) CfgSetItemValue(context_, melv::item::kdmAdjustMode, 1);
}
