// The context cache: two tables of two slots of released contexts, each
// table under its own critical section. Contexts taken out of a table are
// destroyed after its section is left.
#include <cstring>

#include "context/context_cache.hpp"
#include "core/context.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/model_tables.hpp"
#include "core/printer_strings.hpp"
#include "core/system_services.hpp"
#include "plat/clock.h"

namespace {

struct CacheSlot {
  SettingsContext *context;
  uint32_t parkedAt;  // tick count
};

// Table 0 (critical section 1) serves device-capability queries, table 1
// (section 2) every other mode.
constinit CacheSlot g_tables[2][kCacheSlots] = {};

int TableOfMode(uint32_t mode) { return mode == kModeDeviceCaps ? 0 : 1; }

// Milliseconds since the tick; unsigned, so a tick taken just before the
// 49.7-day wrap of the counter ages normally across it.
uint32_t Age(uint32_t parkedAt, uint32_t now) { return now - parkedAt; }

bool SameName(const char16_t *a, const char16_t *b) {
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

bool Serves(const SettingsContext *context, HANDLE printer, uint32_t flags, uint32_t mode, uint32_t requestWord,
            const char16_t *name) {
  const ContextState &state = context->work->context;
  if (!(flags & kOpenAdoptHandle) && context->printer != printer) return false;
  if (state.mode != mode) return false;
  if (!SameName(state.printerName, name)) return false;
  if ((flags & 0xffff) != 0 && !(flags & kOpenMayReuse)) return false;
  if (mode == kModeDevmodeMerge && requestWord == 2 && state.requestWord != 2) return false;
  return true;
}

// The cache key: the printer name as the context keeps it.
bool LookupName(HANDLE printer, const PRINTER_INFO_2W *info, char16_t (&name)[kPrinterNameChars]) {
  name[0] = 0;
  const char16_t *source = info ? info->pPrinterName : nullptr;
  char16_t *fetched = nullptr;
  if (!CfgIsVistaOrLater() && !source) source = fetched = CfgGetPrinterNameCopy(printer);
  if (!source) return false;
  size_t n = 0;
  for (; source[n] && n + 1 < kPrinterNameChars; ++n) name[n] = source[n];
  name[n] = 0;
  CfgFree(fetched);
  CfgRebuildServerPrinterName(printer, name, kPrinterNameChars);
  return name[0] != 0;
}

}  // namespace

uint32_t CfgGetTickCount() { return GetTickCount(); }

void CfgResetContextCache() { std::memset(g_tables, 0, sizeof g_tables); }

int CfgPurgeContextCache(int all) {
  SettingsContext *expired[2 * kCacheSlots] = {};
  int count = 0;
  for (int table = 0; table < 2; ++table) {
    CfgEnterLock(table + 1);
    const uint32_t now = CfgGetTickCount();
    for (CacheSlot &slot : g_tables[table]) {
      if (slot.context && (all == 1 || Age(slot.parkedAt, now) > kParkMilliseconds)) {
        expired[count++] = slot.context;
        slot = CacheSlot{};
      }
    }
    CfgLeaveLock(table + 1);
  }
  for (int i = 0; i < count; ++i) CfgFreeContext(expired[i], kReleaseDestroy);
  return count;
}

SettingsContext *CfgTakeParkedContext(HANDLE printer, HANDLE secondPrinter, uint32_t flags, uint32_t mode,
                                      uint32_t requestWord, const PRINTER_INFO_2W *info) {
  CfgPurgeContextCache(0);
  char16_t name[kPrinterNameChars];
  if (!LookupName(printer, info, name)) return nullptr;
  const int table = TableOfMode(mode);
  SettingsContext *found = nullptr;
  CfgEnterLock(table + 1);
  for (CacheSlot &slot : g_tables[table]) {
    if (slot.context && Serves(slot.context, printer, flags, mode, requestWord, name)) {
      found = slot.context;
      slot = CacheSlot{};
      break;
    }
  }
  CfgLeaveLock(table + 1);
  if (found && (flags & kOpenAdoptHandle)) {
    found->printer = printer;
    found->secondPrinter = secondPrinter;
  }
  return found;
}

void CfgParkContext(SettingsContext *context, int releaseKind) {
  // A pass-through job's settings must not serve a later job; a context
  // without a work area can never match an open.
  if (!context->work || (CfgGetItemValue(context, melv::item::kdmJobBinder) & 1)) {
    CfgFreeContext(context, releaseKind);
    return;
  }
  const int table = releaseKind == kReleaseParkCaps ? 0 : 1;
  SettingsContext *evicted = nullptr;
  CfgEnterLock(table + 1);
  const uint32_t now = CfgGetTickCount();
  CacheSlot *target = nullptr;
  for (CacheSlot &slot : g_tables[table]) {
    if (!slot.context) {
      target = &slot;
      break;
    }
  }
  if (!target) {
    // The oldest goes; the first of equal age.
    target = &g_tables[table][0];
    for (CacheSlot &slot : g_tables[table]) {
      if (Age(slot.parkedAt, now) > Age(target->parkedAt, now)) target = &slot;
    }
    evicted = target->context;
  }
  *target = CacheSlot{context, now};
  CfgLeaveLock(table + 1);
  CfgFreeContext(evicted, kReleaseDestroy);
}
