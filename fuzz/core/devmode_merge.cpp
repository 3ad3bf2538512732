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
#include <string>
#include <vector>

#include "fuzz_bytes.hpp"
#include "core/build_variant.hpp"
#include "core/buffer_fields.hpp"
#include "core/context.hpp"
#include "core/devmode_merge.hpp"
#include "core/model_database.hpp"
#include "core/model_types.hpp"
#include "plat/devmode.h"
#include "plat/testing.h"
#include "fuzz_printer.hpp"

namespace {

constexpr size_t kHeaderEnd = offsetof(DEVMODEW, dmDriverExtra) + 2;

using melv::fuzz::Get16;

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
  static melv::fuzz::FuzzPrinter printer = melv::fuzz::OpenFuzzPrinter();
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
    CfgMergeIncomingDevmode(printer.context, incoming, static_cast<MergeFlags>(flags));
    CheckShape(printer.context);
  }
  free(incoming);
  return 0;
}
