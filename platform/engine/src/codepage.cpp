// The engine's code-page services, on top of the layer's code pages.
#include <cstring>

#include "plat/engine/codepage.h"
#include "plat/text.h"

extern "C" {

PLATAPI VOID APIENTRY EngGetCurrentCodePage(PUSHORT OemCodePage, PUSHORT AnsiCodePage) {
  if (OemCodePage != nullptr) *OemCodePage = static_cast<USHORT>(GetOEMCP());
  if (AnsiCodePage != nullptr) *AnsiCodePage = static_cast<USHORT>(GetACP());
}

PLATAPI VOID APIENTRY EngUnicodeToMultiByteN(LPSTR MultiByteString, ULONG MaxBytesInMultiByteString,
                                             PULONG BytesInMultiByteString, PWSTR UnicodeString,
                                             ULONG BytesInUnicodeString) {
  ULONG written = 0;
  const ULONG units = UnicodeString == nullptr ? 0 : BytesInUnicodeString / 2;
  const ULONG room = MultiByteString == nullptr ? 0 : MaxBytesInMultiByteString;
  // One character at a time, so that one which does not fit whole ends the
  // output instead of being cut.
  for (ULONG i = 0; i < units && written < room;) {
    const bool pair = i + 1 < units && UnicodeString[i] >= 0xD800 && UnicodeString[i] <= 0xDBFF &&
                      UnicodeString[i + 1] >= 0xDC00 && UnicodeString[i + 1] <= 0xDFFF;
    const int length = pair ? 2 : 1;
    char bytes[8];
    const int n = WideCharToMultiByte(CP_ACP, 0, UnicodeString + i, length, bytes, sizeof(bytes), nullptr, nullptr);
    if (n <= 0 || static_cast<ULONG>(n) > room - written) break;
    std::memcpy(MultiByteString + written, bytes, static_cast<size_t>(n));
    written += static_cast<ULONG>(n);
    i += static_cast<ULONG>(length);
  }
  if (BytesInMultiByteString != nullptr) *BytesInMultiByteString = written;
}

}  // extern "C"
