// The two calls of the command-string interface that need no handle: the
// per-printer ini's path and the printer's device mode in its 8-bit form.
#include <cstddef>
#include <cstring>

#include "command/exc_handle.hpp"
#include "core/context.hpp"
#include "core/devmode.hpp"
#include "core/ini_paths.hpp"
#include "core/model_database.hpp"
#include "core/system_services.hpp"
#include "numeric/caller_devmode.hpp"
#include "plat/spooler.h"
#include "plat/text.h"

namespace {

constexpr int kPathBytes = MAX_PATH;
constexpr uint32_t kNarrowingLoss = 64;   // two 32-character names become 32 bytes each
constexpr int kNameField = 32;            // bytes of a narrow name field
constexpr size_t kCopiedPublicBytes = 38; // dmSpecVersion to dmCollate
// Where the fields after the form name begin: this constant in the wide layout,
// kNarrowAfterFormName in the narrow one (device name field, the copied public bytes, form name
// field).
constexpr size_t kWideAfterFormName = offsetof(DEVMODEW, dmFormName) + kNameField * sizeof(char16_t);
constexpr size_t kNarrowAfterFormName = kNameField + kCopiedPublicBytes + kNameField;

// Closes the printer on every return path of the two calls; get() is null when the open failed.
class OpenedPrinter {
 public:
  explicit OpenedPrinter(const char16_t *name) {
    if (!OpenPrinterW(const_cast<char16_t *>(name), &printer_, nullptr)) printer_ = nullptr;
  }
  ~OpenedPrinter() {
    if (printer_) ClosePrinter(printer_);
  }
  OpenedPrinter(const OpenedPrinter &) = delete;
  OpenedPrinter &operator=(const OpenedPrinter &) = delete;
  HANDLE get() const { return printer_; }

 private:
  HANDLE printer_ = nullptr;
};

// The scratch device mode in the caller's 8-bit form.
void Narrow(const uint8_t *wide, const char *printerName, uint8_t *out) {
  DEVMODEW head;
  std::memcpy(&head, wide, sizeof head);
  // Lowered before the public bytes are copied, so the caller's dmSize already describes the
  // narrow form.
  head.dmSize = static_cast<WORD>(head.dmSize - kNarrowingLoss);
  std::memcpy(out + kNameField, &head.dmSpecVersion, kCopiedPublicBytes);
  const size_t room = CfgGetDevmodeSize() - kNarrowingLoss - kNarrowAfterFormName;
  const size_t wanted = static_cast<size_t>(head.dmSize) + head.dmDriverExtra - kNarrowAfterFormName;
  const size_t rest = wanted < room ? wanted : room;
  std::memcpy(out + kNarrowAfterFormName, wide + kWideAfterFormName, rest);
  // The wide copy has one extra character, so a full 32-character form name still ends. The narrow
  // buffer is doubled for double-byte results.
  char form[kNameField * 2 + 1] = {};
  char16_t wideForm[kNameField + 1] = {};
  std::memcpy(wideForm, head.dmFormName, sizeof head.dmFormName);
  WideCharToMultiByte(CP_ACP, 0, wideForm, -1, form, sizeof form - 1, nullptr, nullptr);
  ExcCutNarrow(form, reinterpret_cast<char *>(out + kNameField + kCopiedPublicBytes), kNameField);
  ExcCutNarrow(printerName, reinterpret_cast<char *>(out), kNameField);
}

}  // namespace

int32_t CmdGetIniFileName(const char *printerName, int32_t size, char *buffer, int32_t *needed) {
  // Zeroed first, so every failure reports a needed size of 0.
  if (needed) *needed = 0;
  char16_t name[kExcNameChars];
  if (!ExcWidenPrinterName(printerName, name)) return -1;
  OpenedPrinter printer(name);
  if (!printer.get()) return -1;
  char16_t path[kPathBytes];
  const int mode = CfgIsTerminalServerCached(printer.get()) ? 1 : 0;
  if (!CfgGetIniFileNameByMode(path, kPathBytes, mode, printer.get())) return -1;
  char narrow[kPathBytes];
  if (WideCharToMultiByte(CP_ACP, 0, path, -1, narrow, kPathBytes, nullptr, nullptr) <= 0) return -1;
  const auto length = static_cast<uint32_t>(std::strlen(narrow));
  // The NUL is counted; an empty path gives 0 with nothing copied.
  return ExcHandOut(narrow, length ? length + 1 : 0, size, buffer, needed);
}

int32_t CmdGetDriverDevmode(const char *printerName, int32_t mode, int32_t size, void *devmode, int32_t *needed) {
  const auto narrowSize = static_cast<int32_t>(CfgGetDevmodeSize() - kNarrowingLoss);
  if (needed) *needed = narrowSize;
  // The size check comes before the mode and the name. A call with a buffer that is too small
  // returns 1 with the size even for a bad name or mode.
  if (!devmode || size < narrowSize) return 1;
  if (mode != 1) return -1;
  char16_t name[kExcNameChars];
  if (!ExcWidenPrinterName(printerName, name)) return -1;
  OpenedPrinter printer(name);
  if (!printer.get()) return -1;
  // A context of its own, released with the same cache purge CloseContext uses for handles.
  SettingsContext *context = CfgOpenContext(printer.get(), printer.get(), nullptr, kModeCommandString);
  if (!context) return -1;
  auto *scratch = static_cast<uint8_t *>(CfgAlloc(CfgGetDevmodeSize()));
  const bool built = scratch && ApiReloadDevmodeOf(context, name, scratch) > 0;
  CfgReleaseContext(context);
  CfgPurgeContextCache(1);
  if (built) {
    // The caller's buffer is zero-filled, so any byte Narrow does not write reads as 0.
    std::memset(devmode, 0, static_cast<size_t>(narrowSize));
    Narrow(scratch, printerName, static_cast<uint8_t *>(devmode));
  }
  CfgFree(scratch);
  return built ? 0 : -1;
}
