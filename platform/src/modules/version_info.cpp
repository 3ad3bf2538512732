// Version information of plat/version_info.h: the RT_VERSION resource read
// from a file's resource image, and the walk of its node tree.
#include <cstring>
#include <string>
#include <string_view>

#include "plat/errors.h"
#include "plat/resource.h"
#include "plat/version_info.h"
#include "resource_image.hpp"
#include "text/unicode.hpp"

namespace {

constexpr WORD kVersionRecordName = 1;

// The file's version record, false with the error of plat/version_info.h.
bool version_record(LPCWSTR path, plat::FileImage &file, const uint8_t *&bytes, DWORD &size, DWORD &error) {
  if (path == nullptr) {
    error = ERROR_INVALID_PARAMETER;
    return false;
  }
  if (!file.open(path, error)) return false;
  uint32_t index = 0;
  const plat::ResourceKey type = plat::resource_key(RT_VERSION);
  const plat::ResourceKey name = plat::resource_key(MAKEINTRESOURCEW(kVersionRecordName));
  if (!plat::find_entry(file.image(), type, name, 0, index, error)) return false;
  if (!file.image().data(file.image().entry(index), bytes, size)) {
    error = ERROR_RESOURCE_DATA_NOT_FOUND;
    return false;
  }
  // VerQueryValueW walks the copy as far as the root's length says, so that
  // length must lie inside the record.
  WORD root = 0;
  if (size >= sizeof root) std::memcpy(&root, bytes, sizeof root);
  if (root < 6 || root > size) {
    error = ERROR_INVALID_DATA;
    return false;
  }
  return true;
}

WORD read_word(const uint8_t *p) {
  WORD v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

size_t align4(size_t n) { return (n + 3) & ~size_t{3}; }

// One node of the tree, checked to lie inside [0, limit) of the block.
struct Node {
  size_t begin = 0, end = 0;  // the node with its children
  std::u16string key;         // in upper case
  size_t value = 0;           // offset of the value
  size_t value_bytes = 0;
  WORD value_length = 0;  // as stored: characters for text, bytes for binary
  size_t children = 0;    // offset of the first child
};

bool read_node(const uint8_t *block, size_t at, size_t limit, Node &node) {
  if (at + 6 > limit) return false;
  const WORD length = read_word(block + at);
  if (length < 6 || length > limit - at) return false;
  node.begin = at;
  node.end = at + length;
  node.value_length = read_word(block + at + 2);
  const WORD type = read_word(block + at + 4);
  node.key.clear();
  size_t p = at + 6;
  for (;; p += 2) {
    if (p + 2 > node.end) return false;
    const auto c = static_cast<char16_t>(read_word(block + p));
    if (c == 0) break;
    node.key.push_back(plat::fold_upper(c));
  }
  node.value = align4(p + 2);
  node.value_bytes = type == 1 ? size_t{node.value_length} * 2 : node.value_length;
  if (node.value > node.end || node.value_bytes > node.end - node.value) return false;
  node.children = align4(node.value + node.value_bytes);
  return true;
}

}  // namespace

extern "C" {

PLATAPI DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle) {
  if (lpdwHandle != nullptr) *lpdwHandle = 0;
  plat::FileImage file;
  const uint8_t *bytes = nullptr;
  DWORD size = 0, error = 0;
  if (!version_record(lptstrFilename, file, bytes, size, error)) {
    SetLastError(error);
    return 0;
  }
  SetLastError(ERROR_SUCCESS);
  return size;
}

PLATAPI BOOL WINAPI GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD, DWORD dwLen, LPVOID lpData) {
  plat::FileImage file;
  const uint8_t *bytes = nullptr;
  DWORD size = 0, error = ERROR_INVALID_PARAMETER;
  bool ok = lpData != nullptr && version_record(lptstrFilename, file, bytes, size, error);
  if (ok && dwLen < size) {
    ok = false;
    error = ERROR_INSUFFICIENT_BUFFER;
  }
  if (!ok) {
    SetLastError(error);
    return FALSE;
  }
  std::memcpy(lpData, bytes, size);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

PLATAPI BOOL WINAPI VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID *lplpBuffer, PUINT puLen) {
  if (lplpBuffer != nullptr) *lplpBuffer = nullptr;
  if (puLen != nullptr) *puLen = 0;
  if (pBlock == nullptr || lpSubBlock == nullptr || lplpBuffer == nullptr || puLen == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto *block = static_cast<const uint8_t *>(pBlock);
  Node node;
  if (!read_node(block, 0, read_word(block), node) || node.key != u"VS_VERSION_INFO") {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return FALSE;
  }
  // Each component of the path names a child by key.
  std::u16string_view path = plat::wide_view(lpSubBlock);
  while (!path.empty()) {
    const size_t slash = path.find(u'\\');
    const std::u16string_view part = path.substr(0, slash);
    path = slash == std::u16string_view::npos ? std::u16string_view{} : path.substr(slash + 1);
    if (part.empty()) continue;
    const std::u16string wanted = plat::fold_upper(part);
    Node child;
    bool found = false;
    for (size_t at = node.children; at < node.end; at = align4(child.end)) {
      if (!read_node(block, at, node.end, child)) break;
      if (child.key == wanted) {
        found = true;
        break;
      }
    }
    if (!found) {
      SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
      return FALSE;
    }
    node = child;
  }
  *lplpBuffer = const_cast<uint8_t *>(block + node.value);
  *puLen = node.value_length;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // extern "C"
