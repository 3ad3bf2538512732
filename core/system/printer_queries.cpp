// Printer and driver queries with the two-call protocol, and the printer
// facts a context caches in its work area.
#include <cstring>

#include "core/wide_text.hpp"

#include "core/model_database.hpp"
#include "core/open_scope.hpp"
#include "core/system_services.hpp"
#include "core/printer_strings.hpp"
#include "plat/errors.h"

using melv::core::CopyCut;
using melv::core::TextLength;

namespace {

// A printer's or driver's record most often fits this: one call then
// serves, and the spooler reads its store once instead of twice.
constexpr DWORD kFirstGuessBytes = 4096;

// The first call into a block of the usual size (an answer of size 0 is
// none); only a refusal for want of room with a larger size makes a second
// call, into a block of that size.
template <typename Call>
void *TwoCalls(Call call, DWORD *bytes = nullptr) {
  DWORD needed = 0;
  auto *block = static_cast<BYTE *>(CfgAlloc(kFirstGuessBytes));
  if (!block) return nullptr;
  if (call(block, kFirstGuessBytes, &needed) && needed != 0) {
    // What the call filled, never past the block: its pointers stay inside.
    if (bytes) *bytes = needed < kFirstGuessBytes ? needed : kFirstGuessBytes;
    return block;
  }
  CfgFree(block);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= kFirstGuessBytes) return nullptr;
  block = static_cast<BYTE *>(CfgAlloc(needed));
  if (!block) return nullptr;
  const DWORD size = needed;
  if (!call(block, size, &needed)) {
    CfgFree(block);
    return nullptr;
  }
  if (bytes) *bytes = needed < size ? needed : size;
  return block;
}

ContextState *State(SettingsContext *context) { return context && context->work ? &context->work->context : nullptr; }

}  // namespace

void *CfgGetPrinterInfo(HANDLE printer, uint32_t level, uint32_t *blockSize) {
  DWORD bytes = 0;
  void *block = TwoCalls(
      [&](BYTE *b, DWORD size, DWORD *needed) { return GetPrinterW(printer, level, b, size, needed) != FALSE; }, &bytes);
  if (blockSize) *blockSize = block ? static_cast<uint32_t>(bytes) : 0;
  return block;
}

void *CfgFetchPrinterDriverInfo(HANDLE printer, uint32_t level, DWORD *bytes) {
  return TwoCalls(
      [&](BYTE *block, DWORD size, DWORD *needed) {
        return GetPrinterDriverW(printer, nullptr, level, block, size, needed) != FALSE;
      },
      bytes);
}

void *CfgGetPrinterDriverInfo(HANDLE printer, uint32_t level) {
  if (void *scoped = CfgScopedDriverInfo(printer, level)) return scoped;
  return CfgFetchPrinterDriverInfo(printer, level, nullptr);
}

char16_t *CfgGetPrinterNameCopy(HANDLE printer) {
  auto *info = static_cast<PRINTER_INFO_2W *>(CfgGetPrinterInfo(printer, 2));
  if (!info) return nullptr;
  char16_t *copy = nullptr;
  if (info->pPrinterName) {
    const size_t n = TextLength(info->pPrinterName) + 1;
    copy = static_cast<char16_t *>(CfgAlloc(n * sizeof(char16_t)));
    if (copy) std::memcpy(copy, info->pPrinterName, n * sizeof(char16_t));
  }
  CfgFree(info);
  return copy;
}

void CfgCachePrinterFacts(const PRINTER_INFO_2W *info, SettingsContext *context) {
  ContextState *state = State(context);
  if (!info || !state) return;
  if (state->clientSide == 0) state->clientSide = info->pServerName ? 1 : 2;
  if (!state->printerName[0] && info->pPrinterName) {
    CopyCut(state->printerName, kPrinterNameChars, info->pPrinterName);
    CfgRebuildServerPrinterName(context->printer, state->printerName, kPrinterNameChars);
  }
  if (!state->driverName[0]) CopyCut(state->driverName, kDriverNameChars, info->pDriverName);
  if (!state->attributesKnown) {
    state->printerAttributes = info->Attributes;
    state->attributesKnown = 1;
  }
  if (!state->printerNameUnchanged[0]) CopyCut(state->printerNameUnchanged, kPrinterNameChars, info->pPrinterName);
}

namespace {

// Asks the spooler once for the facts the work area lacks.
int FetchPrinterFacts(SettingsContext *context) {
  auto *info = static_cast<PRINTER_INFO_2W *>(CfgGetPrinterInfo(context->printer, 2));
  if (!info) return 0;
  CfgCachePrinterFacts(info, context);
  CfgFree(info);
  return 1;
}

}  // namespace

int CfgHasPrinterAttribute(uint32_t mask, SettingsContext *context) {
  ContextState *state = State(context);
  if (!state) return 0;
  if (!state->attributesKnown && !FetchPrinterFacts(context)) return 0;
  return (state->printerAttributes & mask) ? 1 : 0;
}

int CfgIsBidiEnabledPrinter(SettingsContext *context) {
  return CfgHasPrinterAttribute(PRINTER_ATTRIBUTE_ENABLE_BIDI, context);
}

int CfgQueryClientSidePrinter(SettingsContext *context) {
  ContextState *state = State(context);
  if (!state) return 0;
  if (!FetchPrinterFacts(context)) {
    state->clientSide = 2;
    return 0;
  }
  return state->clientSide == 1 ? 1 : 0;
}

int CfgIsClientSidePrinter(SettingsContext *context) {
  ContextState *state = State(context);
  if (!state) return 0;
  if (state->clientSide == 0) return CfgQueryClientSidePrinter(context);
  return state->clientSide == 1 ? 1 : 0;
}

int CfgInfoIsRemoteConnection(const PRINTER_INFO_2W *info) { return info && info->pServerName ? 1 : 0; }

int CfgIsRemoteConnection(HANDLE printer) {
  auto *info = static_cast<PRINTER_INFO_2W *>(CfgGetPrinterInfo(printer, 2));
  const int answer = CfgInfoIsRemoteConnection(info);
  CfgFree(info);
  return answer;
}
