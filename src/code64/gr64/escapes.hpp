// The driver's escapes: the standard ones applications send (support
// query, copy count, pass-through data, technology, device units) and the
// private ones through which melvui hands the job strings, authentication
// fields and job texts to a job and asks back a few settings.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plat/types.h"

struct DriverPdev;
struct RecordWriter;

namespace melv::escape {
inline constexpr ULONG kQueryEscSupport = 8;
inline constexpr ULONG kSetCopyCount = 17;
inline constexpr ULONG kPassThrough = 19;
inline constexpr ULONG kGetTechnology = 20;
inline constexpr ULONG kGetDeviceUnits = 42;
inline constexpr ULONG kUserCode = 111;
inline constexpr ULONG kOwnerName = 112;
inline constexpr ULONG kJobPassword = 113;
inline constexpr ULONG kUserId = 114;
inline constexpr ULONG kDocumentName = 115;
inline constexpr ULONG kTelephoneNumber = 116;
inline constexpr ULONG kTelephoneLine = 117;
inline constexpr ULONG kStoredJobPassword = 118;
inline constexpr ULONG kPaperSource = 119;
inline constexpr ULONG kPrintMethod = 120;
inline constexpr ULONG kIniPath = 121;
inline constexpr ULONG kJobTexts = 122;
inline constexpr ULONG kAuthenticationUserName = 123;
inline constexpr ULONG kAuthenticationNetworkKey = 124;
inline constexpr ULONG kAuthenticationPassword = 125;
inline constexpr ULONG kApiUseFlag = 126;
inline constexpr ULONG kCoreBanner = 140;
inline constexpr ULONG kOutputLibraryName = 141;

inline constexpr ULONG kLargestCopyCount = 999;
inline constexpr ULONG kEscapeFailed = 0xFFFFFFFF;
// Escape 121 keeps at most this many characters of the path.
inline constexpr size_t kIniPathMaxChars = 259;
}  // namespace melv::escape

// 1 for the escapes the device answers (19 only while the job is a
// pass-through job), else 0.
ULONG GrIsEscapeSupported(const DriverPdev *device, ULONG code);

// Flushes the buffered records, then writes the bytes raw to the output;
// non-zero when both succeeded. On page 1 of a pass-through job the flush
// drops the records, so the bytes follow the job blocks alone.
int GrWritePassthrough(RecordWriter *writer, const void *bytes, size_t count);
