// The typed handle table. A handle value packs a slot index, the slot's
// generation and the kind, so a stale or wrongly-kinded handle is refused.
#include "plat/handles.h"

#include <mutex>
#include <vector>

#include "plat/errors.h"

namespace {

// Kind ANY marks a free slot; the generation starts at 1 and rises on each close.
struct Slot {
  PlatHandleKind kind = PLAT_HANDLE_ANY;  // ANY = free
  void *object = nullptr;
  PlatHandleDestroy destroy = nullptr;
  uint32_t generation = 1;
};

// free_slots holds the indices of closed slots, reused last-freed first; live counts occupied
// slots.
struct Table {
  std::mutex lock;
  std::vector<Slot> slots;
  std::vector<uint32_t> free_slots;
  LONG live = 0;
};

Table &table() {
  static Table *instance = new Table;  // outlives every static destructor
  return *instance;
}

// Layout: bits 0-1 zero (keeps values unlike small integers), bits 2-6 kind,
// bits 7-30 slot index + 1, bits 31-62 generation.
constexpr uintptr_t kKindShift = 2;
// The five kind bits allow kind values 0 to 31.
constexpr uintptr_t kKindMask = 0x1F;
constexpr uintptr_t kIndexShift = 7;
constexpr uintptr_t kGenerationShift = 31;
// Index fields of 24 bits; because index + 1 is stored, a field of 0 never names a slot.
constexpr uintptr_t kIndexMask = (uintptr_t{1} << 24) - 1;

// For example, index 0, generation 1 and kind 3 give (1<<31)|(1<<7)|(3<<2) = 0x8000008C.
HANDLE encode(uint32_t index, uint32_t generation, PlatHandleKind kind) {
  const uintptr_t value = (uintptr_t{generation} << kGenerationShift) | (uintptr_t{index + 1} << kIndexShift) |
                          (static_cast<uintptr_t>(kind) << kKindShift);
  return reinterpret_cast<HANDLE>(value);
}

// The live slot a handle names, or null; the table lock must be held.
Slot *lookup(Table &t, HANDLE handle) {
  const auto value = reinterpret_cast<uintptr_t>(handle);
  // Set low bits mark values that encode never produces.
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || (value & 3) != 0) return nullptr;
  const uintptr_t index_plus_one = (value >> kIndexShift) & kIndexMask;
  // Out-of-range indices are refused before the vector is indexed.
  if (index_plus_one == 0 || index_plus_one > t.slots.size()) return nullptr;
  Slot &slot = t.slots[index_plus_one - 1];
  const auto kind = static_cast<PlatHandleKind>((value >> kKindShift) & kKindMask);
  const auto generation = static_cast<uint32_t>((value >> kGenerationShift) & 0xFFFFFFFFu);
  // A handle to a reused slot carries the older generation and fails here, as does a handle whose
  // encoded kind differs from the slot's.
  if (slot.kind == PLAT_HANDLE_ANY || slot.kind != kind || slot.generation != generation) return nullptr;
  return &slot;
}

// The listed kinds have their own closers, so CloseHandle refuses them; every other kind is
// accepted.
bool closable_by_close_handle(PlatHandleKind kind) {
  switch (kind) {
    case PLAT_HANDLE_FIND:
    case PLAT_HANDLE_REGKEY:
    case PLAT_HANDLE_PRINTER:
    case PLAT_HANDLE_SURFACE:
    case PLAT_HANDLE_PALETTE:
    case PLAT_HANDLE_ENGINE_DEVICE:
    case PLAT_HANDLE_BITMAP:
    case PLAT_HANDLE_COLOR:
    case PLAT_HANDLE_WINDOW:
    case PLAT_HANDLE_MENU:
    case PLAT_HANDLE_BRUSH:
    case PLAT_HANDLE_FONT:
    case PLAT_HANDLE_STOCK_OBJECT:
    case PLAT_HANDLE_DC:
    case PLAT_HANDLE_PEN:
    case PLAT_HANDLE_GDI_PALETTE:
    case PLAT_HANDLE_ICON:
    case PLAT_HANDLE_THEME:
    case PLAT_HANDLE_PROPSHEETPAGE:
    case PLAT_HANDLE_SHEET_HOST:
      return false;
    default:
      return true;
  }
}

// accept sets the kind rule; the slot is freed and its generation advanced inside the lock, so no
// other thread can look it up midway.
BOOL close_slot(HANDLE handle, bool (*accept)(PlatHandleKind, PlatHandleKind), PlatHandleKind wanted) {
  Table &t = table();
  void *object = nullptr;
  PlatHandleDestroy destroy = nullptr;
  {
    std::lock_guard<std::mutex> guard(t.lock);
    Slot *slot = lookup(t, handle);
    if (slot == nullptr || !accept(slot->kind, wanted)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    object = slot->object;
    destroy = slot->destroy;
    slot->kind = PLAT_HANDLE_ANY;
    slot->object = nullptr;
    slot->destroy = nullptr;
    slot->generation = (slot->generation + 1) & 0xFFFFFFFFu;
    // Wrapping from 0xFFFFFFFF yields 0, which is skipped so generations stay at 1 or above.
    if (slot->generation == 0) slot->generation = 1;
    // The index is recovered from the slot's position in the vector.
    t.free_slots.push_back(static_cast<uint32_t>(slot - t.slots.data()));
    --t.live;
  }
  // Outside the lock: a destroy callback may close other handles.
  if (destroy != nullptr) destroy(object);
  // Succeeds whether or not a destroy callback was registered.
  return TRUE;
}

}  // namespace

extern "C" {

PLATAPI HANDLE PlatHandleCreate(PlatHandleKind kind, void *object, PlatHandleDestroy destroy) {
  // ANY is reserved for free slots, so it cannot be created, nor can any kind past the end.
  if (kind <= PLAT_HANDLE_ANY || kind >= PLAT_HANDLE_KIND_COUNT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Table &t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  uint32_t index = 0;
  if (!t.free_slots.empty()) {
    index = t.free_slots.back();
    t.free_slots.pop_back();
  } else {
    // Caps the table so index + 1 fits in 24 bits: at most 2^24 - 1 slots, whose top index is 2^24
    // - 2.
    if (t.slots.size() >= kIndexMask) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    t.slots.emplace_back();
    index = static_cast<uint32_t>(t.slots.size() - 1);
  }
  Slot &slot = t.slots[index];
  slot.kind = kind;
  slot.object = object;
  slot.destroy = destroy;
  ++t.live;
  // The generation was already advanced when the slot was last closed, so the new handle differs
  // from any old one.
  return encode(index, slot.generation, kind);
}

PLATAPI void *PlatHandleObject(HANDLE handle, PlatHandleKind kind) {
  Table &t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  Slot *slot = lookup(t, handle);
  // Passing ANY skips the kind check.
  if (slot == nullptr || (kind != PLAT_HANDLE_ANY && slot->kind != kind)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return slot->object;
}

PLATAPI PlatHandleKind PlatHandleKindOf(HANDLE handle) {
  Table &t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  Slot *slot = lookup(t, handle);
  // ANY doubles as the answer for an unknown or stale handle.
  return slot == nullptr ? PLAT_HANDLE_ANY : slot->kind;
}

PLATAPI BOOL PlatHandleClose(HANDLE handle, PlatHandleKind kind) {
  // Closes only a handle of exactly the given kind.
  return close_slot(handle, [](PlatHandleKind have, PlatHandleKind want) { return have == want; }, kind);
}

PLATAPI BOOL WINAPI CloseHandle(HANDLE hObject) {
  return close_slot(
      hObject, [](PlatHandleKind have, PlatHandleKind) { return closable_by_close_handle(have); }, PLAT_HANDLE_ANY);
}

PLATAPI LONG PlatHandleCount(void) {
  Table &t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  // Read under the lock, so the count is consistent with concurrent creates and closes.
  return t.live;
}

}  // extern "C"
