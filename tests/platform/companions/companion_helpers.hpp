// The project's companion libraries loaded as the driver loads them (from
// the driver folder, by platform name) for the companion tests, and small
// helpers around their two-call protocols.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plat/bidi.h"
#include "plat/jobcontrol.h"
#include "plat/module.h"

namespace melv::test {

template <typename T>
T export_of(HMODULE module, const char *name) {
  return reinterpret_cast<T>(GetProcAddress(module, name));
}

// "NRVJC64.DLL" installed in the driver folder, loaded, interface 517.
struct JobControl {
  HMODULE module = nullptr;
  PFN_JCGetInterface get_interface = nullptr;
  PFN_JCDisposeInterface dispose = nullptr;
  const JOBCONTROLOPS *ops = nullptr;

  // Installs (unless `install` is false) and loads; false when a step fails.
  bool load(bool install = true);
  ~JobControl();
};

// Sets a text value (with its terminator).
DWORD set_text(const JOBCONTROLOPS &ops, HANDLE connection, DWORD code, std::u16string_view text);
// Reads a text value by the two-call protocol: the size call's result when
// it gave no size, else the fill call's.
DWORD get_text(const JOBCONTROLOPS &ops, HANDLE connection, DWORD code, std::u16string &out);

// "nrvbma64.dll" installed in the driver folder, loaded and initialised.
struct BidiManager {
  HMODULE module = nullptr;
  NORVE_BIDI_API api{};

  bool load(bool install = true);
  ~BidiManager();
};

// A record by the size-then-data protocol.
struct Fetched {
  LONG entries = -1;
  DWORD needed = 0;
  std::string bytes;
  DWORD error = 0;  // the last error of a call that failed
};
Fetched fetch_record(const NORVE_BIDI_API &api, HANDLE reply, DWORD code);
Fetched fetch_device_record(const NORVE_BIDI_API &api, HANDLE reply, DWORD code);
std::vector<uint32_t> words(const std::string &bytes);

// Writes a device profile for a printer into the state root.
void attach_profile(std::u16string_view printer, std::string_view text);
// One of the project's profiles (data/devices/<name>.ini).
std::string project_profile(std::string_view name);

}  // namespace melv::test
