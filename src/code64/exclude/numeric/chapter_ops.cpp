// The chapter and colour-matching profile operations of the numeric
// interface: profile count and name, and adding, deleting, clearing,
// reading and comparing the chapter entries of a session.
#include <cstdio>

#include "core/chapters.hpp"
#include "core/color_matching.hpp"
#include "core/dialog_ids.hpp"
#include "core/dialogs.hpp"
#include "numeric/services.hpp"
#include "plat/format.h"
#include "plat/text.h"

namespace {

// The number after a range's '-', or of the whole text without one.
uint32_t RangeEnd(const char16_t *text) {
  // `p` moves past the last '-' and digits are read until the first non-digit: "12-15" gives 15,
  // "7" gives 7, and "3-" or text without digits gives 0.
  const char16_t *p = text;
  for (const char16_t *q = text; *q; ++q)
    if (*q == u'-') p = q + 1;
  uint32_t n = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) n = n * 10 + static_cast<uint32_t>(*p - u'0');
  return n;
}

// Returns 0 when the chapter page is not found. Otherwise the text is "first-last", e.g. 3 and 5
// give "3-5"; it is just "3" when the last page is 0 or equal to the first.
int AddChapter(SettingsContext *context, ApiChapterArgs *args) {
  if (!CfgFindPage(context, PageId::MVX_IDD_DIALOG_CHAPTER)) return 0;
  const uint32_t pages[2] = {static_cast<uint32_t>(args->firstPage), 0};
  char16_t ranges[2][16] = {};
  if (args->lastPage != 0 && args->lastPage != args->firstPage)
    wsprintfW(ranges[0], u"%d-%d", args->firstPage, args->lastPage);
  else
    wsprintfW(ranges[0], u"%d", args->firstPage);
  // The merge's answer goes to the caller in args->result, while the return value 1 only says that
  // the op ran.
  args->result = static_cast<int32_t>(RulMergeChapterList(context, nullptr, pages, ranges));
  return 1;
}

// Fills values[0..3] with page, kind, tray and print. The result is a range's last page for the
// range kind (e.g. "4-9" gives 9) and the page value otherwise.
int ReadChapter(SettingsContext *context, ApiChapterArgs *args) {
  constexpr int kFields[4] = {kChapterPage, kChapterKind, kChapterTray, kChapterPrint};
  for (int i = 0; i < 4; ++i) args->values[i] = RulReadChapterValue(context, args->index, kFields[i], nullptr, 0);
  if (args->values[1] == kChapterKindRange) {
    char16_t range[16] = {};
    RulReadChapterText(context, args->index, kChapterRange, nullptr, 0, range);
    // Ends the text even when the read filled all 16 characters.
    range[15] = 0;
    args->result = static_cast<int32_t>(RangeEnd(range));
  } else {
    args->result = static_cast<int32_t>(args->values[0]);
  }
  return 1;
}

}  // namespace

int ApiChapterProfileOp(SettingsContext *context, int op, ApiChapterArgs *args) {
  // Any null here makes every op answer 0.
  if (!context || !context->work || !args) return 0;
  switch (op) {
    case kOpProfileCount:
      args->count = RulGetCmmCount(context);
      return 1;
    case kOpProfileName: {
      RulSelectCmmProfile(context, args->index);
      const char16_t *name = RulGetCmmProfileName(context);
      // A missing name or buffer answers 0; the copy is cut to kCmmTextChars.
      if (!name || !args->text) return 0;
      lstrcpynW(args->text, name, kCmmTextChars);
      return 1;
    }
    case kOpChapterAdd:
      return AddChapter(context, args);
    case kOpChapterDelete:
      // The delete call takes no index, so the entry is named by setting the list's selection
      // first.
      context->work->chapters.selected = args->index;
      args->result = static_cast<int32_t>(RulDeleteChapterEntry(context));
      return 1;
    case kOpChapterClear:
      args->result = static_cast<int32_t>(RulClearChapterList(context));
      return 1;
    case kOpChapterRead:
      return ReadChapter(context, args);
    case kOpChapterCompare:
      args->result = static_cast<int32_t>(RulCompareChapterLists(context, static_cast<const ChapterEntry *>(args->tables[0]),
                                                                 static_cast<const ChapterEntry *>(args->tables[1])));
      return 1;
    default:
      return 0;
  }
}

int ApiGetProfileCount(SettingsContext *context) {
  ApiChapterArgs args{};
  // A failed op reads as zero profiles.
  return ApiChapterProfileOp(context, kOpProfileCount, &args) ? args.count : 0;
}

// The buffer must hold kCmmTextChars characters.
int ApiGetProfileName(SettingsContext *context, int index, char16_t *buffer) {
  ApiChapterArgs args{};
  args.index = index;
  args.text = buffer;
  return ApiChapterProfileOp(context, kOpProfileName, &args);
}
