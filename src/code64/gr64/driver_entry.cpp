// melvgr's process state, its answer to the driver-information query and
// its table of the graphics engine's entry points.
#include "gr64/driver_entry.hpp"

#include <array>
#include <atomic>

#include "core/build_variant.hpp"
#include "core/context.hpp"
#include "core/graphics_build.hpp"
#include "gr64/ddi_entries.hpp"
#include "plat/errors.h"

namespace {

// Written at attach, read by every DrvEnablePDEV.
std::atomic<HMODULE> g_module{nullptr};

constexpr ULONG kLowestEngineVersion = 0x30000;  // versions up to 0x2FFFF are refused
constexpr DWORD kUserModeAnswer = 1;

using Table = std::array<DRVFN, kGrEntryCount>;

// In the order the engine is given them.
Table MakeTable() {
  // The array is sized kGrEntryCount, so a surplus entry fails to compile, while a missing one
  // leaves a zeroed DRVFN at the end.
  return {{
      {INDEX_DrvEnablePDEV, PLAT_PFN(DrvEnablePDEV)},
      {INDEX_DrvDisablePDEV, PLAT_PFN(DrvDisablePDEV)},
      {INDEX_DrvCompletePDEV, PLAT_PFN(DrvCompletePDEV)},
      {INDEX_DrvResetPDEV, PLAT_PFN(DrvResetPDEV)},
      {INDEX_DrvEnableSurface, PLAT_PFN(DrvEnableSurface)},
      {INDEX_DrvDisableSurface, PLAT_PFN(DrvDisableSurface)},
      {INDEX_DrvStartPage, PLAT_PFN(DrvStartPage)},
      {INDEX_DrvSendPage, PLAT_PFN(DrvSendPage)},
      {INDEX_DrvStartDoc, PLAT_PFN(DrvStartDoc)},
      {INDEX_DrvEndDoc, PLAT_PFN(DrvEndDoc)},
      {INDEX_DrvStartBanding, PLAT_PFN(DrvStartBanding)},
      {INDEX_DrvNextBand, PLAT_PFN(DrvNextBand)},
      {INDEX_DrvBitBlt, PLAT_PFN(DrvBitBlt)},
      {INDEX_DrvStretchBlt, PLAT_PFN(DrvStretchBlt)},
      {INDEX_DrvStrokePath, PLAT_PFN(DrvStrokePath)},
      {INDEX_DrvFillPath, PLAT_PFN(DrvFillPath)},
      {INDEX_DrvStrokeAndFillPath, PLAT_PFN(DrvStrokeAndFillPath)},
      {INDEX_DrvRealizeBrush, PLAT_PFN(DrvRealizeBrush)},
      {INDEX_DrvEscape, PLAT_PFN(DrvEscape)},
      {INDEX_DrvGetGlyphMode, PLAT_PFN(DrvGetGlyphMode)},
      {INDEX_DrvDitherColor, PLAT_PFN(DrvDitherColor)},
      {INDEX_DrvCopyBits, PLAT_PFN(DrvCopyBits)},
      {INDEX_DrvQueryFont, PLAT_PFN(DrvQueryFont)},
      {INDEX_DrvQueryFontData, PLAT_PFN(DrvQueryFontData)},
      {INDEX_DrvQueryFontTree, PLAT_PFN(DrvQueryFontTree)},
      {INDEX_DrvIcmCreateColorTransform, PLAT_PFN(DrvIcmCreateColorTransform)},
      {INDEX_DrvIcmDeleteColorTransform, PLAT_PFN(DrvIcmDeleteColorTransform)},
      {INDEX_DrvStretchBltROP, PLAT_PFN(DrvStretchBltROP)},
      {INDEX_DrvQueryAdvanceWidths, PLAT_PFN(DrvQueryAdvanceWidths)},
      {INDEX_DrvTextOut, PLAT_PFN(DrvTextOut)},
  }};
}

}  // namespace

// This release store pairs with the acquire load in GrModuleHandle, so a device enabled on another
// thread reads the handle that attach stored.
void GrKeepModuleHandle(HMODULE module) { g_module.store(module, std::memory_order_release); }

// The module handle, build variant and hooks are all set before CfgLibraryAttach runs.
void GrProcessAttach(HMODULE module) {
  GrKeepModuleHandle(module);
  CfgSetBuildVariant(CoreVariant::Gr);
  const CoreHooks hooks = GrSettingsHooks();
  CfgSetHooks(&hooks);
  CfgLibraryAttach();
}

// Only the settings library is released; the stored module handle is left as it is.
void GrProcessDetach() { CfgLibraryDetach(); }

HMODULE GrModuleHandle() { return g_module.load(std::memory_order_acquire); }

BOOL GrQueryDriverInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) {
  // Any other mode fails before *needed is touched.
  if (mode != DRVQUERY_USERMODE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The size is reported before the buffer is checked, so a caller with no buffer learns that it
  // needs 4 bytes and can call again.
  if (needed != nullptr) *needed = sizeof(DWORD);
  if (buffer == nullptr || size < sizeof(DWORD)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  *static_cast<DWORD *>(buffer) = kUserModeAnswer;
  return TRUE;
}

BOOL GrFillDriverTable(ULONG engineVersion, ULONG size, DRVENABLEDATA *data) {
  // 0x2FFFF fails here and 0x30000 passes.
  if (engineVersion < kLowestEngineVersion) {
    SetLastError(ERROR_BAD_DRIVER_LEVEL);
    return FALSE;
  }
  // The version is checked first, so a low engine version reports ERROR_BAD_DRIVER_LEVEL even when
  // data is null.
  if (data == nullptr || size < sizeof(DRVENABLEDATA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Built at the first call, never at load; the engine only reads it.
  static Table table = MakeTable();
  data->iDriverVersion = kGrDriverVersion;
  // c counts the DRVFN entries and matches the array's size.
  data->c = kGrEntryCount;
  data->pdrvfn = table.data();
  return TRUE;
}

// There is no state to release here; process detach does the library's teardown.
void GrDisableDriver() {}
