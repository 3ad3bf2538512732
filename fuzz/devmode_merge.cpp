// A device mode from an application, another user or an older driver,
// merged into a settings context of the test printer under any flags word
// in each of the three driver libraries. The first four bytes are the flags
// word, the rest the device mode, in a block of exactly the size its own
// dmSize and dmDriverExtra claim (the callers' contract). After every merge
// the context's device mode must still be the driver's: its private tag,
// sizes and area bases.
#include <stdio.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/build_variant.hpp"
#include "core/buffer_fields.hpp"
#include "core/context.hpp"
#include "core/devmode_merge.hpp"
#include "core/model_database.hpp"
#include "core/model_types.hpp"
#include "file_helpers.hpp"
#include "plat/devmode.h"
#include "plat/testing.h"
#include "spooler_helpers.hpp"

namespace {

constexpr size_t kHeaderEnd = offsetof(DEVMODEW, dmDriverExtra) + 2;

struct Printer {
  HANDLE handle = nullptr;
  SettingsContext *context = nullptr;
  std::vector<uint8_t> fresh;  // the context's settings as opened
};

// The test printer of a fresh state root with the model's description, and
// a context on it.
Printer OpenPrinter() {
  Printer p;
  std::string root = (std::filesystem::temp_directory_path() / "melvfuzz.XXXXXX").string();
  if (::mkdtemp(root.data()) == nullptr) abort();
  PlatTestSetRoot(root.c_str());
  CfgLibraryAttach();
  melv::test::add_test_printer(melv::test::TestPrinter{});
  OpenPrinterW(u"Kestro A", &p.handle, nullptr);
  const std::vector<BYTE> driver = melv::test::driver_info(p.handle, 3);
  if (driver.empty()) abort();
  const std::u16string path = reinterpret_cast<const DRIVER_INFO_3W *>(driver.data())->pDriverPath;
  std::ifstream in(MELV_MODEL_DESCRIPTION, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  melv::test::put_file((path.substr(0, path.rfind(u'\\') + 1) + u"melv.mdd").c_str(), text);
  p.context = CfgOpenContext(p.handle, p.handle, nullptr, kModeCommandString);
  if (!p.context) abort();
  p.fresh.assign(p.context->buffer, p.context->buffer + kSettingsBufferSize);
  return p;
}

uint16_t Get16(const uint8_t *at) {
  uint16_t v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// The driver's own shape, which no incoming device mode may change.
void CheckShape(SettingsContext *context) {
  const uint8_t *d = context->buffer;
  const bool own = Get16(d + offsetof(DEVMODEW, dmSize)) == kPublicDevmodeSize &&
                   Get16(d + offsetof(DEVMODEW, dmDriverExtra)) == kPrivateDevmodeSize &&
                   CfgBufGetPrivateTag(d) == CfgGetConstant(context, ConstantSlot::PrivateTag) &&
                   CfgBufGetPrivateSize(d) == kPrivateDevmodeSize;
  bool bases = true;
  for (int area = 1; area <= 3; ++area) bases = bases && Get16(d + kAreaBaseField[area]) == kAreaBase[area];
  if (own && bases) return;
  fprintf(stderr, "not the driver's device mode: dmSize %u, dmDriverExtra %u, tag %#x, private size %u, bases %u %u %u\n",
          Get16(d + offsetof(DEVMODEW, dmSize)), Get16(d + offsetof(DEVMODEW, dmDriverExtra)), CfgBufGetPrivateTag(d),
          CfgBufGetPrivateSize(d), Get16(d + kAreaBaseField[1]), Get16(d + kAreaBaseField[2]), Get16(d + kAreaBaseField[3]));
  __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Printer printer = OpenPrinter();
  if (size < 4 + kHeaderEnd) return 0;
  uint32_t flags;
  std::memcpy(&flags, data, sizeof flags);
  const uint8_t *bytes = data + 4;
  const size_t length = size - 4;
  const size_t claimed = size_t{Get16(bytes + offsetof(DEVMODEW, dmSize))} +
                         Get16(bytes + offsetof(DEVMODEW, dmDriverExtra));
  // A device mode too small to hold its own sizes is no device mode.
  if (claimed < kHeaderEnd) return 0;
  auto *incoming = static_cast<uint8_t *>(malloc(claimed));
  if (!incoming) return 0;
  std::memset(incoming, 0, claimed);
  std::memcpy(incoming, bytes, length < claimed ? length : claimed);
  for (CoreVariant variant : {CoreVariant::Exc, CoreVariant::Ui, CoreVariant::Gr}) {
    CfgSetBuildVariant(variant);
    std::memcpy(printer.context->buffer, printer.fresh.data(), printer.fresh.size());
    CfgMergeIncomingDevmode(printer.context, incoming, flags);
    CheckShape(printer.context);
  }
  free(incoming);
  return 0;
}
