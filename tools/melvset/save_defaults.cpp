// Keeping a device mode as a printer's defaults (see save_defaults.hpp).
#include "save_defaults.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <iterator>

#include "plat/driverui.h"
#include "plat/errors.h"
#include "plat/module.h"
#include "plat/handles.h"
#include "plat/host.h"
#include "plat/spooler.h"
#include "plat/sync.h"
#include "plat/testing.h"
#include "plat/text.h"

namespace melv::melvset {

namespace {

// The value DrvDocumentProperties returns when it has taken the settings; Merge treats any other
// answer as a refusal.
constexpr int kIdOk = 1;

// Asks first for the number of UTF-16 units, then fills a string of exactly that size; an empty or
// unconvertible input gives an empty string.
std::u16string Wide(const std::string &utf8) {
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::u16string out(static_cast<size_t>(units > 0 ? units : 0), u'\0');
  if (units > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), units);
  return out;
}

// Reads the thread's last error, so it must be called straight after the failing call, before
// anything else can change that code.
std::string Error(const char *what) { return std::string(what) + " (error " + std::to_string(GetLastError()) + ")"; }

// Changing a printer's defaults needs an administering right; this tool
// acts for the state root's owner, as melvspool does.
struct AsAdministrator {
  AsAdministrator() { PlatSpoolerActAsAdministrator(TRUE); }
  ~AsAdministrator() { PlatSpoolerActAsAdministrator(FALSE); }
};

class Printer {
 public:
  ~Printer() {
    if (handle_ != nullptr) ClosePrinter(handle_);
  }
  bool open(const std::u16string &name) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    return OpenPrinterW(name.c_str(), &handle_, &defaults) != FALSE;
  }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
};

// Keeps the driver's UI library loaded while the object lives, so the function pointer taken from
// it stays usable until Merge returns.
class Library {
 public:
  ~Library() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  bool load(LPCWSTR path) { return (module_ = LoadLibraryW(path)) != nullptr; }
  FARPROC find(const char *name) const { return GetProcAddress(module_, name); }

 private:
  HMODULE module_ = nullptr;
};

// The printer's UI library's merge of the device mode into `out`.
bool Merge(const Printer &printer, std::u16string &name, const std::vector<uint8_t> &devmode,
           std::vector<uint8_t> &out, std::string &why) {
  // The first call only asks for the size of the level-2 driver record; a reply smaller than the
  // record's fixed part counts as unreadable.
  DWORD needed = 0;
  GetPrinterDriverW(printer.get(), nullptr, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  if (needed < sizeof(DRIVER_INFO_2W) || !GetPrinterDriverW(printer.get(), nullptr, 2, info.data(), needed, &needed)) {
    why = Error("its driver cannot be read");
    return false;
  }
  DRIVER_INFO_2W driver;
  // Copied out of the byte buffer so the fields are read with proper alignment; its string
  // pointers still point into `info`, which outlives their use.
  std::memcpy(&driver, info.data(), sizeof driver);
  Library ui;
  // pConfigFile names the driver's UI library; a failed load and a library without
  // DrvDocumentProperties both leave `merge` null.
  const auto merge = ui.load(driver.pConfigFile)
                         ? reinterpret_cast<PFN_DrvDocumentProperties>(ui.find("DrvDocumentProperties"))
                         : nullptr;
  if (merge == nullptr) {
    why = Error("its driver's user-interface library cannot be loaded");
    return false;
  }
  // The call takes a writable input, so the const device mode is copied; the output buffer gets
  // the same size as the given bytes.
  std::vector<uint8_t> in = devmode;
  out.assign(devmode.size(), 0);
  // No window is given and DM_IN_PROMPT is not set, so the library merges without showing its
  // dialog.
  const LONG answer = merge(nullptr, printer.get(), name.data(), reinterpret_cast<PDEVMODEW>(out.data()),
                            reinterpret_cast<PDEVMODEW>(in.data()), DM_IN_BUFFER | DM_OUT_BUFFER);
  if (answer != kIdOk) {
    why = Error("its driver's user-interface library refused the settings");
    return false;
  }
  return true;
}

constexpr char16_t kSaveLockName[] = u"melv-printer-settings-save";
// Where the layer keeps that mutex's file, below the state root: folder,
// folder, file.
constexpr const char *kSaveLockPath[] = {"locks", "mutexes", "melv-printer-settings-save"};

// The first entry on the way to the lock's file that is not what the layer
// makes there, or not open to its user, with the repair that works: the
// layer makes a missing one anew. Empty when each is as it should be.
std::string DamagedLockEntry() {
  char root[4096] = {};
  const DWORD length = PlatHostStateRoot(root, sizeof root);
  if (length == 0 || length >= sizeof root) return {};
  std::string path = root;
  for (const char *part : kSaveLockPath) {
    path += std::string("/") + part;
    struct stat st {};
    // lstat does not follow links, so a link in the way counts as the wrong kind; a missing entry
    // is no damage, since the layer makes it.
    if (::lstat(path.c_str(), &st) != 0) return {};
    // Only the last entry is a file. Folders need read, write and search rights; the file needs
    // read and write. A file named locks under the root gives "ROOT/locks is no folder: remove it
    // ...".
    const bool folder = part != kSaveLockPath[std::size(kSaveLockPath) - 1];
    const bool kind = folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
    if (!kind || ::access(path.c_str(), folder ? R_OK | W_OK | X_OK : R_OK | W_OK) != 0)
      return path + (kind ? " cannot be opened" : folder ? " is no folder" : " is no file") +
             ": remove it (rm -r " + path + ") and the next save makes it anew";
  }
  return {};
}

std::string Span(std::chrono::milliseconds wait) {
  // 30000 ms gives "30 s", while 1500 ms gives "1500 ms".
  return wait.count() % 1000 == 0 ? std::to_string(wait.count() / 1000) + " s" : std::to_string(wait.count()) + " ms";
}

}  // namespace

SaveLock::SaveLock(std::chrono::milliseconds wait) {
  // Opens the machine-wide mutex without taking it, or makes it when no process has one yet; the
  // wait below takes it.
  HANDLE mutex = CreateMutexW(nullptr, FALSE, kSaveLockName);
  if (mutex == nullptr) {
    why_ = Error("the lock of saved settings cannot be opened");
    // Error has read CreateMutexW's code before DamagedLockEntry's file calls run.
    if (const std::string damaged = DamagedLockEntry(); !damaged.empty()) why_ += ": " + damaged;
    return;
  }
  // Kept before the wait so the destructor closes the handle whether or not the mutex is taken.
  mutex_ = mutex;
  const DWORD waited = WaitForSingleObject(mutex, static_cast<DWORD>(wait.count()));
  // A mutex abandoned by a holder that ended now belongs to this process, so it counts as held.
  held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED_0;
  if (waited == WAIT_TIMEOUT)
    why_ = "another save of printer settings held their lock for " + Span(wait) + ": run this one again once that one has ended";
  else if (!held_)
    why_ = Error("the lock of saved settings cannot be taken");
  if (!held_ && waited != WAIT_TIMEOUT)
    if (const std::string damaged = DamagedLockEntry(); !damaged.empty()) why_ += ": " + damaged;
}

SaveLock::~SaveLock() {
  if (held_) ReleaseMutex(mutex_);
  if (mutex_ != nullptr) CloseHandle(mutex_);
}

bool SaveAsDefaults(const std::string &printer, const std::vector<uint8_t> &devmode, std::string &why) {
  // Declared first, so it is destroyed last: the printer handle is closed while the administering
  // right still holds.
  const AsAdministrator administrator;
  // Not const, because Merge hands this buffer to the UI library as a writable pointer.
  std::u16string name = Wide(printer);
  Printer handle;
  if (!handle.open(name)) {
    why = Error("the printer cannot be opened for a change");
    return false;
  }
  std::vector<uint8_t> merged;
  if (!Merge(handle, name, devmode, merged, why)) return false;
  // Level 8 carries only the device mode; `merged` keeps its bytes alive until SetPrinterW
  // returns.
  PRINTER_INFO_8W info{reinterpret_cast<LPDEVMODEW>(merged.data())};
  if (!SetPrinterW(handle.get(), 8, reinterpret_cast<LPBYTE>(&info), 0)) {
    why = Error("the printer's default device mode cannot be written");
    return false;
  }
  return true;
}

}  // namespace melv::melvset
