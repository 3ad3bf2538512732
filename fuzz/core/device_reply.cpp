// A printer's reply to a device query, served record by record by an
// in-memory operations table, read into a settings context of the test
// printer. The input is a flags byte (bit 0: the model has custom media,
// bit 1: the sub-query fails) and then records, each
//   kind (bit 0: a kind-15 record), code (an index into the codes read),
//   how (bit 0: the call fails, bit 1: an oversized size, bit 2: a size
//   below the bytes), entries (16 bits), length (16 bits), bytes.
// A parse that fails must leave area 2 as it was; one that succeeds must
// leave every text item terminated and at most 16 custom media.
#include <stdio.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/buffer_fields.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_types.hpp"
#include "core/persistence/device_reply.hpp"
#include "fake_bidi_reply.hpp"
#include "fuzz_printer.hpp"

namespace {

namespace item = melv::item;

constexpr uint32_t kCodes[] = {BIDI_RECORD_TRAYS,        BIDI_RECORD_OPTIONS,        BIDI_RECORD_SYSTEM_VERSION,
                               BIDI_RECORD_MEMORY,       BIDI_RECORD_TRAY_PAPER,     BIDI_RECORD_TRAY_MEDIA,
                               BIDI_RECORD_TRAY_ATTRIBUTES, BIDI_RECORD_MEDIA_COUNT, BIDI_RECORD_MEDIA_CODES,
                               BIDI_RECORD_MEDIA_NAMES,  BIDI_RECORD_MEDIA_CHARSETS};
constexpr uint32_t kKindCodes[] = {BIDI_DEVICE_MEMORY_TYPE, BIDI_DEVICE_EMULATION_VERSION, BIDI_DEVICE_OTHER};
constexpr uint16_t kTextItems[] = {item::kdmSystemVersion, item::kdmEmulationVersion, item::kdmOther,
                                   item::wdmCustomMedia1Name, item::wdmCustomMedia16Name};

melv::test::FakeReply ReplyOf(const uint8_t *data, size_t size) {
  melv::test::FakeReply reply;
  reply.subQueryFails = (data[0] & 2) != 0;
  size_t at = 1;
  while (at + 7 <= size) {
    const uint8_t kind = data[at], code = data[at + 1], how = data[at + 2];
    int16_t entries;
    uint16_t length;
    std::memcpy(&entries, data + at + 3, 2);
    std::memcpy(&length, data + at + 5, 2);
    at += 7;
    const size_t n = length < size - at ? length : size - at;
    melv::test::FakeRecord record{std::string(reinterpret_cast<const char *>(data + at), n), entries};
    at += n;
    record.fails = how & 1;
    if (how & 2) record.claimed = static_cast<uint32_t>(n) + 64 * 1024;
    if ((how & 4) && n > 1) record.claimed = static_cast<uint32_t>(n) / 2;
    if (kind & 1) {
      reply.kindRecords[kKindCodes[code % 3]] = record;
    } else {
      reply.records[kCodes[code % (sizeof kCodes / sizeof kCodes[0])]] = record;
    }
  }
  return reply;
}

void Check(bool condition, const char *what) {
  if (condition) return;
  fprintf(stderr, "device reply: %s\n", what);
  __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // A standard user's handle: the write pass at the end is refused at once.
  static melv::fuzz::FuzzPrinter printer = melv::fuzz::OpenFuzzPrinter();
  if (size < 1) return 0;
  SettingsContext *context = printer.context;
  std::memcpy(context->buffer, printer.fresh.data(), printer.fresh.size());
  context->work->context.modelFlags = data[0] & 1;
  melv::test::FakeReply reply = ReplyOf(data, size);
  const NORVE_BIDI_API ops = melv::test::fake_bidi_ops();
  const uint8_t *area = CfgGetArea2(context);
  const std::vector<uint8_t> before(area, area + kArea2Size);
  const uint32_t function = CfgGetBidiFunc(context);
  const int parsed = PerParseDeviceReply(&ops, melv::test::fake_handle(reply), melv::test::fake_handle(reply), context);
  if (!parsed) {
    Check(std::memcmp(before.data(), CfgGetArea2(context), kArea2Size) == 0, "a failed parse changed area 2");
    Check(CfgGetBidiFunc(context) == function, "a failed parse changed kdmBidiFunc");
    return 0;
  }
  for (uint16_t id : kTextItems) {
    const ItemDescriptor *d = CfgFindDescriptor(context, id);
    const uint8_t *text = CfgGetItemAddress(context, d);
    Check(std::memchr(text, 0, SizeOfWord(d->sizeWord)) != nullptr, "a text item without its terminator");
  }
  const auto count = reply.records.find(BIDI_RECORD_MEDIA_COUNT);
  if ((data[0] & 1) && count != reply.records.end() && !count->second.bytes.empty())
    Check(CfgGetItemValue(context, item::wdmCustomMediaDataNum) <= 16, "more than 16 custom media");
  return 0;
}
