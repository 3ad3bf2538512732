// The page list a user types into the chapter dialog (such as "3,7,12-15"):
// its check, the page numbers and range texts it gives, and their order.
#pragma once

#include <cstdint>

inline constexpr int kChapterPageListChars = 512;  // the text, without its terminator
inline constexpr int kChapterPagesMax = 512;       // numbers one list may give
inline constexpr int kChapterRangeChars = 16;      // a range text with its terminator
inline constexpr uint32_t kChapterLastPage = 30000;

// Messages of a refused list (string ids).
inline constexpr uint16_t kChapterBadCharacters = 12049;
inline constexpr uint16_t kChapterBadPageList = 10073;
inline constexpr uint16_t kChapterTooMany = 10065;

struct ChapterPageList {
  // count numbers, then zeros: one more than the list may give, so the
  // numbers always end with a 0 as the chapter merge reads them.
  uint32_t pages[kChapterPagesMax + 1];
  // The range text of each number: "first-last" for a range of the range
  // kind, else the number.
  char16_t ranges[kChapterPagesMax][kChapterRangeChars];
  int count;
};

// Reads text by the chapter kind into list (cleared first): kinds 0-2 give
// every page of a range "a-b" (a range given backwards is turned round),
// kind 3 one number per range with its range text; single numbers follow,
// each once. A range may give no more than maxEntries numbers in all
// (10065); beyond 512 numbers the rest are dropped. → 0, or the message of
// the refusal: 12049 for a character other than digits, ',' and '-';
// 10073 for a malformed range, an empty element (a trailing ',' excepted)
// or a page outside 1-30000. An empty text gives no numbers.
uint16_t PgParseChapterPageList(const char16_t *text, uint8_t kind, uint32_t maxEntries, ChapterPageList *list);

// Puts the numbers in ascending order, each range text with its number,
// and zeroes what follows them.
void PgSortChapterPages(ChapterPageList *list);
