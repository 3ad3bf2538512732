// The resource image of a resource set: string blocks in the platform's
// layout, the version record, then every entry sorted by type, name and
// language (plat/resource_image.h).
#include <algorithm>
#include <cstring>

#include "plat/resource_image.h"
#include "plat/version_info.h"
#include "resource_set.hpp"

namespace melvres {

namespace {

// These are the numeric types of the string blocks and of the version record.
constexpr uint16_t kStringType = 6;
constexpr uint16_t kVersionType = 16;
// Code page 1200 is used both in the string table's key and in the Translation value.
constexpr uint16_t kUnicodeCodePage = 1200;

// One resource gathered before layout: what the sort needs, plus the bytes that go into the data
// area.
struct Item {
  ResourceId type;
  ResourceId name;
  uint16_t language = 0;
  std::vector<uint8_t> bytes;
};

ResourceId id_of(uint16_t n) {
  ResourceId r;
  r.id = n;
  return r;
}

// Ids before texts; texts in upper case order, as the finder compares them.
bool id_less(const ResourceId &a, const ResourceId &b) {
  // When only one of the two ids is a text, the numeric id sorts first.
  if (a.is_text != b.is_text) return !a.is_text;
  if (!a.is_text) return a.id < b.id;
  return upper(a.text) < upper(b.text);
}

// Values are written little-endian whatever the host order.
void put16(std::vector<uint8_t> &out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

// Texts are written as UTF-16 units followed by a zero unit.
void put_text(std::vector<uint8_t> &out, const std::u16string &text) {
  for (char16_t c : text) put16(out, c);
  put16(out, 0);
}

void pad4(std::vector<uint8_t> &out) {
  while (out.size() % 4 != 0) out.push_back(0);
}

// One node of the version tree: header, key, value; children appended by
// the caller, then finish() sets the node's length.
size_t begin_node(std::vector<uint8_t> &out, const std::u16string &key, const void *value, uint16_t value_length,
                  bool text) {
  // Each node starts on a 4-byte boundary. start is returned so that finish_node can patch the
  // length word once the node's children are written.
  pad4(out);
  const size_t start = out.size();
  // The length starts as 0 and is patched later. It is followed by the value length and the type,
  // where 1 marks a text value.
  put16(out, 0);
  put16(out, value_length);
  put16(out, text ? 1 : 0);
  put_text(out, key);
  pad4(out);
  // For text nodes value_length counts UTF-16 units, so the byte count is doubled: "1.0" plus its
  // NUL gives 4 and so 8 bytes.
  const size_t bytes = text ? size_t{value_length} * 2 : value_length;
  const auto *v = static_cast<const uint8_t *>(value);
  out.insert(out.end(), v, v + bytes);
  return start;
}

// The length covers everything from the node's start to the current end, so children must be
// finished before their parent.
void finish_node(std::vector<uint8_t> &out, size_t start) {
  const auto length = static_cast<uint16_t>(out.size() - start);
  std::memcpy(out.data() + start, &length, sizeof length);
}

// The digits are lowercase and fixed at four. Language 0x0411 with code page 1200 gives the key
// "041104b0".
std::u16string hex4(uint16_t v) {
  static const char digits[] = "0123456789abcdef";
  std::u16string s;
  for (int shift = 12; shift >= 0; shift -= 4) s.push_back(static_cast<char16_t>(digits[(v >> shift) & 15]));
  return s;
}

std::vector<uint8_t> version_block(const VersionRecord &v) {
  VS_FIXEDFILEINFO fixed{};
  fixed.dwSignature = VS_FFI_SIGNATURE;
  fixed.dwStrucVersion = VS_FFI_STRUCVERSION;
  fixed.dwFileVersionMS = (DWORD{v.file[0]} << 16) | v.file[1];
  fixed.dwFileVersionLS = (DWORD{v.file[2]} << 16) | v.file[3];
  // Without a productversion statement the product version repeats the file version.
  const uint16_t *product = v.have_product ? v.product : v.file;
  fixed.dwProductVersionMS = (DWORD{product[0]} << 16) | product[1];
  fixed.dwProductVersionLS = (DWORD{product[2]} << 16) | product[3];
  fixed.dwFileFlagsMask = VS_FFI_FILEFLAGSMASK;
  fixed.dwFileOS = VOS_NT_WINDOWS32;
  fixed.dwFileType = VFT_DLL;
  std::vector<uint8_t> out;
  const size_t root = begin_node(out, u"VS_VERSION_INFO", &fixed, sizeof fixed, false);
  // StringFileInfo and its table are written only when at least one versiontext was given.
  if (!v.texts.empty()) {
    const size_t strings = begin_node(out, u"StringFileInfo", nullptr, 0, true);
    const size_t table = begin_node(out, hex4(v.language) + hex4(kUnicodeCodePage), nullptr, 0, true);
    for (const auto &[key, text] : v.texts) {
      // The value carries its NUL, so value_length counts it as well.
      const std::u16string value = text + u'\0';
      const size_t node = begin_node(out, key, value.data(), static_cast<uint16_t>(value.size()), true);
      finish_node(out, node);
    }
    finish_node(out, table);
    finish_node(out, strings);
  }
  const size_t vars = begin_node(out, u"VarFileInfo", nullptr, 0, true);
  // The language goes in the low word and the code page in the high word.
  const DWORD translation = v.language | (DWORD{kUnicodeCodePage} << 16);
  finish_node(out, begin_node(out, u"Translation", &translation, sizeof translation, false));
  finish_node(out, vars);
  // The root is finished last, so its length spans the whole tree, including VarFileInfo.
  finish_node(out, root);
  return out;
}

void pad8(std::vector<uint8_t> &out) {
  while (out.size() % 8 != 0) out.push_back(0);
}

}  // namespace

// The header and the entry table are reserved at the front. Name texts follow, then each data
// block. Offsets are known only after appending, so the header and the entries are copied in at
// the end.
std::vector<uint8_t> build_image(const ResourceSet &set) {
  std::vector<Item> items;
  // String blocks: 16 counted entries each, an absent string counted 0.
  std::map<std::pair<uint16_t, uint16_t>, std::vector<std::u16string>> blocks;  // (language, block id)
  for (const auto &[key, value] : set.strings) {
    // Block id is (id>>4)+1 and the slot is id&15. String 1000 goes to block 63, slot 8.
    auto &block = blocks[{key.first, static_cast<uint16_t>((key.second >> 4) + 1)}];
    // Growing the block to 16 again does no harm. Slots that no string fills stay empty and are
    // written as a zero count.
    block.resize(16);
    block[key.second & 15] = value.first;
  }
  for (const auto &[key, texts] : blocks) {
    Item item{id_of(kStringType), id_of(key.second), key.first, {}};
    for (const std::u16string &text : texts) {
      // Each entry is written as its length in units followed by the units, with no terminator.
      put16(item.bytes, static_cast<uint16_t>(text.size()));
      for (char16_t c : text) put16(item.bytes, c);
    }
    items.push_back(std::move(item));
  }
  for (const BlobResource &blob : set.blobs) items.push_back(Item{id_of(blob.type), blob.name, blob.language, blob.bytes});
  if (set.version.present) items.push_back(Item{id_of(kVersionType), id_of(1), set.version.language, version_block(set.version)});
  // Ties run from type to name to language. Two ids count as equal when neither is less, because
  // id_less compares texts in upper case.
  std::stable_sort(items.begin(), items.end(), [](const Item &a, const Item &b) {
    if (id_less(a.type, b.type) || id_less(b.type, a.type)) return id_less(a.type, b.type);
    if (id_less(a.name, b.name) || id_less(b.name, a.name)) return id_less(a.name, b.name);
    return a.language < b.language;
  });

  std::vector<uint8_t> image(sizeof(PlatResourceImageHeader) + items.size() * sizeof(PlatResourceEntry));
  pad8(image);
  // Numeric ids are stored as they are. A text is appended after the table and referred to by its
  // offset with the text bit set, and each reference writes its own copy.
  auto text_ref = [&image](const ResourceId &id) -> uint32_t {
    if (!id.is_text) return id.id;
    const size_t at = image.size();
    put_text(image, id.text);
    return static_cast<uint32_t>(at) | PLAT_RESOURCE_TEXT_BIT;
  };
  std::vector<PlatResourceEntry> entries(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    entries[i].type = text_ref(items[i].type);
    entries[i].name = text_ref(items[i].name);
    entries[i].language = items[i].language;
  }
  for (size_t i = 0; i < items.size(); ++i) {
    // Each resource's data starts on an 8-byte boundary.
    pad8(image);
    entries[i].data_offset = static_cast<uint32_t>(image.size());
    entries[i].data_size = static_cast<uint32_t>(items[i].bytes.size());
    image.insert(image.end(), items[i].bytes.begin(), items[i].bytes.end());
  }
  pad8(image);
  // The size in the header includes the final padding.
  const PlatResourceImageHeader header{PLAT_RESOURCE_MAGIC, PLAT_RESOURCE_VERSION, static_cast<DWORD>(items.size()),
                                       static_cast<DWORD>(image.size())};
  std::memcpy(image.data(), &header, sizeof header);
  for (size_t i = 0; i < entries.size(); ++i)
    std::memcpy(image.data() + sizeof header + i * sizeof(PlatResourceEntry), &entries[i], sizeof entries[i]);
  return image;
}

}  // namespace melvres
