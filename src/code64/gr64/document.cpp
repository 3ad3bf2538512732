// Documents and pages: DrvStartDoc opens the output and fixes the job name,
// DrvStartPage writes the job blocks on page 1 and the page-start blocks on
// every page, DrvSendPage closes the page, DrvEndDoc closes the output.
//
// Once a write to the output failed (the aborted flag) nothing more is
// written, but the output still sees every page and the document end, so
// the spooler gets a closed job; the page and document entries then answer
// FALSE, so a job that lost bytes never ends as printed.
#include <algorithm>

#include "core/devmode_merge.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_types.hpp"
#include "core/printer_strings.hpp"
#include "gr64/allocation_pool.hpp"
#include "gr64/clip_cache.hpp"
#include "gr64/ddi_entries.hpp"
#include "gr64/device_codes.hpp"
#include "gr64/driver_pdev.hpp"
#include "gr64/text/glyph_cache.hpp"
#include "gr64/job_settings.hpp"
#include "gr64/output_binding.hpp"
#include "gr64/writer/job_blocks.hpp"
#include "gr64/writer/page_records.hpp"
#include "plat/spooler.h"

namespace item = melv::item;

namespace {

constexpr uint64_t kCoverOverride = 0x8;    // of kdmFrontFunc
constexpr uint64_t kChapterOverride = 0x20;
// Characters of a document name kept: far more than the JOBNAME line's 232
// bytes take, and within the 16-bit length of the job name.
constexpr uint32_t kJobNameCharsKept = 1024;

bool Aborted(const DriverPdev *device) { return (device->state.flags & kPdevAborted) != 0; }

// The second merge of the device mode at a document's start. The first
// one (GrRebuildJobSettings) takes the job's device mode; when the print
// method it left differs from the one stored in the printer's ini, the
// merge runs again without a device mode, so the printer's stored settings
// and locks are applied over the job's once more before anything is
// written.
bool CheckPrintMethod(DriverPdev *device) {
  SettingsContext *context = device->settings;
  const ItemDescriptor *descriptor = CfgFindDescriptor(context, item::kdmPrnMethod);
  if (descriptor == nullptr || descriptor->key == nullptr) return true;
  const uint32_t stored =
      CfgIniReadInt(CfgGetPrinterName(context), descriptor->key, 0, CfgGetPrinterIniPath(context));
  if (stored == static_cast<uint32_t>(CfgGetItemValue(context, item::kdmPrnMethod))) return true;
  return CfgMergeIncomingDevmode(context, nullptr, kMergeFromRendererImageForm) != 0;
}

// The spooler's JOB_INFO_2 of the device's job in a pool block, or null.
JOB_INFO_2W *SpoolerJob(DriverPdev *device) {
  DWORD needed = 0;
  GetJobW(device->printer, device->jobId, 2, nullptr, 0, &needed);
  if (needed == 0) return nullptr;
  auto *job = static_cast<JOB_INFO_2W *>(GrPoolAlloc(device->state.pool, needed));
  if (job != nullptr && !GetJobW(device->printer, device->jobId, 2, reinterpret_cast<LPBYTE>(job), needed, &needed)) {
    GrPoolFree(device->state.pool, job);
    job = nullptr;
  }
  return job;
}

void FreeJobName(DriverPdev *device) {
  GrPoolFree(device->state.pool, device->jobName);
  device->jobName = nullptr;
  device->jobNameLength = 0;
}

// The given document name, or under EMF spooling the spooler's when it has
// one, in the device's byte codes. A name that cannot be had leaves the job
// without one.
void TakeJobName(DriverPdev *device, const char16_t *given) {
  const char16_t *name = given;
  JOB_INFO_2W *job = device->emfSpool != 0 ? SpoolerJob(device) : nullptr;
  if (job != nullptr && job->pDocument != nullptr && job->pDocument[0] != 0)
    name = reinterpret_cast<const char16_t *>(job->pDocument);
  if (name != nullptr) {
    const uint32_t characters = std::min(GrWideStrLen(name), kJobNameCharsKept);
    auto *codes = static_cast<uint8_t *>(GrPoolAlloc(device->state.pool, size_t{characters} * 2 + 1));
    if (codes != nullptr) {
      const uint32_t length =
          GrUnicodeToDeviceCodes(codes, name, characters * sizeof(char16_t), kDeviceCodesMode);
      codes[length] = 0;
      FreeJobName(device);  // a carried document's name is replaced
      device->jobName = reinterpret_cast<char *>(codes);
      device->jobNameLength = static_cast<int16_t>(length);
    }
  }
  GrPoolFree(device->state.pool, job);
}

// The device mode as page 1 sends it: the user's own choices, while the
// pages print with the cover and chapter sheets' overrides. This is the
// one place where the job's settings change for a moment and are put
// back: the three overridden items are restored for this write, and the
// overrides are applied again afterwards (which reruns their fit test on
// the user's items, as the job's start did) with each slot then marked
// unsaved.
int WriteDevmodeBlock(DriverPdev *device) {
  SettingsContext *context = device->settings;
  const uint64_t front = CfgGetItemValue(context, item::kdmFrontFunc);
  const bool cover = (front & kCoverOverride) != 0 && GrIsCoverSaved(context) != 0;
  const bool chapter = (front & kChapterOverride) != 0 && GrIsChapterSaved(context) != 0;
  if (cover) GrRestoreCoverItems(context);
  if (chapter) GrRestoreChapterItems(context);
  const int written = OutWriteDevmodeBlock(&device->state.writer, context->buffer, kDevmodeSize);
  if (cover) {
    GrApplyCoverOverride(context);
    GrSetCoverSaved(context, 0);
  }
  if (chapter) {
    GrApplyChapterOverride(context);
    GrSetChapterSaved(context, 0);
  }
  return written;
}

// The job's opening blocks; on page 1, when the document's start asked for
// it, the device-mode block after them.
int WriteJobBlocks(DriverPdev *device) {
  PdevWriterState &state = device->state;
  const JobBlocksInput input{device->jobName, static_cast<size_t>(std::max<int16_t>(device->jobNameLength, 0))};
  if (OutWriteJobBlocks(&state, device->settings, input) == 0) return 0;
  return state.pageCount == 1 && state.job.judgeHook != 0 ? WriteDevmodeBlock(device) : 1;
}

}  // namespace

BOOL APIENTRY DrvStartDoc(SURFOBJ *surface, LPWSTR documentName, DWORD jobId) {
  DriverPdev *device = GrCheckedSurfacePdev(surface);
  if (device == nullptr) return FALSE;
  PdevWriterState &state = device->state;
  if (jobId != 0) device->jobId = jobId;
  GrRebuildJobSettings(device->settings, device->devmodeCopy, kMergeFromRendererImageForm, device->printer, device->jobId);
  state.job = GrReadJobSettings(device->settings);
  if (state.job.apiUse != 0 || state.job.judgeHook != 0) state.shrinkImages = 0;
  if (!CheckPrintMethod(device)) return FALSE;
  // The rebuild took the copies of the device mode the device was made
  // with; a count the application set later by escape is the one it asked.
  if (device->escapeCopies != 0) CfgSetItemValue(device->settings, item::dmCopies, device->escapeCopies);
  const bool carried = (state.flags & kPdevCarriedDocument) != 0;
  if (!carried && GrOpenOutput(device) == 0) return FALSE;
  state.flags |= kPdevDocumentOpen;
  if (!carried) {
    state.pageCount = 0;
    state.flags &= ~kPdevPageOpen;
    FreeJobName(device);
  }
  TakeJobName(device, reinterpret_cast<const char16_t *>(documentName));
  return TRUE;
}

BOOL APIENTRY DrvStartPage(SURFOBJ *surface) {
  DriverPdev *device = GrCheckedSurfacePdev(surface);
  if (device == nullptr) return FALSE;
  PdevWriterState &state = device->state;
  device->pageStarted = 1;
  GrOutputStartPage(device);
  if (Aborted(device)) return FALSE;
  if ((state.flags & kPdevPageOpen) != 0) return TRUE;
  state.flags |= kPdevPageOpen;
  ++state.pageCount;
  if (state.pageCount == 1 || (state.flags & kPdevCarriedDocument) != 0) {
    state.flags &= ~kPdevCarriedDocument;
    if (WriteJobBlocks(device) == 0) return FALSE;
  }
  GrResetClipCache(device->clipCache);
  return OutBeginPage(&state, device->settings) != 0 ? TRUE : FALSE;
}

BOOL APIENTRY DrvSendPage(SURFOBJ *surface) {
  DriverPdev *device = GrCheckedSurfacePdev(surface);
  if (device == nullptr) return FALSE;
  PdevWriterState &state = device->state;
  GrResetGlyphCache(device);
  int sent = GrOutputEndPage(device);
  const bool pageOpen = (state.flags & kPdevPageOpen) != 0;
  if (Aborted(device)) {
    OutResetWriter(&state.writer);
    sent = 0;
  } else if (pageOpen) {
    sent &= OutEndPage(&state, device->settings);
  } else {
    // A page end without its page start would corrupt the stream: only
    // what was drawn goes out.
    sent &= OutFlush(&state.writer);
  }
  if (!pageOpen) ++state.pageCount;
  state.flags &= ~kPdevPageOpen;
  return sent != 0 ? TRUE : FALSE;
}

BOOL APIENTRY DrvEndDoc(SURFOBJ *surface, FLONG) {
  DriverPdev *device = GrCheckedSurfacePdev(surface);
  if (device == nullptr) return FALSE;
  GrCloseOutput(device);
  FreeJobName(device);
  device->state.flags &= ~(kPdevDocumentOpen | kPdevCarriedDocument);
  return Aborted(device) ? FALSE : TRUE;
}
