// The simulated printer's records, one builder per record code.
#include "device_replies.hpp"

#include <algorithm>
#include <iterator>
#include <vector>

#include "plat/bidi.h"

namespace melv::bidi {

namespace {

// Little-endian: 0x01020304 becomes the bytes 04 03 02 01.
void put_word(std::string &bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Each item gives one 4-byte word through field, and entries is the item count. No items give an
// empty record, which fill then leaves out.
template <typename Item, typename Field>
Record words(const std::vector<Item> &items, Field field) {
  Record r;
  for (const Item &item : items) put_word(r.bytes, field(item));
  r.entries = static_cast<LONG>(items.size());
  return r;
}

// An empty text gives an empty record, which fill leaves out. Otherwise the text and its '\0' form
// a single entry.
Record text(const std::string &value) {
  Record r;
  if (value.empty()) return r;
  r.bytes = value + '\0';
  r.entries = 1;
  return r;
}

Record one_word(uint32_t value) {
  Record r;
  put_word(r.bytes, value);
  r.entries = 1;
  return r;
}

// One row per record: its mask bit, code, and how the profile gives it.
struct RecordRow {
  DWORD ask;
  DWORD code;
  Record (*build)(const DeviceProfile &);
};

// A row runs only when its ask bit is in the query mask, and one bit can serve several rows: trays
// give four records, one per Tray field. Memory is answered in kilobytes, so 512 megabytes gives
// 524288.
constexpr RecordRow kRecords[] = {
    {BIDI_ASK_TRAYS, BIDI_RECORD_TRAYS, [](const DeviceProfile &d) { return words(d.trays, [](const Tray &t) { return t.key; }); }},
    {BIDI_ASK_TRAYS, BIDI_RECORD_TRAY_PAPER, [](const DeviceProfile &d) { return words(d.trays, [](const Tray &t) { return t.paper; }); }},
    {BIDI_ASK_TRAYS, BIDI_RECORD_TRAY_MEDIA, [](const DeviceProfile &d) { return words(d.trays, [](const Tray &t) { return t.media; }); }},
    {BIDI_ASK_TRAYS, BIDI_RECORD_TRAY_ATTRIBUTES,
     [](const DeviceProfile &d) { return words(d.trays, [](const Tray &t) { return t.attributes; }); }},
    {BIDI_ASK_OPTIONS, BIDI_RECORD_OPTIONS, [](const DeviceProfile &d) { return words(d.options, [](uint32_t c) { return c; }); }},
    {BIDI_ASK_MEMORY, BIDI_RECORD_MEMORY,
     [](const DeviceProfile &d) { return d.memory_megabytes == 0 ? Record{} : one_word(d.memory_megabytes * 1024u); }},
    {BIDI_ASK_SYSTEM_VERSION, BIDI_RECORD_SYSTEM_VERSION, [](const DeviceProfile &d) { return text(d.system_version); }},
    {BIDI_ASK_CUSTOM_MEDIA, BIDI_RECORD_MEDIA_COUNT,
     [](const DeviceProfile &d) {
       // The count record is a single word, yet entries is the media count, not 1.
       Record r = d.media.empty() ? Record{} : one_word(static_cast<uint32_t>(d.media.size()));
       r.entries = static_cast<LONG>(d.media.size());
       return r;
     }},
    {BIDI_ASK_CUSTOM_MEDIA, BIDI_RECORD_MEDIA_CODES,
     [](const DeviceProfile &d) { return words(d.media, [](const CustomMedia &m) { return m.code; }); }},
    {BIDI_ASK_CUSTOM_MEDIA, BIDI_RECORD_MEDIA_NAMES,
     [](const DeviceProfile &d) {
       Record r;
       // Names follow each other, each ending in '\0'. "A" and "BC" give 5 bytes and 2 entries.
       for (const CustomMedia &m : d.media) r.bytes += m.name + '\0';
       r.entries = static_cast<LONG>(d.media.size());
       return r;
     }},
    {BIDI_ASK_CUSTOM_MEDIA, BIDI_RECORD_MEDIA_CHARSETS,
     [](const DeviceProfile &d) { return words(d.media, [](const CustomMedia &m) { return m.charset; }); }},
};

// These land in device_records, which only GetKindRecord reads, after SubQuery. All three share
// BIDI_ASK_DEVICE.
constexpr RecordRow kDeviceRecords[] = {
    {BIDI_ASK_DEVICE, BIDI_DEVICE_MEMORY_TYPE,
     [](const DeviceProfile &d) { return d.memory_type == 0 ? Record{} : one_word(d.memory_type); }},
    {BIDI_ASK_DEVICE, BIDI_DEVICE_EMULATION_VERSION, [](const DeviceProfile &d) { return text(d.emulation_version); }},
    {BIDI_ASK_DEVICE, BIDI_DEVICE_OTHER, [](const DeviceProfile &d) { return text(d.other); }},
};

// known_mask refuses any bit outside this set.
constexpr DWORD kKnownBits =
    BIDI_ASK_SYSTEM_VERSION | BIDI_ASK_TRAYS | BIDI_ASK_OPTIONS | BIDI_ASK_DEVICE | BIDI_ASK_MEMORY | BIDI_ASK_CUSTOM_MEDIA;

template <size_t N>
bool listed(const RecordRow (&rows)[N], DWORD code) {
  return std::any_of(std::begin(rows), std::end(rows), [&](const RecordRow &r) { return r.code == code; });
}

template <size_t N>
void fill(const RecordRow (&rows)[N], const DeviceProfile &profile, DWORD mask, std::map<DWORD, Record> &out) {
  for (const RecordRow &row : rows) {
    if ((mask & row.ask) == 0) continue;
    Record r = row.build(profile);
    // A record whose builder gives no bytes is not stored, so an asked-for but empty record reads
    // as absent: 0 entries and 0 needed.
    if (!r.bytes.empty()) out.emplace(row.code, std::move(r));
  }
}

}  // namespace

// A mask of 0 is refused as well.
bool known_mask(DWORD mask) { return mask != 0 && (mask & ~kKnownBits) == 0; }
bool known_record(DWORD code) { return listed(kRecords, code); }
bool known_device_record(DWORD code) { return listed(kDeviceRecords, code); }

DeviceReply build_reply(const DeviceProfile &profile, DWORD mask) {
  DeviceReply reply;
  reply.mask = mask;
  fill(kRecords, profile, mask, reply.records);
  fill(kDeviceRecords, profile, mask, reply.device_records);
  return reply;
}

}  // namespace melv::bidi
