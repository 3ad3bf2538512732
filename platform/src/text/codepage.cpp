// Code-page tables, MultiByteToWideChar, WideCharToMultiByte and the code
// page queries. Tables come from glibc's iconv, built on first use and kept
// for the life of the process; conversions are then table lookups.
#include "codepage.hpp"

#include <iconv.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "plat/errors.h"
#include "plat/text.h"
#include "stores/platform_ini.hpp"

namespace plat {

namespace {

// iconv_name is the name passed to iconv_open. double_byte says the page has lead bytes and a
// pairs table.
struct KnownCodePage {
  UINT id;
  const char *iconv_name;
  bool double_byte;
};

constexpr KnownCodePage kKnown[] = {
    {437, "CP437", false},   {737, "CP737", false},   {775, "CP775", false},   {850, "CP850", false},
    {852, "CP852", false},   {855, "CP855", false},   {857, "CP857", false},   {858, "CP858", false},
    {860, "CP860", false},   {861, "CP861", false},   {862, "CP862", false},   {863, "CP863", false},
    {865, "CP865", false},   {866, "CP866", false},   {869, "CP869", false},   {874, "CP874", false},
    {932, "CP932", true},    {936, "CP936", true},    {949, "CP949", true},    {950, "CP950", true},
    {1250, "CP1250", false}, {1251, "CP1251", false}, {1252, "CP1252", false}, {1253, "CP1253", false},
    {1254, "CP1254", false}, {1255, "CP1255", false}, {1256, "CP1256", false}, {1257, "CP1257", false},
    {1258, "CP1258", false}, {10000, "MACINTOSH", false}, {20127, "ASCII", false}, {28591, "ISO-8859-1", false},
    {28592, "ISO-8859-2", false}, {28595, "ISO-8859-5", false}, {28597, "ISO-8859-7", false},
    {28599, "ISO-8859-9", false}, {28605, "ISO-8859-15", false},
};

const KnownCodePage *find_known(UINT id) {
  for (const KnownCodePage &k : kKnown)
    if (k.id == id) return &k;
  return nullptr;
}

// Lead bytes are 0x81–0x9F and 0xE0–0xFC for 932, and 0x81–0xFE for the other pages. Callers check
// double_byte before asking.
bool lead_range(UINT id, unsigned byte) {
  if (id == 932) return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
  return byte >= 0x81 && byte <= 0xFE;
}

// Converts a few bytes with iconv; returns the single UTF-16 unit or 0.
char16_t decode_with(iconv_t cd, const unsigned char *bytes, size_t count) {
  // count is 1 or 2, the size of in.
  char in[2];
  std::memcpy(in, bytes, count);
  char16_t out[4] = {};
  char *in_ptr = in;
  size_t in_left = count;
  char *out_ptr = reinterpret_cast<char *>(out);
  size_t out_left = sizeof(out);
  // The call with null buffers resets the converter's shift state, so each probe starts fresh.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  // An error or partly consumed input yields 0, which build_table reads as undefined.
  if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<size_t>(-1) || in_left != 0) return 0;
  if (sizeof(out) - out_left != 2) return 0;  // non-BMP or several units: not a plain mapping
  return out[0];
}

// Encodes one BMP unit with iconv; returns the byte value(s) or kUnmapped.
uint16_t encode_with(iconv_t cd, char16_t unit) {
  char16_t in[1] = {unit};
  unsigned char out[4] = {};
  char *in_ptr = reinterpret_cast<char *>(in);
  size_t in_left = sizeof(in);
  char *out_ptr = reinterpret_cast<char *>(out);
  size_t out_left = sizeof(out);
  // Same reset as in decode_with, so no shift state carries over from the previous unit.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<size_t>(-1) || in_left != 0)
    return CodePageTable::kUnmapped;
  const size_t n = sizeof(out) - out_left;
  if (n == 1) return out[0];
  // Two bytes pack as lead << 8 | trail, the layout reverse stores.
  if (n == 2) return static_cast<uint16_t>(out[0] << 8 | out[1]);
  return CodePageTable::kUnmapped;
}

// Both converters must open. If either fails, the other is closed and null returned, so the page
// counts as unsupported.
std::unique_ptr<CodePageTable> build_table(const KnownCodePage &known) {
  iconv_t to_utf16 = iconv_open("UTF-16LE", known.iconv_name);
  iconv_t from_utf16 = iconv_open(known.iconv_name, "UTF-16LE");
  if (to_utf16 == reinterpret_cast<iconv_t>(-1) || from_utf16 == reinterpret_cast<iconv_t>(-1)) {
    if (to_utf16 != reinterpret_cast<iconv_t>(-1)) iconv_close(to_utf16);
    if (from_utf16 != reinterpret_cast<iconv_t>(-1)) iconv_close(from_utf16);
    return nullptr;
  }
  auto table = std::make_unique<CodePageTable>();
  table->id = known.id;
  table->double_byte = known.double_byte;
  table->undefined_pair = known.id == 932 ? u'\x30FB' : u'?';
  for (unsigned b = 0; b < 256; ++b) {
    // Lead bytes get no single entry; they are read only as the first byte of a pair.
    table->lead[b] = known.double_byte && lead_range(known.id, b);
    if (table->lead[b]) continue;
    const unsigned char byte = static_cast<unsigned char>(b);
    const char16_t unit = b == 0 ? u'\0' : decode_with(to_utf16, &byte, 1);
    // A byte iconv cannot decode maps to the unit of the same value: byte 0x9D becomes U+009D.
    table->single[b] = unit != 0 || b == 0 ? unit : static_cast<char16_t>(b);
  }
  table->reverse.assign(0x10000, CodePageTable::kUnmapped);
  if (known.double_byte) {
    table->pairs.assign(0x10000, 0);
    for (unsigned lead = 0; lead < 256; ++lead) {
      if (!table->lead[lead]) continue;
      // Only trails 0x40–0xFE are probed. Other pairs stay 0, which means undefined.
      for (unsigned trail = 0x40; trail < 0xFF; ++trail) {
        const unsigned char pair[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
        table->pairs[lead << 8 | trail] = decode_with(to_utf16, pair, 2);
      }
    }
    // iconv's own direction decides between duplicate encodings.
    for (unsigned unit = 1; unit < 0x10000; ++unit) {
      // Surrogate halves are skipped and stay kUnmapped.
      if (unit >= 0xD800 && unit <= 0xDFFF) continue;
      table->reverse[unit] = encode_with(from_utf16, static_cast<char16_t>(unit));
    }
  }
  // Fill what is still open from the forward direction, first byte wins.
  for (unsigned b = 0; b < 256; ++b)
    if (!table->lead[b] && table->reverse[table->single[b]] == CodePageTable::kUnmapped)
      table->reverse[table->single[b]] = static_cast<uint16_t>(b);
  // NUL always encodes as byte 0, whatever the passes above left.
  table->reverse[0] = 0;
  table->ascii_as_is = true;
  // The flag clears if any byte below 0x80 is a lead, decodes to a different unit, or its unit
  // encodes to a different value.
  for (unsigned b = 0; b < 0x80; ++b)
    if (table->lead[b] || table->single[b] != b || table->reverse[b] != b) table->ascii_as_is = false;
  iconv_close(to_utf16);
  iconv_close(from_utf16);
  return table;
}

// The cache of built tables, keyed by code page id.
struct Tables {
  std::mutex lock;
  std::map<UINT, std::unique_ptr<CodePageTable>> built;
};

Tables &tables() {
  static Tables *instance = new Tables;  // outlives every static destructor
  return *instance;
}

}  // namespace

// CP_MACCP is fixed to 10000. Every other id, CP_UTF8 included, passes through unchanged.
UINT resolve_code_page(UINT code_page) {
  switch (code_page) {
    case CP_ACP:
    case CP_THREAD_ACP:
      return settings()->ansi_code_page;
    case CP_OEMCP:
      return settings()->oem_code_page;
    case CP_MACCP:
      return 10000;
    default:
      return code_page;
  }
}

// Takes an already resolved id. The build runs under the lock, so two threads never build one page
// twice. A failed build is not stored, so a later call tries again. Entries are never removed, so
// the returned pointer lasts for the process.
const CodePageTable *code_page_table(UINT code_page) {
  const KnownCodePage *known = find_known(code_page);
  if (known == nullptr) return nullptr;
  Tables &t = tables();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.built.find(code_page);
  if (it != t.built.end()) return it->second.get();
  auto table = build_table(*known);
  const CodePageTable *result = table.get();
  if (table) t.built.emplace(code_page, std::move(table));
  return result;
}

// Answers from the fixed lead ranges, so no table is built. Single-byte and unknown pages give
// false.
bool is_lead_byte(UINT code_page, BYTE byte) {
  const KnownCodePage *known = find_known(resolve_code_page(code_page));
  return known != nullptr && known->double_byte && lead_range(known->id, byte);
}

}  // namespace plat
