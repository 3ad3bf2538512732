// The UI resource library of a context, its strings, decimal numbers, the
// decimal comma, bitmap files and value display texts.
#include "core/string_resources.hpp"

#include <cstdint>

#include "core/driver_folder.hpp"
#include "core/hooks.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/setting_predicates.hpp"
#include "plat/files.h"
#include "plat/format.h"
#include "plat/handles.h"
#include "plat/module.h"
#include "plat/resource.h"
#include "plat/text.h"

HMODULE CfgLoadResourceLibrary(SettingsContext *context) {
  if (!context) return nullptr;
  // A loaded library is reused until CfgFreeResourceLibraries clears it.
  if (context->stringModule) return context->stringModule;
  StringState *strings = context->work ? &context->work->strings : nullptr;
  // Inside a CfgResourceLookupOnce scope, a load that already failed is not retried. Outside any
  // scope, every call tries again.
  if (strings && strings->onceDepth && strings->missing) return nullptr;
  const char16_t *path = CfgGetResourceDllPath(context);
  if (path && path[0]) context->stringModule = LoadLibraryW(path);
  // The failure is recorded only while a scope is open, so the mark lasts no longer than that
  // scope.
  if (strings && strings->onceDepth && !context->stringModule) strings->missing = true;
  return context->stringModule;
}

CfgResourceLookupOnce::CfgResourceLookupOnce(SettingsContext *context) : context_(context) {
  // Scopes nest: each one raises the depth. Only a context with a work area is counted.
  if (context_ && context_->work) ++context_->work->strings.onceDepth;
}

CfgResourceLookupOnce::~CfgResourceLookupOnce() {
  if (!context_ || !context_->work) return;
  StringState &strings = context_->work->strings;
  // The missing mark is dropped only when the outermost scope ends, so the first lookup after that
  // tries the load again.
  if (strings.onceDepth && --strings.onceDepth == 0) strings.missing = false;
}

void CfgFreeResourceLibraries(SettingsContext *context) {
  if (!context) return;
  // What the UI made of the libraries' pictures goes before them.
  PictureState *pictures = context->work ? &context->work->pictures : nullptr;
  if (pictures && pictures->release) {
    pictures->release(pictures);
    pictures->release = nullptr;
  }
  // Both handles are cleared afterwards, so the next CfgLoadResourceLibrary loads the library
  // afresh.
  if (context->stringModule) FreeLibrary(context->stringModule);
  if (context->pictureModule) FreeLibrary(context->pictureModule);
  context->stringModule = nullptr;
  context->pictureModule = nullptr;
}

int CfgLoadString(SettingsContext *context, uint32_t id, char16_t *buffer, int capacity, int postFormat) {
  if (!buffer || capacity <= 0) return 0;
  // Cleared first so that every failure leaves an empty string and returns 0.
  buffer[0] = 0;
  HMODULE library = CfgLoadResourceLibrary(context);
  if (!library) return 0;
  if (LoadStringW(library, id, buffer, capacity) <= 0) {
    buffer[0] = 0;
    return 0;
  }
  // The hook may rewrite the text in place, so the length is taken after it runs.
  if (postFormat) CfgGetHooks().postFormatString(context, id, buffer, capacity);
  return lstrlenW(buffer);
}

void CfgFormatDecimal(char16_t *buffer, uint32_t divisor, int32_t value, SettingsContext *context) {
  if (!buffer) return;
  int zeros = 0;
  // Counts the digits after the point by dividing by ten while the divisor is above 1. Divisor 100
  // gives 2; divisor 1 or 0 gives 0.
  for (uint32_t d = divisor; d > 1; d /= 10) ++zeros;
  // The sign goes in front of the whole number, also for -0.5.
  const bool negative = value < 0;
  // Negated in unsigned arithmetic so that the lowest int32 value also gets a magnitude.
  const uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  static constexpr uint32_t kScale[] = {1, 10, 100, 1000, 10000};
  static constexpr const char16_t *kFormats[] = {nullptr, u"%s%u.%01u", u"%s%u.%02u", u"%s%u.%03u",
                                                 u"%s%u.%04u"};
  const char16_t *sign = negative ? u"-" : u"";
  // Example: divisor 100 and value -5 give magnitude 5, 5 / 100 = 0 and 5 % 100 = 5, written as
  // "-0.05". With no digits, or more than four, value is written as a plain integer.
  if (zeros >= 1 && zeros <= 4) {
    const uint32_t scale = kScale[zeros];
    wsprintfW(buffer, kFormats[zeros], sign, static_cast<unsigned>(magnitude / scale),
              static_cast<unsigned>(magnitude % scale));
  } else {
    wsprintfW(buffer, u"%d", static_cast<int>(value));
  }
  // The point becomes a comma for languages that use one.
  if (CfgUsesDecimalComma(context)) CfgUseDecimalComma(buffer);
}

void CfgUseDecimalComma(char16_t *text) {
  if (!text) return;
  int n = lstrlenW(text);
  // Walks back from the end and stops at the last '(', so only dots after it change. "1.5 (2.5)"
  // becomes "1.5 (2,5)", and "12.50" becomes "12,50".
  for (int i = n - 1; i >= 0 && text[i] != u'('; --i) {
    if (text[i] == u'.') text[i] = u',';
  }
}

int CfgOpenBitmapFile(const char16_t *path, HANDLE *file) {
  if (!path || !file) return 0;
  *file = INVALID_HANDLE_VALUE;
  // Opened by its wide path: a narrow copy would lose the characters the
  // system code page lacks and miss the file.
  HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  uint8_t header[18] = {};
  DWORD read = 0;
  // The first 14 bytes are the file header; bytes 14 to 17 are the little-endian size of the info
  // header that follows.
  if (ReadFile(h, header, sizeof header, &read, nullptr) && read == sizeof header) {
    const uint32_t infoSize = header[14] | header[15] << 8 | header[16] << 16 | static_cast<uint32_t>(header[17]) << 24;
    // Only the 40-byte info header is accepted. On success the caller owns the handle, which is
    // positioned just past the 18 bytes read.
    if (infoSize == 40) {
      *file = h;
      return 1;
    }
  }
  // A short read or any other header size closes the file and leaves *file invalid.
  CloseHandle(h);
  return 0;
}

int CfgLoadValueDisplayText(SettingsContext *context, uint16_t item, uint32_t value, char16_t *buffer,
                            int capacity) {
  if (!buffer || capacity <= 0) return 0;
  buffer[0] = 0;
  if (!context || !context->valueDisplays) return 0;
  const ValueNameTable *table = context->valueDisplays;
  for (int16_t i = 0; i < table->count; ++i) {
    const ValueNameEntry &row = table->rows[i];
    // The first row of kind 1 for this item and value gives the text; its option is the string id.
    if (row.item == item && row.kind == 1 && row.value == value) {
      return CfgLoadString(context, row.option, buffer, capacity, 1);
    }
  }
  // When no row matches, buffer stays empty and 0 is returned.
  return 0;
}

namespace {

constexpr int kOptionTextChars = 1025;

// The value types whose option id names a string to write: the texts and
// types 13-15.
bool TakesOptionText(uint32_t type) {
  return type == kTypeNarrow || type == kTypeNarrowText || type == kTypeWide || type == kTypeWideText ||
         (type >= 13 && type <= 15);
}

}  // namespace

// A text item takes the resource string of the option id.
uint64_t CfgSetItemOptionOrText(SettingsContext *context, uint16_t id, uint32_t option) {
  ItemDescriptor *descriptor = CfgFindDescriptor(context, id);
  if (!descriptor) return 0;
  // Other value types write the option number itself.
  if (!TakesOptionText(TypeOfWord(descriptor->sizeWord))) return CfgWriteItemOption(context, descriptor, option);
  char16_t buffer[kOptionTextChars];
  buffer[0] = 0;
  // A missing string leaves the buffer empty, so an empty text is written.
  CfgLoadString(context, option, buffer, kOptionTextChars, 1);
  // The written text is returned as its address in the integer result.
  return reinterpret_cast<uintptr_t>(CfgWriteItemText(context, descriptor, buffer));
}
