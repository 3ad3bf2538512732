// Raw access to fixed places of a settings buffer.
#include "core/buffer_fields.hpp"

#include <cstddef>
#include <cstring>

#include "plat/devmode.h"

namespace {

// Device-mode bytes of the fields read and written here.
constexpr uint32_t kPrivateTag = 349, kPrivateSize = 353, kPrivateVersion = 357;
// Two-byte offsets, counted from the buffer start, to the second and third areas.
constexpr uint32_t kArea2Base = 363, kArea3Base = 365;
// MachineID and DriverType are single bytes, QualityFuncBits is two bytes and FrontFunc is four,
// as their accessors below read them.
constexpr uint32_t kMachineID = 368, kQualityFuncBits = 576, kDriverType = 811, kFrontFunc = 852;
// Hidden2FuncBits and SupportFunc2Bits are four-byte words, and LockPrnMethod is one byte.
constexpr uint32_t kHidden2FuncBits = 896, kSupportFunc2Bits = 1020, kLockPrnMethod = 1178;
// One byte each, at consecutive offsets. SetByte keeps only the low 8 bits, so 257 is stored as 1.
constexpr uint32_t kSVInstalled = 1218, kCallSrc = 1219, kOSKind = 1220, kBatchInst = 1221, kPrintLog = 1222,
                   kBiDirect = 1223, kNoPermission = 1224, kPresentUIMode = 1225, kBidiSupport = 1226,
                   kServerClientMode = 1227, kUserCodeFIX = 1228, kUserCodeGet = 1229, kJBInstalled = 1230,
                   kPropertyType = 1231, kUserCodeDLL = 1232, kTSE = 1233, kAdmin = 1234, kBidiFunc = 1235;

// A null context gives a null buffer, and every accessor below then reads 0 or writes nothing.
uint8_t *Current(SettingsContext *context) { return context ? context->buffer : nullptr; }

// width is 1, 2 or 4 here, and the bytes land in a zeroed word, so a 2-byte field reads
// zero-extended. A null buffer reads as 0, the same as a stored 0.
uint32_t Read(const uint8_t *buffer, uint32_t at, size_t width) {
  if (!buffer) return 0;
  uint32_t value = 0;
  std::memcpy(&value, buffer + at, width);  // little-endian, as the device mode is
  return value;
}

// Stores the low width bytes of value and drops the upper ones.
void Write(uint8_t *buffer, uint32_t at, size_t width, uint32_t value) {
  if (buffer) std::memcpy(buffer + at, &value, width);
}

uint32_t GetByte(const uint8_t *buffer, uint32_t at) { return Read(buffer, at, 1); }
void SetByte(uint8_t *buffer, uint32_t at, uint32_t value) { Write(buffer, at, 1, value & 0xffu); }

// Changes only the bits in bit, taking their new state from the same bits of value. With bit 0x2,
// value 2 sets the bit and value 1 clears it.
void SetSupportBit(uint8_t *buffer, uint32_t bit, uint32_t value) {
  uint32_t word = Read(buffer, kSupportFunc2Bits, 4);
  Write(buffer, kSupportFunc2Bits, 4, (word & ~bit) | (value & bit));
}

}  // namespace

uint8_t *CfgGetSettingsBuffer(SettingsContext *context) { return Current(context); }

// The private part starts dmSize bytes past the device mode's start, with dmSize read as a WORD
// from the public header.
uint8_t *CfgGetPrivateDevmodeOf(uint8_t *devmode) {
  return devmode ? devmode + Read(devmode, offsetof(DEVMODEW, dmSize), sizeof(WORD)) : nullptr;
}

uint8_t *CfgGetPrivateDevmode(SettingsContext *context) { return CfgGetPrivateDevmodeOf(Current(context)); }

// The area starts at the buffer plus the offset stored at kArea2Base, so an offset of 1300 points
// 1300 bytes in.
uint8_t *CfgGetArea2(SettingsContext *context) {
  uint8_t *buffer = Current(context);
  return buffer ? buffer + Read(buffer, kArea2Base, 2) : nullptr;
}

uint8_t *CfgGetArea3(SettingsContext *context) {
  uint8_t *buffer = Current(context);
  return buffer ? buffer + Read(buffer, kArea3Base, 2) : nullptr;
}

// Four-byte fields read from any buffer, giving 0 when the buffer is null.
uint32_t CfgBufGetPrivateTag(const uint8_t *buffer) { return Read(buffer, kPrivateTag, 4); }
uint32_t CfgBufGetPrivateSize(const uint8_t *buffer) { return Read(buffer, kPrivateSize, 4); }
uint32_t CfgBufGetPrivateVersion(const uint8_t *buffer) { return Read(buffer, kPrivateVersion, 4); }

// The environment bytes: one line per accessor the libraries use.
#define MELV_ENV_SET(Name) \
  void CfgSet##Name(SettingsContext *context, uint32_t value) { SetByte(Current(context), k##Name, value); }
#define MELV_ENV_GET(Name) \
  uint32_t CfgGet##Name(SettingsContext *context) { return GetByte(Current(context), k##Name); }
// The CfgBuf pair works on a raw buffer of the caller's choosing instead of the context's current
// one.
#define MELV_ENV_BUF(Name)                                                                   \
  void CfgBufSet##Name(uint8_t *buffer, uint32_t value) { SetByte(buffer, k##Name, value); } \
  uint32_t CfgBufGet##Name(const uint8_t *buffer) { return GetByte(buffer, k##Name); }

// Each line defines just the accessor it names. A field with no MELV_ENV_GET line, such as
// SVInstalled, has no context getter here.
MELV_ENV_SET(SVInstalled)
MELV_ENV_SET(CallSrc)
MELV_ENV_GET(CallSrc)
MELV_ENV_BUF(CallSrc)
MELV_ENV_SET(OSKind)
MELV_ENV_GET(OSKind)
MELV_ENV_BUF(OSKind)
MELV_ENV_SET(BatchInst)
MELV_ENV_BUF(BatchInst)
MELV_ENV_SET(PrintLog)
MELV_ENV_BUF(PrintLog)
MELV_ENV_SET(BiDirect)
MELV_ENV_BUF(BiDirect)
MELV_ENV_SET(NoPermission)
MELV_ENV_BUF(NoPermission)
MELV_ENV_SET(PresentUIMode)
MELV_ENV_SET(BidiSupport)
MELV_ENV_SET(ServerClientMode)
MELV_ENV_GET(ServerClientMode)
MELV_ENV_BUF(ServerClientMode)
MELV_ENV_SET(UserCodeFIX)
MELV_ENV_SET(UserCodeGet)
MELV_ENV_SET(JBInstalled)
MELV_ENV_SET(PropertyType)
MELV_ENV_BUF(PropertyType)
MELV_ENV_SET(UserCodeDLL)
MELV_ENV_SET(TSE)
MELV_ENV_GET(TSE)
MELV_ENV_BUF(TSE)
MELV_ENV_SET(Admin)
MELV_ENV_GET(Admin)
MELV_ENV_BUF(Admin)
MELV_ENV_SET(BidiFunc)
MELV_ENV_GET(BidiFunc)
MELV_ENV_BUF(BidiFunc)

#undef MELV_ENV_SET
#undef MELV_ENV_GET
#undef MELV_ENV_BUF

void CfgBufSetFrontFunc(uint8_t *buffer, uint32_t value) { Write(buffer, kFrontFunc, 4, value); }
uint32_t CfgBufGetFrontFunc(const uint8_t *buffer) { return Read(buffer, kFrontFunc, 4); }
// Only the low 16 bits are kept, matching the field's two bytes.
void CfgBufSetQualityFuncBits(uint8_t *buffer, uint32_t value) { Write(buffer, kQualityFuncBits, 2, value & 0xffffu); }
uint32_t CfgBufGetQualityFuncBits(const uint8_t *buffer) { return Read(buffer, kQualityFuncBits, 2); }
void CfgBufSetHidden2FuncBits(uint8_t *buffer, uint32_t value) { Write(buffer, kHidden2FuncBits, 4, value); }
uint32_t CfgBufGetHidden2FuncBits(const uint8_t *buffer) { return Read(buffer, kHidden2FuncBits, 4); }
// Job-complete is bit 0x1 and job-error is bit 0x2. Since SetSupportBit masks value with the bit,
// value 1 sets job-complete but clears job-error.
void CfgBufSetJobCompleteSupport(uint8_t *buffer, uint32_t value) { SetSupportBit(buffer, 0x1, value); }
void CfgBufSetJobErrSupport(uint8_t *buffer, uint32_t value) { SetSupportBit(buffer, 0x2, value); }
uint32_t CfgBufGetSupportFunc2Bits(const uint8_t *buffer) { return Read(buffer, kSupportFunc2Bits, 4); }
void CfgBufSetLockPrnMethod(uint8_t *buffer, uint32_t value) { SetByte(buffer, kLockPrnMethod, value); }
uint32_t CfgBufGetLockPrnMethod(const uint8_t *buffer) { return GetByte(buffer, kLockPrnMethod); }
// Only readers exist here for these bytes.
uint32_t CfgBufGetMachineID(const uint8_t *buffer) { return GetByte(buffer, kMachineID); }
uint32_t CfgBufGetDriverType(const uint8_t *buffer) { return GetByte(buffer, kDriverType); }
