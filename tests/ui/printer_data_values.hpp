// Printer data as the tests look at it: one value's bytes, its text, and
// every printer store file at once (to show nothing changed).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fresh_root.hpp"
#include "plat/errors.h"
#include "plat/spooler.h"

namespace melv::test {

// A value's bytes; nullopt when the printer has no such value.
inline std::optional<std::string> data_value(HANDLE printer, const char16_t *name) {
  DWORD type = 0, needed = 0;
  const DWORD sized = GetPrinterDataW(printer, name, &type, nullptr, 0, &needed);
  if (sized != ERROR_MORE_DATA && sized != ERROR_SUCCESS) return std::nullopt;
  std::string bytes(needed, '\0');
  if (GetPrinterDataW(printer, name, &type, reinterpret_cast<BYTE *>(bytes.data()), needed, &needed) != ERROR_SUCCESS)
    return std::nullopt;
  return bytes;
}

// A device item's number as printer data holds it (in the item's own
// width: 1, 2 or 4 bytes); nullopt without the value or for a wider one.
inline std::optional<uint32_t> data_number(HANDLE printer, const char16_t *name) {
  const std::optional<std::string> bytes = data_value(printer, name);
  if (!bytes || bytes->empty() || bytes->size() > 4) return std::nullopt;
  uint32_t number = 0;
  std::memcpy(&number, bytes->data(), bytes->size());
  return number;
}

// A value's UTF-16 text up to its first zero ("<none>" without the value).
inline std::u16string data_text(HANDLE printer, const char16_t *name) {
  const auto bytes = data_value(printer, name);
  if (!bytes) return u"<none>";
  std::u16string text(bytes->size() / 2, u'\0');
  std::memcpy(text.data(), bytes->data(), text.size() * 2);
  return text.substr(0, text.find(u'\0'));
}

// Whether any value of the printer's data holds the text, as 8-bit or as
// UTF-16 characters.
inline bool any_data_holds(HANDLE printer, const std::string &text) {
  DWORD needed = 0, count = 0;
  EnumPrinterDataExW(printer, u"PrinterDriverData", nullptr, 0, &needed, &count);
  std::vector<BYTE> block(needed);
  if (needed == 0 ||
      EnumPrinterDataExW(printer, u"PrinterDriverData", block.data(), needed, &needed, &count) != ERROR_SUCCESS)
    return false;
  std::string wide;
  for (const char c : text) wide += std::string{c, '\0'};
  const auto *values = reinterpret_cast<const PRINTER_ENUM_VALUESW *>(block.data());
  for (DWORD i = 0; i < count; ++i) {
    const std::string data(reinterpret_cast<const char *>(values[i].pData), values[i].cbData);
    if (data.find(text) != std::string::npos || data.find(wide) != std::string::npos) return true;
  }
  return false;
}

// Every printer store file's bytes, in name order.
inline std::string spooler_store() {
  std::string all;
  std::error_code error;
  std::vector<std::filesystem::path> files;
  for (const auto &entry : std::filesystem::directory_iterator(root() / "spooler" / "printers", error))
    files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const auto &file : files) all += file.string() + "\n" + read_file(file);
  return all;
}

}  // namespace melv::test
