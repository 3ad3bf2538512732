// UTF-16 text in the device's byte codes, and the length of UTF-16 text.
#pragma once

#include <cstdint>

// The one conversion mode of the driver.
inline constexpr uint32_t kDeviceCodesMode = 0x80;

// Converts sourceBytes bytes of UTF-16 (an odd last byte is ignored) into
// `destination`, which holds two bytes per source character: units below
// 0x80 and U+0080 itself become their own byte, every other unit the
// engine's conversion into the ANSI code page (one or two bytes). → the
// bytes written, no terminator. A mode other than kDeviceCodesMode writes
// nothing.
uint32_t GrUnicodeToDeviceCodes(uint8_t *destination, const char16_t *source, uint32_t sourceBytes, uint32_t mode);
// The 16-bit units before the terminating 0; 0 for null.
uint32_t GrWideStrLen(const char16_t *text);
