// The chapter dialog's page list: ranges are read and cut out of the text
// first, the single numbers left between the commas after them.
#include "ui64/features/chapters/chapter_page_list.hpp"

#include <bitset>
#include <cstring>
#include <string>
#include <utility>

#include "core/chapters.hpp"
#include "plat/format.h"

namespace {

constexpr uint32_t kRangeKind = kChapterKindRange;
// Digits past this are not read: the number is out of range anyway.
constexpr uint32_t kNumberCeiling = 100000;

bool Allowed(char16_t c) { return (c >= u'0' && c <= u'9') || c == u',' || c == u'-'; }

// The digits of text[from, to); an empty slice reads as 0.
uint32_t NumberIn(const std::u16string &text, size_t from, size_t to) {
  uint32_t value = 0;
  for (size_t i = from; i < to && i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') break;
    value = value * 10 + static_cast<uint32_t>(text[i] - u'0');
    if (value > kNumberCeiling) value = kNumberCeiling;
  }
  return value;
}

bool InRange(uint32_t page) { return page >= 1 && page <= kChapterLastPage; }

class Collector {
 public:
  Collector(ChapterPageList *list, uint32_t maxEntries) : list_(list), max_(maxEntries) {}

  bool has(uint32_t page) const { return seen_.test(page); }
  int count() const { return list_->count; }

  // Appends page with its range text; past the array's room it is dropped.
  void add(uint32_t page, const char16_t *range) {
    seen_.set(page);
    if (list_->count >= kChapterPagesMax) return;
    list_->pages[list_->count] = page;
    std::memcpy(list_->ranges[list_->count], range, sizeof list_->ranges[0]);
    list_->ranges[list_->count][kChapterRangeChars - 1] = 0;
    ++list_->count;
  }
  void add(uint32_t page) {
    char16_t text[kChapterRangeChars] = {};
    wsprintfW(text, u"%d", static_cast<int>(page));
    add(page, text);
  }
  // One more number would pass the chapter table's capacity.
  bool full() const { return static_cast<uint32_t>(list_->count) + 1 > max_; }

 private:
  ChapterPageList *list_;
  uint32_t max_;
  std::bitset<kChapterLastPage + 1> seen_;
};

uint16_t AddRange(Collector &collector, uint8_t kind, uint32_t first, uint32_t last) {
  if (kind == kRangeKind) {
    if (collector.full()) return kChapterTooMany;
    char16_t text[kChapterRangeChars] = {};
    if (first == last) wsprintfW(text, u"%d", static_cast<int>(first));
    else wsprintfW(text, u"%d-%d", static_cast<int>(first), static_cast<int>(last));
    collector.add(first, text);
    return 0;
  }
  for (uint32_t page = first; page <= last && collector.count() < kChapterPagesMax; ++page) {
    if (collector.has(page)) continue;
    if (collector.full()) return kChapterTooMany;
    collector.add(page);
  }
  return 0;
}

// Reads the ranges one by one, each cut out of the text with the ','
// after it (or, the last in the text, with the ',' before it).
uint16_t TakeRanges(std::u16string &text, uint8_t kind, Collector &collector) {
  for (size_t dash = text.find(u'-'); dash != std::u16string::npos; dash = text.find(u'-')) {
    if (dash == 0) return kChapterBadPageList;
    if (dash + 1 >= text.size() || text[dash + 1] == u',' || text[dash + 1] == u'-') return kChapterBadPageList;
    const size_t comma = text.rfind(u',', dash - 1);
    if (comma == 0) return kChapterBadPageList;
    const size_t from = comma == std::u16string::npos ? 0 : comma + 1;
    const size_t next = text.find(u',', dash + 1);
    const size_t to = next == std::u16string::npos ? text.size() : next;
    if (text.find(u'-', dash + 1) < to) return kChapterBadPageList;
    uint32_t first = NumberIn(text, from, dash), last = NumberIn(text, dash + 1, to);
    if (last < first) std::swap(first, last);
    if (!InRange(first) || !InRange(last)) return kChapterBadPageList;
    if (const uint16_t refused = AddRange(collector, kind, first, last)) return refused;
    if (next != std::u16string::npos) text.erase(from, next + 1 - from);
    else text.erase(comma == std::u16string::npos ? 0 : comma);
  }
  return 0;
}

// What the ranges left: numbers between commas, a trailing ',' allowed.
uint16_t TakeNumbers(std::u16string &text, Collector &collector) {
  if (text.empty()) return 0;
  if (text.back() == u',') text.pop_back();
  size_t from = 0;
  while (from <= text.size()) {
    size_t to = text.find(u',', from);
    if (to == std::u16string::npos) to = text.size();
    const uint32_t page = NumberIn(text, from, to);
    if (!InRange(page)) return kChapterBadPageList;
    if (!collector.has(page)) collector.add(page);
    from = to + 1;
  }
  return 0;
}

}  // namespace

uint16_t PgParseChapterPageList(const char16_t *text, uint8_t kind, uint32_t maxEntries, ChapterPageList *list) {
  if (!list) return kChapterBadPageList;
  std::memset(list, 0, sizeof *list);
  std::u16string rest = text ? text : u"";
  for (char16_t c : rest)
    if (!Allowed(c)) return kChapterBadCharacters;
  Collector collector(list, maxEntries);
  if (const uint16_t refused = TakeRanges(rest, kind, collector)) return refused;
  return TakeNumbers(rest, collector);
}

void PgSortChapterPages(ChapterPageList *list) {
  if (!list) return;
  const int count = list->count < 0 ? 0 : (list->count > kChapterPagesMax ? kChapterPagesMax : list->count);
  for (int gap = count / 2; gap > 0; gap /= 2) {
    for (int i = gap; i < count; ++i) {
      for (int j = i - gap; j >= 0 && list->pages[j] > list->pages[j + gap]; j -= gap) {
        std::swap(list->pages[j], list->pages[j + gap]);
        std::swap(list->ranges[j], list->ranges[j + gap]);
      }
    }
  }
  for (int i = count; i <= kChapterPagesMax; ++i) list->pages[i] = 0;
}
