// The physical device of melvgr (DriverPdev): one record per device
// context, zero-filled from its own allocation pool, guarded by a signature
// at both ends. Its groups keep the order the driver's design gives them;
// the fields the command-stream writer reads (pool, flags, page count, mode
// words, printable size, print method, job flags, image permission, drawing
// caches and the writer) are the embedded PdevWriterState, in the writer's
// place, and exist nowhere else.
#pragma once

#include <cstdint>

#include "gr64/drawing_state.hpp"
#include "gr64/pdev_writer_state.hpp"
#include "plat/engine/engine.h"
#include "plat/output.h"
#include "plat/version.h"

struct SettingsContext;
struct ClipCache;
struct OutlineCache;
struct ColorTransformPair;
struct PluginList;
struct StringList;

inline constexpr uint32_t kPdevSignature = 0x19651013;
inline constexpr int kGlyphBuckets = 1024;

struct DriverPdev {
  // 1. Head guard.
  uint32_t headSignature;
  // 2. Handles (the pool is state.pool).
  SettingsContext *settings;  // the job's settings context
  HANDLE printer;             // given to DrvEnablePDEV
  HDEV engineDevice;          // from DrvCompletePDEV
  HSURF surface;              // banding bitmap or device surface
  HPALETTE palette;           // the default palette given to the engine
  // 3. Flags: state.flags (kPdev*).
  // 4. Page geometry (printable dots: state.printableWidthDots/LengthDots).
  int32_t paperWidthDots;     // item 41
  int32_t paperLengthDots;    // item 40
  int32_t printableWidthTenthMm;
  int32_t printableLengthTenthMm;
  int32_t offsetXDots;        // item 44
  int32_t offsetYDots;        // item 45
  // 5. Pages of the open document: state.pageCount.
  // 6. The library's own module.
  HMODULE module;
  // 7. Mode words read from the settings (raster mode, resolution,
  // pass-through, colour machine, colour and path limit are state's).
  int16_t colorProcess;       // item 175; 2 for item 456 in vector mode
  int16_t languageId;         // item 169
  uint32_t emfSpool;          // item 193; 1 under the 64-bit print host
  int16_t printAreaMode;      // item 173
  uint32_t defaultFontWanted; // item 353
  uint32_t altFontMode;       // item 364, or bit 0x80 of item 348
  uint32_t skipDrawing;       // item 367
  int16_t monoDeviceSurface;  // item 379
  int16_t reducedHooks;       // item 354
  // The copy count an application set by escape (17) on this device, 0
  // while it set none: it stands over the device mode's at every
  // document's start.
  uint32_t escapeCopies;
  // 8. Job name in the device's byte codes.
  char *jobName;
  int16_t jobNameLength;
  // 9. Font and clip anchors.
  void *deviceFonts;          // the device-font tables; none yet
  ClipCache *clipCache;
  // 10. The solid brush of black and white fills.
  RealizedBrush fillBrush;
  // 11. The writer with every field it shares (groups 3, 5, 7, 12, 18, 20).
  PdevWriterState state;
  // 13. Band position.
  int32_t bandX;
  int32_t bandY;
  int32_t bandCount;
  int32_t bandWidth;          // the printable size in dots
  int32_t bandHeight;
  // 14. The output library's file name (the context's driver constant).
  const char16_t *outputLibraryName;
  // 15. Colour management.
  ColorTransformPair *colorTransforms;  // every transform an application made, newest first
  uint8_t colorMatching;      // item 130
  uint8_t icmType;            // item 131
  // 16. Text as bitmaps: item 167 while item 166 is set, else item 375.
  uint32_t textAsBitmap;
  // 17. Glyph cache.
  void *glyphBuckets[kGlyphBuckets];
  int16_t glyphPageSerial;
  OutlineCache *outlineCache;  // packed outlines by font and glyph, kept across pages
  // 18. Job items (print method and the job flags are state's).
  uint8_t *devmodeCopy;       // the device mode the device was made with, or null
  uint32_t jobId;
  int32_t pageStarted;
  uint32_t takeOver;          // item 10356
  // 19. The system's version at enable.
  OSVERSIONINFOW osVersion;
  // 20. Image shrinking: state.shrinkImages.
  // 21. Output-filter plug-ins.
  int32_t filterActive;
  PluginList *filterList;     // the "iMELVFilter" plug-ins
  StringList *filterChain;    // the paths handed to the first filter
  int32_t filterForceRaw;     // a listed filter wants the raw stream
  const IMELVFILTER *filterInterface;
  PFN_IMELVGetInterface filterGetInterface;
  PFN_IMELVDisposeInterface filterDisposeInterface;
  // 22. Tail guard.
  uint32_t tailSignature;
};

// True only for a record whose guards both hold.
bool GrValidatePdev(const DriverPdev *device);
// The device behind an engine's physical-device handle or surface, when it
// passes GrValidatePdev; else ERROR_INVALID_PARAMETER and null.
DriverPdev *GrCheckedPdev(DHPDEV handle);
DriverPdev *GrCheckedSurfacePdev(const SURFOBJ *surface);

// Raster mode: the engine renders bands (item 174 set, no pass-through);
// otherwise vector mode.
inline bool GrIsRasterMode(const DriverPdev *device) {
  return device->state.rasterMode != 0 && device->state.passThrough == 0;
}

// Frees the device-mode copy, releases the settings context and destroys
// the pool, which frees the record itself.
void GrFreePdevResources(DriverPdev *device);

// The physical device a writer state belongs to (through its pool), or
// null for a state of its own.
DriverPdev *GrPdevOfWriterState(const PdevWriterState *state);
