// DrvResetPDEV and the device-mode merge of a reset. The new device takes
// the old one's output binding but starts with its own empty record
// buffer: the host disables the old device at once, so nothing of the new
// one may point into the old record. The old device forgets the binding,
// the filter interface and the colour-transform pair it handed over, so
// its disable neither closes the job's output nor releases handles the
// new device holds.
#include "gr64/device_reset.hpp"

#include <strings.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "core/item_bytes.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/model_types.hpp"
#include "gr64/allocation_pool.hpp"
#include "gr64/color_transforms.hpp"
#include "gr64/ddi_entries.hpp"
#include "gr64/driver_pdev.hpp"
#include "gr64/text/glyph_cache.hpp"
#include "gr64/writer/record_writer.hpp"

namespace {

namespace item = melv::item;

// How many bytes a reset copies for each field: the item's own width (only its bit, for a bit
// item), one byte, or two bytes from the item's place.
enum class Width : uint8_t { item, byte, word };

struct ResetField {
  uint16_t id;
  Width width;
};

// Always copied first, before the output paper size is tested.
constexpr ResetField kLeadingFields[] = {
    {item::kdmExtPrintArea, Width::item}, {item::dmOrientation, Width::item}, {item::dmPaperSize, Width::item},
    {item::dmCopies, Width::item},        {item::kdmScaleH, Width::item},     {item::kdmScaleV, Width::item},
};
// Only while the old device mode's output paper size is the cover size.
constexpr ResetField kOutputPaperFields[] = {
    {item::kdmOutPaperSize, Width::item}, {item::dmDefaultSource, Width::item}, {item::dmMediaType, Width::item},
    {item::kdmMediaType, Width::item},    {item::kdmOutputTrayID, Width::item},
};
// Copied after the conditional output paper group, whatever its outcome.
constexpr ResetField kTrailingFields[] = {
    {item::kdmImagePrint, Width::item},         {item::kdmColorProcess, Width::item},
    {item::kdmExtOutputEMFSpool, Width::item},  {item::kdmColorMatching, Width::item},
    {item::kdmColorMatchingMode, Width::item},  {item::kdmICMType, Width::item},
    {item::kdmICMIntent, Width::item},          {item::kdmAdjustMode, Width::item},
    {item::kdmAdjustObject, Width::item},       {item::kdmColorMode, Width::item},
    {item::kdmCharBlack, Width::byte},          {item::kdmAutoCorrectPhoto, Width::item},
    {item::kdmDitherType, Width::item},         {item::kdmBrightness, Width::item},
    {item::kdmContrast, Width::item},           {item::kdmSaturation, Width::item},
    {item::kdmColorBalanceR, Width::item},      {item::kdmColorBalanceG, Width::item},
    {item::kdmColorBalanceB, Width::item},      {item::kdmPlaneUseCMYKCyan, Width::byte},
    {item::kdmDstResolutionBoth, Width::item},  {item::kdmQualityFunc168Line, Width::word},
    {item::kdmUseUserMacro, Width::byte},       {item::kdmPrintMacro, Width::item},
    {item::kdmBalanceMacro, Width::item},       {item::kdmUserPrintMacro, Width::item},
    {item::kdmTTFont, Width::item},             {item::kdmResBorder, Width::item},
    {item::kdmSmoothing, Width::item},          {item::kdmExtOutputprinterSide, Width::item},
    {item::kdmCosmeticLine, Width::item},       {item::kdmFuncSelectTonerSave, Width::item},
    {item::kdmTonerSave, Width::item},          {item::kdmTonerSaveDensityType, Width::item},
    {item::kdmTonerSaveDensityText, Width::item}, {item::kdmTonerSaveDensityLine, Width::item},
    {item::kdmTonerSaveDensityImage, Width::item},
};
// Compared with the destination's kdmOutPaperSize. The leading fields do not touch it, so the test
// sees the old device mode's value.
constexpr uint32_t kCoverOutputPaperSize = 1024;

// Only the header through dmDriverExtra is copied into a local DEVMODEW, so the caller must supply
// at least that many bytes. The total is dmSize plus the private bytes: a dmSize of 220 with 1000
// extra gives 1220.
size_t DevmodeBytes(const uint8_t *devmode) {
  DEVMODEW head;
  std::memcpy(&head, devmode, offsetof(DEVMODEW, dmDriverExtra) + sizeof head.dmDriverExtra);
  return size_t{head.dmSize} + head.dmDriverExtra;
}

// A settings-sized copy, zero past the device mode's own bytes, so item
// places are never read beyond what was given.
std::vector<uint8_t> Padded(const uint8_t *devmode, size_t size) {
  // At least kSettingsBufferSize bytes long; a larger device mode is kept whole.
  std::vector<uint8_t> padded(std::max<size_t>(size, kSettingsBufferSize), 0);
  std::memcpy(padded.data(), devmode, size);
  return padded;
}

// ItemBytes finds the item's place in each buffer. If either place is null, nothing is copied.
void CopyField(const ItemDescriptor *descriptor, Width width, uint8_t *destination, const uint8_t *source) {
  uint8_t *to = melv::items::ItemBytes(destination, descriptor);
  const uint8_t *from = melv::items::ItemBytes(const_cast<uint8_t *>(source), descriptor);
  if (to == nullptr || from == nullptr) return;
  const uint32_t type = TypeOfWord(descriptor->sizeWord);
  const bool bit = IsBitType(type);
  // For bit types, k is the bit's index from the item's place. So k = 11 means mask 0x08 in byte
  // 1, and only that destination bit changes.
  const uint32_t k = bit ? type - kTypeFirstBit : 0;
  if (bit && width == Width::item) {
    const auto mask = static_cast<uint8_t>(1u << (k % 8));
    to[k / 8] = static_cast<uint8_t>((to[k / 8] & ~mask) | (from[k / 8] & mask));
    return;
  }
  // A non-bit item copies from its own place. A bit item given byte or word width copies the whole
  // byte or two bytes holding its bit. A copy that would run past kSettingsBufferSize is dropped
  // entirely, not shortened.
  const size_t offset = k / 8;
  const size_t count = width == Width::byte ? 1 : width == Width::word ? 2 : melv::items::AccessWidth(descriptor);
  if (to + offset + count > destination + kSettingsBufferSize) return;
  std::memcpy(to + offset, from + offset, count);
}

void CopyFields(SettingsContext *context, const ResetField *fields, size_t count, uint8_t *destination,
                const uint8_t *source) {
  for (size_t n = 0; n < count; ++n)
    CopyField(CfgFindDescriptor(context, fields[n].id), fields[n].width, destination, source);
}

// The job name in the new device's pool.
void CopyJobName(DriverPdev *to, const DriverPdev *from) {
  // Nothing changes when there is no name, the length is negative or the allocation fails. The new
  // device's earlier name is freed only once its replacement exists.
  if (from->jobName == nullptr || from->jobNameLength < 0) return;
  const auto length = static_cast<size_t>(from->jobNameLength);
  auto *name = static_cast<char *>(GrPoolAlloc(to->state.pool, length + 1));
  if (name == nullptr) return;
  std::memcpy(name, from->jobName, length);
  name[length] = 0;
  GrPoolFree(to->state.pool, to->jobName);
  to->jobName = name;
  to->jobNameLength = from->jobNameLength;
}

}  // namespace

// Both device modes must reach past dmPrintQuality and hold a whole DEVMODEW, and b may not be
// shorter than a. Then dmColor, dmPrintQuality and the duplex item must match. Duplex is read from
// zero-padded copies, so a place past either end reads as zeros.
int GrDevmodesCompatible(SettingsContext *context, const uint8_t *a, const uint8_t *b) {
  if (a == nullptr || b == nullptr) return 0;
  const size_t sizeA = DevmodeBytes(a), sizeB = DevmodeBytes(b);
  if (sizeA < offsetof(DEVMODEW, dmPrintQuality) + sizeof(short) ||
      sizeB < offsetof(DEVMODEW, dmPrintQuality) + sizeof(short) || sizeB < sizeA)
    return 0;
  DEVMODEW left, right;
  std::memcpy(&left, a, std::min(sizeA, sizeof left));
  std::memcpy(&right, b, std::min(sizeB, sizeof right));
  if (sizeA < sizeof left || sizeB < sizeof right) return 0;
  if (left.dmColor != right.dmColor || left.dmPrintQuality != right.dmPrintQuality) return 0;
  const ItemDescriptor *duplex = CfgFindDescriptor(context, item::kdmFuncSelectDuplex);
  const std::vector<uint8_t> paddedA = Padded(a, sizeA), paddedB = Padded(b, sizeB);
  return CfgReadBufferItemValue(const_cast<uint8_t *>(paddedA.data()), duplex) ==
                 CfgReadBufferItemValue(const_cast<uint8_t *>(paddedB.data()), duplex)
             ? 1
             : 0;
}

// Always returns 1. A field whose descriptor or place cannot be found is skipped on its own.
int GrCopyDevmodeFields(SettingsContext *context, uint8_t *destination, const uint8_t *source) {
  CopyFields(context, kLeadingFields, std::size(kLeadingFields), destination, source);
  const ItemDescriptor *outPaper = CfgFindDescriptor(context, item::kdmOutPaperSize);
  if (CfgReadBufferItemValue(destination, outPaper) == kCoverOutputPaperSize)
    CopyFields(context, kOutputPaperFields, std::size(kOutputPaperFields), destination, source);
  CopyFields(context, kTrailingFields, std::size(kTrailingFields), destination, source);
  return 1;
}

int GrMergeResetDevmode(SettingsContext *context, AllocationPool *pool, const uint8_t *oldDevmode,
                        uint8_t **newDevmode) {
  // An incompatible pair returns 0 before anything is allocated, leaving *newDevmode as it was.
  if (newDevmode == nullptr || GrDevmodesCompatible(context, oldDevmode, *newDevmode) == 0) return 0;
  const size_t oldSize = DevmodeBytes(oldDevmode);
  // The result is the old device mode with the new one's listed fields laid over it. It is at
  // least as long as the old one and as the settings' own device mode size.
  const size_t kept = std::max<size_t>(oldSize, CfgGetDevmodeSize());
  std::vector<uint8_t> working = Padded(oldDevmode, oldSize);
  const std::vector<uint8_t> incoming = Padded(*newDevmode, DevmodeBytes(*newDevmode));
  GrCopyDevmodeFields(context, working.data(), incoming.data());
  auto *merged = static_cast<uint8_t *>(GrPoolAlloc(pool, kept));
  // On allocation failure *newDevmode is kept. The previous one is freed only after the merged
  // copy is filled.
  if (merged == nullptr) return 0;
  std::memcpy(merged, working.data(), kept);
  GrPoolFree(pool, *newDevmode);
  *newDevmode = merged;
  return 1;
}

void GrCopyJobItems(SettingsContext *destination, SettingsContext *source) {
  static constexpr uint16_t kJobItems[] = {
      item::kdmUserCode, item::kdmOwnerName, item::kdmJOBPassword,      item::kdmUserID,
      item::kdmDocumentName, item::kdmTelNo, item::kdmTelLine,          item::kdmStoredPassword,
      item::wdmAuthenticationUserName, item::wdmAuthenticationNetworkKey, item::wdmAuthenticationPassword,
  };
  for (const uint16_t id : kJobItems) {
    ItemDescriptor *to = CfgFindDescriptor(destination, id);
    const ItemDescriptor *from = CfgFindDescriptor(source, id);
    if (to == nullptr || from == nullptr) continue;
    const uint64_t value = CfgReadItemValue(source, from);
    const uint32_t type = TypeOfWord(from->sizeWord);
    // Types up to kTypeU32Unsigned, and bit types, count as numbers and are written across
    // directly. Every other type is text, whose value is a pointer to its bytes.
    const bool number = type <= kTypeU32Unsigned || IsBitType(type);
    if (number) {
      CfgWriteItemValue(destination, to, value);
      continue;
    }
    // Texts go through a buffer of the destination's size, cleared after.
    std::vector<uint8_t> staged(SizeOfWord(to->sizeWord), 0);
    const auto *bytes = reinterpret_cast<const uint8_t *>(static_cast<uintptr_t>(value));
    // The staging buffer is zero-filled and sized for the destination. At most the smaller item
    // size is copied, so a longer source is cut and a shorter one padded with zeros.
    if (bytes != nullptr) std::memcpy(staged.data(), bytes, std::min<size_t>(staged.size(), SizeOfWord(from->sizeWord)));
    CfgWriteItemValue(destination, to, reinterpret_cast<uintptr_t>(staged.data()));
    // explicit_bzero is not removed by the optimiser, as a plain memset of a buffer about to die
    // can be.
    explicit_bzero(staged.data(), staged.size());
  }
}

BOOL APIENTRY DrvResetPDEV(DHPDEV oldHandle, DHPDEV newHandle) {
  DriverPdev *old = GrCheckedPdev(oldHandle);
  // The new handle is checked only once the old one has passed.
  DriverPdev *next = old != nullptr ? GrCheckedPdev(newHandle) : nullptr;
  if (old == nullptr || next == nullptr) return FALSE;
  // The application's colour transforms live on with the new device, with
  // or without an open document.
  if (!GrMoveColorTransforms(old, next)) return FALSE;
  PdevWriterState &from = old->state;
  PdevWriterState &to = next->state;
  // Without an open document only the colour transforms move; output, filter and job data stay
  // with their own devices.
  if ((from.flags & kPdevDocumentOpen) == 0) return TRUE;
  // Records still buffered in the old writer go out through the old binding before it is handed
  // over. If that fails the reset fails, with the colour transforms already on the new device.
  if (OutFlush(&from.writer) == 0) return FALSE;
  to.pageCount = from.pageCount;
  // Both devices are marked as carrying the document; the new one is also marked open and
  // continues the old page count.
  from.flags |= kPdevCarriedDocument;
  to.flags |= kPdevCarriedDocument | kPdevDocumentOpen;
  next->jobId = old->jobId;
  // The output binding moves; the new device keeps its own empty buffer.
  RecordWriter &oldWriter = from.writer;
  to.writer.sinkModule = oldWriter.sinkModule;
  to.writer.sinkHandle = oldWriter.sinkHandle;
  to.writer.sinkWrite = oldWriter.sinkWrite;
  to.writer.filterWrite = oldWriter.filterWrite;
  // The sink fields are copied before the old writer is unbound. The new writer's buffer is left
  // as it was.
  OutUnbindSink(&oldWriter);
  next->filterActive = old->filterActive;
  next->filterInterface = old->filterInterface;
  next->filterGetInterface = old->filterGetInterface;
  next->filterDisposeInterface = old->filterDisposeInterface;
  // Clearing the old fields after copying leaves only the new device holding the filter interface
  // and its functions.
  old->filterActive = 0;
  old->filterInterface = nullptr;
  old->filterGetInterface = nullptr;
  old->filterDisposeInterface = nullptr;
  CopyJobName(next, old);
  // Job items such as names and passwords are copied only in raster mode.
  if (GrIsRasterMode(next)) GrCopyJobItems(next->settings, old->settings);
  // The old glyph cache is reset, while the new device continues the old page serial.
  GrResetGlyphCache(old);
  next->glyphPageSerial = old->glyphPageSerial;
  next->takeOver = old->takeOver;
  // The device mode merge runs only with takeOver set. passThrough and printMethod follow only
  // when the merge succeeds, and a failed merge still lets the reset return TRUE.
  if (next->takeOver != 0 &&
      GrMergeResetDevmode(next->settings, to.pool, old->devmodeCopy, &next->devmodeCopy) != 0) {
    to.passThrough = from.passThrough;
    to.printMethod = from.printMethod;
  }
  return TRUE;
}
