// The job check's forms lookup and the comparison with the paper choices.
#include "form_matching.hpp"

#include <cstdlib>
#include <cstring>

#include "core/description/node_queries.hpp"
#include "core/description/records.hpp"
#include "core/item_ids.hpp"

namespace {

// Thousandths of a millimetre per tenth.
constexpr int64_t kScale = 100;
// One millimetre, the tolerance of a size match.
constexpr int64_t kSizeTolerance = 1000;

// A UTF-16 unit in this range is the first half of a surrogate pair and is meaningless without the
// unit after it.
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// Copies at most capacity - 1 characters, never ending on the first half of
// a surrogate pair, and ends the text.
void CopyWholeCharacters(char16_t *destination, size_t capacity, const char16_t *source) {
  size_t n = 0;
  for (; source && source[n] && n + 1 < capacity; ++n) destination[n] = source[n];
  // When copying stopped for lack of room and the last copied unit is a high surrogate, its low
  // half was cut off, so it is dropped as well. With capacity 4 and source a, b, H, L, n stops at
  // 3 with H copied, then falls back to 2.
  if (n > 0 && source && source[n] && IsHighSurrogate(destination[n - 1])) --n;
  destination[n] = 0;
}

// A null on either side never matches. Otherwise the loop walks while the units agree, and the
// texts are equal only if both ended at the same place.
bool SameText(const char16_t *a, const char16_t *b) {
  if (!a || !b) return false;
  size_t i = 0;
  for (; a[i] && a[i] == b[i]; ++i) {
  }
  return a[i] == b[i];
}

int64_t Distance(int64_t a, int64_t b) { return a > b ? a - b : b - a; }

// Index of the form that matches, or -1.
int FindBySize(const FORM_INFO_1W *forms, uint32_t count, int64_t width, int64_t length) {
  // The first form within one millimetre both ways wins, in the server's order. For example,
  // dmPaperWidth 2100 becomes 210000 and matches a form 210500 wide.
  for (uint32_t i = 0; i < count; ++i) {
    if (Distance(forms[i].Size.cx, width) <= kSizeTolerance && Distance(forms[i].Size.cy, length) <= kSizeTolerance)
      return static_cast<int>(i);
  }
  return -1;
}

int FindByName(const FORM_INFO_1W *forms, uint32_t count, const char16_t *name) {
  for (uint32_t i = 0; i < count; ++i)
    if (SameText(forms[i].pName, name)) return static_cast<int>(i);
  return -1;
}

}  // namespace

FORM_INFO_1W *UisEnumForms(HANDLE printer, uint32_t *count) {
  // The count is cleared first, so every failure path reports zero forms.
  if (count) *count = 0;
  DWORD needed = 0;
  DWORD returned = 0;
  // The sizing call can only succeed when there is nothing to return, so success here means no
  // forms.
  if (EnumFormsW(printer, 1, nullptr, 0, &needed, &returned)) return nullptr;  // nothing to hold
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) return nullptr;
  // EnumFormsW puts the records and the name strings they point to in this one block, so a single
  // free() releases everything.
  auto *buffer = static_cast<uint8_t *>(calloc(needed, 1));
  if (!buffer) return nullptr;
  if (!EnumFormsW(printer, 1, buffer, needed, &needed, &returned)) {
    free(buffer);
    return nullptr;
  }
  if (count) *count = returned;
  return reinterpret_cast<FORM_INFO_1W *>(buffer);
}

int UisMatchDevmodeForm(HANDLE printer, DEVMODEW *devmode, UisFormRecord *out) {
  if (!devmode || !out) return kFormNone;
  // The name pointer is aimed at out's own buffer before any return, so out never points into the
  // freed forms block.
  out->info.pName = reinterpret_cast<LPWSTR>(out->name);
  uint32_t count = 0;
  FORM_INFO_1W *forms = UisEnumForms(printer, &count);
  if (!forms || count == 0) {
    free(forms);
    return kFormNone;
  }
  int found = -1;
  const DWORD fields = devmode->dmFields;
  // A size match takes precedence over the index and the name, but only when both size fields are
  // flagged and positive.
  if ((fields & DM_PAPERLENGTH) && (fields & DM_PAPERWIDTH) && devmode->dmPaperWidth > 0 &&
      devmode->dmPaperLength > 0) {
    // Tenths of a millimetre become thousandths, so 2970 becomes 297000, the unit of FORM_INFO_1W
    // sizes.
    const int64_t width = devmode->dmPaperWidth * kScale;
    const int64_t length = devmode->dmPaperLength * kScale;
    found = FindBySize(forms, count, width, length);
    // When no form lies within a millimetre, a user form is built with its imageable area covering
    // the whole sheet.
    if (found < 0) {
      free(forms);
      out->info.Flags = FORM_USER;
      out->info.Size = {static_cast<LONG>(width), static_cast<LONG>(length)};
      out->info.ImageableArea = {0, 0, static_cast<LONG>(width), static_cast<LONG>(length)};
      out->name[0] = 0;
      return kFormCustomSize;
    }
  } else if (fields & DM_PAPERSIZE) {
    const int index = devmode->dmPaperSize;
    // dmPaperSize is read as a 1-based position in the enumerated list, so 1 means forms[0]. A
    // value out of range leaves found at -1.
    if (index >= 1 && static_cast<uint32_t>(index) <= count) found = index - 1;
  } else if (fields & DM_FORMNAME) {
    char16_t name[CCHFORMNAME + 1];
    memcpy(name, devmode->dmFormName, sizeof devmode->dmFormName);
    name[CCHFORMNAME] = 0;  // an application's name may lack its end
    found = FindByName(forms, count, name);
  }
  if (found < 0) {
    free(forms);
    return kFormNone;
  }
  const FORM_INFO_1W &form = forms[found];
  out->info = form;
  // Copying the record also copied a name pointer into the forms block freed below, so the pointer
  // is aimed back at out->name.
  out->info.pName = reinterpret_cast<LPWSTR>(out->name);
  CopyWholeCharacters(out->name, kUisFormNameCapacity, form.pName);
  // Dividing truncates, so a form 215950 wide is recorded as 2159 tenths.
  devmode->dmPaperWidth = static_cast<short>(form.Size.cx / kScale);
  devmode->dmPaperLength = static_cast<short>(form.Size.cy / kScale);
  devmode->dmPaperSize = static_cast<short>(found + 1);
  devmode->dmFields |= DM_FORMNAME;
  CopyWholeCharacters(devmode->dmFormName, CCHFORMNAME, form.pName);
  free(forms);
  return kFormFound;
}

int UisCheckFormAgainstNode(const FORM_INFO_1W *form, const void * /*unused*/, int printerForms,
                            SettingsContext *context) {
  if (!form) return 0;
  // Forms that are not built in are user or printer forms and pass without looking at the
  // description.
  if (!(form->Flags & FORM_BUILTIN)) return 1;
  if (printerForms && (form->Flags & FORM_PRINTER)) return 0;
  if (!context || !context->description) return 0;
  // The header slot of the paper size holds the node that names the paper
  // item; that item's node must offer page choices.
  const DescriptionNode *slot = context->description->nodeSlots[RulNodeSlotIndex(melv::item::dmPaperSize)];
  if (!slot || slot->itemId == 0) return 0;
  const DescriptionNode *node = RulFindItemNode(slot->itemId, context);
  if (!node || RulBaseKind(node->kind) != kKindPickPage) return 0;
  bool largeEnough = false;
  auto *first = static_cast<DescriptionChoice *>(RulGetNodeChoices(slot->itemId, context, nullptr));
  for (DescriptionChoice *choice = first; choice; choice = choice->next) {
    const PageChoice *page = AsPageChoice(choice);
    const int64_t width = page->width * kScale;
    const int64_t length = page->length * kScale;
    // An exact match here means within one thousandth of a millimetre, much tighter than
    // FindBySize. A letter choice (215900 × 279400) against A4 (210000 × 297000) is neither exact
    // nor large enough.
    if (Distance(width, form->Size.cx) <= 1 && Distance(length, form->Size.cy) <= 1) return 1;
    if (width >= form->Size.cx && length >= form->Size.cy) largeEnough = true;
  }
  return largeEnough ? 1 : 0;
}

const FORM_INFO_1W *UisFindModelForm(const char16_t * /*formName*/, SettingsContext * /*context*/) {
  return nullptr;
}
