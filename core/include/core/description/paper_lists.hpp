// Paper lists and tray matching: which finisher handles the job's paper, in
// which orientation the paper is printed, and which trays hold it. Every
// answer is read afresh from the current settings through the cached
// accessors; no test fails (an unknown tray, list or paper gives 0).
#pragma once

#include <cstdint>

#include "core/settings_context.hpp"

// 1 when the effective paper orientation is landscape (computed item 819):
// portrait turns landscape under the N-up layouts that rotate the sheet and
// under booklet-like duplex types (17 and up).
int RulIsEffectiveLandscape(SettingsContext *context);

// The paper-size lists of the finishers (each with a base and, where it has
// one, an extended form) and the exclusion lists of the NAEU punch items.
enum PaperList : uint8_t {
  kListGroup730, kListGroup759, kListGroup771, kListGroup775, kListGroup795, kListGroup803, kListGroup811,
  kListGroup872, kListGroup876, kListFin2000, kListFin1000, kListFinBF, kListType14,
  kListLandscapeExclusion, kListExclusion736, kListExclusion765, kListExclusion781,
  kPaperListCount
};
// 1 when the paper is in the list (extended non-zero: its extended form,
// whose conditional codes depend on the finisher groups present); 0 for an
// unknown list.
int RulIsPaperInList(SettingsContext *context, PaperList list, uint32_t paper, int extended);
// Every list at once, as bit sets indexed by PaperList: the lists whose
// base form holds the paper, and those whose extended form does.
void RulGetPaperLists(SettingsContext *context, uint32_t paper, uint32_t *base, uint32_t *extended);

// Tray codes (dmDefaultSource and the insertion-tray items).
enum TrayCode : int16_t {
  kTray1 = 1, kTray3 = 2, kTray2 = 3, kTrayManualOrMulti = 4, kTrayAuto = 7, kTrayLct = 11,
  kTray4 = 256, kTrayLct261 = 261, kTray262 = 262, kTray263 = 263, kTrayCoverFeeder = 286,
};

// FeedFlags: bit 0 the paper is held with orientation bit 0, bit 1 with
// orientation bit 1.
constexpr uint16_t kFeedOrient0 = 1;
constexpr uint16_t kFeedOrient1 = 2;

// The paper code and orientation bit a tray holds. Code 4 is the manual tray
// when installed, else the multi-purpose tray when installed; code 286 the
// cover feeder. For Auto, code 4 without either tray and any other code both
// outputs are left as they are.
void RulGetTrayPaper(SettingsContext *context, int16_t tray, int32_t *paper, int32_t *orientationBit);
// 1 when the tray of the code holds the paper (Auto: the first unlocked
// installed tray in visiting order). A fixed tray's lock is not consulted.
int RulTrayHasPaper(SettingsContext *context, int16_t tray, uint32_t paper);
// 1 when the tray holds the paper with the orientation bit.
int RulTrayHoldsPaper(SettingsContext *context, int16_t tray, uint32_t paper, int32_t orientationBit);
// RulTrayHoldsPaper for the source tray (dmDefaultSource).
int RulIsSourceTrayFeed(SettingsContext *context, uint32_t paper, int orientationBit);
// FeedFlags of the paper for the source tray (Auto: the OR over every
// visited tray holding it).
uint16_t RulGetTrayFeedFlags(SettingsContext *context, uint32_t paper);
// 1 when the source tray holds the paper of the insertion tray named by the
// tray item (125, 123, 127, 1003, 408) in that tray's orientation; an
// insertion tray without paper matches nothing.
int RulIsSamePaperAsSource(SettingsContext *context, uint16_t trayItem);
