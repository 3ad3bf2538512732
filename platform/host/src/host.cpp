// The driver host's C interface: loading and enabling a graphics driver,
// documents and pages, resets, escapes and teardown.
#include <cstddef>
#include <memory>

#include "host.hpp"
#include "plat/errors.h"
#include "plat/module.h"
#include "plat/spooler.h"

using plathost::Host;

namespace {

// Upper bound on the DRIVER_INFO_2 block the spooler may ask for: 64 * 1024 = 65536 bytes. A
// larger size is refused as invalid data rather than allocated.
constexpr size_t kMaxDriverInfo = 64 * 1024;

// Lets an entry point set an error and return FALSE in one statement. Where the result is a ULONG,
// as in PlatHostEscape, FALSE arrives as 0.
BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

Host *host_of(HPLATHOST h) { return reinterpret_cast<Host *>(h); }

// An entry point of the driver's table, as its own type.
template <typename T>
void pick(const DRVENABLEDATA &table, ULONG index, T &out) {
  // Scans the whole table without stopping, so a later row with the same index replaces an earlier
  // one. When no row matches, out keeps its value, which for the entry fields is the nullptr
  // default.
  for (ULONG i = 0; i < table.c; ++i)
    if (table.pdrvfn[i].iFunc == index)
      out = reinterpret_cast<T>(reinterpret_cast<void (*)(void)>(table.pdrvfn[i].pfn));
}

// Casts through a plain function pointer type, so each export can be read as its own typed entry
// point.
template <typename T>
T module_entry(HMODULE module, const char *name) {
  return reinterpret_cast<T>(reinterpret_cast<void (*)(void)>(GetProcAddress(module, name)));
}

// The driver file of the printer (its DRIVER_INFO_2's DriverPath).
bool driver_path(HANDLE printer, std::u16string &out) {
  // Two calls are needed: the first, with no buffer, must fail with ERROR_INSUFFICIENT_BUFFER and
  // report the size. Any other outcome returns false.
  DWORD needed = 0;
  if (GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return false;
  // A block smaller than the record itself could not hold the DriverPath pointer that is read
  // below.
  if (needed < sizeof(DRIVER_INFO_2W) || needed > kMaxDriverInfo) return fail(ERROR_INVALID_DATA);
  std::vector<BYTE> block(needed);
  if (!GetPrinterDriverW(printer, nullptr, 2, block.data(), needed, &needed)) return false;
  const auto *info = reinterpret_cast<const DRIVER_INFO_2W *>(block.data());
  if (info->pDriverPath == nullptr) return fail(ERROR_UNKNOWN_PRINTER_DRIVER);
  // The path is copied into out because pDriverPath points into block, which is freed when this
  // function returns.
  out = reinterpret_cast<const char16_t *>(info->pDriverPath);
  return true;
}

// The entries of vector drawing and colour management.
void pick_vector_entries(const DRVENABLEDATA &t, plathost::Entries &e) {
  // Every one of these entries is optional: each is checked where it is used. A driver without
  // them simply reports those calls as unsupported or has them fail.
  pick(t, INDEX_DrvCopyBits, e.draw.copy_bits);
  pick(t, INDEX_DrvStretchBltROP, e.draw.stretch_blt_rop);
  pick(t, INDEX_DrvTextOut, e.draw.text_out);
  pick(t, INDEX_DrvIcmCreateColorTransform, e.icm_create);
  pick(t, INDEX_DrvIcmDeleteColorTransform, e.icm_delete);
}

// Asks the driver whether it runs in user mode and enables it; keeps its
// entry points.
bool enable_driver(Host &host) {
  // DrvDisableDriver is looked up before the checks below, so release can call it if enabling got
  // far enough.
  const auto query = module_entry<PFN_DrvQueryDriverInfo>(host.module, "DrvQueryDriverInfo");
  const auto enable = module_entry<PFN_DrvEnableDriver>(host.module, "DrvEnableDriver");
  host.entries.disable_driver = module_entry<PFN_DrvDisableDriver>(host.module, "DrvDisableDriver");
  if (query == nullptr || enable == nullptr) return fail(ERROR_PROC_NOT_FOUND);
  DWORD user_mode = 0, needed = 0;
  // The driver must answer the user-mode query and report a nonzero value; otherwise it is refused
  // before DrvEnableDriver runs.
  if (!query(DRVQUERY_USERMODE, &user_mode, sizeof user_mode, &needed) || user_mode == 0) return fail(ERROR_BAD_DRIVER);
  static_assert(sizeof(DRVENABLEDATA) == 16, "the table the driver fills is 16 bytes");
  SetLastError(0);
  if (!enable(DDI_DRIVER_VERSION_NT5_01, sizeof(DRVENABLEDATA), &host.enabled)) {
    if (GetLastError() == 0) SetLastError(ERROR_BAD_DRIVER);
    return false;
  }
  // Set as soon as DrvEnableDriver succeeds, so that every later failure in this function still
  // gets DrvDisableDriver in release.
  host.driver_enabled = true;
  const DRVENABLEDATA &t = host.enabled;
  // A nonzero count with no table could not be scanned by pick.
  if (t.c != 0 && t.pdrvfn == nullptr) return fail(ERROR_BAD_DRIVER);
  plathost::Entries &e = host.entries;
  pick(t, INDEX_DrvEnablePDEV, e.enable_pdev);
  pick(t, INDEX_DrvCompletePDEV, e.complete_pdev);
  pick(t, INDEX_DrvDisablePDEV, e.disable_pdev);
  pick(t, INDEX_DrvResetPDEV, e.reset_pdev);
  pick(t, INDEX_DrvEnableSurface, e.enable_surface);
  pick(t, INDEX_DrvDisableSurface, e.disable_surface);
  pick(t, INDEX_DrvStartDoc, e.start_doc);
  pick(t, INDEX_DrvEndDoc, e.end_doc);
  pick(t, INDEX_DrvStartPage, e.start_page);
  pick(t, INDEX_DrvSendPage, e.send_page);
  pick(t, INDEX_DrvStartBanding, e.start_banding);
  pick(t, INDEX_DrvNextBand, e.next_band);
  pick(t, INDEX_DrvEscape, e.escape);
  pick(t, INDEX_DrvFillPath, e.draw.fill_path);
  pick(t, INDEX_DrvStrokePath, e.draw.stroke_path);
  pick(t, INDEX_DrvStrokeAndFillPath, e.draw.stroke_and_fill_path);
  pick(t, INDEX_DrvBitBlt, e.draw.bit_blt);
  pick(t, INDEX_DrvStretchBlt, e.draw.stretch_blt);
  pick_vector_entries(t, e);
  // Any row whose index is at or past INDEX_LAST makes the whole driver unusable, even after the
  // entries were picked.
  for (ULONG i = 0; i < t.c; ++i)
    if (t.pdrvfn[i].iFunc >= INDEX_LAST) return fail(ERROR_BAD_DRIVER);
  // These five are called without null checks in device.cpp and in the reset path, so a driver
  // lacking any of them is refused here.
  if (e.enable_pdev == nullptr || e.complete_pdev == nullptr || e.disable_pdev == nullptr ||
      e.enable_surface == nullptr || e.disable_surface == nullptr)
    return fail(ERROR_PROC_NOT_FOUND);
  return true;
}

// Everything the host holds, in the reverse order of opening.
void release(Host *host) {
  // The device goes first and the printer last. DrvDisableDriver must run before FreeLibrary
  // unloads the code it lives in. Every step skips what was never opened, so a partly opened host
  // can be released.
  plathost::disable_device(*host, host->device);
  if (host->driver_enabled && host->entries.disable_driver != nullptr) host->entries.disable_driver();
  if (host->module != nullptr) FreeLibrary(host->module);
  if (host->printer != nullptr) ClosePrinter(host->printer);
  delete host;
}

// What the document and page calls need: a document open on a surface.
bool in_document(Host *host) { return host != nullptr && host->doc_open && host->device.so != nullptr; }

// The device's own palette (for translating source colours).
HPALETTE device_palette(const Host &host) { return host.device.dev.hpalDefault; }

// Draws a call at once (device surface) or keeps it for the bands.
BOOL submit(Host *host, plathost::CallPtr call) {
  // A banding device keeps the call until the page ends, and it is drawn on each band then.
  // Otherwise it is drawn now, and only once, so draw_last may hand its path to the driver without
  // copying it.
  if (host->device.banding) {
    host->page.push_back(std::move(call));
    return TRUE;
  }
  return call->draw_last(host->device.so, host->entries.draw);
}

// A new call of the open page, or null with ERROR_INVALID_PARAMETER.
plathost::CallPtr page_call(Host *host, plathost::CallKind kind) {
  // Drawing needs both an open document with a surface and an open page.
  if (!in_document(host) || !host->page_open) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto call = std::make_unique<plathost::Call>();
  call->kind = kind;
  return call;
}

// A device mode the driver can read: NULL, or a public part of the
// platform's sizes.
bool valid_devmode(const DEVMODEW *devmode) {
  // The smallest size accepted still reaches through dmFields, and the largest is the platform's
  // DEVMODEW. dmDriverExtra is not bounded here.
  constexpr WORD kSmallest = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);
  return devmode == nullptr || (devmode->dmSize >= kSmallest && devmode->dmSize <= sizeof(DEVMODEW));
}

// The brush is copied before its style is checked, so has stays true even when the result is
// false; every caller then fails the call. A null brush is valid and leaves has false.
bool set_brush(const PLATHOSTBRUSH *given, bool &has, PLATHOSTBRUSH &out) {
  has = given != nullptr;
  if (has) out = *given;
  return !has || given->iStyle <= PLATHOST_BRUSH_PATTERN;
}

// The host's bitmaps of the call's pattern brushes; false with
// ERROR_INVALID_PARAMETER for a number PlatHostPatternBrush never gave.
bool resolve_patterns(const Host &host, plathost::Call &call) {
  // For a pattern brush, iHatch is the index that PlatHostPatternBrush returned into
  // host.patterns. For example, after three patterns were made, index 2 resolves and index 3
  // fails. Brushes of any other style pass through unchanged.
  auto resolve = [&](bool has, const PLATHOSTBRUSH &brush, SURFOBJ *&out) {
    if (!has || brush.iStyle != PLATHOST_BRUSH_PATTERN) return true;
    if (brush.iHatch >= host.patterns.size()) return false;
    out = host.patterns[brush.iHatch]->surface();
    return true;
  };
  if (resolve(call.has_brush, call.brush, call.brush_pattern) && resolve(call.has_fill, call.fill, call.fill_pattern))
    return true;
  SetLastError(ERROR_INVALID_PARAMETER);
  return false;
}

// Ends an open document as cancelled. The spooler deletes the job first, as
// it does when an application aborts its document: the driver's end of the
// document then finds no job to end at its output, so nothing of the pages
// it sent lands as a printed job file.
void abort_document(Host &host) {
  // Kept calls are dropped before the driver is told of the abort, so none of them is drawn
  // afterwards.
  host.page.clear();
  AbortPrinter(host.printer);
  if (host.entries.end_doc != nullptr) host.entries.end_doc(host.device.so, ED_ABORTDOC);
}

}  // namespace

extern "C" {

// Each step of the opening chain runs only if the one before succeeded, and each failing step
// leaves its own last error. The error is saved before release, whose spooler and library calls
// may overwrite it, and is restored for the caller. The only option flag accepted is
// PLATHOST_SPOOLED, and a device mode is checked for its size before anything is opened.
PLATAPI HPLATHOST PlatHostOpenDriver(LPCWSTR pPrinterName, const DEVMODEW *pDevMode, FLONG flOptions) {
  if (pPrinterName == nullptr || (flOptions & ~PLATHOST_SPOOLED) != 0 || !valid_devmode(pDevMode)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The host is freed only through release, whether opening fails or PlatHostClose succeeds.
  auto *host = new Host;
  host->options = flOptions;
  // Kept for the name that DrvEnablePDEV receives, both now and on every later
  // PlatHostResetDevice.
  host->printer_name = reinterpret_cast<const char16_t *>(pPrinterName);
  std::u16string path;
  const bool opened = OpenPrinterW(pPrinterName, &host->printer, nullptr) && driver_path(host->printer, path) &&
                      (host->module = LoadLibraryW(reinterpret_cast<LPCWSTR>(path.c_str()))) != nullptr &&
                      enable_driver(*host) && plathost::enable_device(*host, pDevMode, host->device);
  if (!opened) {
    const DWORD error = GetLastError();
    release(host);
    SetLastError(error);
    return nullptr;
  }
  return reinterpret_cast<HPLATHOST>(host);
}

PLATAPI BOOL PlatHostClose(HPLATHOST hHost) {
  Host *host = host_of(hHost);
  if (host == nullptr) return fail(ERROR_INVALID_PARAMETER);
  // An open document is aborted, not ended, so its job is deleted rather than printed.
  if (in_document(host)) abort_document(*host);
  release(host);
  return TRUE;
}

// These accessors check only for a null handle. Outside a document PlatHostJobId returns 0,
// because the job is cleared whenever a document ends.
PLATAPI SURFOBJ *PlatHostSurface(HPLATHOST hHost) { return hHost == nullptr ? nullptr : host_of(hHost)->device.so; }

PLATAPI const GDIINFO *PlatHostGdiInfo(HPLATHOST hHost) {
  return hHost == nullptr ? nullptr : &host_of(hHost)->device.gdi;
}

PLATAPI const DEVINFO *PlatHostDevInfo(HPLATHOST hHost) {
  return hHost == nullptr ? nullptr : &host_of(hHost)->device.dev;
}

PLATAPI BOOL PlatHostIsBanding(HPLATHOST hHost) { return hHost != nullptr && host_of(hHost)->device.banding; }

PLATAPI DWORD PlatHostJobId(HPLATHOST hHost) { return hHost == nullptr ? 0 : host_of(hHost)->job; }

// The function and its context are stored as given, and a null function is accepted.
PLATAPI BOOL PlatHostSetBandCallback(HPLATHOST hHost, PFN_PlatHostBand pfn, PVOID pvContext) {
  Host *host = host_of(hHost);
  if (host == nullptr) return fail(ERROR_INVALID_PARAMETER);
  host->band_callback = pfn;
  host->band_context = pvContext;
  return TRUE;
}

PLATAPI BOOL PlatHostStartDoc(HPLATHOST hHost, LPCWSTR pDocName) {
  Host *host = host_of(hHost);
  if (host == nullptr || host->doc_open || host->device.so == nullptr || host->entries.start_doc == nullptr)
    return fail(ERROR_INVALID_PARAMETER);
  // The name is copied into a writable buffer because DOC_INFO_1W and DrvStartDoc take LPWSTR. A
  // null name is passed on as null, not as an empty string.
  std::u16string name = pDocName == nullptr ? u"" : reinterpret_cast<const char16_t *>(pDocName);
  DOC_INFO_1W doc{pDocName == nullptr ? nullptr : reinterpret_cast<LPWSTR>(name.data()), nullptr, nullptr};
  const DWORD job = StartDocPrinterW(host->printer, 1, reinterpret_cast<LPBYTE>(&doc));
  // StartDocPrinterW returns 0 on failure and leaves its own last error.
  if (job == 0) return FALSE;
  if (!host->entries.start_doc(host->device.so, pDocName == nullptr ? nullptr : reinterpret_cast<LPWSTR>(name.data()),
                               job)) {
    // The driver's error is saved because EndDocPrinter may replace it.
    const DWORD error = GetLastError();
    EndDocPrinter(host->printer);
    return fail(error);
  }
  host->job = job;
  host->doc_open = true;
  return TRUE;
}

PLATAPI BOOL PlatHostStartPage(HPLATHOST hHost) {
  Host *host = host_of(hHost);
  if (!in_document(host) || host->page_open) return fail(ERROR_INVALID_PARAMETER);
  // A banding device opened with PLATHOST_SPOOLED skips DrvStartPage. Every other device needs
  // start_page, and a missing entry fails without setting an error.
  const bool spooled_bands = host->device.banding && (host->options & PLATHOST_SPOOLED) != 0;
  if (!spooled_bands && (host->entries.start_page == nullptr || !host->entries.start_page(host->device.so)))
    return FALSE;
  // Starts the page with no kept calls.
  host->page.clear();
  host->page_open = true;
  return TRUE;
}

PLATAPI BOOL PlatHostEndPage(HPLATHOST hHost) {
  Host *host = host_of(hHost);
  if (!in_document(host) || !host->page_open) return fail(ERROR_INVALID_PARAMETER);
  // The page is closed first, so it stays closed even when sending it fails.
  host->page_open = false;
  // Without this, the first clip of the next page could be shared with a call of this page because
  // the ids match.
  host->last_clip.reset();
  if (!host->device.banding) {
    // The calls were drawn as they came, so only DrvSendPage remains. Fonts are trimmed after it,
    // when no call refers to one.
    const BOOL sent = host->entries.send_page != nullptr && host->entries.send_page(host->device.so);
    host->fonts.trim();
    return sent;
  }
  // The page's calls are dropped when the driver cannot band, and the host stays usable for the
  // next page.
  if (host->entries.start_banding == nullptr || host->entries.next_band == nullptr) {
    host->page.clear();
    return fail(ERROR_PROC_NOT_FOUND);
  }
  const BOOL done = plathost::run_bands(*host);
  host->page.clear();
  host->fonts.trim();
  return done;
}

PLATAPI BOOL PlatHostEndDoc(HPLATHOST hHost) {
  Host *host = host_of(hHost);
  if (!in_document(host)) return fail(ERROR_INVALID_PARAMETER);
  // Nothing of an open page is lost: it is sent first.
  const BOOL page_sent = !host->page_open || PlatHostEndPage(hHost);
  // A driver without DrvEndDoc counts as having ended the document.
  const BOOL ended = host->entries.end_doc == nullptr || host->entries.end_doc(host->device.so, 0);
  // A job the driver aborted is short: it must not land as a finished job.
  if (ended) {
    EndDocPrinter(host->printer);
  } else {
    const DWORD error = GetLastError();
    AbortPrinter(host->printer);
    SetLastError(error);
  }
  // The document is closed whatever the outcome, so a failed end cannot leave the host inside it.
  host->doc_open = false;
  host->job = 0;
  return page_sent && ended;
}

// This always succeeds once a document is open. The page and document flags are cleared after
// abort_document has used the surface.
PLATAPI BOOL PlatHostAbortDoc(HPLATHOST hHost) {
  Host *host = host_of(hHost);
  if (!in_document(host)) return fail(ERROR_INVALID_PARAMETER);
  abort_document(*host);
  host->page_open = false;
  host->doc_open = false;
  host->job = 0;
  return TRUE;
}

PLATAPI BOOL PlatHostResetDevice(HPLATHOST hHost, const DEVMODEW *pDevMode) {
  Host *host = host_of(hHost);
  // A reset is refused while a page is open, but it is allowed between documents or between pages.
  if (host == nullptr || host->page_open || host->device.so == nullptr || !valid_devmode(pDevMode))
    return fail(ERROR_INVALID_PARAMETER);
  plathost::Device fresh;
  // The new physical device is enabled beside the old one, because DrvResetPDEV needs both.
  if (!plathost::enable_physical(*host, pDevMode, fresh)) return FALSE;
  // On failure the new device is torn down and the old one, with its surface, stays in use.
  if (host->entries.reset_pdev != nullptr && !host->entries.reset_pdev(host->device.dhpdev, fresh.dhpdev)) {
    const DWORD error = GetLastError();
    plathost::disable_device(*host, fresh);
    return fail(error);
  }
  // The new device is completed before the old one is disabled. Only then does the host adopt it,
  // so a surface is enabled on the new device alone.
  host->entries.complete_pdev(fresh.dhpdev, fresh.hdev);
  plathost::disable_device(*host, host->device);
  host->device = fresh;
  // Without a surface the host can only be closed; every other call fails.
  return plathost::enable_surface(*host, host->device);
}

PLATAPI ULONG PlatHostEscape(HPLATHOST hHost, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  Host *host = host_of(hHost);
  // A failure is reported as 0, with the last error set.
  if (host == nullptr || host->device.so == nullptr) return fail(ERROR_INVALID_PARAMETER);
  if (host->entries.escape == nullptr) return fail(ERROR_NOT_SUPPORTED);
  return host->entries.escape(host->device.so, iEsc, cjIn, pvIn, cjOut, pvOut);
}

PLATAPI BOOL PlatHostFillPath(HPLATHOST hHost, PATHOBJ *ppo, CLIPOBJ *pco, const PLATHOSTBRUSH *pBrush, MIX mix,
                              FLONG flOptions) {
  Host *host = host_of(hHost);
  auto call = page_call(host, plathost::CallKind::kFill);
  if (call == nullptr) return FALSE;
  // The brush is checked before the path is copied, so a bad brush costs no copy. Any early return
  // drops the unsubmitted call.
  call->mix = mix;
  call->options = flOptions;
  if (!set_brush(pBrush, call->has_brush, call->brush)) return fail(ERROR_INVALID_PARAMETER);
  // take_clip may replace host->last_clip even when a later step fails.
  if (!call->take_path(ppo) || !call->take_clip(pco, host->last_clip) || !resolve_patterns(*host, *call)) return FALSE;
  return submit(host, std::move(call));
}

PLATAPI BOOL PlatHostStrokePath(HPLATHOST hHost, PATHOBJ *ppo, CLIPOBJ *pco, const XFORML *pxform,
                                const PLATHOSTBRUSH *pBrush, const LINEATTRS *plineattrs, MIX mix) {
  Host *host = host_of(hHost);
  auto call = page_call(host, plathost::CallKind::kStroke);
  if (call == nullptr) return FALSE;
  call->mix = mix;
  if (!set_brush(pBrush, call->has_brush, call->brush)) return fail(ERROR_INVALID_PARAMETER);
  if (!call->take_path(ppo) || !call->take_clip(pco, host->last_clip) || !call->take_pen(plineattrs, pxform) || !resolve_patterns(*host, *call))
    return FALSE;
  return submit(host, std::move(call));
}

PLATAPI BOOL PlatHostStrokeAndFillPath(HPLATHOST hHost, PATHOBJ *ppo, CLIPOBJ *pco, const XFORML *pxform,
                                       const PLATHOSTBRUSH *pStroke, const LINEATTRS *plineattrs,
                                       const PLATHOSTBRUSH *pFill, MIX mixFill, FLONG flOptions) {
  Host *host = host_of(hHost);
  auto call = page_call(host, plathost::CallKind::kStrokeAndFill);
  if (call == nullptr) return FALSE;
  call->mix = mixFill;
  call->options = flOptions;
  if (!set_brush(pStroke, call->has_brush, call->brush) || !set_brush(pFill, call->has_fill, call->fill))
    return fail(ERROR_INVALID_PARAMETER);
  if (!call->take_path(ppo) || !call->take_clip(pco, host->last_clip) || !call->take_pen(plineattrs, pxform) || !resolve_patterns(*host, *call))
    return FALSE;
  return submit(host, std::move(call));
}

PLATAPI BOOL PlatHostBitBlt(HPLATHOST hHost, SURFOBJ *psoSrc, HPALETTE hpalSrc, CLIPOBJ *pco, const RECTL *prclTrg,
                            const POINTL *pptlSrc, const PLATHOSTBRUSH *pBrush, ROP4 rop4) {
  // The same as PlatHostBitBltEx with no mask.
  return PlatHostBitBltEx(hHost, psoSrc, hpalSrc, nullptr, nullptr, pco, prclTrg, pptlSrc, pBrush, rop4);
}

PLATAPI BOOL PlatHostStretchBlt(HPLATHOST hHost, SURFOBJ *psoSrc, HPALETTE hpalSrc, CLIPOBJ *pco,
                                const RECTL *prclDest, const RECTL *prclSrc, ULONG iMode) {
  Host *host = host_of(hHost);
  auto call = page_call(host, plathost::CallKind::kStretchBlt);
  if (call == nullptr) return FALSE;
  // A stretch needs a source and both rectangles. It has no brush, so no pattern is resolved.
  if (psoSrc == nullptr || prclDest == nullptr || prclSrc == nullptr) return fail(ERROR_INVALID_PARAMETER);
  call->dest = *prclDest;
  call->source_rect = *prclSrc;
  call->mode = iMode;
  // The banding flag is passed as kept: a source drawn later on each band is copied, while one
  // drawn at once may be read in place.
  if (!call->take_clip(pco, host->last_clip) ||
      !call->take_source(psoSrc, hpalSrc, device_palette(*host), host->device.banding))
    return FALSE;
  return submit(host, std::move(call));
}

PLATAPI BOOL PlatHostPatternBrush(HPLATHOST hHost, SURFOBJ *psoPattern, PLATHOSTBRUSH *pBrush) {
  Host *host = host_of(hHost);
  if (host == nullptr || pBrush == nullptr) return fail(ERROR_INVALID_PARAMETER);
  // The copy is made before an index is given out, so a failed copy leaves pBrush and
  // host.patterns untouched. The first pattern gets index 0.
  auto pattern = std::make_unique<plathost::OwnedBitmap>();
  if (!pattern->copy(psoPattern)) return FALSE;
  *pBrush = PLATHOSTBRUSH{PLATHOST_BRUSH_PATTERN, 0, 0, static_cast<ULONG>(host->patterns.size())};
  host->patterns.push_back(std::move(pattern));
  return TRUE;
}

PLATAPI BOOL PlatHostBitBltEx(HPLATHOST hHost, SURFOBJ *psoSrc, HPALETTE hpalSrc, SURFOBJ *psoMask,
                              const POINTL *pptlMask, CLIPOBJ *pco, const RECTL *prclTrg, const POINTL *pptlSrc,
                              const PLATHOSTBRUSH *pBrush, ROP4 rop4) {
  Host *host = host_of(hHost);
  auto call = page_call(host, plathost::CallKind::kBitBlt);
  if (call == nullptr) return FALSE;
  // The source is optional, but a source needs its point. Without one, source_point stays (0, 0).
  if (prclTrg == nullptr || (psoSrc != nullptr && pptlSrc == nullptr) ||
      !set_brush(pBrush, call->has_brush, call->brush))
    return fail(ERROR_INVALID_PARAMETER);
  call->dest = *prclTrg;
  if (pptlSrc != nullptr) call->source_point = *pptlSrc;
  call->rop4 = rop4;
  if (!call->take_clip(pco, host->last_clip) ||
      !call->take_source(psoSrc, hpalSrc, device_palette(*host), host->device.banding) ||
      !call->take_mask(psoMask, pptlMask, host->device.banding) || !resolve_patterns(*host, *call))
    return FALSE;
  return submit(host, std::move(call));
}

PLATAPI BOOL PlatHostStretchBltROP(HPLATHOST hHost, SURFOBJ *psoSrc, HPALETTE hpalSrc, SURFOBJ *psoMask,
                                   const POINTL *pptlMask, CLIPOBJ *pco, const RECTL *prclDest, const RECTL *prclSrc,
                                   ULONG iMode, const PLATHOSTBRUSH *pBrush, ROP4 rop4) {
  Host *host = host_of(hHost);
  auto call = page_call(host, plathost::CallKind::kStretchBltROP);
  if (call == nullptr) return FALSE;
  if (psoSrc == nullptr || prclDest == nullptr || prclSrc == nullptr ||
      !set_brush(pBrush, call->has_brush, call->brush))
    return fail(ERROR_INVALID_PARAMETER);
  call->dest = *prclDest;
  call->source_rect = *prclSrc;
  call->mode = iMode;
  call->rop4 = rop4;
  if (!call->take_clip(pco, host->last_clip) ||
      !call->take_source(psoSrc, hpalSrc, device_palette(*host), host->device.banding) ||
      !call->take_mask(psoMask, pptlMask, host->device.banding) || !resolve_patterns(*host, *call))
    return FALSE;
  return submit(host, std::move(call));
}

PLATAPI BOOL PlatHostCopyBits(HPLATHOST hHost, SURFOBJ *psoSrc, HPALETTE hpalSrc, CLIPOBJ *pco, const RECTL *prclDest,
                              const POINTL *pptlSrc) {
  Host *host = host_of(hHost);
  auto call = page_call(host, plathost::CallKind::kCopyBits);
  if (call == nullptr) return FALSE;
  if (psoSrc == nullptr || prclDest == nullptr || pptlSrc == nullptr) return fail(ERROR_INVALID_PARAMETER);
  call->dest = *prclDest;
  call->source_point = *pptlSrc;
  if (!call->take_clip(pco, host->last_clip) ||
      !call->take_source(psoSrc, hpalSrc, device_palette(*host), host->device.banding))
    return FALSE;
  return submit(host, std::move(call));
}

PLATAPI BOOL PlatHostTextOut(HPLATHOST hHost, const PLATHOSTFONT *pFont, const PLATHOSTTEXT *pText, CLIPOBJ *pco,
                             const PLATHOSTBRUSH *pFore, const PLATHOSTBRUSH *pOpaque, MIX mix) {
  Host *host = host_of(hHost);
  auto call = page_call(host, plathost::CallKind::kText);
  if (call == nullptr) return FALSE;
  // The low byte of mix is the foreground mix, which must lie between R2_BLACK and R2_WHITE. An
  // opaque brush is required only when an opaque rectangle is given.
  const ULONG front = mix & 0xFF;
  if (pFont == nullptr || pText == nullptr || pFore == nullptr || (pText->prclOpaque != nullptr && pOpaque == nullptr) ||
      front < R2_BLACK || front > R2_WHITE)
    return fail(ERROR_INVALID_PARAMETER);
  call->mix = mix;
  // The font is found or made before the brushes are checked, so even a call that fails later can
  // leave a new font object in the host's fonts.
  FONTOBJ *font = host->fonts.get(*pFont);
  // The opaque brush is taken only when an opaque rectangle is given. Every failure other than
  // ERROR_NOT_ENOUGH_MEMORY is reported as ERROR_INVALID_PARAMETER.
  if (font == nullptr || !set_brush(pFore, call->has_brush, call->brush) ||
      !set_brush(pText->prclOpaque != nullptr ? pOpaque : nullptr, call->has_fill, call->fill) ||
      !resolve_patterns(*host, *call) || !call->take_clip(pco, host->last_clip) || !call->take_text(font, *pText))
    return GetLastError() == ERROR_NOT_ENOUGH_MEMORY ? FALSE : fail(ERROR_INVALID_PARAMETER);
  return submit(host, std::move(call));
}

PLATAPI HANDLE PlatHostIcmCreateColorTransform(HPLATHOST hHost, LOGCOLORSPACEW *pLogColorSpace, PVOID pvProfile,
                                               ULONG cjProfile) {
  Host *host = host_of(hHost);
  // Colour transforms need only an enabled physical device, not a surface or an open document.
  if (host == nullptr || host->device.dhpdev == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (host->entries.icm_create == nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  // Only the colour space and the profile are passed on; the remaining arguments are null or zero.
  return host->entries.icm_create(host->device.dhpdev, pLogColorSpace, nullptr, 0, pvProfile, cjProfile, nullptr, 0, 0);
}

PLATAPI BOOL PlatHostIcmDeleteColorTransform(HPLATHOST hHost, HANDLE hTransform) {
  Host *host = host_of(hHost);
  if (host == nullptr || host->device.dhpdev == nullptr) return fail(ERROR_INVALID_PARAMETER);
  // Deleting is forwarded as it is; the host keeps no record of the transforms it created.
  if (host->entries.icm_delete == nullptr) return fail(ERROR_NOT_SUPPORTED);
  return host->entries.icm_delete(host->device.dhpdev, hTransform);
}

}  // extern "C"
