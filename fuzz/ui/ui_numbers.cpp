// Typed numbers through melvui's number reading and the numeric edit's
// text-change path, over any text, divisor, display unit, decimal
// separator and item width: the reading agrees with exact arithmetic and
// answers 0 for a number past the signed 32-bit range, and a length edit
// never stores a wrapped (negative) number of dots nor one its item cannot
// hold.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/description/records.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_types.hpp"
#include "plat/controls.h"
#include "ui_fuzz_page.hpp"
#include "ui64/controls/control_dispatch.hpp"
#include "ui64/controls/control_kinds.hpp"
#include "ui64/kinds/edit_kinds.hpp"
#include "ui64/kinds/number_parse.hpp"

namespace item = melv::item;

namespace {

[[noreturn]] void Fail(const char *what) { melv::fuzz::FuzzFail("number input", what); }

// One hidden page with a single numeric edit (id 2263) whose node points at `range`. It is built
// once and reused by every input, so each run rewrites the range, item and text it checks.
struct Page : melv::fuzz::UiFuzzPage {
  ControlDescriptor control{};
  NumericRange range{};
  DescriptionNode node{};

  Page() {
    melv::fuzz::OpenUiFuzzPage(*this, &control, nullptr);
    page.controlCount = 1;
    node.kind = kKindNumeric;
    node.values = &range;
    control.kind = kKindNumericEdit;
    control.id = 2263;
    control.node = &node;
    control.window = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 10, 10, 200, 20, window,
                                     reinterpret_cast<HMENU>(static_cast<uintptr_t>(control.id)), nullptr, nullptr);
  }
};

// The number as the reading defines it, in exact arithmetic.
int32_t Expected(const std::u16string &text, uint32_t divisor, char16_t separator) {
  // The number of decimals is how many times the divisor divides by 10 before reaching 1 or less:
  // 1000 gives 3, 100 gives 2, 7 gives 1, 65535 gives 5, and 0 and 1 give 0.
  int decimals = 0;
  for (uint32_t d = divisor; d > 1; d /= 10) ++decimals;
  size_t at = 0;
  bool negative = false;
  // Everything before the first digit is skipped, and any '-' among it makes the result negative,
  // so "x-5" and "-x5" both read as -5.
  for (; at < text.size() && (text[at] < u'0' || text[at] > u'9'); ++at)
    if (text[at] == u'-') negative = true;
  if (at == text.size()) return 0;
  // The 128-bit accumulator cannot overflow before each step is compared with INT32_MAX. Any
  // prefix past that limit answers 0.
  __int128 value = 0;
  const __int128 limit = INT32_MAX;
  for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at)
    if ((value = value * 10 + (text[at] - u'0')) > limit) return 0;
  int read = 0;
  // Only the chosen separator opens the fraction. At most `decimals` fraction digits count, and
  // later ones are ignored.
  if (at < text.size() && text[at] == separator)
    for (++at; read < decimals && at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at, ++read)
      if ((value = value * 10 + (text[at] - u'0')) > limit) return 0;
  // Missing decimals are padded: with divisor 100, "1.5" reads 15 and then 150.
  for (; read < decimals; ++read)
    if ((value *= 10) > limit) return 0;
  return static_cast<int32_t>(negative ? -value : value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Inputs of three bytes or more carry a divisor byte, a flags byte and at least one text
  // character.
  static Page *p = new Page();
  if (size < 3) return 0;
  static const uint32_t kDivisors[] = {0, 1, 10, 100, 1000, 10000, 7, 65535};
  const uint32_t divisor = kDivisors[data[0] % 8];
  const uint8_t flags = data[1];
  const bool comma = flags & 1;
  const bool inches = flags & 2;
  const bool length = flags & 4;
  static const uint16_t kItems[] = {item::dmCopies, item::kdmPaperFreeSizeLength, item::dmScale, item::kdmLanguageID};
  const uint16_t bound = kItems[(flags >> 3) & 3];
  // Mostly digits, separators and signs, so that long numbers come often.
  std::u16string text;
  for (size_t i = 2; i < size; ++i) {
    const uint8_t b = data[i];
    static const char16_t kCommon[] = u"0123456789.,-x ";
    // Bytes below 0xF0 map onto the 15 common characters, and 0xF0 to 0xFF become U+0170 to
    // U+017F.
    text.push_back(b < 0xF0 ? kCommon[b % 15] : static_cast<char16_t>(0x80 + b));
  }
  // Language 2 is set exactly when the expectation uses ',' as the separator.
  CfgSetItemValue(p->context, item::kdmLanguageID, comma ? 2 : 0);
  CfgSetItemValue(p->context, item::kdmDspUnit, inches ? 1 : 0);
  if (UiParseNumber(text.c_str(), divisor, p->context) != Expected(text, divisor, comma ? u',' : u'.'))
    Fail("the reading differs from exact arithmetic");

  ControlDescriptor &control = p->control;
  CfgGetItemValue(p->context, bound, &control.item);
  control.flags = length ? 0x80000000u : 0;
  // The divisor is truncated to 16 bits, so 65535 is stored as -1.
  p->range.param2 = static_cast<int16_t>(divisor);
  p->range.minimum = 0;
  p->range.maximum = INT32_MAX;
  // The item starts at 0, so the value read afterwards is what the change path wrote.
  CfgWriteItemOption(p->context, control.item, 0);
  SetWindowTextW(control.window, text.c_str());
  UiOnNumericEditCommand(p->context, &p->page, &control, MAKEWPARAM(control.id, EN_CHANGE),
                         reinterpret_cast<LPARAM>(control.window));
  const uint32_t type = TypeOfWord(control.item->sizeWord);
  // The value is read as signed 32-bit before widening, so a wrapped count shows as negative.
  const auto stored = static_cast<int64_t>(static_cast<int32_t>(CfgReadItemOption(p->context, control.item)));
  if (length && stored < 0) Fail("a length stored as negative dots");
  if (length && type == kTypeS16 && stored > 32767) Fail("a length past its 16-bit item");
  UiShowNumericValue(p->context, &p->page, &control);
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  return 0;
}
