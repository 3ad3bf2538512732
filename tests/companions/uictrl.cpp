// Stand-in for a UI-control plug-in (plat/uicontrol.h): it answers the
// copy-guard and watermark capabilities as the ini beside it says, checks
// its arguments as an outside library must and records every call, so the
// settings library's plug-in query can be tested on both of its branches.
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "companion.hpp"
#include "plat/errors.h"
#include "plat/module.h"
#include "plat/profile.h"
#include "plat/spooler.h"
#include "plat/uicontrol.h"

namespace {

using melv::companion::record;

// What one capability answers.
enum class Answer { Takes, Declines, Silent };

struct Instance {
  Answer copy_guard = Answer::Silent;
  Answer watermark = Answer::Silent;
};

std::mutex live_lock;
std::set<Instance *> &live() {
  static std::set<Instance *> instances;
  return instances;
}

int tables_out = 0;

BOOL fail(const std::string &line, DWORD error) {
  record(line + " -> 0 error " + std::to_string(error));
  SetLastError(error);
  return FALSE;
}

BOOL succeed(const std::string &line) {
  record(line + " -> 1");
  return TRUE;
}

bool faulted(const char *operation, const std::string &line) {
  DWORD error = 0;
  if (!melv::companion::call_fails(operation, ERROR_GEN_FAILURE, error)) return false;
  fail(line, error);
  return true;
}

// The settings ini: this library's file name with ".ini".
std::u16string settings_file() {
  WCHAR path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(melv::companion::module(), path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  std::u16string file(path, length);
  const size_t dot = file.rfind(u'.');
  if (dot != std::u16string::npos && dot > file.rfind(u'\\')) file.resize(dot);
  return file + u".ini";
}

Answer read_answer(const std::u16string &ini, const char16_t *key) {
  WCHAR value[16] = {};
  GetPrivateProfileStringW(u"UIControl", key, u"none", value, 16, ini.c_str());
  const std::u16string text(value);
  if (text == u"1") return Answer::Takes;
  if (text == u"0") return Answer::Declines;
  return Answer::Silent;
}

BOOL WINAPI Open(HANDLE hPrinter, HANDLE *phInstance) {
  if (faulted("Open", "Open")) return FALSE;
  if (phInstance == nullptr) return fail("Open", ERROR_INVALID_PARAMETER);
  *phInstance = nullptr;
  DWORD needed = 0;
  // Only a live printer handle answers the size of its record.
  if (GetPrinterW(hPrinter, 2, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return fail("Open", ERROR_INVALID_HANDLE);
  const std::u16string ini = settings_file();
  auto *instance = new Instance{read_answer(ini, u"CopyGuard"), read_answer(ini, u"WaterMark")};
  {
    std::lock_guard<std::mutex> guard(live_lock);
    live().insert(instance);
  }
  *phInstance = instance;
  return succeed("Open");
}

BOOL WINAPI Close(HANDLE hInstance) {
  if (faulted("Close", "Close")) return FALSE;
  std::lock_guard<std::mutex> guard(live_lock);
  const auto found = live().find(static_cast<Instance *>(hInstance));
  if (found == live().end()) return fail("Close", ERROR_INVALID_HANDLE);
  delete *found;
  live().erase(found);
  return succeed("Close");
}

BOOL WINAPI Query(HANDLE hInstance, DWORD dwCapability, LPDWORD pdwValue) {
  const std::string line = "Query " + std::to_string(dwCapability);
  if (faulted("Query", line)) return FALSE;
  Instance *instance = nullptr;
  {
    std::lock_guard<std::mutex> guard(live_lock);
    const auto found = live().find(static_cast<Instance *>(hInstance));
    if (found != live().end()) instance = *found;
  }
  if (instance == nullptr) return fail(line, ERROR_INVALID_HANDLE);
  if (pdwValue == nullptr) return fail(line, ERROR_INVALID_PARAMETER);
  const Answer answer = dwCapability == UICTRL_CAP_COPY_GUARD ? instance->copy_guard
                        : dwCapability == UICTRL_CAP_WATERMARK ? instance->watermark
                                                                : Answer::Silent;
  if (answer == Answer::Silent) return fail(line, ERROR_NOT_SUPPORTED);
  *pdwValue = answer == Answer::Takes ? 1 : 0;
  return succeed(line + " value " + std::to_string(*pdwValue));
}

const UICTRLOPS kOperations = {UICTRL_INTERFACE, sizeof(UICTRLOPS), nullptr, Open, Close, Query};

}  // namespace

extern "C" {

PLATAPI BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved) {
  (void)lpvReserved;
  if (fdwReason == DLL_PROCESS_ATTACH) melv::companion::set_module(hinstDLL);
  return TRUE;
}

PLATAPI BOOL WINAPI UICTRLGetInterface(DWORD dwInterface, PVOID *ppInterface) {
  const std::string line = "UICTRLGetInterface " + std::to_string(dwInterface);
  if (faulted("UICTRLGetInterface", line)) return FALSE;
  if (const DWORD refused = melv::companion::init_refusal(); refused != 0) return fail(line, refused);
  if (ppInterface == nullptr || dwInterface != UICTRL_INTERFACE) return fail(line, ERROR_INVALID_PARAMETER);
  {
    std::lock_guard<std::mutex> guard(live_lock);
    ++tables_out;
  }
  *ppInterface = const_cast<UICTRLOPS *>(&kOperations);
  return succeed(line);
}

PLATAPI void WINAPI UICTRLDisposeInterface(PVOID pInterface) {
  if (faulted("UICTRLDisposeInterface", "UICTRLDisposeInterface")) return;
  std::lock_guard<std::mutex> guard(live_lock);
  if (pInterface != &kOperations || tables_out == 0) {
    fail("UICTRLDisposeInterface", ERROR_INVALID_PARAMETER);
    return;
  }
  --tables_out;
  succeed("UICTRLDisposeInterface");
}

}  // extern "C"

PLAT_MODULE_ENTRY(DllMain)
