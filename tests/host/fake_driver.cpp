// The fake graphics driver (see fake_driver.hpp).
#include "fake_driver.hpp"

#include <algorithm>
#include <cstring>

#include "plat/errors.h"
#include "plat/module.h"
#include "plat/platform.h"
#include "plat/spooler.h"

using melv::test::FakeLog;
using melv::test::FakeSetup;

namespace {

// g_setup holds the last settings passed to FakeDriverSetup. g_log collects every call and its
// data, and tests read it through FakeDriverLog. Both are shared by every device the driver opens.
FakeSetup g_setup;
FakeLog g_log;

// Per-device state, handed to the engine as the DHPDEV. page and raw are engine bitmaps over
// g_log's page and raw bytes. surface is the band or device surface the engine draws into.
// page_started is set by StartPage and cleared by SendPage or band start. bands counts NextBand
// calls on the current page.
struct Pdev {
  HDEV hdev = nullptr;
  HPALETTE palette = nullptr;
  HSURF surface = nullptr;
  HANDLE printer = nullptr;
  HBITMAP page = nullptr, raw = nullptr;
  SURFOBJ *page_so = nullptr, *raw_so = nullptr;
  bool page_started = false;
  LONG bands = 0;
};

// Appends the call name to the log in order, so tests can check the sequence of driver calls.
void log(const char *call) { g_log.calls.emplace_back(call); }

Pdev *pdev_of(SURFOBJ *so) { return reinterpret_cast<Pdev *>(so->dhpdev); }

// Rows are padded to 32-bit boundaries, and any format other than BMF_1BPP counts as 24 bits. A
// width of 100 gives ((100*24+31)/32)*4 = 300 bytes at 24 bpp and ((100+31)/32)*4 = 16 bytes at 1
// bpp.
LONG stride_of(ULONG format, LONG width) {
  const LONG bits = format == BMF_1BPP ? 1 : 24;
  return ((width * bits + 31) / 32) * 4;
}

// An engine bitmap over the log's own bytes.
SURFOBJ *wrap(std::vector<BYTE> &bytes, HBITMAP &handle) {
  // Reads g_log.stride, which DrvEnableSurface_ sets before calling this. The bitmap points into
  // the vector's storage, so the vector must not be resized while it is wrapped.
  handle = EngCreateBitmap(SIZEL{g_setup.page_width, g_setup.page_height}, g_log.stride, g_setup.format, BMF_TOPDOWN,
                           bytes.data());
  return handle == nullptr ? nullptr : EngLockSurface(reinterpret_cast<HSURF>(handle));
}

// Either argument may already be null. Both are reset afterwards, so a second call does nothing.
void unwrap(HBITMAP &handle, SURFOBJ *&so) {
  if (so != nullptr) EngUnlockSurface(so);
  if (handle != nullptr) EngDeleteSurface(reinterpret_cast<HSURF>(handle));
  handle = nullptr;
  so = nullptr;
}

VOID APIENTRY DrvCompletePDEV_(DHPDEV dhpdev, HDEV hdev) {
  log("CompletePDEV");
  reinterpret_cast<Pdev *>(dhpdev)->hdev = hdev;
}

DHPDEV APIENTRY DrvEnablePDEV_(DEVMODEW *, LPWSTR, ULONG, HSURF *, ULONG cjCaps, ULONG *pdevcaps, ULONG cjDevInfo,
                               DEVINFO *pdi, HDEV hdev, LPWSTR, HANDLE hDriver) {
  log("EnablePDEV");
  // Refuses caller buffers too small for the structures written below.
  if (cjCaps < sizeof(GDIINFO) || cjDevInfo < sizeof(DEVINFO)) return nullptr;
  auto *pdev = new Pdev;
  pdev->hdev = hdev;
  pdev->printer = hDriver;
  GDIINFO gdi{};
  // Reports a raster printer at 600 dpi, with the page size and depth taken from the setup.
  gdi.ulVersion = 0x500;
  gdi.ulTechnology = DT_RASPRINTER;
  gdi.ulHorzRes = static_cast<ULONG>(g_setup.page_width);
  gdi.ulVertRes = static_cast<ULONG>(g_setup.page_height);
  gdi.cBitsPixel = g_setup.format == BMF_1BPP ? 1 : 24;
  gdi.cPlanes = 1;
  gdi.ulLogPixelsX = gdi.ulLogPixelsY = 600;
  gdi.xStyleStep = gdi.yStyleStep = 1;
  gdi.denStyleStep = 24;
  gdi.ulHTPatternSize = HT_PATSIZE_8x8_M;
  gdi.ulHTOutputFormat = g_setup.format == BMF_1BPP ? HT_FORMAT_1BPP : HT_FORMAT_24BPP;
  std::memcpy(pdevcaps, &gdi, sizeof gdi);
  DEVINFO dev{};
  // A 1 bpp device gets a two-entry black-and-white palette; any other format gets a BGR palette.
  if (g_setup.format == BMF_1BPP) {
    ULONG colours[2] = {0x000000, 0xFFFFFF};
    pdev->palette = EngCreatePalette(PAL_INDEXED, 2, colours, 0, 0, 0);
  } else {
    pdev->palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  }
  dev.hpalDefault = pdev->palette;
  dev.iDitherFormat = g_setup.format;
  // Only with mono_dither does the device ask for forced monochrome halftoning with 8x8 dither
  // cells.
  if (g_setup.mono_dither) {
    dev.flGraphicsCaps = GCAPS_MONO_DITHER | GCAPS_FORCEDITHER | GCAPS_HALFTONE;
    dev.cxDither = dev.cyDither = 8;
  }
  *pdi = dev;
  return reinterpret_cast<DHPDEV>(pdev);
}

VOID APIENTRY DrvDisablePDEV_(DHPDEV dhpdev) {
  log("DisablePDEV");
  auto *pdev = reinterpret_cast<Pdev *>(dhpdev);
  // Frees the page bitmaps and the palette. The drawing surface itself is freed by
  // DrvDisableSurface_.
  unwrap(pdev->page, pdev->page_so);
  unwrap(pdev->raw, pdev->raw_so);
  EngDeletePalette(pdev->palette);
  delete pdev;
}

BOOL APIENTRY DrvResetPDEV_(DHPDEV, DHPDEV) {
  log("ResetPDEV");
  return TRUE;
}

HSURF APIENTRY DrvEnableSurface_(DHPDEV dhpdev) {
  log("EnableSurface");
  // Fails surface creation on request, setting a last error only when surface_error is nonzero.
  if (g_setup.no_surface) {
    if (g_setup.surface_error != 0) SetLastError(g_setup.surface_error);
    return nullptr;
  }
  auto *pdev = reinterpret_cast<Pdev *>(dhpdev);
  g_log.stride = stride_of(g_setup.format, g_setup.page_width);
  const size_t bytes = static_cast<size_t>(g_log.stride) * static_cast<size_t>(g_setup.page_height);
  // In count_only mode no page or raw buffers are made, so page_so and raw_so stay null and band
  // contents are only summed.
  if (!g_setup.count_only) {
    g_log.page.assign(bytes, 0xFF);
    g_log.raw.assign(bytes, 0xFF);
    pdev->page_so = wrap(g_log.page, pdev->page);
    pdev->raw_so = wrap(g_log.raw, pdev->raw);
  }
  // Raster mode gives the engine a banding bitmap one band tall, capped at the page height. It
  // hooks only blits, plus text and paths when the setup asks for them. Otherwise a device surface
  // covers the whole page with hook mask 0x24EB, minus HOOK_TEXTOUT when text_hook is off.
  if (g_setup.raster) {
    const LONG height = std::min(g_setup.band_height, g_setup.page_height);
    pdev->surface = reinterpret_cast<HSURF>(
        EngCreateBitmap(SIZEL{g_setup.page_width, height}, 0, g_setup.format, BMF_TOPDOWN, nullptr));
    EngMarkBandingSurface(pdev->surface);
    EngAssociateSurface(pdev->surface, pdev->hdev,
                        HOOK_BITBLT | HOOK_STRETCHBLT | (g_setup.text_hook ? HOOK_TEXTOUT : 0) |
                            (g_setup.changes_paths ? HOOK_FILLPATH | HOOK_STROKEPATH | HOOK_STROKEANDFILLPATH : 0));
  } else {
    pdev->surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev),
                                           SIZEL{g_setup.page_width, g_setup.page_height}, g_setup.format);
    EngAssociateSurface(pdev->surface, pdev->hdev, g_setup.text_hook ? 0x24EB : 0x24EB & ~HOOK_TEXTOUT);
  }
  return pdev->surface;
}

VOID APIENTRY DrvDisableSurface_(DHPDEV dhpdev) {
  log("DisableSurface");
  auto *pdev = reinterpret_cast<Pdev *>(dhpdev);
  EngDeleteSurface(pdev->surface);
  pdev->surface = nullptr;
}

BOOL APIENTRY DrvStartDoc_(SURFOBJ *so, LPWSTR name, DWORD job) {
  log("StartDoc");
  g_log.job_id = job;
  g_log.doc_name = name == nullptr ? u"" : reinterpret_cast<const char16_t *>(name);
  DWORD needed = 0;
  g_log.job_info.clear();
  // The first GetJobW call, with no buffer, only reports the size needed. The second fills
  // job_info, which is cleared again if that call fails.
  if (!GetJobW(pdev_of(so)->printer, job, 2, nullptr, 0, &needed) && needed > 0) {
    g_log.job_info.resize(needed);
    if (!GetJobW(pdev_of(so)->printer, job, 2, g_log.job_info.data(), needed, &needed)) g_log.job_info.clear();
  }
  return TRUE;
}

BOOL APIENTRY DrvEndDoc_(SURFOBJ *, FLONG fl) {
  // An aborted document is logged under a different name.
  log((fl & ED_ABORTDOC) != 0 ? "EndDoc(abort)" : "EndDoc");
  if (g_setup.end_doc_aborts) {
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  return TRUE;
}

BOOL APIENTRY DrvStartPage_(SURFOBJ *so) {
  log("StartPage");
  pdev_of(so)->page_started = true;
  return TRUE;
}

BOOL APIENTRY DrvSendPage_(SURFOBJ *so) {
  log("SendPage");
  pdev_of(so)->page_started = false;
  return TRUE;
}

BOOL APIENTRY DrvStartBanding_(SURFOBJ *so, POINTL *origin) {
  log("StartBanding");
  Pdev *pdev = pdev_of(so);
  // Under emf_spool, a band that starts without a preceding StartPage is logged as the page
  // starting on its own.
  if (g_setup.emf_spool && !pdev->page_started) log("StartPage(own)");
  pdev->page_started = false;
  pdev->bands = 0;
  *origin = POINTL{0, 0};
  // The band bits are set to 0xFF (white) before the first band and again after each band.
  std::memset(so->pvBits, 0xFF, so->cjBits);
  return TRUE;
}

BOOL APIENTRY DrvNextBand_(SURFOBJ *so, POINTL *origin) {
  Pdev *pdev = pdev_of(so);
  if (!g_setup.count_only) log("NextBand");
  ++pdev->bands;
  const LONG top = origin->y, height = so->sizlBitmap.cy;
  // In count_only mode it reads every 64th byte and adds the band size plus the low bit of their
  // sum to band_bytes. The total therefore follows the band sizes and, slightly, their contents.
  if (g_setup.count_only) {
    const auto *bits = static_cast<const BYTE *>(so->pvBits);
    ULONGLONG sum = 0;
    for (ULONG i = 0; i < so->cjBits; i += 64) sum += bits[i];
    g_log.band_bytes += so->cjBits + (sum & 1);
  } else {
    // Copies each band row to its place in the page and skips rows past the page bottom. With a
    // 1000-row page and 300-row bands, the last band starts at 900 and only 100 of its rows are
    // copied.
    for (LONG y = 0; y < height && top + y < g_setup.page_height; ++y)
      std::memcpy(g_log.page.data() + static_cast<size_t>(top + y) * static_cast<size_t>(g_log.stride),
                  static_cast<const BYTE *>(so->pvScan0) + static_cast<ptrdiff_t>(y) * so->lDelta,
                  static_cast<size_t>(g_log.stride));
  }
  // The page ends after stop_after_bands bands or, when that is 0, once a band reaches the bottom.
  // An origin of (-1, -1) tells the engine there are no more bands.
  const bool last = (g_setup.stop_after_bands > 0 && pdev->bands >= g_setup.stop_after_bands) ||
                    (g_setup.stop_after_bands == 0 && top + height >= g_setup.page_height);
  *origin = last ? POINTL{-1, -1} : POINTL{0, top + height};
  std::memset(so->pvBits, 0xFF, so->cjBits);
  return TRUE;
}

BOOL APIENTRY DrvCopyBits_(SURFOBJ *dest, SURFOBJ *src, CLIPOBJ *pco, XLATEOBJ *pxlo, RECTL *rect, POINTL *from) {
  // A source that is not a bitmap means the engine is reading from the device, so the destination
  // is simply erased to white.
  if (src->iType != STYPE_BITMAP) {
    log("CopyBits(read)");
    return EngEraseSurface(dest, rect, 0xFFFFFFFF);
  }
  log("CopyBits");
  ++g_log.copy_calls;
  Pdev *pdev = pdev_of(dest);
  // The page copy honours the clip and the raw copy ignores it, so a test can compare clipped and
  // unclipped output.
  return EngCopyBits(pdev->page_so, src, pco, pxlo, rect, from) &&
         EngCopyBits(pdev->raw_so, src, nullptr, pxlo, rect, from);
}

BOOL APIENTRY DrvBitBlt_(SURFOBJ *trg, SURFOBJ *src, SURFOBJ *mask, CLIPOBJ *pco, XLATEOBJ *pxlo, RECTL *rect,
                         POINTL *from, POINTL *mask_at, BRUSHOBJ *pbo, POINTL *brush_at, ROP4 rop4) {
  log("BitBlt");
  return EngBitBlt(trg, src, mask, pco, pxlo, rect, from, mask_at, pbo, brush_at, rop4);
}

BOOL APIENTRY DrvStretchBlt_(SURFOBJ *dst, SURFOBJ *src, SURFOBJ *mask, CLIPOBJ *pco, XLATEOBJ *pxlo,
                             COLORADJUSTMENT *pca, POINTL *ht, RECTL *to, RECTL *from, POINTL *mask_at, ULONG mode) {
  log("StretchBlt");
  return EngStretchBlt(dst, src, mask, pco, pxlo, pca, ht, to, from, mask_at, mode);
}

// With changes_paths, a drawn path gets a figure over the whole surface.
BOOL changed_after(SURFOBJ *so, PATHOBJ *ppo, BOOL drawn) {
  // Corners are in 28.4 fixed point, so pixels times 16. The figure is added only after a
  // successful draw, and the result is whether the path accepted all three steps.
  if (!g_setup.changes_paths || !drawn) return drawn;
  const FIX w = so->sizlBitmap.cx * 16, h = so->sizlBitmap.cy * 16;
  POINTFIX corners[3] = {{w, 0}, {w, h}, {0, h}};
  return PATHOBJ_bMoveTo(ppo, POINTFIX{0, 0}) && PATHOBJ_bPolyLineTo(ppo, corners, 3) && PATHOBJ_bCloseFigure(ppo);
}

BOOL APIENTRY DrvFillPath_(SURFOBJ *so, PATHOBJ *ppo, CLIPOBJ *pco, BRUSHOBJ *pbo, POINTL *org, MIX mix, FLONG fl) {
  log("FillPath");
  // path_error makes every fill fail with DDI_ERROR and ERROR_NOT_ENOUGH_MEMORY before anything is
  // drawn.
  if (g_setup.path_error) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return static_cast<BOOL>(DDI_ERROR);
  }
  return changed_after(so, ppo, EngFillPath(so, ppo, pco, pbo, org, mix, fl));
}

BOOL APIENTRY DrvStrokePath_(SURFOBJ *so, PATHOBJ *ppo, CLIPOBJ *pco, XFORMOBJ *pxo, BRUSHOBJ *pbo, POINTL *org,
                             LINEATTRS *la, MIX mix) {
  log("StrokePath");
  return changed_after(so, ppo, EngStrokePath(so, ppo, pco, pxo, pbo, org, la, mix));
}

BOOL APIENTRY DrvStrokeAndFillPath_(SURFOBJ *so, PATHOBJ *ppo, CLIPOBJ *pco, XFORMOBJ *pxo, BRUSHOBJ *stroke,
                                    LINEATTRS *la, BRUSHOBJ *fill, POINTL *org, MIX mix, FLONG fl) {
  log("StrokeAndFillPath");
  return changed_after(so, ppo, EngStrokeAndFillPath(so, ppo, pco, pxo, stroke, la, fill, org, mix, fl));
}

// Records the string as a printer driver reads it, then draws it with the
// engine: into the band, or onto the page of a device surface.
BOOL APIENTRY DrvTextOut_(SURFOBJ *so, STROBJ *pstro, FONTOBJ *pfo, CLIPOBJ *pco, RECTL *extra, RECTL *opaque,
                          BRUSHOBJ *fore, BRUSHOBJ *back, POINTL *org, MIX mix) {
  log("TextOut");
  melv::test::FakeText seen;
  seen.font_id = pfo->iUniq;
  const IFIMETRICS *ifi = FONTOBJ_pifi(pfo);
  // Units per em is 0 when the font has no IFIMETRICS.
  seen.units_per_em = ifi != nullptr ? ifi->fwdUnitsPerEm : 0;
  seen.accel = pstro->flAccel;
  seen.codes.assign(pstro->pwszOrg, pstro->pwszOrg + pstro->cGlyphs);
  STROBJ_vEnumStart(pstro);
  ULONG count = 0;
  GLYPHPOS *batch = nullptr;
  bool more;
  // STROBJ_bEnum returns FALSE along with the last batch, so that batch is still recorded before
  // the loop ends. batches counts every call.
  do {
    more = STROBJ_bEnum(pstro, &count, &batch) != FALSE;
    ++seen.batches;
    for (ULONG i = 0; i < count; ++i) {
      seen.positions.push_back(batch[i].ptl);
      seen.glyphs.push_back(batch[i].hg);
    }
  } while (more);
  seen.clip_complexity = pco != nullptr ? pco->iDComplexity : 0;
  seen.opaque = opaque != nullptr;
  // Extra rectangles are counted until the first one with zero width or zero height.
  for (RECTL *r = extra; r != nullptr && r->left != r->right && r->top != r->bottom; ++r) ++seen.extras;
  g_log.texts.push_back(seen);
  // A bitmap surface is the band itself; a device surface draws onto the page bitmap instead.
  SURFOBJ *target = so->iType == STYPE_BITMAP ? so : pdev_of(so)->page_so;
  return EngTextOut(target, pstro, pfo, pco, extra, opaque, fore, back, org, mix);
}

// Keeps the input and answers it backwards in the output, so a test sees
// both buffers cross intact.
ULONG APIENTRY DrvEscape_(SURFOBJ *, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  log("Escape");
  g_log.escape_code = iEsc;
  const auto *in = static_cast<const BYTE *>(pvIn);
  g_log.escape_in.assign(in, in + (pvIn == nullptr ? 0 : cjIn));
  g_log.escape_out_size = cjOut;
  auto *out = static_cast<BYTE *>(pvOut);
  // Copies at most the smaller of cjIn and cjOut bytes, in reverse order: input "abc" with cjOut 3
  // gives "cba". Answering iEsc + cjIn shows that both numbers arrived: code 4100 with 3 bytes
  // returns 4103.
  for (ULONG i = 0; out != nullptr && i < cjOut && i < cjIn; ++i) out[i] = in[cjIn - 1 - i];
  return iEsc + cjIn;
}

// Tells the engine to halftone every colour.
ULONG APIENTRY DrvDitherColor_(DHPDEV, ULONG, ULONG, ULONG *) { return DCR_HALFTONE; }

// The entry table DrvEnableDriver hands to the engine; each hook is paired with its index.
DRVFN g_functions[] = {
    {INDEX_DrvEnablePDEV, PLAT_PFN(DrvEnablePDEV_)},
    {INDEX_DrvCompletePDEV, PLAT_PFN(DrvCompletePDEV_)},
    {INDEX_DrvDisablePDEV, PLAT_PFN(DrvDisablePDEV_)},
    {INDEX_DrvResetPDEV, PLAT_PFN(DrvResetPDEV_)},
    {INDEX_DrvEnableSurface, PLAT_PFN(DrvEnableSurface_)},
    {INDEX_DrvDisableSurface, PLAT_PFN(DrvDisableSurface_)},
    {INDEX_DrvStartDoc, PLAT_PFN(DrvStartDoc_)},
    {INDEX_DrvEndDoc, PLAT_PFN(DrvEndDoc_)},
    {INDEX_DrvStartPage, PLAT_PFN(DrvStartPage_)},
    {INDEX_DrvSendPage, PLAT_PFN(DrvSendPage_)},
    {INDEX_DrvStartBanding, PLAT_PFN(DrvStartBanding_)},
    {INDEX_DrvNextBand, PLAT_PFN(DrvNextBand_)},
    {INDEX_DrvCopyBits, PLAT_PFN(DrvCopyBits_)},
    {INDEX_DrvBitBlt, PLAT_PFN(DrvBitBlt_)},
    {INDEX_DrvStretchBlt, PLAT_PFN(DrvStretchBlt_)},
    {INDEX_DrvFillPath, PLAT_PFN(DrvFillPath_)},
    {INDEX_DrvStrokePath, PLAT_PFN(DrvStrokePath_)},
    {INDEX_DrvStrokeAndFillPath, PLAT_PFN(DrvStrokeAndFillPath_)},
    {INDEX_DrvEscape, PLAT_PFN(DrvEscape_)},
    {INDEX_DrvTextOut, PLAT_PFN(DrvTextOut_)},
    {INDEX_DrvDitherColor, PLAT_PFN(DrvDitherColor_)},
};

}  // namespace

extern "C" {

PLATAPI BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
PLAT_MODULE_ENTRY(DllMain)

PLATAPI void FakeDriverSetup(const FakeSetup *setup) {
  // Copies the setup and wipes the log, so everything logged before the call is lost.
  g_setup = *setup;
  g_log = FakeLog{};
}

PLATAPI FakeLog *FakeDriverLog() { return &g_log; }

PLATAPI BOOL APIENTRY DrvQueryDriverInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) {
  // Only the user-mode query is answered. needed is set to one DWORD even when the buffer is
  // missing or too small, in which case FALSE follows.
  if (mode != DRVQUERY_USERMODE) return FALSE;
  *needed = sizeof(DWORD);
  if (buffer == nullptr || size < sizeof(DWORD)) return FALSE;
  *static_cast<DWORD *>(buffer) = 1;
  return TRUE;
}

PLATAPI BOOL APIENTRY DrvEnableDriver(ULONG version, ULONG cj, DRVENABLEDATA *ded) {
  // The version and size are logged before any check, so a test sees them even when enabling is
  // refused.
  g_log.enable_version = version;
  g_log.enable_size = cj;
  log("EnableDriver");
  // enable_answer lets a test make enabling fail. A DRVENABLEDATA buffer that is too small fails
  // as well.
  if (!g_setup.enable_answer || cj < sizeof(DRVENABLEDATA)) return FALSE;
  ded->iDriverVersion = 0x30101;
  ded->c = sizeof g_functions / sizeof g_functions[0];
  ded->pdrvfn = g_functions;
  return TRUE;
}

PLATAPI VOID APIENTRY DrvDisableDriver() { log("DisableDriver"); }

// The entry of a printer's user-interface module, for the tests that install
// this library as that module too.
PLATAPI int WINAPI DrvDocumentEvent(HANDLE printer, HDC dc, int event, ULONG, PVOID, ULONG, PVOID) {
  // Each event and its dc are kept in order. A null printer handle marks the printer as not open.
  g_log.document_events.push_back(event);
  g_log.event_dcs.push_back(dc);
  if (printer == nullptr) g_log.event_printer_open = false;
  constexpr int kStartDoc = 5;
  const char job[] = {'j', 'o', 'b'};
  // On the start-doc event, if the test supplied an ext_escape callback, it is called on the
  // event's dc with escape 122 and the three bytes "job".
  if (event == kStartDoc && g_setup.ext_escape != nullptr) g_setup.ext_escape(dc, 122, sizeof job, job, 0, nullptr);
  return 1;
}

}  // extern "C"
