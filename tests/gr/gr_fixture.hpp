// The printer of the melvgr tests: its driver folder holds the built melvgr
// library and the model's description, and the tests drive the library as
// the graphics engine does: loaded by its platform name, enabled, its
// entry points taken from the table by index, each physical device made
// on an engine device (PlatEngCreateDevice) and completed with it. Device
// modes with chosen items come from a context of the test's own settings
// library in melvgr's build.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "fixture/printer_fixture.hpp"
#include "gr64/driver_pdev.hpp"
#include "plat/engine/engine.h"

namespace melv::test {

using Bytes = std::vector<uint8_t>;
using ItemValues = std::initializer_list<std::pair<uint16_t, uint64_t>>;

// The library: its three exports and the table DrvEnableDriver filled.
class GrDriver {
 public:
  GrDriver() = default;
  GrDriver(const GrDriver &) = delete;
  GrDriver &operator=(const GrDriver &) = delete;
  ~GrDriver() { unload(); }

  // LoadLibraryW, the user-mode query and DrvEnableDriver as a host asks
  // it; false (the library unloaded) when a step fails.
  bool load(const std::u16string &path);
  void unload();
  HMODULE module() const { return module_; }

  PFN_DrvQueryDriverInfo query = nullptr;
  PFN_DrvEnableDriver enable_driver = nullptr;
  PFN_DrvDisableDriver disable_driver = nullptr;
  DRVENABLEDATA data{};

  // The entry point of a DDI index, cast to its type; null when absent.
  template <typename Function>
  Function entry(ULONG index) const {
    for (ULONG n = 0; n < data.c; ++n)
      if (data.pdrvfn[n].iFunc == index) return reinterpret_cast<Function>(reinterpret_cast<void (*)(void)>(data.pdrvfn[n].pfn));
    return nullptr;
  }

 private:
  HMODULE module_ = nullptr;
};

// A physical device and what it reported, on its engine device.
struct GrDevice {
  HDEV hdev = nullptr;
  DHPDEV dhpdev = nullptr;
  GDIINFO gdi{};
  DEVINFO dev{};
  DWORD error = 0;  // the last error when the enable failed
  DriverPdev *pdev() const { return reinterpret_cast<DriverPdev *>(dhpdev); }
  explicit operator bool() const { return dhpdev != nullptr; }
};

// A physical device record made in the test, on its own pool, with both
// guards and the writer bound as DrvEnablePDEV binds it; for the internal
// functions that fill a record from its settings. It gives back the
// palette, the clip cache and the pool when it goes.
class LocalPdev {
 public:
  explicit LocalPdev(SettingsContext *settings = nullptr, HANDLE printer = nullptr);
  ~LocalPdev();
  LocalPdev(const LocalPdev &) = delete;
  LocalPdev &operator=(const LocalPdev &) = delete;
  DriverPdev *operator->() const { return device_; }
  DriverPdev *get() const { return device_; }

 private:
  DriverPdev *device_ = nullptr;
};

class GrPrinterFixture : public PrinterFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The printer's driver file (melvgr), as a platform path.
  std::u16string driver_path() const { return driver_folder() + u"melvgr.dll"; }

  // DrvEnablePDEV with the device mode (null: none) and DrvCompletePDEV, as
  // the host does; the device is disabled after the test unless the test
  // disables it. A failed enable answers no device, with its last error.
  // The driver gets a copy of the device mode: dmSize + dmDriverExtra bytes
  // of a pointer, the whole of a byte vector (whatever it claims).
  GrDevice enable(const void *devmode, HANDLE printer = nullptr);
  GrDevice enable(const Bytes &devmode, HANDLE printer = nullptr);
  void disable(GrDevice &device);

  // The printer's own device mode (1236 bytes) with the items set, as
  // melvui would write it.
  Bytes devmode_with(ItemValues items, HANDLE printer = nullptr);
  // Another printer of the installed driver (its files are not written
  // again: the library is mapped) with a stored device mode; its handle,
  // closed after the test.
  HANDLE add_printer_with(const std::u16string &name, const Bytes &devmode);

  GrDriver driver_;

 private:
  GrDevice enable_copy(Bytes copy, HANDLE printer);
  std::vector<GrDevice> open_;
  std::vector<HANDLE> printers_;
};

}  // namespace melv::test
