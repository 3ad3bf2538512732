// Dialog templates read from untrusted bytes: every field is taken through a
// cursor that refuses to pass the end.
#include "dialog_template.hpp"

#include <cstring>

#include "plat/errors.h"

namespace melvwin {

namespace {

// Only the extended form is accepted: version 1 followed by the 0xFFFF signature.
constexpr WORD kTemplateVersion = 1;
constexpr WORD kExSignature = 0xFFFF;
constexpr DWORD kSetFont = 0x40;  // DS_SETFONT; DS_SHELLFONT includes it
// Upper bound, in UTF-16 units, on any single text the cursor reads.
constexpr size_t kMaxText = 32768;

// Reads fixed-size fields from the front of a byte range and advances. at_ never passes size_, so
// each check compares against the remaining count and cannot overflow.
class Cursor {
 public:
  Cursor(const BYTE *data, size_t size) : data_(data), size_(size) {}

  template <typename T>
  bool take(T &out) {
    if (size_ - at_ < sizeof(T)) return false;
    // memcpy is used because fields need not be aligned in the source bytes.
    std::memcpy(&out, data_ + at_, sizeof(T));
    at_ += sizeof(T);
    return true;
  }

  bool bytes(size_t n, std::vector<BYTE> &out) {
    if (size_ - at_ < n) return false;
    out.assign(data_ + at_, data_ + at_ + n);
    at_ += n;
    return true;
  }

  // A NUL-terminated UTF-16 text; false when no terminator comes in time.
  bool text(std::u16string &out) {
    out.clear();
    for (;;) {
      WORD unit = 0;
      if (!take(unit)) return false;
      if (unit == 0) return true;
      // A text of exactly 32768 units plus its terminator is read; a 32769th unit fails.
      if (out.size() >= kMaxText) return false;
      out.push_back(static_cast<char16_t>(unit));
    }
  }

  // 0x0000: none; 0xFFFF and a WORD: an ordinal; else a text.
  bool name(TemplateName &out) {
    WORD first = 0;
    if (!take(first)) return false;
    // A lone 0 leaves the name absent.
    if (first == 0) return true;
    out.present = true;
    if (first == 0xFFFF) {
      out.is_ordinal = true;
      return take(out.ordinal);
    }
    // The first WORD was the text's first unit, so the cursor steps back to read it again.
    at_ -= sizeof(WORD);
    return text(out.text);
  }

  bool align(size_t to) {
    // Alignment counts from the start of the template, not from the memory address: at offset 6
    // with `to` 4 the pad is (4 - 2) % 4 = 2, and at offset 8 it is 0.
    const size_t pad = (to - at_ % to) % to;
    if (size_ - at_ < pad) return false;
    at_ += pad;
    return true;
  }

 private:
  const BYTE *data_;
  size_t size_;
  size_t at_ = 0;
};

// Each item starts on a 4-byte boundary. Its fields come in the fixed order the writer emits, and
// its extra bytes are copied by their WORD count.
bool read_item(Cursor &c, ItemTemplate &item) {
  WORD extra_count = 0;
  return c.align(4) && c.take(item.help_id) && c.take(item.ex_style) && c.take(item.style) && c.take(item.x) &&
         c.take(item.y) && c.take(item.cx) && c.take(item.cy) && c.take(item.id) && c.name(item.class_name) &&
         c.name(item.title) && c.take(extra_count) && c.bytes(extra_count, item.extra);
}

}  // namespace

bool read_dialog_template(const BYTE *data, size_t size, DialogTemplate &out, DWORD &error) {
  out = DialogTemplate{};
  // Any truncation below keeps this error; only the null pointer and a wrong header replace it.
  error = ERROR_RESOURCE_DATA_NOT_FOUND;
  if (data == nullptr) {
    error = ERROR_INVALID_PARAMETER;
    return false;
  }
  Cursor c(data, size);
  WORD version = 0, signature = 0, count = 0;
  if (!c.take(version) || !c.take(signature)) return false;
  if (version != kTemplateVersion || signature != kExSignature) {
    error = ERROR_INVALID_DATA;
    return false;
  }
  // The item count sits between the style and the position, in the header's fixed order.
  if (!c.take(out.help_id) || !c.take(out.ex_style) || !c.take(out.style) || !c.take(count) || !c.take(out.x) ||
      !c.take(out.y) || !c.take(out.cx) || !c.take(out.cy) || !c.name(out.menu) || !c.name(out.class_name) ||
      !c.name(out.title))
    return false;
  // The font block exists only when DS_SETFONT is in the dialog style.
  if (out.style & kSetFont) {
    out.has_font = true;
    if (!c.take(out.point_size) || !c.take(out.weight) || !c.take(out.italic) || !c.take(out.charset) ||
        !c.text(out.face))
      return false;
  }
  // Each item takes at least 26 bytes, so a count past the size fails on
  // the first missing item and no large vector is reserved up front.
  for (WORD i = 0; i < count; ++i) {
    ItemTemplate item;
    if (!read_item(c, item)) return false;
    out.items.push_back(std::move(item));
  }
  return true;
}

namespace {

// The writer's side of the cursor: the same fields in the same order.
class Writer {
 public:
  template <typename T>
  void put(const T &value) {
    // Bytes are copied in host order, which matches how Cursor::take reads them back.
    const auto *p = reinterpret_cast<const BYTE *>(&value);
    bytes_.insert(bytes_.end(), p, p + sizeof(T));
  }
  void text(const std::u16string &text) {
    for (char16_t c : text) put(static_cast<WORD>(c));
    put(WORD{0});
  }
  void name(const TemplateName &name) {
    // A present but empty text writes only its terminator, which the reader takes as an absent
    // name.
    if (!name.present) {
      put(WORD{0});
    } else if (name.is_ordinal) {
      put(WORD{0xFFFF});
      put(name.ordinal);
    } else {
      text(name.text);
    }
  }
  // Pads from the buffer's start, the same origin Cursor::align counts from.
  void align(size_t to) {
    while (bytes_.size() % to != 0) bytes_.push_back(0);
  }
  std::vector<BYTE> take() { return std::move(bytes_); }

 private:
  std::vector<BYTE> bytes_;
};

}  // namespace

std::vector<BYTE> write_dialog_template(const DialogTemplate &t) {
  Writer w;
  w.put(kTemplateVersion);
  w.put(kExSignature);
  w.put(t.help_id);
  w.put(t.ex_style);
  // The DS_SETFONT bit is forced to match has_font, since the reader decides from that bit alone
  // whether a font block follows.
  w.put(t.has_font ? t.style | kSetFont : t.style & ~kSetFont);
  w.put(static_cast<WORD>(t.items.size()));
  w.put(t.x);
  w.put(t.y);
  w.put(t.cx);
  w.put(t.cy);
  w.name(t.menu);
  w.name(t.class_name);
  w.name(t.title);
  if (t.has_font) {
    w.put(t.point_size);
    w.put(t.weight);
    w.put(t.italic);
    w.put(t.charset);
    w.text(t.face);
  }
  for (const ItemTemplate &item : t.items) {
    w.align(4);
    w.put(item.help_id);
    w.put(item.ex_style);
    w.put(item.style);
    w.put(item.x);
    w.put(item.y);
    w.put(item.cx);
    w.put(item.cy);
    w.put(item.id);
    w.name(item.class_name);
    w.name(item.title);
    w.put(static_cast<WORD>(item.extra.size()));
    for (BYTE b : item.extra) w.put(b);
  }
  return w.take();
}

TemplateName template_text(std::u16string text) {
  TemplateName name;
  name.present = true;
  name.text = std::move(text);
  return name;
}

// Ordinals 0x80 to 0x85 map to the standard control classes. Any other ordinal gives an empty
// name, which build_dialog rejects.
std::u16string item_class_name(const TemplateName &name) {
  if (!name.is_ordinal) return name.text;
  switch (name.ordinal) {
    case 0x80: return u"BUTTON";
    case 0x81: return u"EDIT";
    case 0x82: return u"STATIC";
    case 0x83: return u"LISTBOX";
    case 0x84: return u"SCROLLBAR";
    case 0x85: return u"COMBOBOX";
    default: return {};
  }
}

}  // namespace melvwin
