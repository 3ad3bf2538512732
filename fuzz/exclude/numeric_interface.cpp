// A caller of the numeric interface driving one session of the test printer
// at interface version 16: the input is a run of steps, each a kind byte and
// its arguments, that ask capability codes (counted with a null buffer,
// then filled into a buffer of exactly the room the count asked for), build
// and free the all-capabilities block, rebuild the device mode by any
// flags, and merge an incoming device mode made of input bytes, in a block
// of exactly the size its own dmSize and dmDriverExtra claim. Each input
// starts from the session's settings as opened.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/model_types.hpp"
#include "fuzz_printer.hpp"
#include "melvexc/melvexc.h"
#include "numeric/numeric_interface.hpp"
#include "plat/devmode.h"
#include "file_helpers.hpp"

namespace {

constexpr size_t kHeaderEnd = offsetof(DEVMODEW, dmDriverExtra) + 2;
constexpr size_t kWidestEntry = 260;  // the widest list entry: a 260-byte name

struct Session {
  melv::fuzz::FuzzPrinter printer;
  uint32_t handle = 0;
};

// The driver data ini names version 16, so every code has its record.
Session Open() {
  Session s;
  s.printer = melv::fuzz::OpenFuzzPrinter();
  const std::vector<BYTE> driver = melv::test::driver_info(s.printer.handle, 3);
  if (driver.empty()) abort();
  const std::u16string path = reinterpret_cast<const DRIVER_INFO_3W *>(driver.data())->pDriverPath;
  const std::u16string ini = path.substr(0, path.rfind(u'\\') + 1) + u"melvdata.ini";
  if (!melv::test::put_file(ini.c_str(), "[MELVAPI]\nMELVAPIVer=16\nMELVAPIFunc1=7\n")) abort();
  s.handle = ApiEnable("Kestro A");
  const MelvDrvCaller caller = {0, MELVDRV_VERSION_MAX};
  if (s.handle == 0 || ApiInit(s.handle, &caller) != 1) abort();
  return s;
}

class Input {
 public:
  Input(const uint8_t *data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t word() { return static_cast<uint16_t>(byte() | byte() << 8); }
  uint32_t dword() { return word() | static_cast<uint32_t>(word()) << 16; }
  const uint8_t *rest(size_t *n) {
    *n = size_ - at_;
    const uint8_t *p = data_ + at_;
    at_ = size_;
    return p;
  }

 private:
  const uint8_t *data_;
  size_t size_;
  size_t at_ = 0;
};

// A code of every range: 0-127 and 257-282 by the word, else the others.
uint32_t CodeOf(uint16_t word) {
  static const uint32_t kOther[] = {MELVDRV_CAP_MACHINE_COLOR, 283, 0xFFFF, 0x80000003u};
  const uint32_t n = word % 160;
  if (n < 128) return n;
  if (n < 154) return 257 + (n - 128);
  return kOther[n % 4];
}

void AskCode(uint32_t handle, uint32_t code, bool fill) {
  const int32_t count = ApiGetCaps(handle, code, nullptr);
  if (!fill || count <= 0 || count > 4096) return;
  // Exactly the room of `count` entries of the widest form.
  auto *room = static_cast<uint8_t *>(malloc(static_cast<size_t>(count) * kWidestEntry));
  if (!room) return;
  ApiGetCaps(handle, code, room);
  free(room);
}

void BuildBlock(uint32_t handle) {
  const int32_t block = ApiGetCaps(handle, MELVDRV_CAP_ALL, nullptr);
  if (block != 0) ApiGetCaps(handle, MELVDRV_CAP_FREE_ALL, reinterpret_cast<void *>(static_cast<uintptr_t>(block)));
}

void Merge(uint32_t handle, Input &in) {
  size_t length = 0;
  const uint8_t *bytes = in.rest(&length);
  if (length < kHeaderEnd) return;
  uint16_t size, extra;
  std::memcpy(&size, bytes + offsetof(DEVMODEW, dmSize), sizeof size);
  std::memcpy(&extra, bytes + offsetof(DEVMODEW, dmDriverExtra), sizeof extra);
  const size_t claimed = size_t{size} + extra;
  if (claimed < kHeaderEnd) return;
  auto *incoming = static_cast<uint8_t *>(calloc(1, claimed));
  if (!incoming) return;
  std::memcpy(incoming, bytes, length < claimed ? length : claimed);
  uint8_t out[kDevmodeSize];
  ApiGetDevmodeEx(handle, MELVDRV_DEVMODE_MERGE, out, incoming);
  free(incoming);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Session session = Open();
  SettingsContext *context = ApiFindSession(session.handle)->context;
  std::memcpy(context->buffer, session.printer.fresh.data(), session.printer.fresh.size());
  Input in(data, size);
  for (int steps = 0; !in.empty() && steps < 16; ++steps) {
    const uint8_t kind = in.byte();
    switch (kind % 5) {
      case 0: AskCode(session.handle, CodeOf(in.word()), false); break;
      case 1: AskCode(session.handle, CodeOf(in.word()), true); break;
      case 2: BuildBlock(session.handle); break;
      case 3: ApiGetDevmode(session.handle, in.byte(), nullptr); break;
      case 4: Merge(session.handle, in); break;
    }
  }
  return 0;
}
