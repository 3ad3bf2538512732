// Pending: paper lists and tray matching. Until that part lands, the
// effective orientation follows its own rule, which reads three settings.
#include "core/items.hpp"
#include "core/pending.hpp"

int RulIsEffectiveLandscape(SettingsContext *context) {
  uint64_t orientation = CfgGetItemValue(context, 7);
  auto portraitFlips = [orientation]() { return orientation == 1 ? 1 : 0; };
  uint64_t nupType = CfgGetItemValue(context, 92) & 0xffffu;
  if (CfgGetItemValue(context, 56) == 1 &&
      ((nupType >= 1 && nupType <= 18) || nupType == 129 || nupType == 130 || (nupType >= 161 && nupType <= 164))) {
    return portraitFlips();
  }
  if (CfgGetItemValue(context, 58) == 1 && (CfgGetItemValue(context, 94) & 0xffu) >= 17) return portraitFlips();
  return orientation != 1 ? 1 : 0;
}

// Until the lists exist no paper is in any list and no tray holds paper.
int RulIsPaperInList(SettingsContext *, PaperList, uint32_t, int) { return 0; }

int RulTrayHasPaper(SettingsContext *, int16_t, uint32_t) { return 0; }

int RulIsSourceTrayFeed(SettingsContext *, uint32_t, int) { return 0; }

uint16_t RulGetTrayFeedFlags(SettingsContext *, uint32_t) { return 0; }

int RulIsSamePaperAsSource(SettingsContext *, uint16_t) { return 0; }
