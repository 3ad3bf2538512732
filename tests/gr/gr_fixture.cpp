// The melvgr tests' printer, library and devices.
#include "gr_fixture.hpp"

#include <algorithm>
#include <cstring>

#include "companions.hpp"
#include "core/build_variant.hpp"
#include "core/context.hpp"
#include "core/graphics_build.hpp"
#include "core/hooks.hpp"
#include "core/items.hpp"
#include "core/model_types.hpp"
#include "core/persistence/plugins.hpp"
#include "gr64/allocation_pool.hpp"
#include "plat/module.h"
#include "plat/testing.h"
#include "spooler_helpers.hpp"

namespace melv::test {

// The lambda casts each export to a generic function pointer first, so every later cast is from
// one function pointer type to another; an absent export stays null.
bool GrDriver::load(const std::u16string &path) {
  module_ = LoadLibraryW(reinterpret_cast<LPCWSTR>(path.c_str()));
  if (module_ == nullptr) return false;
  auto proc = [&](const char *name) { return reinterpret_cast<void (*)(void)>(GetProcAddress(module_, name)); };
  query = reinterpret_cast<PFN_DrvQueryDriverInfo>(proc("DrvQueryDriverInfo"));
  enable_driver = reinterpret_cast<PFN_DrvEnableDriver>(proc("DrvEnableDriver"));
  disable_driver = reinterpret_cast<PFN_DrvDisableDriver>(proc("DrvDisableDriver"));
  DWORD answer = 0, needed = 0;
  // The condition stops at the first failure, so the query runs only when all three exports were
  // found. The query must answer exactly 1. DrvEnableDriver is given the size of data so that it
  // fills the table. Every failure goes through unload, which also frees the module.
  if (query == nullptr || enable_driver == nullptr || disable_driver == nullptr ||
      !query(DRVQUERY_USERMODE, &answer, sizeof answer, &needed) || answer != 1 ||
      !enable_driver(DDI_DRIVER_VERSION_NT5_01, sizeof data, &data)) {
    unload();
    return false;
  }
  return true;
}

void GrDriver::unload() {
  if (module_ == nullptr) return;
  // DrvDisableDriver is called only when the table has entries, so a load that failed before the
  // enable just frees the library.
  if (disable_driver != nullptr && data.c != 0) disable_driver();
  FreeLibrary(module_);
  module_ = nullptr;
  // Zeroing the table makes entry() find nothing after an unload. A second unload then returns at
  // the module check.
  data = DRVENABLEDATA{};
}

LocalPdev::LocalPdev(SettingsContext *settings, HANDLE printer) {
  AllocationPool *pool = GrCreatePool();
  device_ = static_cast<DriverPdev *>(GrPoolAlloc(pool, sizeof(DriverPdev)));
  // Zeroing the record first leaves every field not set below null or zero, so the destructor's
  // palette test and the plug-in list free start from empty values on a record never filled from
  // settings.
  std::memset(device_, 0, sizeof *device_);
  GrInitWriterState(&device_->state, pool);
  pool->device = device_;
  device_->headSignature = device_->tailSignature = kPdevSignature;
  device_->settings = settings;
  device_->printer = printer;
  // The printer handle is stored twice, once on the record and once on its writer.
  device_->state.writer.printer = printer;
}

LocalPdev::~LocalPdev() {
  if (device_->palette != nullptr) EngDeletePalette(device_->palette);
  PerFreePluginList(device_->filterList);
  GrDestroyPool(device_->state.pool);
}

// The base fixture's SetUp runs first. The built library is then installed at the driver path, and
// the settings variant and hooks are set before driver_.load runs DrvEnableDriver.
void GrPrinterFixture::SetUp() {
  PrinterFixture::SetUp();
  install_module(driver_path(), MELV_GR_LIBRARY);
  // The test's own settings library serves as melvgr's.
  CfgSetBuildVariant(CoreVariant::Gr);
  const CoreHooks hooks = GrSettingsHooks();
  CfgSetHooks(&hooks);
  ASSERT_TRUE(driver_.load(driver_path()));
}

void GrPrinterFixture::TearDown() {
  // This takes the back element each time because disable erases the device from open_; a range
  // loop over open_ would be invalidated by that erase.
  while (!open_.empty()) {
    GrDevice device = open_.back();
    disable(device);
  }
  // The library is unloaded only after every open physical device is disabled, and before the
  // extra printers' handles are closed.
  driver_.unload();
  for (HANDLE printer : printers_) ClosePrinter(printer);
  printers_.clear();
  PrinterFixture::TearDown();
}

GrDevice GrPrinterFixture::enable(const void *devmode, HANDLE printer) {
  // An empty copy stands for "no device mode": enable_copy passes null for it.
  Bytes copy;
  if (devmode != nullptr) {
    const auto *dm = static_cast<const DEVMODEW *>(devmode);
    // The size comes from the device mode's own header. For example, dmSize 220 plus dmDriverExtra
    // 1016 copies 1236 bytes.
    const size_t size = size_t{dm->dmSize} + dm->dmDriverExtra;
    copy.assign(static_cast<const uint8_t *>(devmode), static_cast<const uint8_t *>(devmode) + size);
  }
  return enable_copy(std::move(copy), printer);
}

GrDevice GrPrinterFixture::enable(const Bytes &devmode, HANDLE printer) { return enable_copy(devmode, printer); }

GrDevice GrPrinterFixture::enable_copy(Bytes copy, HANDLE printer) {
  GrDevice device;
  // DrvEnablePDEV needs the engine device, so it is made first. If that fails, the answer has null
  // handles and error 0.
  device.hdev = PlatEngCreateDevice(&driver_.data, nullptr, nullptr);
  if (device.hdev == nullptr) return device;
  HSURF patterns[HS_DDI_MAX];
  // Each slot is set to a non-null 1 so the check after the enable shows that the driver cleared
  // every pattern handle; an untouched slot would stay 1.
  std::fill(std::begin(patterns), std::end(patterns), reinterpret_cast<HSURF>(1));
  const auto enable_pdev = driver_.entry<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV);
  std::u16string name = kFixturePrinter;
  // The last error is reset so that device.error holds only what a failing enable set, and 0 if it
  // set nothing.
  SetLastError(0);
  // A null printer falls back to the fixture's printer_. The name is a local copy because the
  // parameter takes a writable LPWSTR.
  device.dhpdev = enable_pdev(copy.empty() ? nullptr : reinterpret_cast<DEVMODEW *>(copy.data()), nullptr, HS_DDI_MAX,
                              patterns, sizeof device.gdi, reinterpret_cast<ULONG *>(&device.gdi), sizeof device.dev,
                              &device.dev, device.hdev, reinterpret_cast<LPWSTR>(name.data()),
                              printer != nullptr ? printer : printer_);
  // On failure the engine device is deleted and hdev is cleared. The device tests false and never
  // enters open_, so TearDown does not touch it.
  if (device.dhpdev == nullptr) {
    device.error = GetLastError();
    PlatEngDeleteDevice(device.hdev);
    device.hdev = nullptr;
    return device;
  }
  for (HSURF handle : patterns) EXPECT_EQ(handle, nullptr) << "the pattern handles are cleared";
  // The engine gets the physical device and its DEVINFO before DrvCompletePDEV, in the order a
  // host uses.
  EXPECT_TRUE(PlatEngSetDevicePhysical(device.hdev, device.dhpdev, &device.gdi));
  EXPECT_TRUE(PlatEngSetDeviceInfo(device.hdev, &device.dev));
  driver_.entry<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV)(device.dhpdev, device.hdev);
  open_.push_back(device);
  return device;
}

void GrPrinterFixture::disable(GrDevice &device) {
  // A device that failed or was already disabled returns here at once.
  if (device.dhpdev == nullptr) return;
  auto same = [&](const GrDevice &d) { return d.dhpdev == device.dhpdev; };
  // Every entry with the same dhpdev is dropped from open_ before the driver and the engine device
  // are released.
  open_.erase(std::remove_if(open_.begin(), open_.end(), same), open_.end());
  driver_.entry<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(device.dhpdev);
  PlatEngDeleteDevice(device.hdev);
  // Resetting the caller's copy makes a second disable of it return at the first check.
  device = GrDevice{};
}

Bytes GrPrinterFixture::devmode_with(ItemValues items, HANDLE printer) {
  SettingsContext *context =
      CfgOpenContext(printer != nullptr ? printer : printer_, printer != nullptr ? printer : printer_, nullptr,
                     kModeGraphicsCall);
  if (context == nullptr) {
    ADD_FAILURE() << "no context for the device mode";
    return {};
  }
  // Items are applied in list order before the buffer is copied.
  for (const auto &[id, value] : items) CfgSetItemValue(context, id, value);
  // The first kDevmodeSize bytes of the context's buffer are copied out before the context is
  // destroyed.
  Bytes devmode(context->buffer, context->buffer + kDevmodeSize);
  CfgDestroyContext(context, kReleaseDestroy);
  return devmode;
}

HANDLE GrPrinterFixture::add_printer_with(const std::u16string &name, const Bytes &devmode) {
  PRINTER_INFO_2W info{};
  // The local copy gives pDevMode a writable pointer and leaves the caller's bytes untouched.
  Bytes mode = devmode;
  info.pPrinterName = const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(name.c_str()));
  info.pPortName = const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(u"nul:"));
  info.pDriverName = const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(kTestDriver));
  info.pDevMode = mode.empty() ? nullptr : reinterpret_cast<LPDEVMODEW>(mode.data());
  // Administrator rights are taken only around AddPrinterW.
  PlatSpoolerActAsAdministrator(TRUE);
  HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  PlatSpoolerActAsAdministrator(FALSE);
  if (added == nullptr) return nullptr;
  // The handle from AddPrinterW is closed and the printer is reopened by name. Only the reopened
  // handle goes into printers_. A failure at either step answers null and records nothing.
  ClosePrinter(added);
  HANDLE printer = nullptr;
  if (!OpenPrinterW(reinterpret_cast<LPCWSTR>(name.c_str()), &printer, nullptr)) return nullptr;
  printers_.push_back(printer);
  return printer;
}

}  // namespace melv::test
