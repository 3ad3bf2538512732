// DrvEscape and its table. Escapes come from any application: every input
// is read only within its given size, and an answer is written only when
// the given output holds all of it (an output too small for a required
// answer makes the escape answer 0; an optional one is skipped).
#include "gr64/escapes.hpp"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_types.hpp"
#include "core/settings_context.hpp"
#include "gr64/ddi_entries.hpp"
#include "gr64/device_codes.hpp"
#include "gr64/driver_pdev.hpp"
#include "gr64/job_texts.hpp"
#include "gr64/writer/job_blocks.hpp"
#include "gr64/writer/record_writer.hpp"

namespace {

namespace esc = melv::escape;
namespace item = melv::item;

constexpr char kTechnology[] = "MELV";
constexpr char kCoreBanner[] = "TOBRIK.LIB MASTER 1.66.07";

// A private escape and its item.
struct ItemEscape {
  ULONG code;
  uint16_t item;
};
// The items the text escapes write.
constexpr ItemEscape kTextEscapes[] = {
    {esc::kUserCode, item::kdmUserCode},
    {esc::kOwnerName, item::kdmOwnerName},
    {esc::kJobPassword, item::kdmJOBPassword},
    {esc::kUserId, item::kdmUserID},
    {esc::kDocumentName, item::kdmDocumentName},
    {esc::kTelephoneNumber, item::kdmTelNo},
    {esc::kStoredJobPassword, item::kdmStoredPassword},
    {esc::kAuthenticationUserName, item::wdmAuthenticationUserName},
    {esc::kAuthenticationNetworkKey, item::wdmAuthenticationNetworkKey},
    {esc::kAuthenticationPassword, item::wdmAuthenticationPassword},
};

// The items whose values escapes 119, 120 and 126 report.
constexpr ItemEscape kValueEscapes[] = {
    {esc::kPaperSource, item::dmDefaultSource},
    {esc::kPrintMethod, item::kdmPrnMethod},
    {esc::kApiUseFlag, item::kdmAPIUseFlag},
};

// The bytes of a narrow text input up to its terminator or the input's end.
size_t NarrowLength(const void *input, ULONG inputSize) {
  if (input == nullptr) return 0;
  const void *end = std::memchr(input, 0, inputSize);
  return end != nullptr ? static_cast<size_t>(static_cast<const char *>(end) - static_cast<const char *>(input))
                        : inputSize;
}

// Writes the text into its item cut to the item's size (a text that fills
// the item keeps no terminator, as the store keeps it). The staging buffer
// may hold a password: it is cleared before the frame ends.
void WriteTextItem(SettingsContext *context, uint16_t id, const void *input, ULONG inputSize) {
  ItemDescriptor *descriptor = CfgFindDescriptor(context, id);
  if (descriptor == nullptr) return;
  const size_t size = SizeOfWord(descriptor->sizeWord);
  std::vector<uint8_t> staged(size, 0);
  const size_t length = std::min(NarrowLength(input, inputSize), size);
  if (length > 0) std::memcpy(staged.data(), input, length);
  CfgWriteItemValue(context, descriptor, reinterpret_cast<uintptr_t>(staged.data()));
  explicit_bzero(staged.data(), staged.size());
}

// Escape 117: the decimal text's value.
void WriteTelephoneLine(SettingsContext *context, const void *input, ULONG inputSize) {
  const std::string text(static_cast<const char *>(input), input != nullptr ? NarrowLength(input, inputSize) : 0);
  CfgSetItemValue(context, item::kdmTelLine, static_cast<uint64_t>(static_cast<int64_t>(std::atoi(text.c_str()))));
}

// Escape 121: the wide path up to its terminator within the input, at
// most kIniPathMaxChars characters, into the context's ini path buffer.
void CopyIniPath(SettingsContext *context, const void *input, ULONG inputSize) {
  if (context == nullptr || context->work == nullptr) return;
  char16_t *path = context->work->paths.printerIniPath;
  const size_t units = input != nullptr ? inputSize / sizeof(char16_t) : 0;
  size_t n = 0;
  for (; n < units && n < esc::kIniPathMaxChars; ++n) {
    char16_t unit;
    std::memcpy(&unit, static_cast<const uint8_t *>(input) + n * sizeof unit, sizeof unit);
    if (unit == 0) break;
    path[n] = unit;
  }
  path[n] = 0;
}

// Copies the answer into the output when it holds all of it.
bool Answer(const void *answer, size_t size, PVOID output, ULONG outputSize) {
  if (output == nullptr || outputSize < size) return false;
  std::memcpy(output, answer, size);
  return true;
}

ULONG SetCopyCount(DriverPdev *device, const void *input, ULONG inputSize, PVOID output, ULONG outputSize) {
  uint32_t count = 0;
  if (input == nullptr || inputSize < sizeof count) return esc::kEscapeFailed;
  std::memcpy(&count, input, sizeof count);
  // Compared unsigned: a negative count is as large as any.
  if (count >= esc::kLargestCopyCount) count = esc::kLargestCopyCount;
  if (count == 0) count = 1;
  CfgSetItemValue(device->settings, item::dmCopies, count);
  device->escapeCopies = count;
  Answer(&count, sizeof count, output, outputSize);
  return 1;
}

ULONG PassThrough(DriverPdev *device, const void *input, ULONG inputSize) {
  uint16_t count = 0;
  if (input == nullptr || inputSize < sizeof count) return 0;
  std::memcpy(&count, input, sizeof count);
  // A count beyond the input, or no open document (nothing bound to take
  // the bytes), writes nothing: never answer bytes nobody received.
  if (count > inputSize - sizeof count) return 0;
  if ((device->state.flags & kPdevDocumentOpen) == 0 || device->state.writer.sinkModule == nullptr) return 0;
  if ((device->state.flags & kPdevAborted) != 0) return esc::kEscapeFailed;
  const auto *bytes = static_cast<const uint8_t *>(input) + sizeof count;
  return GrWritePassthrough(&device->state.writer, bytes, count) != 0 ? count : esc::kEscapeFailed;
}

ULONG DeviceUnits(const DriverPdev *device, PVOID output, ULONG outputSize) {
  const bool pageOpen = (device->state.flags & kPdevPageOpen) != 0;
  const int32_t units[4] = {static_cast<int32_t>(device->state.printableWidthDots),
                            static_cast<int32_t>(device->state.printableLengthDots),
                            pageOpen ? device->offsetXDots : 0, pageOpen ? device->offsetYDots : 0};
  return Answer(units, sizeof units, output, outputSize) ? 1 : 0;
}

ULONG OutputLibraryName(const DriverPdev *device, PVOID output, ULONG outputSize) {
  const uint32_t units = GrWideStrLen(device->outputLibraryName);
  std::vector<uint8_t> name(size_t{units} * 2 + 1, 0);
  const uint32_t bytes =
      GrUnicodeToDeviceCodes(name.data(), device->outputLibraryName, units * 2, kDeviceCodesMode);
  name[bytes] = 0;
  return Answer(name.data(), bytes + 1, output, outputSize) ? 1 : 0;
}

ULONG QuerySupport(const DriverPdev *device, const void *input, ULONG inputSize) {
  uint16_t code = 0;
  if (input == nullptr || inputSize < sizeof code) return 0;
  std::memcpy(&code, input, sizeof code);
  if (code == esc::kSetCopyCount) return esc::kLargestCopyCount;
  return GrIsEscapeSupported(device, code);
}

ULONG PrivateEscape(DriverPdev *device, ULONG code, const void *input, ULONG inputSize, PVOID output,
                    ULONG outputSize) {
  SettingsContext *context = device->settings;
  for (const ItemEscape &text : kTextEscapes)
    if (text.code == code) {
      WriteTextItem(context, text.item, input, inputSize);
      return 1;
    }
  for (const ItemEscape &value : kValueEscapes)
    if (value.code == code) {
      const auto answer = static_cast<uint16_t>(CfgGetItemValue(context, value.item));
      Answer(&answer, sizeof answer, output, outputSize);
      return 1;
    }
  if (code == esc::kTelephoneLine) {
    WriteTelephoneLine(context, input, inputSize);
  } else if (code == esc::kIniPath) {
    CopyIniPath(context, input, inputSize);
  } else if (code == esc::kJobTexts && input != nullptr) {
    GrSetJobTexts(GrGetJobTextTable(), input, inputSize / sizeof(JobTextRecord));
  }
  return 1;
}

}  // namespace

ULONG GrIsEscapeSupported(const DriverPdev *device, ULONG code) {
  switch (code) {
    case esc::kQueryEscSupport:
    case esc::kSetCopyCount:
    case esc::kGetTechnology:
    case esc::kGetDeviceUnits:
    case esc::kCoreBanner:
    case esc::kOutputLibraryName:
      return 1;
    case esc::kPassThrough:
      return device != nullptr && device->state.passThrough != 0 ? 1 : 0;
    default:
      return code >= esc::kUserCode && code <= esc::kApiUseFlag ? 1 : 0;
  }
}

int GrWritePassthrough(RecordWriter *writer, const void *bytes, size_t count) {
  return OutWritePassThrough(writer, bytes, count);
}

ULONG APIENTRY DrvEscape(SURFOBJ *surface, ULONG code, ULONG inputSize, PVOID input, ULONG outputSize,
                         PVOID output) {
  DriverPdev *device = GrCheckedSurfacePdev(surface);
  if (device == nullptr || GrIsEscapeSupported(device, code) == 0) return 0;
  switch (code) {
    case esc::kQueryEscSupport:
      return QuerySupport(device, input, inputSize);
    case esc::kSetCopyCount:
      return SetCopyCount(device, input, inputSize, output, outputSize);
    case esc::kPassThrough:
      return PassThrough(device, input, inputSize);
    case esc::kGetTechnology:
      return Answer(kTechnology, sizeof kTechnology, output, outputSize) ? 1 : 0;
    case esc::kGetDeviceUnits:
      return DeviceUnits(device, output, outputSize);
    case esc::kCoreBanner:
      return Answer(kCoreBanner, sizeof kCoreBanner, output, outputSize) ? 1 : 0;
    case esc::kOutputLibraryName:
      return OutputLibraryName(device, output, outputSize);
    default:
      return PrivateEscape(device, code, input, inputSize, output, outputSize);
  }
}
