/*
 * Writes the chapter lines of the job header. The node's Boolean command comes first, then, when
 * chapters are on and both the chapter count and the tray limit are nonzero, one CHAPTERPRINTTRAY
 * and CHAPTERPRINTDUPLEX pair per distinct tray, then one group of lines per chapter entry.
 * CollectTrays walks the entries through the supplied getter before anything else is written, so
 * each entry's CHAPTERPAGETRAY line can name its tray by its place in that list. Both walks stop
 * at the first null entry and read at most 65536 entries, and every line goes through the shared
 * PjlText builders.
 */
#include "gr64/writer/pjl_chapters.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/chapters.hpp"
#include "core/conversions.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/settings_context.hpp"

namespace {

// A distinct tray of the chapter list, and the last nonzero print value its entries gave it.
struct ChapterTray {
  int16_t tray;
  uint8_t print;
};

constexpr uint8_t kEntryPage = 0;
constexpr uint8_t kEntryRange = 3;

// Only page and range entries name trays. A repeated tray updates its row instead of adding one,
// and once `most` rows are kept, new trays are dropped; for example, trays 2, 5, 7 with most 2
// give rows 2 and 5.
std::vector<ChapterTray> CollectTrays(SettingsContext *context, ChapterEntryGetter entryAt, size_t most) {
  std::vector<ChapterTray> trays;
  for (int n = 0; n <= 0xffff; ++n) {
    const ChapterEntry *entry = entryAt(context, n);
    if (entry == nullptr) break;
    if (entry->kind != kEntryPage && entry->kind != kEntryRange) continue;
    ChapterTray *known = nullptr;
    for (ChapterTray &t : trays)
      if (t.tray == entry->tray) known = &t;
    if (known != nullptr) {
      // A later nonzero print value overrides an earlier one, while zero leaves the earlier value
      // in place.
      if (entry->print != 0) known->print = entry->print;
    } else if (trays.size() < most) {
      trays.push_back({entry->tray, entry->print});
    }
  }
  return trays;
}

void NumberedLine(const char *name, int n, const char *value, PjlText *out) {
  char numbered[48];
  // For example, "CHAPTERPAGESTART" with n 3 becomes "CHAPTERPAGESTART3"; snprintf cuts longer
  // results to the 48-byte buffer.
  OutNameWithNumber(numbered, sizeof numbered, name, n);
  OutBuildPjlSetLine(numbered, value, out);
}

void NumberedDecimal(const char *name, int n, long value, PjlText *out) {
  char digits[24];
  std::snprintf(digits, sizeof digits, "%ld", value);
  NumberedLine(name, n, digits, out);
}

// "CHAPTERPAGETRAY<n>" = "CHAPTERPRINTTRAY<k>", k the tray's place (one
// past the last when the tray was not kept).
void PageTrayLine(const std::vector<ChapterTray> &trays, const ChapterEntry *entry, int n, PjlText *out) {
  size_t k = 0;
  while (k < trays.size() && trays[k].tray != entry->tray) ++k;
  char tray[48];
  OutNameWithNumber(tray, sizeof tray, "CHAPTERPRINTTRAY", static_cast<int>(k + 1));
  NumberedLine("CHAPTERPAGETRAY", n, tray, out);
}

void RangeLines(const ChapterEntry *entry, int n, PjlText *out) {
  char16_t wide[17] = {};
  std::memcpy(wide, entry->pageRange, sizeof entry->pageRange);
  char text[34];
  RulWideToAnsiZ(text, wide, sizeof text);
  const char *dash = std::strchr(text, '-');
  const long start = std::strtol(text, nullptr, 10);
  // A text without a dash is a one-page range: "7" gives start and end 7, while "3-9" gives 3 and
  // 9. strtol yields 0 for text with no leading digits.
  const long end = dash != nullptr ? std::strtol(dash + 1, nullptr, 10) : start;
  NumberedDecimal("CHAPTERPAGESTART", n, start, out);
  NumberedDecimal("CHAPTERPAGEEND", n, end, out);
}

}  // namespace

void OutWriteChapterSettings(SettingsContext *context, uint32_t value, DescriptionNode *node,
                             ChapterEntryGetter entryAt, PjlText *out) {
  // The Boolean command is written even when chapters are off; only the lines below depend on the
  // value and the item counts.
  if (RulNodeValueShape(node->kind) == kShapeBoolean && node->values != nullptr) {
    const auto *texts = static_cast<const BooleanTexts *>(node->values);
    const char *command = value != 0 ? texts->trueCommand : texts->falseCommand;
    if (command != nullptr) OutAppendText(node->optionCommand, command, out);
  }
  const uint64_t count = CfgGetItemValue(context, melv::item::wdmChapterNum);
  const uint64_t trayMax = CfgGetItemValue(context, melv::item::wdmChapterTrayMax);
  // Chapters off, a chapter count of 0 or a tray limit of 0 ends the output after the Boolean
  // text.
  if (value == 0 || count == 0 || trayMax == 0) return;

  const std::vector<ChapterTray> trays = CollectTrays(context, entryAt, trayMax);
  const bool duplex = CfgGetItemValue(context, melv::item::kdmFuncSelectDuplex) != 0;
  for (size_t t = 0; t < trays.size(); ++t) {
    const int n = static_cast<int>(t + 1);
    // The tray number is sign-extended before the lookup, so -1 becomes 0xFFFFFFFF. A null option
    // text makes OutBuildPjlSetLine write no line.
    NumberedLine("CHAPTERPRINTTRAY", n,
                 OutGetOptionText(context, melv::item::wdmChapterTray, static_cast<uint32_t>(static_cast<int32_t>(trays[t].tray))), out);
    // Duplex is on for a tray only when duplex is selected and that tray's print value is 1.
    NumberedLine("CHAPTERPRINTDUPLEX", n, duplex && trays[t].print == 1 ? "ON" : "OFF", out);
  }
  for (int i = 0; i <= 0xffff; ++i) {
    const ChapterEntry *entry = entryAt(context, i);
    if (entry == nullptr) break;
    const int n = i + 1;
    // Every entry that is not a range gets a page number, break entries included.
    if (entry->kind != kEntryRange) NumberedDecimal("CHAPTERPAGENUMBER", n, entry->page, out);
    if (entry->kind == kEntryRange) {
      RangeLines(entry, n, out);
      PageTrayLine(trays, entry, n, out);
    } else if (entry->kind == kEntryPage) {
      // Print values 1 and 2 copy the page; any other value gives a blank page.
      NumberedLine("CHAPTERPAGE", n, entry->print == 1 || entry->print == 2 ? "COPY" : "BLANK", out);
      PageTrayLine(trays, entry, n, out);
    } else {
      // Any kind other than page or range becomes a break, with no tray line.
      NumberedLine("CHAPTERPAGE", n, "BREAK", out);
    }
  }
}
