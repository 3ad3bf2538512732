// Loading the project's companion libraries for their tests.
#include "companion_helpers.hpp"

#include <cstring>
#include <fstream>
#include <iterator>

#include "companion.hpp"
#include "companions.hpp"
#include "device_profile.hpp"
#include "fresh_root.hpp"
#include "output_helpers.hpp"

namespace melv::test {

// Each step stops with false when it fails. Whatever was set before the failure stays set, so the
// destructor still frees the module.
bool JobControl::load(bool install) {
  const std::u16string path = driver_file(u"NRVJC64.DLL");
  if (install) install_companion(path, StandIn::JobControl, CompanionMode::Working);
  module = LoadLibraryW(path.c_str());
  if (module == nullptr) return false;
  get_interface = export_of<PFN_JCGetInterface>(module, "JCGetInterface");
  dispose = export_of<PFN_JCDisposeInterface>(module, "JCDisposeInterface");
  PVOID table = nullptr;
  if (get_interface == nullptr || dispose == nullptr || get_interface(JC_INTERFACE_JOB_CONTROL, &table) != 0)
    return false;
  ops = static_cast<const JOBCONTROLOPS *>(table);
  return ops != nullptr;
}

JobControl::~JobControl() {
  // Dispose runs only once a table was obtained. If a load failed after LoadLibrary, only
  // FreeLibrary runs here.
  if (ops != nullptr) dispose(const_cast<JOBCONTROLOPS *>(ops));
  if (module != nullptr) FreeLibrary(module);
}

DWORD set_text(const JOBCONTROLOPS &ops, HANDLE connection, DWORD code, std::u16string_view text) {
  const std::u16string value(text);
  // The size counts the terminator: (length + 1) × 2 bytes, so "4711" takes 10.
  return ops.SetValue(connection, code, JC_KIND_TEXT, value.c_str(), static_cast<DWORD>((value.size() + 1) * 2));
}

DWORD get_text(const JOBCONTROLOPS &ops, HANDLE connection, DWORD code, std::u16string &out) {
  DWORD needed = 0;
  const DWORD sized = ops.GetValue(connection, code, JC_KIND_TEXT, nullptr, 0, &needed);
  // Any size answer other than JC_SIZE_RETURNED, or a zero size, is returned as is, and `out` is
  // left untouched.
  if (sized != JC_SIZE_RETURNED || needed == 0) return sized;
  // needed / 2 + 1 zeroed code units leave a terminator after the value even if the fill's bytes
  // lack one; assign reads up to the first NUL.
  std::vector<char16_t> buffer(needed / 2 + 1, u'\0');
  const DWORD result = ops.GetValue(connection, code, JC_KIND_TEXT, buffer.data(), needed, &needed);
  if (result == 0) out.assign(buffer.data());
  return result;
}

bool BidiManager::load(bool install) {
  const std::u16string path = driver_file(u"nrvbma64.dll");
  if (install) install_companion(path, StandIn::BidiManager, CompanionMode::Working);
  module = LoadLibraryW(path.c_str());
  if (module == nullptr) return false;
  auto init = export_of<PFN_NorveInitializeBidiApiV2W>(module, BIDI_INIT_ENTRY);
  // The api table has no dispose call, so the destructor only frees the module.
  return init != nullptr && init(&api) != FALSE;
}

BidiManager::~BidiManager() {
  if (module != nullptr) FreeLibrary(module);
}

Fetched fetch_record(const NORVE_BIDI_API &api, HANDLE reply, DWORD code) {
  Fetched f;
  f.entries = api.GetRecord(reply, code, nullptr, 0, &f.needed);
  // A negative count reads the last error; a zero size returns with error 0 and the count as
  // answered, skipping the fill.
  if (f.entries < 0 || f.needed == 0) {
    f.error = f.entries < 0 ? GetLastError() : 0;
    return f;
  }
  f.bytes.assign(f.needed, '\0');
  f.entries = api.GetRecord(reply, code, f.bytes.data(), f.needed, &f.needed);
  if (f.entries < 0) f.error = GetLastError();
  // The bytes are trimmed to the size the fill named, or emptied when the fill failed.
  f.bytes.resize(f.entries < 0 ? 0 : f.needed);
  return f;
}

Fetched fetch_device_record(const NORVE_BIDI_API &api, HANDLE reply, DWORD code) {
  Fetched f;
  const BOOL sized = api.GetKindRecord(reply, BIDI_KIND_DEVICE, code, nullptr, 0, &f.needed);
  if (!sized) f.error = GetLastError();
  // A failed size call that answered ERROR_ACCESS_DENIED still goes on to the fill when it named a
  // size. Any other failure, or a zero size, returns with entries -1 or 0.
  if ((!sized && f.error != ERROR_ACCESS_DENIED) || f.needed == 0) {
    f.entries = sized ? 0 : -1;
    return f;
  }
  f.bytes.assign(f.needed, '\0');
  if (!api.GetKindRecord(reply, BIDI_KIND_DEVICE, code, f.bytes.data(), f.needed, &f.needed)) {
    f.error = GetLastError();
    f.bytes.clear();
    return f;
  }
  // After a successful fill, entries is set to 1 rather than taken from the call.
  f.entries = 1;
  f.bytes.resize(f.needed);
  return f;
}

std::vector<uint32_t> words(const std::string &bytes) {
  // Only whole 4-byte words are kept, so 1 to 3 trailing bytes are dropped; memcpy avoids
  // unaligned reads and keeps host byte order.
  std::vector<uint32_t> out(bytes.size() / 4);
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 4);
  return out;
}

void attach_profile(std::u16string_view printer, std::string_view text) {
  const std::string file = melv::bidi::device_profile_file(printer);
  // The profile path is made relative to root(), as write_file is given paths under the state
  // root.
  write_file(std::filesystem::path(file).lexically_relative(root()), text);
}

std::string project_profile(std::string_view name) {
  // If the file is missing, the stream reads nothing and an empty string is returned rather than
  // an error.
  std::ifstream in(std::string(MELV_DEVICE_PROFILES) + "/" + std::string(name) + ".ini", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace melv::test
