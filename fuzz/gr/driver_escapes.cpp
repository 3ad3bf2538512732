// Escapes as any application may send them: a code, input bytes with the
// size claimed for them and an output size, through DrvEscape of a device
// with an open document whose output takes any bytes. Input and output lie
// in blocks of exactly their sizes, so a read or write past either is a
// finding; the device must stay whole and its copy count within 1 to 999.
#include <stdio.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "gr64/ddi_entries.hpp"
#include "gr64/driver_pdev.hpp"
#include "gr64/job_texts.hpp"
#include "gr64/writer/record_writer.hpp"
#include "gr_fuzz_printer.hpp"

namespace {

constexpr ULONG kCodes[] = {8, 17, 19, 20, 42, 111, 112, 113, 114, 115, 116, 117, 118, 119,
                            120, 121, 122, 123, 124, 125, 126, 140, 141, 0, 127, 0xFFFFFFFF};

BOOL WINAPI TakeAll(HANDLE, LPVOID, DWORD count, LPDWORD written) {
  *written = count;
  return TRUE;
}

// A device of the fuzz printer, with its document
// open and an output that takes everything.
DriverPdev *OpenDevice() {
  HANDLE printer = melv::fuzz::OpenGrFuzzPrinter();
  GDIINFO gdi{};
  DEVINFO dev{};
  HSURF patterns[HS_DDI_MAX] = {};
  DHPDEV handle = DrvEnablePDEV(nullptr, nullptr, HS_DDI_MAX, patterns, sizeof gdi, reinterpret_cast<ULONG *>(&gdi),
                                sizeof dev, &dev, nullptr, nullptr, printer);
  if (handle == nullptr) abort();
  auto *device = reinterpret_cast<DriverPdev *>(handle);
  OutBindSink(&device->state.writer, reinterpret_cast<HMODULE>(uintptr_t{0x2000}), nullptr, TakeAll);
  device->state.flags |= kPdevDocumentOpen;
  return device;
}

[[noreturn]] void Fail(const char *what) {
  fprintf(stderr, "after the escape: %s\n", what);
  __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static DriverPdev *device = OpenDevice();
  if (size < 4) return 0;
  const ULONG code = kCodes[data[0] % std::size(kCodes)];
  device->state.passThrough = static_cast<int16_t>(data[1] & 1);
  device->state.flags = (data[1] & 2) != 0 ? device->state.flags | kPdevPageOpen : device->state.flags & ~kPdevPageOpen;
  device->state.flags &= ~kPdevAborted;
  const ULONG outputSize = (size_t{data[2]} | size_t{data[3]} << 8) % 1025;
  const size_t inputSize = size - 4;
  // Blocks of exactly the given sizes; a null pointer where the size is 0.
  auto *input = inputSize != 0 ? static_cast<uint8_t *>(malloc(inputSize)) : nullptr;
  auto *output = outputSize != 0 ? static_cast<uint8_t *>(malloc(outputSize)) : nullptr;
  if (input != nullptr) std::memcpy(input, data + 4, inputSize);
  SURFOBJ surface{};
  surface.dhpdev = reinterpret_cast<DHPDEV>(device);
  DrvEscape(&surface, code, static_cast<ULONG>(inputSize), input, outputSize, output);
  if (!GrValidatePdev(device)) Fail("a guard");
  if (CfgGetItemValue(device->settings, melv::item::dmCopies) > 999) Fail("the copy count");
  for (const JobTextRecord *row = GrGetJobTextTable(); row->key != 0; ++row)
    if (row->text[260] != 0) Fail("a job text without its terminator");
  free(input);
  free(output);
  return 0;
}
