// The module functions of plat/module.h and the start-up glue's two calls.
#include <dlfcn.h>

#include <cstring>
#include <string>

#include "module_search.hpp"
#include "modules.hpp"
#include "plat/errors.h"
#include "plat/testing.h"
#include "plat/text.h"
#include "system/test_controls.hpp"
#include "text/unicode.hpp"

namespace {

// Setting the error and returning null together lets each failing path of the module functions end
// in a single return.
HMODULE fail_module(DWORD error) {
  SetLastError(error);
  return nullptr;
}

FARPROC fail_proc(DWORD error) {
  SetLastError(error);
  return nullptr;
}

// The loader's words where the address space cannot take a library, or
// memory for its records cannot be had.
constexpr const char *kNoRoomWords[] = {"failed to map segment", "cannot map zero-fill pages", "annot allocate memory",
                                        "out of memory"};

// The platform's error for a failed dlopen of an existing file.
DWORD error_of_dlopen() {
  // The loader's message is matched by substring: an unresolved symbol gives ERROR_PROC_NOT_FOUND,
  // an object that cannot be opened gives ERROR_MOD_NOT_FOUND, and any other text, or no text,
  // stays ERROR_BAD_EXE_FORMAT.
  const char *text = ::dlerror();
  DWORD error = ERROR_BAD_EXE_FORMAT;
  if (text != nullptr && std::strstr(text, "undefined symbol") != nullptr) error = ERROR_PROC_NOT_FOUND;
  else if (text != nullptr && std::strstr(text, "cannot open shared object file") != nullptr) error = ERROR_MOD_NOT_FOUND;
  // The no-room check runs after the first two and overrides them. A message naming both an
  // unopenable object and a failed mapping therefore ends as ERROR_NOT_ENOUGH_MEMORY.
  for (const char *words : kNoRoomWords)
    if (text != nullptr && std::strstr(text, words) != nullptr) error = ERROR_NOT_ENOUGH_MEMORY;
  // Asked again, the loader frees the message it keeps for the thread
  // until then (a leak to a checker that does not read thread memory).
  ::dlerror();
  return error;
}

// A named fault of the test controls for one file name, 0 when unset.
LONG module_fault(const char *kind, std::u16string_view file_name, const char *suffix = "") {
  // The fault name is the kind, then the lower-case file-name part, then the suffix. For example,
  // file "Foo.DLL" with suffix "!Open" gives kind + "foo.dll" + "!Open".
  const std::string name = std::string(kind) + plat::fault_file_name(file_name) + suffix;
  return plat::fault(name.c_str());
}

// One export of a file module: its own, not one of its dependencies'.
FARPROC file_export(const plat::ModuleFacts &facts, HMODULE module, const char *name) {
  void *dl = facts.dl;
  void *extra = nullptr;
  if (dl == nullptr) {  // opened only with plain dlopen: borrow a reference
    // RTLD_NOLOAD only finds an object that is already loaded and never loads one. The reference
    // it adds is closed again right after the lookup.
    extra = ::dlopen(facts.host_file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (extra == nullptr) return fail_proc(ERROR_MOD_NOT_FOUND);
    dl = extra;
  }
  void *address = ::dlsym(dl, name);
  Dl_info info{};
  // dlsym on a handle also searches that object's dependencies. The address counts only when
  // dladdr places it in the object whose load base equals this module's handle.
  const bool own = address != nullptr && ::dladdr(address, &info) != 0 && info.dli_fbase == module;
  // The borrowed reference is closed before the ownership test, so it is dropped on both outcomes.
  if (extra != nullptr) ::dlclose(extra);
  if (!own) return fail_proc(ERROR_PROC_NOT_FOUND);
  FARPROC result = nullptr;
  static_assert(sizeof result == sizeof address);
  // The data pointer's bits are copied into the function-pointer type; the static_assert
  // guarantees the two have the same size.
  std::memcpy(&result, &address, sizeof result);
  return result;
}

FARPROC system_export(const plat::SystemModule &module, const char *name) {
  size_t count = 0;
  const plat::SystemExport *exports = plat::system_module_exports(module, count);
  // This is a linear scan with exact, case-sensitive names. A count of 0, as for an unavailable
  // window layer, falls through to ERROR_PROC_NOT_FOUND.
  for (size_t i = 0; i < count; ++i)
    if (std::strcmp(exports[i].name, name) == 0) return exports[i].address;
  return fail_proc(ERROR_PROC_NOT_FOUND);
}

}  // namespace

extern "C" {

PLATAPI HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName) {
  plat::ModuleName name;
  DWORD error = 0;
  if (!plat::read_module_name(plat::wide_view(lpLibFileName), name, error)) return fail_module(error);
  // A set load fault makes the call fail, and its value becomes the last error.
  if (const LONG fault = module_fault(PLAT_FAULT_MODULE_LOAD, name.file_part); fault != 0)
    return fail_module(static_cast<DWORD>(fault));
  plat::FoundModule found;
  if (!plat::find_module_to_load(name, found, error)) return fail_module(error);
  // A system module never reaches dlopen: its handle is its row's address, and the load only
  // counts one more reference on it.
  if (found.system != nullptr) {
    if (!plat::system_module_available(*found.system)) return fail_module(ERROR_MOD_NOT_FOUND);
    plat::add_system_reference(*found.system);
    SetLastError(ERROR_SUCCESS);
    return reinterpret_cast<HMODULE>(const_cast<plat::SystemModule *>(found.system));
  }
  // The library's glue runs its DllMain inside dlopen, outside every lock.
  void *dl = ::dlopen(found.host_file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (dl == nullptr) return fail_module(error_of_dlopen());
  HMODULE module = nullptr;
  // When DllMain refused the attach, dlclose balances this dlopen so the object's open count is
  // what it was before the call.
  if (!plat::add_file_reference(dl, module, error)) {
    ::dlclose(dl);
    return fail_module(error);
  }
  SetLastError(ERROR_SUCCESS);
  return module;
}

PLATAPI HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) {
  // Null is refused here, before it reaches the conversion.
  if (lpLibFileName == nullptr) return fail_module(ERROR_INVALID_PARAMETER);
  WCHAR wide[MAX_PATH];
  // Length -1 converts through the terminator, so the whole name including its terminator must fit
  // in MAX_PATH wide characters.
  const int n = MultiByteToWideChar(CP_ACP, 0, lpLibFileName, -1, wide, MAX_PATH);
  if (n == 0) {
    // A name too long for the buffer is reported as ERROR_FILENAME_EXCED_RANGE; any other
    // conversion failure keeps its own error.
    return fail_module(GetLastError() == ERROR_INSUFFICIENT_BUFFER ? static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE)
                                                                   : GetLastError());
  }
  return LoadLibraryW(wide);
}

PLATAPI BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
  // The image handle is never counted, so freeing it always succeeds.
  if (hLibModule == plat::image_module()) return TRUE;  // the image stays
  if (const plat::SystemModule *system = plat::system_module_of(hLibModule)) {
    if (plat::drop_system_reference(*system)) return TRUE;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  void *dl = nullptr;
  // drop_file_reference hands back the dlopen handle to close; a null or unknown handle fails
  // before any dlclose.
  if (hLibModule == nullptr || !plat::drop_file_reference(hLibModule, dl)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  ::dlclose(dl);  // the last reference runs the glue's DllMain detach
  return TRUE;
}

PLATAPI FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  plat::ModuleFacts facts;
  DWORD error = 0;
  if (!plat::module_facts(hModule, facts, error)) return fail_proc(error);
  // Integer ordinals are rejected before the next line reads lpProcName as a string.
  if (IS_INTRESOURCE(lpProcName)) return fail_proc(ERROR_PROC_NOT_FOUND);  // ELF has no ordinals
  const std::string suffix = std::string("!") + lpProcName;
  // The per-export fault is named file + "!" + export, so one export of one module can be made to
  // fail.
  if (module_fault(PLAT_FAULT_MODULE_PROC, facts.platform_name, suffix.c_str()) != 0) return fail_proc(ERROR_PROC_NOT_FOUND);
  switch (facts.kind) {
    case plat::ModuleFacts::Kind::Image:
      return fail_proc(ERROR_PROC_NOT_FOUND);
    case plat::ModuleFacts::Kind::System:
      return system_export(*facts.system, lpProcName);
    case plat::ModuleFacts::Kind::File:
      break;
  }
  return file_export(facts, hModule, lpProcName);
}

PLATAPI HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName) {
  // Null names the program image, as the image handle does.
  if (lpModuleName == nullptr) return plat::image_module();
  plat::ModuleName name;
  DWORD error = 0;
  if (!plat::read_module_name(plat::wide_view(lpModuleName), name, error)) return fail_module(error);
  if (HMODULE module = plat::find_loaded_module(name)) return module;
  return fail_module(ERROR_MOD_NOT_FOUND);
}

PLATAPI DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
  plat::ModuleFacts facts;
  DWORD error = 0;
  if (!plat::module_facts(hModule, facts, error)) {
    SetLastError(error);
    return 0;
  }
  // The buffer is checked only after the handle, so an unknown handle reports its own error first.
  if (lpFilename == nullptr || nSize == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  const std::u16string &text = facts.platform_name;
  // The name fits only when it is shorter than nSize, which leaves room for the terminator. For
  // example, with 10 characters and nSize 11 it returns 10. With nSize 10 it copies 9 characters
  // plus a terminator and returns 10 with ERROR_INSUFFICIENT_BUFFER.
  if (text.size() < nSize) {
    std::memcpy(lpFilename, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(text.size());
  }
  std::memcpy(lpFilename, text.data(), (nSize - 1) * sizeof(WCHAR));
  lpFilename[nSize - 1] = 0;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return nSize;
}

PLATAPI HMODULE PlatModuleStartup(HMODULE *own, PLAT_DLL_ENTRY entry) {
  // `own` is an address inside the glue's object, which is how the object is identified. On null,
  // neither *own nor DllMain is touched.
  HMODULE module = plat::register_started_module(own);
  if (module == nullptr) return nullptr;
  *own = module;
  // A refused attach leaves the module registered but marked, so later LoadLibraryW calls of it
  // fail.
  if (entry != nullptr && !entry(module, DLL_PROCESS_ATTACH, nullptr)) plat::mark_attach_failed(module);
  return module;
}

PLATAPI void PlatModuleShutdown(HMODULE *own, PLAT_DLL_ENTRY entry) {
  // A null *own means start-up never registered the module or shut-down already ran, so the detach
  // runs at most once per registration.
  if (*own == nullptr) return;
  if (entry != nullptr) entry(*own, DLL_PROCESS_DETACH, nullptr);
  plat::forget_started_module(own);
  *own = nullptr;
}

PLATAPI BOOL PlatTestModuleFailing(HMODULE hModule) {
  // When no faults are set, this returns without looking up the handle.
  if (!plat::faults_set()) return FALSE;
  plat::ModuleFacts facts;
  DWORD error = 0;
  if (!plat::module_facts(hModule, facts, error)) return FALSE;
  return module_fault(PLAT_FAULT_COMPANION_FAILING, facts.platform_name) != 0 ? TRUE : FALSE;
}

PLATAPI LONG PlatTestCompanionFault(HMODULE hModule, const char *lpFault) {
  plat::ModuleFacts facts;
  DWORD error = 0;
  if (lpFault == nullptr || !plat::module_facts(hModule, facts, error)) return 0;
  return module_fault(lpFault, facts.platform_name);
}

PLATAPI BOOL PlatTestCompanionCallFails(HMODULE hModule, const char *lpOperation, DWORD *pdwError) {
  // The caller's last error is saved and restored around module_facts, so this query leaves it
  // unchanged.
  const DWORD saved = GetLastError();
  plat::ModuleFacts facts;
  DWORD error = 0;
  const bool known = plat::module_facts(hModule, facts, error);
  SetLastError(saved);
  if (!known) return FALSE;
  const std::string file = PLAT_CALL_COMPANION + plat::fault_file_name(facts.platform_name);
  bool fails = false;
  // The operation's own rule is named file + "!" + operation.
  if (lpOperation != nullptr) fails = plat::injected_call_failure((file + "!" + lpOperation).c_str(), {}, error);
  // Every call counts for the rule of the whole module, also one the
  // operation's own rule already failed.
  DWORD any_error = 0;
  // The whole-module rule is always consulted, but its error is taken only when the operation's
  // rule did not fail, so the operation's error wins.
  if (plat::injected_call_failure(file.c_str(), {}, any_error) && !fails) {
    fails = true;
    error = any_error;
  }
  // The failing-module fault is the last resort and reports error 0.
  if (!fails && module_fault(PLAT_FAULT_COMPANION_FAILING, facts.platform_name) != 0) {
    fails = true;
    error = 0;
  }
  if (fails && pdwError != nullptr) *pdwError = error;
  return fails ? TRUE : FALSE;
}

}  // extern "C"
