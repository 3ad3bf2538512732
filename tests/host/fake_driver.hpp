// The fake graphics driver of the host tests: a shared library exporting
// the driver's entry points, set up by the test and recording the calls it
// receives. The test loads it first (LoadLibraryW) to reach FakeDriverSetup
// and FakeDriverLog; the host then loads the same module.
#pragma once

#include <string>
#include <vector>

#include "plat/engine/engine.h"

namespace melv::test {

struct FakeSetup {
  BOOL enable_answer = TRUE;   // what DrvEnableDriver answers
  bool raster = true;          // banding surface, else a device surface (hooks 0x24EB)
  ULONG format = BMF_1BPP;     // of the surface and the page image
  bool mono_dither = false;    // DEVINFO asks the engine to dither solid colours to one bit
  LONG page_width = 64;
  LONG page_height = 64;
  LONG band_height = 16;
  LONG stop_after_bands = 0;   // answer (-1, -1) after this many bands (0: at the page's end; below 0: never)
  bool count_only = false;     // DrvNextBand only counts the band's bytes
  bool emf_spool = false;      // DrvStartBanding starts the page itself when it was not
  bool path_error = false;     // the path entries answer DDI_ERROR with ERROR_NOT_ENOUGH_MEMORY
  // The path entries are hooked on a banding surface too, and each adds a
  // figure over the whole surface to the path it draws, once drawn: a
  // driver that changes what it is handed.
  bool changes_paths = false;
  bool end_doc_aborts = false; // DrvEndDoc answers FALSE with ERROR_WRITE_FAULT, as a driver that aborted
  // As the printer's user-interface module: at the document's start event,
  // sends this escape through the context with ExtEscape, when set.
  int (*ext_escape)(HDC, int, int, LPCSTR, int, LPSTR) = nullptr;
  bool text_hook = true;       // the surface hooks DrvTextOut (which draws with EngTextOut)
  bool no_surface = false;     // DrvEnableSurface makes none, its last error surface_error (0: unset)
  DWORD surface_error = 0;
};

// What the fake's DrvTextOut got, a call each.
struct FakeText {
  ULONG font_id = 0;           // FONTOBJ.iUniq
  FWORD units_per_em = 0;      // from FONTOBJ_pifi
  FLONG accel = 0;
  std::u16string codes;        // pwszOrg
  std::vector<POINTL> positions;  // as enumerated
  std::vector<HGLYPH> glyphs;
  ULONG batches = 0;
  BYTE clip_complexity = 0;
  bool opaque = false;
  ULONG extras = 0;
};

struct FakeLog {
  std::vector<std::string> calls;  // entry points in the order received
  std::vector<BYTE> page;          // the page as sent: bands, or DrvCopyBits through their clip
  std::vector<BYTE> raw;           // DrvCopyBits bitmaps, unclipped, over a white page
  LONG stride = 0;
  ULONG enable_version = 0, enable_size = 0;
  DWORD job_id = 0;
  std::u16string doc_name;
  std::vector<BYTE> job_info;      // GetJobW level 2 at DrvStartDoc
  ULONGLONG band_bytes = 0;        // count_only: bytes of every band
  LONG copy_calls = 0;
  ULONG escape_code = 0;           // the last DrvEscape's
  std::vector<BYTE> escape_in;     // its input as received
  ULONG escape_out_size = 0;
  std::vector<int> document_events;  // as the user-interface module: DrvDocumentEvent's codes
  std::vector<HDC> event_dcs;        // and the context of each
  bool event_printer_open = true;    // every event came with a printer handle
  std::vector<FakeText> texts;
};

using PFN_FakeDriverSetup = void (*)(const FakeSetup *);
using PFN_FakeDriverLog = FakeLog *(*)();

}  // namespace melv::test
