// "shell32.dll" and "ole32.dll", built into the layer: the known folder
// LocalAppDataLow of a token's user and the free of the block it comes in.
#include <cstring>
#include <string>

#include "modules/modules.hpp"
#include "plat/errors.h"
#include "plat/memory.h"
#include "plat/shell.h"
#include "stores/platform_ini.hpp"
#include "system/test_controls.hpp"
#include "security/tokens.hpp"

// same_folder_id compares against this value byte for byte; it is the only folder
// get_known_folder_path answers.
extern "C" PLATAPI const KNOWNFOLDERID FOLDERID_LocalAppDataLow = {
    0xA520A1A4u, 0x1780, 0x4FF6, {0xBD, 0x18, 0x16, 0x73, 0x43, 0xC5, 0xAF, 0x16}};

namespace {

// A null id never matches.
bool same_folder_id(REFKNOWNFOLDERID a, const KNOWNFOLDERID &b) {
  return a != nullptr && std::memcmp(a, &b, sizeof b) == 0;
}

// Reached only through GetProcAddress on the built-in modules.
HRESULT WINAPI get_known_folder_path(REFKNOWNFOLDERID rfid, DWORD dwFlags, HANDLE hToken, LPWSTR *ppszPath) {
  if (ppszPath == nullptr) return E_INVALIDARG;
  *ppszPath = nullptr;
  // The injected fault value is returned as the HRESULT before the arguments are checked.
  // *ppszPath is already null here, so every failure leaves it null.
  if (const LONG error = plat::fault(PLAT_FAULT_SHELL_KNOWN_FOLDER); error != 0) return static_cast<HRESULT>(error);
  if (dwFlags != 0 || !same_folder_id(rfid, FOLDERID_LocalAppDataLow)) return E_INVALIDARG;
  std::u16string user;
  // A null token means the calling thread's user; an unknown handle gives E_HANDLE.
  if (hToken == nullptr) {
    user = plat::thread_identity().user;
  } else if (const plat::Token *token = plat::token_of(hToken)) {
    user = token->user;
  } else {
    return E_HANDLE;
  }
  const std::u16string folder = plat::settings()->system_drive() + u"\\Users\\" + user + u"\\AppData\\LocalLow";
  // Counts the terminator: a 30-unit path takes 62 bytes.
  const size_t bytes = (folder.size() + 1) * sizeof(char16_t);
  // Allocated from the process heap, so co_task_mem_free must release it with HeapFree on that
  // same heap.
  auto *block = static_cast<LPWSTR>(HeapAlloc(GetProcessHeap(), 0, bytes));
  if (block == nullptr) return E_OUTOFMEMORY;
  std::memcpy(block, folder.c_str(), bytes);
  *ppszPath = block;
  return S_OK;
}

void WINAPI co_task_mem_free(LPVOID pv) {
  if (pv != nullptr) HeapFree(GetProcessHeap(), 0, pv);
}

}  // namespace

namespace plat {

// Each table holds one export, and count is taken from the array's size.
const SystemExport *shell32_exports(size_t &count) {
  static const SystemExport exports[] = {
      {"SHGetKnownFolderPath", reinterpret_cast<FARPROC>(&get_known_folder_path)},
  };
  count = sizeof exports / sizeof exports[0];
  return exports;
}

const SystemExport *ole32_exports(size_t &count) {
  static const SystemExport exports[] = {
      {"CoTaskMemFree", reinterpret_cast<FARPROC>(&co_task_mem_free)},
  };
  count = sizeof exports / sizeof exports[0];
  return exports;
}

}  // namespace plat
