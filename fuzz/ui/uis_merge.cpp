// A device mode from an application merged by melvui under any flags word
// (with whatever compact job request its bytes carry), then handed back to
// the caller as after DM_COPY or DM_UPDATE into an output of the driver's
// own size. The first four bytes are the flags word, the fifth picks the
// caller's mode, the rest is the device mode in a block of exactly the size
// it claims. Afterwards the context's device mode must still be the
// driver's own.
#include <stdio.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_bytes.hpp"
#include "core/build_variant.hpp"
#include "core/buffer_fields.hpp"
#include "core/context.hpp"
#include "core/devmode.hpp"
#include "core/hooks.hpp"
#include "core/model_database.hpp"
#include "core/model_types.hpp"
#include "fuzz_printer.hpp"
#include "plat/devmode.h"
#include "ui64/services/settings/settings_transfer.hpp"
#include "ui64/services/devices/ui_devmode_merge.hpp"
#include "ui64/services/devices/ui_devmode_services.hpp"

namespace {

constexpr size_t kHeaderEnd = offsetof(DEVMODEW, dmDriverExtra) + 2;

using melv::fuzz::Get16;

void CheckOwnSize(SettingsContext *context) {
  const uint8_t *d = context->buffer;
  if (Get16(d + offsetof(DEVMODEW, dmSize)) == kPublicDevmodeSize &&
      Get16(d + offsetof(DEVMODEW, dmDriverExtra)) == kPrivateDevmodeSize && CfgIsOwnPrivateSize(d))
    return;
  fprintf(stderr, "not the driver's device mode: dmSize %u, dmDriverExtra %u, private size %u\n",
          Get16(d + offsetof(DEVMODEW, dmSize)), Get16(d + offsetof(DEVMODEW, dmDriverExtra)), CfgBufGetPrivateSize(d));
  __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static melv::fuzz::FuzzPrinter printer = [] {
    CfgSetBuildVariant(CoreVariant::Ui);
    const CoreHooks hooks = UiCoreHooks();
    CfgSetHooks(&hooks);
    return melv::fuzz::OpenFuzzPrinter();
  }();
  if (size < 5 + kHeaderEnd) return 0;
  uint32_t flags;
  std::memcpy(&flags, data, sizeof flags);
  const uint32_t callerMode = data[4] & (kUiCallerUpdate | kUiCallerCopy);
  const uint8_t *bytes = data + 5;
  const size_t length = size - 5;
  const size_t claimed = size_t{Get16(bytes + offsetof(DEVMODEW, dmSize))} +
                         Get16(bytes + offsetof(DEVMODEW, dmDriverExtra));
  if (claimed < kHeaderEnd) return 0;
  auto *incoming = static_cast<uint8_t *>(malloc(claimed));
  auto *output = static_cast<uint8_t *>(malloc(kDevmodeSize));
  if (incoming && output) {
    std::memset(incoming, 0, claimed);
    std::memcpy(incoming, bytes, length < claimed ? length : claimed);
    std::memcpy(printer.context->buffer, printer.fresh.data(), printer.fresh.size());
    UisMergeIncomingDevmode(printer.context, incoming, static_cast<MergeFlags>(flags));
    CheckOwnSize(printer.context);
    SheetState &sheet = printer.context->work->sheet;
    sheet.callerMode = callerMode;
    sheet.input = incoming;
    sheet.output = output;
    UisFillOutputDevmode(printer.context);
    sheet = SheetState{};
    CheckOwnSize(printer.context);
  }
  free(output);
  free(incoming);
  return 0;
}
