// String loading, location lists and status texts.
#include "status_text.hpp"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "narrow_text.hpp"
#include "plat/errors.h"
#include "plat/locale.h"
#include "plat/resource.h"
#include "plat/text.h"
#include "status_select.hpp"

namespace {

// Status whose long text gets the first row's text field appended after the message.
constexpr int32_t kServiceCallStatus = 40800;
// Room for the separator and its terminator; PatLoadLocaleString cuts a longer separator to whole
// characters.
constexpr size_t kSeparatorSize = 16;
// Win32 string resources come in blocks of 16: string id 3500 lies in block 3500 / 16 + 1 = 219 as
// entry 3500 % 16 = 12.
constexpr int kStringsPerBlock = 16;

// The UTF-16 text of a string id in the module's tables; false when the
// language holds no such string (an empty entry is a missing string).
bool find_string(const PatTextSource &source, uint16_t id, std::u16string &text) {
  if (source.module == nullptr) return false;  // a null module would be the program
  const auto block = static_cast<WORD>(id / kStringsPerBlock + 1);
  HRSRC found = FindResourceExW(source.module, RT_STRING, MAKEINTRESOURCEW(block), source.language);
  if (found == nullptr) return false;
  const auto *data = static_cast<const uint8_t *>(LockResource(LoadResource(source.module, found)));
  const size_t size = SizeofResource(source.module, found);
  if (data == nullptr) return false;
  // The block's counted strings up to ours, never past the block.
  size_t at = 0;
  uint16_t length = 0;
  // Each entry is a 16-bit length followed by that many UTF-16 units. The loop skips the entries
  // before ours and leaves length holding our entry's length and at pointing at its text. Every
  // read is checked against the block size, so a truncated block gives false.
  for (int entry = 0; entry <= id % kStringsPerBlock; ++entry) {
    if (at + sizeof length > size) return false;
    std::memcpy(&length, data + at, sizeof length);
    at += sizeof length;
    if (entry < id % kStringsPerBlock) at += size_t{length} * sizeof(char16_t);
  }
  // An empty entry is how a block marks an absent id, so it counts as missing.
  if (length == 0 || at + size_t{length} * sizeof(char16_t) > size) return false;
  text.resize(length);
  std::memcpy(text.data(), data + at, size_t{length} * sizeof(char16_t));
  return true;
}

// Reads the rows of a PatArray by an index from 0, calling the array's accessor with i + 1.
struct Rows {
  const PatArray *array;
  uint32_t count() const { return PatArrayCount(array); }
  const PatStatusDetail &operator[](uint32_t i) const {
    return *static_cast<const PatStatusDetail *>(PatArrayGet(array, i + 1));
  }
};

// Frees an array when the scope ends.
struct ArrayOwner {
  PatArray *array;
  ~ArrayOwner() { PatFreeArray(array); }
};

}  // namespace

uint32_t PatOpenTextSource(HMODULE module, LANGID language, PatTextSource &source) {
  DWORD code_page = 0;
  // With LOCALE_RETURN_NUMBER the answer is written as a DWORD into the buffer, whose size is
  // given in WCHARs. Code page 0 is refused along with failure, so conversions never fall back to
  // the system's default page.
  if (GetLocaleInfoW(language, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&code_page),
                     sizeof code_page / sizeof(WCHAR)) == 0 ||
      code_page == 0)
    return PAT_ERROR_LOCALE;
  source = PatTextSource{module, language, code_page};
  return 0;
}

uint32_t PatLoadLocaleString(const PatTextSource &source, uint16_t id, char *out, size_t size) {
  // Without room for even the terminator nothing is written; otherwise out is cleared first so
  // every failure below leaves an empty string.
  if (size == 0) return ERROR_INSUFFICIENT_BUFFER;
  out[0] = '\0';
  std::u16string text;
  if (!find_string(source, id, text)) return PAT_ERROR_MISSING;
  const auto *wide = reinterpret_cast<LPCWSTR>(text.data());
  const int units = static_cast<int>(text.size());
  // Converts twice, first to size and then to fill, with an explicit length so no terminator is
  // converted; PatAppendWhole then stores the bytes and the terminator.
  const int needed = WideCharToMultiByte(source.code_page, 0, wide, units, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return PAT_ERROR_LOCALE;
  std::vector<char> narrow(static_cast<size_t>(needed));
  if (WideCharToMultiByte(source.code_page, 0, wide, units, narrow.data(), needed, nullptr, nullptr) != needed)
    return PAT_ERROR_LOCALE;
  PatAppendWhole(source.code_page, out, size, 0, narrow.data(), narrow.size());
  return 0;
}

uint32_t PatLoadStatusString(const PatTextSource &source, const PatStringTable &table, int32_t key, char *out,
                             size_t size) {
  const size_t place = PatStringPlace(table, key);
  if (place == 0) {
    if (size != 0) out[0] = '\0';
    return PAT_ERROR_MISSING;
  }
  // The id is first_id plus the zero-based place: message 30330 in the first view's long table is
  // at place 26, so it reads string 2000 + 25 = 2025.
  return PatLoadLocaleString(source, static_cast<uint16_t>(table.first_id + place - 1), out, size);
}

uint32_t PatBuildLocationText(const PatTextSource &source, const PatArray *rows, char *out, size_t size) {
  out[0] = '\0';
  char separator[kSeparatorSize];
  const PatStringTable *table = PatFindStringTable(kPatTableLocations, kPatShortText);
  // The separator is loaded before any name, so a missing separator fails the whole list.
  if (PatLoadLocaleString(source, kPatSeparatorString, separator, sizeof separator) != 0 || table == nullptr)
    return PAT_ERROR_MISSING;
  // The places taken, in table order.
  static_assert(sizeof(uint64_t) * 8 >= 12, "a bit per location");
  // One bit per table place collects the locations. A location named by several rows appears once,
  // and the output follows table order, not row order: rows at locations 7, 3 and 7 set bits 6 and
  // 2 and yield the names of 3 and 7 joined by the separator.
  uint64_t taken = 0;
  const Rows list{rows};
  for (uint32_t i = 0; i < list.count(); ++i) {
    if (list[i].location == 0) continue;
    const size_t place = PatStringPlace(*table, list[i].location);
    // A location the table lacks fails the whole list rather than being skipped.
    if (place == 0 || place > 64) return PAT_ERROR_MISSING;
    taken |= uint64_t{1} << (place - 1);
  }
  size_t used = 0;
  for (size_t place = 1; place <= table->count; ++place) {
    if ((taken & (uint64_t{1} << (place - 1))) == 0) continue;
    char name[kPatNameSize];
    if (PatLoadStatusString(source, *table, table->keys[place - 1], name, sizeof name) != 0) {
      out[0] = '\0';
      return PAT_ERROR_MISSING;
    }
    // The separator goes only between names, never before the first.
    if (used != 0) used = PatAppendWhole(source.code_page, out, size, used, separator, std::strlen(separator));
    used = PatAppendWhole(source.code_page, out, size, used, name, std::strlen(name));
  }
  return 0;
}

uint32_t PatStatusStringWorker(const PatTextSource &source, uint32_t device_type, const PatArray *rows,
                               int text_kind, char *out, size_t size) {
  out[0] = '\0';
  const Rows list{rows};
  // The device type's view bit chooses the table pair. Only the first row's message is shown,
  // while every row adds to the location list.
  const bool alternate_view = (device_type & PAT_ALTERNATE_VIEW) != 0;
  const PatStringTable *table =
      PatFindStringTable(alternate_view ? kPatTableSecondView : kPatTableFirstView, text_kind);
  if (list.count() == 0 || table == nullptr) return PAT_ERROR_MISSING;
  const PatStatusDetail &first = list[0];
  char message[kPatStatusTextSize];
  const uint32_t error = PatLoadStatusString(source, *table, first.message, message, sizeof message);
  if (error != 0) return error;

  // Plain characters are copied whole while they fit; a "%s" takes the
  // location list only when all of it fits.
  const size_t length = std::strlen(message);
  size_t used = 0;
  for (size_t at = 0; at < length;) {
    // A % not followed by s is copied as a plain character; each %s builds the location list
    // again.
    if (message[at] == '%' && at + 1 < length && message[at + 1] == 's') {
      char locations[kPatStatusTextSize];
      if (PatBuildLocationText(source, rows, locations, sizeof locations) == 0 &&
          used + std::strlen(locations) < size)
        used = PatAppendWhole(source.code_page, out, size, used, locations, std::strlen(locations));
      at += 2;
      continue;
    }
    // Characters are measured in the code page, so a double-byte character is never split. Copying
    // stops at the first character that would leave no room for the terminator, and the text after
    // it is dropped.
    const size_t step = PatCharLength(source.code_page, message + at, length - at);
    if (used + step >= size) break;
    used = PatAppendWhole(source.code_page, out, size, used, message + at, step);
    at += step;
  }
  // strnlen bounds the text field by its array, so a field without a terminator is read only to
  // the array's end.
  if (text_kind == kPatLongText && first.message == kServiceCallStatus)
    PatAppendWhole(source.code_page, out, size, used, first.text, strnlen(first.text, sizeof first.text));
  return 0;
}

uint32_t PatComposeStatusText(const PatTextSource &source, uint32_t device_type, const PrnInfoEx &record,
                              int text_kind, char (&out)[kPatStatusTextSize]) {
  out[0] = '\0';
  // The owner frees the array on every return, including the failures below.
  const ArrayOwner rows{PatCreateArray(sizeof(PatStatusDetail), 4, 1)};
  if (rows.array == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  const PatStatusRequest request{device_type, &record, source.code_page};
  if (PatSelectStatusForText(request, rows.array) != 0) return ERROR_NOT_ENOUGH_MEMORY;
  return PatStatusStringWorker(source, device_type, rows.array, text_kind, out, sizeof out);
}

uint32_t PatLoadTrayName(const PatTextSource &source, uint32_t name_kind, const char *english_name, char *out,
                         size_t size) {
  const uint16_t id = PatTrayNameString(name_kind, english_name);
  // An unknown name is a parameter error, not a missing string as in PatLoadOptionName.
  if (id == 0) return ERROR_INVALID_PARAMETER;
  return PatLoadLocaleString(source, id, out, size);
}

uint32_t PatLoadOptionName(const PatTextSource &source, int32_t option_code, char *out, size_t size) {
  const PatStringTable *table = PatFindStringTable(kPatTableOptions, kPatShortText);
  if (table == nullptr) return PAT_ERROR_MISSING;
  return PatLoadStatusString(source, *table, option_code, out, size);
}
