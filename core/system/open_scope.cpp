// The answers of the spooler kept for the length of one context open.
#include "core/open_scope.hpp"

#include <cstring>
#include <initializer_list>

#include "core/model_database.hpp"
#include "core/system_services.hpp"

namespace {

// Innermost open scope of this thread. Scopes chain outward through outer, so they must end in the
// reverse order they began.
constinit thread_local CfgOpenScope *t_open = nullptr;

CfgOpenScope *ScopeOf(HANDLE printer) {
  // Walks from the innermost scope outward, so a nested scope for the same printer shadows an
  // outer one; a null handle never matches.
  for (CfgOpenScope *scope = t_open; scope; scope = scope->outer)
    if (printer && scope->printer == printer) return scope;
  return nullptr;
}

// The text pointers of a driver record, rebased from one block to a copy.
void Rebase(DRIVER_INFO_3W *copy, const void *from, uint32_t bytes) {
  const auto *start = static_cast<const BYTE *>(from);
  for (LPWSTR *field : {&copy->pName, &copy->pEnvironment, &copy->pDriverPath, &copy->pDataFile, &copy->pConfigFile,
                        &copy->pHelpFile, &copy->pDependentFiles, &copy->pMonitorName, &copy->pDefaultDataType}) {
    const auto *at = reinterpret_cast<const BYTE *>(*field);
    // A pointer inside the original block keeps its offset in the copy: one at start+0x40 becomes
    // copy+0x40. Null pointers and pointers outside the block stay as they are.
    if (at >= start && at < start + bytes)
      *field = reinterpret_cast<LPWSTR>(reinterpret_cast<BYTE *>(copy) + (at - start));
  }
}

}  // namespace

CfgOpenScope::CfgOpenScope(HANDLE handle)
    : printer(handle), outer(t_open), driver(nullptr), driverBytes(0), values{}, valuesRead(false), driverIniSections(-1) {
  t_open = this;
}

CfgOpenScope::~CfgOpenScope() {
  t_open = outer;
  CfgFree(driver);
  PerFreePrinterDataValues(&values);
}

void *CfgScopedDriverInfo(HANDLE printer, uint32_t level) {
  CfgOpenScope *scope = ScopeOf(printer);
  // Level 3 is fetched and also served for level 2, since DRIVER_INFO_3W begins with the
  // DRIVER_INFO_2W fields.
  if (!scope || (level != 2 && level != 3)) return nullptr;
  if (!scope->driver) {
    DWORD bytes = 0;
    scope->driver = CfgFetchPrinterDriverInfo(printer, 3, &bytes);
    scope->driverBytes = static_cast<uint32_t>(bytes);
    // A failed fetch leaves driver null, so the next call asks the spooler again.
    if (!scope->driver) return nullptr;
  }
  // Each caller gets its own copy to free, while the scope's block lives until the scope ends.
  auto *copy = static_cast<DRIVER_INFO_3W *>(CfgAlloc(scope->driverBytes));
  if (!copy) return nullptr;
  std::memcpy(copy, scope->driver, scope->driverBytes);
  Rebase(copy, scope->driver, scope->driverBytes);
  return copy;
}

const PrinterDataValues *CfgScopedPrinterData(HANDLE printer) {
  CfgOpenScope *scope = ScopeOf(printer);
  if (!scope) return nullptr;
  if (!scope->valuesRead) {
    PerLoadPrinterDataValues(printer, &scope->values);
    // Set even when the load failed. PerGetPrinterData then sees loaded false and asks the spooler
    // for each value.
    scope->valuesRead = true;
  }
  return &scope->values;
}

int8_t *CfgScopedDriverIniSections(HANDLE printer) {
  CfgOpenScope *scope = ScopeOf(printer);
  return scope ? &scope->driverIniSections : nullptr;
}

void CfgForgetScopedPrinterData(HANDLE printer) {
  if (CfgOpenScope *scope = ScopeOf(printer)) {
    // The next read during the open loads the values afresh.
    PerFreePrinterDataValues(&scope->values);
    scope->valuesRead = false;
  }
}
