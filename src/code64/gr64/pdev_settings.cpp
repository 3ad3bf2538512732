// The settings of a physical device, read once from its settings context.
#include "gr64/pdev_settings.hpp"

#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/model_names.hpp"
#include "core/persistence/plugins.hpp"
#include "gr64/device_codes.hpp"
#include "gr64/device_description.hpp"
#include "gr64/driver_pdev.hpp"
#include "gr64/output_path.hpp"
#include "plat/module.h"
#include "plat/text.h"

namespace item = melv::item;

namespace {

constexpr uint16_t kDefaultResolution = 600;       // what a print quality of 0 means
constexpr uint32_t kPassThroughBit = 0x1;          // of kdmJobBinder
constexpr uint32_t kAltFontFrontBit = 0x80;        // of kdmFrontFunc
constexpr int16_t kVectorColorProcessOf456 = 2;    // item 456 in vector mode
constexpr uint64_t kNupKindNoShrink = 9;           // kdmNUPPOSTKind
constexpr uint64_t kFullScale = 100;               // percent
constexpr const char16_t *kPrintHostName = u"splwow64.exe";
constexpr DWORD kHostMajor = 6, kHostMinor = 1;    // the print host's rule applies above 6.1

// Reads device->settings directly, so each caller needs a device whose settings context is set.
uint64_t Item(const DriverPdev *device, uint16_t id) { return CfgGetItemValue(device->settings, id); }

bool On(const DriverPdev *device, uint16_t id) { return Item(device, id) != 0; }

// Resets the flags and the page count, then copies the settings items into the device. A print
// quality of 300 stays 300, while 0 becomes 600. Under pass-through, rasterMode is always 0.
void ReadModeWords(DriverPdev *device) {
  PdevWriterState &s = device->state;
  s.flags = 0;
  s.pageCount = 0;
  const auto quality = static_cast<uint16_t>(Item(device, item::dmPrintQuality));
  s.resolution = quality == 0 ? kDefaultResolution : quality;
  device->colorProcess = static_cast<int16_t>(Item(device, item::kdmColorProcess));
  // Only bit 0 of kdmJobBinder is kept; for example, a value of 3 gives passThrough 1.
  s.passThrough = static_cast<int16_t>(Item(device, item::kdmJobBinder) & kPassThroughBit);
  s.rasterMode = s.passThrough != 0 ? 0 : static_cast<int16_t>(Item(device, item::kdmImagePrint));
  device->languageId = static_cast<int16_t>(Item(device, item::kdmLanguageID));
  s.machineTypeColor = static_cast<uint32_t>(Item(device, item::kdmMachineTypeColor));
  device->emfSpool = static_cast<uint32_t>(Item(device, item::kdmExtOutputEMFSpool));
  s.color = static_cast<uint32_t>(Item(device, item::dmColor));
  device->colorMatching = static_cast<uint8_t>(Item(device, item::kdmColorMatching));
  device->icmType = static_cast<uint8_t>(Item(device, item::kdmICMType));
  device->printAreaMode = static_cast<int16_t>(Item(device, item::kdmExtPrintArea));
  device->defaultFontWanted = static_cast<uint32_t>(Item(device, item::kdmHiddenFunc4));
  // Either kdmHiddenFunc15 being non-zero or bit 0x80 of kdmFrontFunc turns the alternative font
  // mode on.
  device->altFontMode = On(device, item::kdmHiddenFunc15) || (Item(device, item::kdmFrontFunc) & kAltFontFrontBit) ? 1 : 0;
  device->skipDrawing = static_cast<uint32_t>(Item(device, item::kdmHiddenFunc18));
  device->monoDeviceSurface = static_cast<int16_t>(Item(device, item::kdmHiddenFunc30));
  device->reducedHooks = static_cast<int16_t>(Item(device, item::kdmHiddenFunc5));
  if (!GrIsRasterMode(device) && device->colorProcess == 0 && On(device, item::kdmHidden2Func9))
    device->colorProcess = kVectorColorProcessOf456;
  s.pathLimitMode = static_cast<uint32_t>(Item(device, item::kdmHidden2Func11));
  // While the support item is set, the text-as-bitmap value comes from kdmQualityFuncTextBitmap;
  // otherwise it comes from kdmHiddenFunc26.
  const uint16_t textItem =
      On(device, item::kdmQualityFuncTextBitmapSupport) ? item::kdmQualityFuncTextBitmap : item::kdmHiddenFunc26;
  device->textAsBitmap = static_cast<uint32_t>(Item(device, textItem));
  s.printMethod = static_cast<uint32_t>(Item(device, item::kdmPrnMethod));
  device->takeOver = static_cast<uint32_t>(Item(device, item::kdmPrnFuncTakeOver));
}

// The plug-ins of "iMELVFilter" registered for the driver directory.
void ReadOutputFilters(DriverPdev *device) {
  // Both flags are cleared first, so every early return leaves the filters off.
  device->filterActive = 0;
  device->filterForceRaw = 0;
  char16_t directory[kGrPathChars];
  // With withFileName 0 this gives the driver directory alone; as a side effect, the call adds
  // that directory to PATH.
  if (!GrGetOutputLibraryPath(device, device->printer, directory, 0)) return;
  char codes[kGrPathChars * 2 + 1];
  const uint32_t length = GrUnicodeToDeviceCodes(reinterpret_cast<uint8_t *>(codes), directory,
                                                 GrWideStrLen(directory) * sizeof(char16_t), kDeviceCodesMode);
  codes[length] = '\0';
  // The plug-in list is looked up by the directory converted to device codes; the converted length
  // is used to place the terminator.
  device->filterList = PerReadPluginList(IMELV_FILTER_PLUGINS, codes);
  if (device->filterList == nullptr) return;
  device->filterActive = 1;
  // A single entry asking for the raw stream is enough to set filterForceRaw; null entries are
  // skipped.
  for (uint32_t n = 0; n < device->filterList->count; ++n) {
    const PluginEntry *entry = device->filterList->entries[n];
    if (entry != nullptr && entry->forceRaw != 0) device->filterForceRaw = 1;
  }
}

}  // namespace

// Shrinking is refused in these cases: when the destination is longer or wider than the source,
// under N-up of kind 9, when either scale is above 100 percent (150 gives false, 100 does not),
// under the hold method, or when images print in one piece. This reads holdMethod and printMethod,
// so they must already be set.
bool GrMayShrinkImages(const DriverPdev *device) {
  if (Item(device, item::kdmDstPaperPrnLengthDot) > Item(device, item::kdmSrcPaperPrnLengthDot)) return false;
  if (Item(device, item::kdmDstPaperPrnWidthDot) > Item(device, item::kdmSrcPaperPrnWidthDot)) return false;
  if (On(device, item::kdmFuncSelectNup) && Item(device, item::kdmNUPPOSTKind) == kNupKindNoShrink) return false;
  if (Item(device, item::kdmScaleH) > kFullScale || Item(device, item::kdmScaleV) > kFullScale) return false;
  if (device->state.holdMethod != 0) return false;
  return device->state.printMethod != kPrintMethodSingleImage;
}

// Version 6.1 answers 0, while 6.2 or 10.0 goes on to the path test. The whole process image path
// must equal the Windows folder's host path, compared without regard to case, so a host at any
// other path does not count.
int GrIsPrintHostProcess() {
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (!GetVersionExW(&version)) return 0;
  const bool above = version.dwMajorVersion > kHostMajor ||
                     (version.dwMajorVersion == kHostMajor && version.dwMinorVersion > kHostMinor);
  if (!above) return 0;
  char16_t host[kGrPathChars];
  if (!GrBuildWindowsPath(host, kGrPathChars, kPrintHostName)) return 0;
  char16_t image[kGrPathChars];
  const DWORD length = GetModuleFileNameW(nullptr, reinterpret_cast<LPWSTR>(image), kGrPathChars);
  // A name cut to the buffer is no name of the host.
  if (length == 0 || length >= kGrPathChars) return 0;
  return lstrcmpiW(reinterpret_cast<LPCWSTR>(image), reinterpret_cast<LPCWSTR>(host)) == 0 ? 1 : 0;
}

// The order matters. ReadModeWords sets printMethod, which holdMethod needs, and shrinkImages
// needs both. The print host's rule comes after ReadOutputFilters, so its filterForceRaw of 0
// overrides what the filters asked for.
void GrInitPdevFromSettings(DriverPdev *device) {
  ReadModeWords(device);
  GrReadPageGeometry(device);
  device->state.holdMethod = device->state.printMethod == kPrintMethodHold ? 1 : 0;
  device->state.shrinkImages = GrMayShrinkImages(device) ? 1 : 0;
  device->outputLibraryName = CfgGetConstantText(device->settings, ConstantSlot::OutputLibraryName);
  ReadOutputFilters(device);
  if (GrIsPrintHostProcess()) {
    device->emfSpool = 1;
    device->filterForceRaw = 0;
  }
  device->state.writer.device = &device->state;
}
