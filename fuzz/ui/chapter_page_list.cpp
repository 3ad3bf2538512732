// Page lists typed into melvui's chapter dialog and added (command 300) to
// a chapter table the input starts from: the kind, the table's capacity,
// its rows (pages ascending, some of them ranges), the tray limit and the
// front cover come from the input, then the text, its bytes mostly digits,
// ',' and '-'. After the command the rows in use stay ascending, non-zero
// and within the capacity; a refusal (a message shown) leaves the table,
// its row count, the tray count and the use-tray items as they were.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/chapters.hpp"
#include "core/dialog_ids.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_names.hpp"
#include "plat/controls.h"
#include "plat/format.h"
#include "plat/user_script.h"
#include "ui_fuzz_page.hpp"
#include "ui64/features/chapters/chapter_dialog.hpp"
#include "ui64/features/chapters/chapter_module.hpp"
#include "ui64/features/chapters/chapter_page_list.hpp"

namespace item = melv::item;

namespace {

constexpr size_t kRowBytes = 4;  // page (2), tray and kind/print, range length
constexpr size_t kHeaderBytes = 5;

[[noreturn]] void Fail(const char *what) { melv::fuzz::FuzzFail("chapter page list", what); }

struct Page : melv::fuzz::UiFuzzPage {
  ControlDescriptor controls[2]{};

  ControlDescriptor &add(uint16_t id, const char16_t *cls, DWORD style) {
    ControlDescriptor &c = controls[static_cast<size_t>(page.controlCount++)];
    c.id = id;
    c.window = CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, 10, 10 + 40 * page.controlCount, 300, 30,
                               window, reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
    return c;
  }

  Page() {
    melv::fuzz::OpenUiFuzzPage(*this, controls, nullptr);
    page.id = PageId::MVX_IDD_DIALOG_CHAPTER;
    context->pageId = page.id;
    add(ControlId::MVX_IDC_CHAPTER_EDIT_PAGE, u"EDIT", ES_AUTOHSCROLL);
    add(ControlId::MVX_IDC_CHAPTER_CHOICE_CHAPTER, u"LISTBOX", LBS_OWNERDRAWFIXED | LBS_NOTIFY);
  }
};

// What a refusal must leave as it was.
struct Snapshot {
  std::vector<uint8_t> table;
  std::vector<uint64_t> items;
  bool operator==(const Snapshot &) const = default;
};

Snapshot Take(SettingsContext *context) {
  Snapshot s;
  const auto *list = reinterpret_cast<const uint8_t *>(RulGetChapterList(context));
  s.table.assign(list, list + (context->work->chapters.capacity + 1) * sizeof(ChapterEntry));
  s.items = {CfgGetItemValue(context, item::wdmChapterNum), CfgGetItemValue(context, item::wdmChapterTrayNum)};
  for (uint16_t id : kChapterUseTrayItems) s.items.push_back(CfgGetItemValue(context, id));
  return s;
}

// The starting table: the input's rows with their pages made ascending and
// distinct, as the dialog only ever leaves them.
void Fill(SettingsContext *context, const uint8_t *&data, size_t &size, uint16_t rows) {
  std::set<uint16_t> pages;
  std::vector<ChapterEntry> made;
  while (made.size() < rows && size >= kRowBytes) {
    const uint16_t page = static_cast<uint16_t>(1 + (data[0] | data[1] << 8) % 30000);
    if (pages.insert(page).second) {
      ChapterEntry entry{page, static_cast<int16_t>(data[2] % 8), static_cast<uint8_t>(data[3] & 3),
                         static_cast<uint8_t>((data[3] >> 2) % 3), {}};
      if (entry.kind == kChapterKindRange) {
        const int last = std::min(30000, page + (data[3] >> 4));
        wsprintfW(entry.pageRange, last == page ? u"%d" : u"%d-%d", page, last);
      }
      made.push_back(entry);
    }
    data += kRowBytes;
    size -= kRowBytes;
  }
  std::sort(made.begin(), made.end(), [](const ChapterEntry &a, const ChapterEntry &b) { return a.page < b.page; });
  ChapterEntry *list = RulGetChapterList(context);
  std::copy(made.begin(), made.end(), list);
  CfgSetItemValue(context, item::wdmChapterNum, made.size());
}

// The list's own characters stay, most other bytes become one of them so
// the grammar is reached, the rest any character; a little more than the
// edit gives the command.
std::u16string Text(const uint8_t *data, size_t size) {
  static constexpr char16_t kListCharacters[] = u"0123456789,-";
  std::u16string text;
  for (size_t i = 0; i < size && text.size() < kChapterPageListChars + 8; ++i) {
    const uint8_t b = data[i];
    const bool own = (b >= '0' && b <= '9') || b == ',' || b == '-';
    text += own ? static_cast<char16_t>(b) : b < 232 ? kListCharacters[b % 12] : static_cast<char16_t>(b * 97);
  }
  return text;
}

void Check(SettingsContext *context, const Snapshot &before, bool refused) {
  const auto count = static_cast<uint16_t>(CfgGetItemValue(context, item::wdmChapterNum));
  const uint16_t capacity = context->work->chapters.capacity;
  if (count > capacity) Fail("more rows than the table holds");
  const ChapterEntry *list = RulGetChapterList(context);
  for (uint16_t i = 0; i < count; ++i) {
    if (list[i].page == 0 || list[i].page > 30000) Fail("a row in use without a page");
    if (i > 0 && list[i].page <= list[i - 1].page) Fail("the rows are out of order");
  }
  if (count < capacity && list[count].page != 0) Fail("a row past the count has a page");
  if (refused && !(Take(context) == before)) Fail("a refused list changed the table or its trays");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Page page;
  if (size < kHeaderBytes) return 0;
  SettingsContext *context = page.context;
  const uint8_t kind = data[0] & 3;
  const auto capacity = static_cast<uint16_t>(1 + data[1] % 40);
  const auto rows = static_cast<uint16_t>(data[2] % (capacity + 1));
  const uint8_t trays = data[3] % 9;
  const bool frontCover = data[4] & 1;
  data += kHeaderBytes;
  size -= kHeaderBytes;

  RulFreeChapterList(context);
  CfgSetItemValue(context, item::wdmChapterMax, capacity);
  CfgSetItemValue(context, item::wdmChapterTrayMax, trays);
  CfgSetItemValue(context, item::kdmFuncSelectCover, frontCover);
  CfgSetItemValue(context, item::kdmCoverType, 2);
  if (!RulGetChapterList(context)) Fail("no chapter table");
  Fill(context, data, size, rows);
  CfgSetItemValue(context, item::wdmChapterKind, kind);
  CfgSetItemValue(context, item::wdmChapterTray, static_cast<uint64_t>(kind + 1));
  CfgSetItemValue(context, item::wdmChapterPrint, kind % 3);
  SetWindowTextW(page.controls[0].window, Text(data, size).c_str());

  const Snapshot before = Take(context);
  PlatUserReset();
  if (PgChapterOnCommand(context, kCommandAddChapterPages, nullptr) != 1) Fail("command 300 not handled");
  Check(context, before, PlatUserMessageBoxCount() > 0);
  return 0;
}
