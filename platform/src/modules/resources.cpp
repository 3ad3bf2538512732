// The resource functions of plat/resource.h over a loaded module's image.
#include <cstring>

#include "plat/errors.h"
#include "plat/resource.h"
#include "resource_image.hpp"

namespace {

HRSRC fail_find(DWORD error) {
  SetLastError(error);
  return nullptr;
}

// The image of the module and the entry an HRSRC names in it.
bool entry_of(HMODULE module, HRSRC info, plat::ResourceImage &image, PlatResourceEntry &entry) {
  DWORD error = 0;
  uint32_t index = 0;
  // An HRSRC is an entry's address, so index_of confirms that it belongs to this module's image; a
  // handle from another module fails.
  if (info == nullptr || !plat::module_image(module, image, error) || !image.index_of(info, index)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return false;
  }
  entry = image.entry(index);
  return true;
}

HRSRC find_in_module(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) {
  if (type == nullptr || name == nullptr) return fail_find(ERROR_INVALID_PARAMETER);
  plat::ResourceImage image;
  DWORD error = 0;
  if (!plat::module_image(module, image, error)) return fail_find(error);
  uint32_t index = 0;
  if (!plat::find_entry(image, plat::resource_key(type), plat::resource_key(name), language, index, error))
    return fail_find(error);
  SetLastError(ERROR_SUCCESS);
  return reinterpret_cast<HRSRC>(const_cast<uint8_t *>(image.entry_address(index)));
}

}  // namespace

extern "C" {

PLATAPI HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
  // Name and type are swapped into find_in_module's order. Language 0 has a neutral primary
  // language, so the fallbacks apply.
  return find_in_module(hModule, lpType, lpName, 0);
}

PLATAPI HRSRC WINAPI FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage) {
  return find_in_module(hModule, lpType, lpName, wLanguage);
}

PLATAPI HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo) {
  plat::ResourceImage image;
  PlatResourceEntry entry;
  if (!entry_of(hModule, hResInfo, image, entry)) return nullptr;
  const uint8_t *bytes = nullptr;
  DWORD size = 0;
  if (!image.data(entry, bytes, size)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  // The resource data is returned in place inside the image, not copied. LockResource returns that
  // same pointer, and FreeResource has nothing to free.
  return const_cast<uint8_t *>(bytes);
}

PLATAPI LPVOID WINAPI LockResource(HGLOBAL hResData) { return hResData; }

PLATAPI DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo) {
  plat::ResourceImage image;
  PlatResourceEntry entry;
  if (!entry_of(hModule, hResInfo, image, entry)) return 0;
  const uint8_t *bytes = nullptr;
  DWORD size = 0;
  if (!image.data(entry, bytes, size)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return 0;
  }
  return size;
}

PLATAPI BOOL WINAPI FreeResource(HGLOBAL) { return FALSE; }

PLATAPI int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
  if (lpBuffer == nullptr || cchBufferMax < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (cchBufferMax > 0) lpBuffer[0] = 0;
  // Strings are stored 16 to a block, and the block id is uID / 16 + 1. For example, uID 35 is
  // string 3 of block 3.
  const auto block = static_cast<WORD>((uID >> 4) + 1);
  HRSRC info = uID > 0xFFFF ? fail_find(ERROR_RESOURCE_NAME_NOT_FOUND)
                            : FindResourceW(hInstance, MAKEINTRESOURCEW(block), RT_STRING);
  if (info == nullptr) return 0;
  const auto *data = static_cast<const uint8_t *>(LoadResource(hInstance, info));
  const DWORD size = SizeofResource(hInstance, info);
  if (data == nullptr) return 0;
  // Walk the block's 16 counted strings up to ours, never past the block.
  size_t at = 0;
  WORD length = 0;
  // Each string is a 16-bit length followed by that many characters, with no terminator. Strings
  // before ours are skipped by their lengths.
  for (UINT i = 0; i <= (uID & 15); ++i) {
    if (at + 2 > size) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return 0;
    }
    std::memcpy(&length, data + at, sizeof length);
    at += 2;
    if (i < (uID & 15)) at += size_t{length} * 2;
  }
  // A string of length zero counts as absent.
  if (length == 0 || at + size_t{length} * 2 > size) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  // With a buffer size of 0, the address of the string inside the image is stored in lpBuffer, and
  // its length is returned.
  if (cchBufferMax == 0) {
    const WCHAR *text = reinterpret_cast<const WCHAR *>(data + at);
    std::memcpy(lpBuffer, &text, sizeof text);
    SetLastError(ERROR_SUCCESS);
    return length;
  }
  // Long strings are cut to fit: length 10 with buffer size 5 copies 4 characters plus a
  // terminator and returns 4.
  const int count = length < cchBufferMax ? length : cchBufferMax - 1;
  std::memcpy(lpBuffer, data + at, static_cast<size_t>(count) * sizeof(WCHAR));
  lpBuffer[count] = 0;
  SetLastError(ERROR_SUCCESS);
  return count;
}

}  // extern "C"
