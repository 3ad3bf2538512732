// devdata's own resources, read through the layer's resource and
// version-information functions from the module itself, so a copy loaded
// from any folder, also with plain dlopen, finds them.
#include "resources.hpp"

#include <vector>

#include "blocks.hpp"
#include "devdata/devdata.h"
#include "plat/bitmap.h"
#include "plat/errors.h"
#include "plat/module.h"
#include "plat/resource.h"
#include "plat/text.h"
#include "plat/version_info.h"

namespace {

// The layer's error for a step that failed, or PAT_ERROR_MISSING when the
// layer left none.
uint32_t layer_error() {
  const DWORD error = GetLastError();
  return error != 0 ? error : PAT_ERROR_MISSING;
}

// A narrow resource name in the machine's code page, as the layer's wide
// resource functions take it; empty when it cannot be converted.
std::vector<WCHAR> wide_name(const char *name) {
  const int length = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
  if (length <= 0) return {};
  std::vector<WCHAR> wide(static_cast<size_t>(length));
  if (MultiByteToWideChar(CP_ACP, 0, name, -1, wide.data(), length) != length) return {};
  return wide;
}

// The wide form of a resource name of the module; false with the last
// error set (PAT_ERROR_MISSING without a module: DllMain has not run).
bool resource_name(HMODULE module, const char *name, std::vector<WCHAR> &wide) {
  if (module == nullptr) {
    SetLastError(PAT_ERROR_MISSING);
    return false;
  }
  SetLastError(ERROR_SUCCESS);
  wide = wide_name(name);
  if (!wide.empty()) return true;
  SetLastError(layer_error());
  return false;
}

uint32_t packed_version(const VS_FIXEDFILEINFO &fixed) {
  const uint32_t major = fixed.dwFileVersionMS >> 16, minor = fixed.dwFileVersionMS & 0xFFFFu;
  const uint32_t build = fixed.dwFileVersionLS >> 16, private_part = fixed.dwFileVersionLS & 0xFFFFu;
  return (((((major << 8) | minor) << 8) | build) << 8) | private_part;
}

}  // namespace

uint32_t PatReadModuleVersion(HMODULE module, uint32_t *packed) {
  *packed = 0;
  if (module == nullptr) return PAT_ERROR_MISSING;
  WCHAR path[MAX_PATH];
  SetLastError(ERROR_SUCCESS);
  const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return layer_error();
  DWORD unused = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &unused);
  if (size == 0) return layer_error();
  void *record = PatAllocBlock(size);
  if (record == nullptr) return layer_error();
  uint32_t error = 0;
  VS_FIXEDFILEINFO *fixed = nullptr;
  UINT fixed_size = 0;
  SetLastError(ERROR_SUCCESS);
  if (!GetFileVersionInfoW(path, 0, size, record) ||
      !VerQueryValueW(record, u"\\", reinterpret_cast<void **>(&fixed), &fixed_size) ||
      fixed_size < sizeof(VS_FIXEDFILEINFO))
    error = layer_error();
  else
    *packed = packed_version(*fixed);
  PatFreeBlock(record);
  return error;
}

void *PatLoadModuleBitmap(HMODULE module, const char *name) {
  std::vector<WCHAR> wide;
  if (!resource_name(module, name, wide)) return nullptr;
  return LoadBitmapW(module, wide.data());
}

const void *PatFindModuleBitmap(HMODULE module, const char *name) {
  std::vector<WCHAR> wide;
  if (!resource_name(module, name, wide)) return nullptr;
  HRSRC found = FindResourceW(module, wide.data(), RT_BITMAP);
  if (found == nullptr) return nullptr;
  HGLOBAL data = LoadResource(module, found);
  return data == nullptr ? nullptr : LockResource(data);
}
