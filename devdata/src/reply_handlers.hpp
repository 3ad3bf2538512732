// The handlers of PJL reply lines. Each gets the tokenizer (it may read the
// tokens that follow), the record and its table row's value; a token of
// another kind than the one it expects ends it, keeping what it added. The
// result (0, 8 or 87) never stops the dispatch.
#pragma once

#include <cstdint>

#include "devdata/devdata.h"
#include "pjl_tokenizer.hpp"

using PatReplyHandler = int (*)(PatTokenizer &tokenizer, PrnInfoEx *record, uint32_t value);

// Tokens of the dispatch are cut to 32 characters.
constexpr size_t kPatReplyToken = 33;

int PatTrayPresent(PatTokenizer &tokenizer, PrnInfoEx *record, uint32_t tray_id);
int PatTrayLock(PatTokenizer &tokenizer, PrnInfoEx *record, uint32_t tray_id);
int PatTrayPaperSize(PatTokenizer &tokenizer, PrnInfoEx *record, uint32_t tray_id);
int PatTrayLevel(PatTokenizer &tokenizer, PrnInfoEx *record, uint32_t tray_id);
int PatTrayMedia(PatTokenizer &tokenizer, PrnInfoEx *record, uint32_t tray_id);
int PatBinState(PatTokenizer &tokenizer, PrnInfoEx *record, uint32_t bin_id);
int PatOptionPresent(PatTokenizer &tokenizer, PrnInfoEx *record, uint32_t option_id);
int PatClearOptions(PatTokenizer &tokenizer, PrnInfoEx *record, uint32_t);
int PatClearBins(PatTokenizer &tokenizer, PrnInfoEx *record, uint32_t);
int PatTrayCount(PatTokenizer &tokenizer, PrnInfoEx *record, uint32_t);
int PatMemory(PatTokenizer &tokenizer, PrnInfoEx *record, uint32_t);
int PatVersions(PatTokenizer &tokenizer, PrnInfoEx *record, uint32_t);
int PatPunchUnits(PatTokenizer &tokenizer, PrnInfoEx *record, uint32_t);
int PatEmulUniqInformation(PatTokenizer &tokenizer, PrnInfoEx *record, uint32_t);
