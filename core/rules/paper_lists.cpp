// The finishers' paper-size lists and the effective orientation.
#include "core/description/paper_lists.hpp"

#include "core/description/item_accessors.hpp"

namespace {

// Each list ends with 0 and is searched from the start.
constexpr int16_t kThirteenEntries[] = {8, 9, 12, 13, 1, 5, 3, 514, 513, 14, 7, 517, 93, 0};
constexpr int16_t kGroup730Entries[] = {8, 9, 12, 13, 1, 5, 3, 512, 5, 514, 513, 14, 7, 0};
constexpr int16_t kGroup771Entries[] = {8, 9, 12, 13, 1, 5, 3, 514, 513, 14, 517, 93, 7, 512, 0};
constexpr int16_t kGroup775Entries[] = {8, 9, 12, 13, 1, 5, 3, 0};
constexpr int16_t kGroup872Entries[] = {8, 9, 12, 13, 1, 5, 3, 93, 7, 0};
constexpr int16_t kFinBFEntries[] = {8, 9, 12, 1, 5, 3, 14, 0};
constexpr int16_t kType14Entries[] = {8, 9, 12, 13, 1, 5, 3, 14, 517, 93, 7, 0};
constexpr int16_t kLandscapeExclusionEntries[] = {8, 12, 5, 3, 514, 513, 14, 517, 512, 0};
constexpr int16_t kExclusion736Entries[] = {9, 11, 13, 5, 1, 6, 514, 513, 14, 7, 0};
constexpr int16_t kExclusion765Entries[] = {9, 11, 13, 5, 1, 6, 514, 513, 14, 7, 93, 0};
constexpr int16_t kExclusion781Entries[] = {9, 12, 13, 1, 5, 514, 513, 14, 7, 517, 93, 0};

constexpr int16_t kA5 = 11;
constexpr int16_t kStatement = 6;
constexpr FinisherGroup kAlways = kFinisherGroupCount;

// The extended form adds A5 when `addsA5`, and Statement when `addsStatement`
// and the `statementGroup` is present (kAlways: whatever is installed).
struct ListForm {
  const int16_t *entries;
  bool addsA5;
  bool addsStatement;
  FinisherGroup statementGroup;
};

constexpr ListForm kLists[kPaperListCount] = {
    /* kListGroup730 */ {kGroup730Entries, true, true, kAlways},
    /* kListGroup759 */ {kThirteenEntries, true, true, kGroupFin50},
    /* kListGroup771 */ {kGroup771Entries, false, false, kAlways},
    /* kListGroup775 */ {kGroup775Entries, false, true, kGroup775},
    /* kListGroup795 */ {kThirteenEntries, true, true, kGroupFin100},
    /* kListGroup803 */ {kThirteenEntries, true, true, kGroupFinMF},
    /* kListGroup811 */ {kThirteenEntries, true, true, kGroupFin2},
    /* kListGroup872 */ {kGroup872Entries, false, false, kAlways},
    /* kListGroup876 */ {kThirteenEntries, true, true, kAlways},
    /* kListFin2000 */ {kThirteenEntries, true, true, kGroupFin2000},
    /* kListFin1000 */ {kThirteenEntries, false, false, kAlways},
    /* kListFinBF */ {kFinBFEntries, false, false, kAlways},
    /* kListType14 */ {kType14Entries, false, false, kAlways},
    /* kListLandscapeExclusion */ {kLandscapeExclusionEntries, false, false, kAlways},
    /* kListExclusion736 */ {kExclusion736Entries, false, false, kAlways},
    /* kListExclusion765 */ {kExclusion765Entries, false, false, kAlways},
    /* kListExclusion781 */ {kExclusion781Entries, false, false, kAlways},
};

// The lists whose base form holds each paper code, built from the entries
// when the library is compiled, so that a paper's lists are one look-up.
constexpr uint32_t kLastListedPaper = 517;
struct PaperListSets {
  uint32_t of[kLastListedPaper + 1];
};
constexpr PaperListSets BaseListSets() {
  PaperListSets sets{};
  for (int list = 0; list < kPaperListCount; ++list)
    for (const int16_t *entry = kLists[list].entries; *entry != 0; ++entry)
      sets.of[static_cast<uint16_t>(*entry)] |= 1u << list;  // an entry past the table stops the build
  return sets;
}
constexpr PaperListSets kBaseLists = BaseListSets();

uint32_t BaseListsOf(uint32_t paper) { return paper <= kLastListedPaper ? kBaseLists.of[paper] : 0; }

// Whether the extended form of the list adds the paper beyond its entries.
bool ExtendedFormAdds(SettingsContext *context, const ListForm &form, uint32_t paper) {
  if (form.addsA5 && paper == static_cast<uint32_t>(kA5)) return true;
  if (form.addsStatement && paper == static_cast<uint32_t>(kStatement))
    return form.statementGroup == kAlways || RulIsFinisherGroupPresent(context, form.statementGroup);
  return false;
}

// N-up layouts whose sheet is turned: 1-18, 129-130, 161-164.
bool IsTurningNupType(uint16_t type) {
  return (type >= 1 && type <= 18) || type == 129 || type == 130 || (type >= 161 && type <= 164);
}

}  // namespace

int RulIsPaperInList(SettingsContext *context, PaperList list, uint32_t paper, int extended) {
  if (list >= kPaperListCount) return 0;
  if ((BaseListsOf(paper) >> list) & 1u) return 1;
  return extended && ExtendedFormAdds(context, kLists[list], paper) ? 1 : 0;
}

void RulGetPaperLists(SettingsContext *context, uint32_t paper, uint32_t *base, uint32_t *extended) {
  const uint32_t lists = BaseListsOf(paper);
  uint32_t more = 0;
  if (paper == static_cast<uint32_t>(kA5) || paper == static_cast<uint32_t>(kStatement)) {
    for (int list = 0; list < kPaperListCount; ++list)
      if (!((lists >> list) & 1u) && ExtendedFormAdds(context, kLists[list], paper)) more |= 1u << list;
  }
  if (base) *base = lists;
  if (extended) *extended = lists | more;
}

int RulIsEffectiveLandscape(SettingsContext *context) {
  const auto orientation = static_cast<int16_t>(RulReadAccessor(context, kAccOrientation));
  const int portraitTurns = orientation == 1 ? 1 : 0;
  if (static_cast<uint16_t>(RulReadAccessor(context, kAccFuncSelectNup)) == 1 &&
      IsTurningNupType(static_cast<uint16_t>(RulReadAccessor(context, kAccNupType)))) {
    return portraitTurns;
  }
  if (RulReadAccessor(context, kAccFuncSelectDuplex) == 1 &&
      static_cast<uint8_t>(RulReadAccessor(context, kAccDuplexType)) >= 17) {
    return portraitTurns;
  }
  return orientation != 1 ? 1 : 0;
}
