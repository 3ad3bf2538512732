// Finishing positions: for each finisher model, which papers take staples or
// punch holes and which staple and punch positions agree with the way the
// paper is fed. Pure functions of the inputs a request gathered.
//
// The finishing items are keyed by their catalogue ids (730-882), in runs
// per finisher group: most of them have no name in the model.
#include <initializer_list>

#include "core/description/computed_items.hpp"
#include "core/description/paper_lists.hpp"

namespace {

// StapleRuleHolds switches on these rules. kR1FinBF behaves like kR1 except that staple code 68
// also requires the FinBF option.
enum StapleRule : uint8_t { kR1, kR1FinBF, kR2, kR3, kR4, kR6, kR7 };
// PunchRuleHolds gives kP4 its own table. The other rules share one switch in which kP3 and kP5
// differ on some codes.
enum PunchRule : uint8_t { kP1, kP2, kP3, kP4, kP5 };

// One bit per option. The option value must stay below 32, or the shift is undefined.
constexpr uint32_t Bit(FinisherOption option) { return 1u << option; }
// Builds a 64-bit set of codes, which must each be 0 to 63. Example: Codes({1, 2, 3}) is binary
// 1110, which is 14.
constexpr uint64_t Codes(std::initializer_list<int> codes) {
  uint64_t set = 0;
  for (int code : codes) set |= uint64_t{1} << code;
  return set;
}
constexpr uint64_t k1to3 = Codes({1, 2, 3});

// A punch variant: when any of its option bits is set, the punch code must be
// one of its codes.
struct PunchVariant {
  // Option bits, any one of which selects this variant.
  uint32_t options;
  // Bit c is set when punch code c is allowed.
  uint64_t codes;
};

// A finisher group of seven items, ids first..first+6 in the order PortSet,
// LandSet, StapleSupportSize, PunchTypeSupport, StapleTypeSupport,
// PunchSupportSize, NAEUPunchSupportSize.
struct SevenItemGroup {
  // Items first to first+6 belong to this group. RulEvalFinishingItem passes id minus first as the
  // item index.
  uint16_t first;
  uint32_t present;  // option bits, any of which makes the group present
  PaperList sizes;
  PaperList exclusion;
  StapleRule staple;
  PunchRule punch;
  uint32_t noPunch;  // 0: the group has no no-punch bit
  // Trailing entries that are not written are zero-initialized. A variant with options 0 ends the
  // scan, so variants must be contiguous, and the first variant whose bits are set decides.
  PunchVariant variants[5];
};

constexpr uint32_t kFin4Bits = Bit(kOptFin4NA2) | Bit(kOptFin4EU) | Bit(kOptFin4NE) | Bit(kOptFin4NoPunch);
constexpr uint32_t kFin2Bits = Bit(kOptFin2NA) | Bit(kOptFin2EU) | Bit(kOptFin2NE) | Bit(kOptFin2NoPunch);
constexpr uint32_t kFin3Bits = Bit(kOptFin3NA) | Bit(kOptFin3EU) | Bit(kOptFin3NE) | Bit(kOptFin3NoPunch);
constexpr uint32_t kFin1Bits = Bit(kOptFin1NA) | Bit(kOptFin1EU) | Bit(kOptFin1NE) | Bit(kOptFin1NoPunch);

// Id ranges 730-736, 759-765, 795-801, 803-809, 811-817, 775-781 and 876-882 do not overlap each
// other or the four-item and FinBF ranges. The 811 group has no no-punch bit; its Fin2NoPunch
// option is a variant limited to codes 33-35.
constexpr SevenItemGroup kGroups[] = {
    {730, Bit(kOptFin1Dom) | kFin4Bits, kListGroup730, kListExclusion736, kR1, kP1, Bit(kOptFin4NoPunch),
     {{Bit(kOptFin1Dom), k1to3},
      {Bit(kOptFin4NA2), k1to3 | Codes({17, 18, 19})},
      {Bit(kOptFin4EU), k1to3 | Codes({33, 34, 35})},
      {Bit(kOptFin4NE), Codes({49, 50, 51})}}},
    {759, Bit(kOptFin50) | kFin2Bits, kListGroup759, kListExclusion765, kR2, kP1, Bit(kOptFin2NoPunch),
     {{Bit(kOptFin50), k1to3},
      {Bit(kOptFin2NA), k1to3 | Codes({17, 18, 19})},
      {Bit(kOptFin2EU), k1to3 | Codes({33, 34, 35})},
      {Bit(kOptFin2NE), Codes({49, 50, 51})}}},
    {795, Bit(kOptFin100) | kFin3Bits, kListGroup795, kListExclusion765, kR1FinBF, kP2, Bit(kOptFin3NoPunch),
     {{Bit(kOptFin100), k1to3},
      {Bit(kOptFin3NA), k1to3 | Codes({17, 18, 19})},
      {Bit(kOptFin3EU), k1to3 | Codes({33, 34, 35})},
      {Bit(kOptFin3NE), Codes({49, 50, 51})}}},
    {803, Bit(kOptFinMF) | kFin1Bits, kListGroup803, kListExclusion765, kR1, kP1, Bit(kOptFin1NoPunch),
     {{Bit(kOptFinMF), k1to3},
      {Bit(kOptFin1NA), k1to3 | Codes({17, 18, 19})},
      {Bit(kOptFin1EU), k1to3 | Codes({33, 34, 35})},
      {Bit(kOptFin1NE), Codes({49, 50, 51})}}},
    {811, kFin2Bits, kListGroup811, kListExclusion765, kR1FinBF, kP3, 0,
     {{Bit(kOptFin2NA) | Bit(kOptFin2NE), k1to3},
      {Bit(kOptFin2EU), Codes({17, 18, 19})},
      {Bit(kOptFin2NoPunch), Codes({33, 34, 35})}}},
    {775, Bit(kOptFin1Dom) | kFin4Bits | Bit(kOptFin2Dom), kListGroup775, kListExclusion781, kR4, kP4,
     Bit(kOptFin4NoPunch),
     {{Bit(kOptFin1Dom), k1to3},
      {Bit(kOptFin4NA2), k1to3 | Codes({17, 18, 19})},
      {Bit(kOptFin4EU), k1to3},
      {Bit(kOptFin4NE), Codes({49, 50, 51})},
      {Bit(kOptFin2Dom), Codes({33, 34, 35})}}},
    {876, Bit(kOptFin4Dom) | kFin4Bits, kListGroup876, kListExclusion765, kR7, kP5, Bit(kOptFin4NoPunch),
     {{Bit(kOptFin4Dom), k1to3},
      {Bit(kOptFin4NA2), k1to3 | Codes({17, 19})},
      {Bit(kOptFin4EU), k1to3 | Codes({33, 35})},
      {Bit(kOptFin4NE), Codes({49, 50, 51})}}},
};

// The terms every rule is written in.
struct Terms {
  const FinishingInputs &in;
  // h0 and h1 are bits 0 and 1 of feedFlags, and l is landscape. a holds for bit 0 with portrait
  // or bit 1 with landscape, and b for the other two pairings. Example: feedFlags 3 in landscape
  // makes both a and b true.
  bool h0, h1, l, a, b;
  explicit Terms(const FinishingInputs &inputs)
      : in(inputs),
        h0((inputs.feedFlags & 1) != 0),
        h1((inputs.feedFlags & 2) != 0),
        l(inputs.landscape),
        a((h0 && !l) || (h1 && l)),
        b((h0 && l) || (h1 && !l)) {}
  bool paperIs(std::initializer_list<int> codes) const {
    for (int code : codes)
      if (in.paper == code) return true;
    return false;
  }
  bool has(uint32_t bits) const { return (in.options & bits) != 0; }
  // Tests bit `list` of the base-list mask that the request gathered. inExtended does the same on
  // the extended mask.
  bool inBase(PaperList list) const { return (in.inList >> list) & 1u; }
  bool inExtended(PaperList list) const { return (in.inExtendedList >> list) & 1u; }
};

bool StapleRuleHolds(const Terms &t, StapleRule rule) {
  const unsigned code = t.in.stapleCode;
  // Under kR1 and kR1FinBF, staple code 68 is refused for papers 13 and 5.
  const bool notB5Legal = !t.paperIs({13, 5});
  switch (rule) {
    case kR1:
    case kR1FinBF:
    case kR2:
      if (code == 33 || code == 65) return t.a;
      if (code == 34 || code == 66 || code == 67) return t.b;
      if (code == 49 || code == 50) return true;
      // Code 68 goes on only under kR1 and kR1FinBF; any other unlisted code is rejected.
      if (code != 68 || rule == kR2) return false;
      // kR1 needs only feed bit 0 and a paper other than 13 or 5. kR1FinBF also needs the FinBF
      // option bit.
      return (rule == kR1 || t.has(Bit(kOptFinBF))) && t.h0 && notB5Legal;
    case kR3:
    case kR6: {
      const bool corner = rule == kR6;  // one staple at a corner: R6 always, R3 never
      if (code == 33 || code == 34) return corner;
      if (code == 65) return t.a;
      if (code == 66 || code == 67) return t.b;
      // Codes 49 and 50 pass under kR3 only; every other code fails under both rules.
      return (code == 49 || code == 50) && rule == kR3;
    }
    case kR4: {
      // Paper 13 is refused only on the feed-bit-0 paths; with h1 the paper does not matter.
      const bool notB5 = t.in.paper != 13;
      if (code == 33 || code == 65) return (t.h0 && !t.l && notB5) || (t.h1 && t.l);
      if (code == 34 || code == 66 || code == 67) return (t.h0 && t.l && notB5) || (t.h1 && !t.l);
      // Under kR4, codes 49 and 50 pass when h1 is set or the paper is not 13.
      if (code == 49 || code == 50) return t.h1 || notB5;
      return code == 68 && t.h0 && notB5;
    }
    case kR7:
      if (code == 33 || code == 34) return false;
      if (code == 65) return t.a;
      if (code == 66 || code == 67) return t.b;
      if (code == 49 || code == 50) return true;
      // Code 68 needs feed bit 0 and a paper outside the listed five; any other code fails.
      return code == 68 && t.h0 && !t.paperIs({5, 7, 14, 513, 514});
  }
  // Reached only for a rule value outside the enum.
  return false;
}

// n is true when the paper is outside the group's exclusion list. Every feed-bit-0 path for the
// pattern codes 17-35 requires it.
bool PunchRuleHolds(const Terms &t, PunchRule rule, bool n) {
  const unsigned code = t.in.punchCode;
  // Holes along the feed edge, against it, for the pattern codes 17-35.
  const bool along = (t.h1 && t.l) || (t.h0 && !t.l && n);
  const bool against = (t.h1 && !t.l) || (t.h0 && t.l && n);
  // kP4, used only by group 775, depends on whether the kOptFin4NA2 option (k) is set.
  if (rule == kP4) {
    const bool k = t.has(Bit(kOptFin4NA2));
    const bool letterA4 = t.paperIs({9, 1});
    switch (code) {
      // Code 1 with h1 in landscape passes unless k is set and the paper is not 9 or 1. Otherwise
      // it needs h0 in portrait and, when k is set, a paper other than 12.
      case 1: return (t.h1 && t.l) ? (!k || letterA4) : (t.h0 && !t.l && !(k && t.in.paper == 12));
      case 2: case 3: return (t.h1 && !t.l) ? (!k || letterA4) : (t.h0 && t.l && !(k && t.in.paper == 12));
      case 17: return (t.h1 && t.l) ? letterA4 : (t.h0 && !t.l && n);
      case 18: case 19: return (t.h1 && !t.l) ? letterA4 : (t.h0 && t.l && n);
      // Codes 33 to 35 are tied to one paper each: 9 on the h1 path, and 8 with n on the h0 path.
      case 33: return (t.h1 && t.l) ? t.in.paper == 9 : (t.h0 && !t.l && t.in.paper == 8 && n);
      case 34: case 35: return (t.h1 && !t.l) ? t.in.paper == 9 : (t.h0 && t.l && t.in.paper == 8 && n);
      case 49: return t.a;
      case 50: case 51: return t.b;
      default: return false;
    }
  }
  switch (code) {
    case 1: return t.a;
    case 2: case 3: return t.b;
    case 17: case 33: return along;
    // kP5 replaces the against test with b for these codes.
    case 18: case 19: case 34: case 35: return rule == kP5 ? t.b : against;
    // kP3 rejects codes 49 to 51 outright.
    case 49: return rule != kP3 && t.a;
    case 50: case 51: return rule != kP3 && t.b;
    // An unlisted code passes only under kP5, and only when b holds.
    default: return rule == kP5 && t.b;
  }
}

// The first variant whose options intersect the request decides. Codes of 64 or more are rejected
// because they cannot be in a 64-bit set, and testing them would shift out of range. When no
// variant matches, the code is allowed.
bool VariantAllows(const Terms &t, const SevenItemGroup &group) {
  for (const PunchVariant &variant : group.variants) {
    if (variant.options == 0) break;
    if (t.has(variant.options)) return t.in.punchCode < 64 && ((variant.codes >> t.in.punchCode) & 1u);
  }
  return true;
}

bool EvalSevenItemGroup(const Terms &t, const SevenItemGroup &group, int index) {
  const bool present = t.has(group.present);
  const bool inS = t.inBase(group.sizes);
  const bool inSPlus = t.inExtended(group.sizes);
  // Item 6 returns n directly; the punch test receives it too.
  const bool n = !t.inBase(group.exclusion);
  switch (index) {
    case 0: return present && inSPlus && t.in.sourceFeed[0];
    // LandSet also needs a paper outside the landscape exclusion list and source feed 1.
    case 1: return present && inSPlus && !t.inBase(kListLandscapeExclusion) && t.in.sourceFeed[1];
    case 2: return inS;
    case 3:
      // A set no-punch option forces false before any other test.
      if (group.noPunch && t.has(group.noPunch)) return false;
      // feedFlags 0 means neither feed direction, so no punch position can fit.
      if (!present || !inSPlus || t.in.feedFlags == 0 || !VariantAllows(t, group)) return false;
      // For kP2 (group 795) with both Fin100 and the punch unit, only paper 9 fed with h1 may go
      // on to the punch rule.
      if (group.punch == kP2 && t.has(Bit(kOptFin100)) && t.has(Bit(kOptPunchUnit)) &&
          !(t.in.paper == 9 && t.h1)) {
        return false;
      }
      return PunchRuleHolds(t, group.punch, n);
    // Stapling uses the base size list, while the port and punch items use the extended list.
    case 4: return present && inS && t.in.feedFlags != 0 && StapleRuleHolds(t, group.staple);
    case 5: return inSPlus;
    // Index 6, NAEUPunchSupportSize.
    default: return n;
  }
}

// Groups of four items: PortSet, LandSet, StapleSupportSize,
// StapleTypeSupport (lists without an extended form).
bool EvalFourItemGroup(const Terms &t, uint32_t presentBit, PaperList sizes, StapleRule staple, int index) {
  const bool present = t.has(presentBit);
  // Four-item groups have no extended list, so every index tests the base list.
  const bool inS = t.inBase(sizes);
  switch (index) {
    case 0: return present && inS && t.in.sourceFeed[0];
    case 1: return present && inS && !t.inBase(kListLandscapeExclusion) && t.in.sourceFeed[1];
    case 2: return inS;
    // Index 3, StapleTypeSupport; the callers pass only 0 to 3.
    default: return present && inS && t.in.feedFlags != 0 && StapleRuleHolds(t, staple);
  }
}

bool EvalFinBF(const Terms &t, uint16_t id) {
  const bool present = t.has(Bit(kOptFinBF));
  const bool inX = t.inBase(kListLandscapeExclusion);
  const bool t0 = t.in.sourceFeed[0];
  const bool t1 = t.in.sourceFeed[1];
  // i787 uses the landscape exclusion list with feed 0, while i788 and i789 use fixed paper codes
  // with feeds 1 and 0.
  const bool i787 = present && inX && t0;
  const bool i788 = present && t.paperIs({1, 9, 13}) && t1;
  const bool i789 = present && t.paperIs({9, 1}) && t0;
  switch (id) {
    case 787: return i787;
    case 788: return i788;
    case 789: return i789;
    case 790: return present && t.in.paper != 5 && (t.paperIs({9, 1}) || inX) && t0;
    // Item 791 does not need the FinBF option.
    case 791: return t.inBase(kListFinBF) || (t.in.paper == 13 && t1);
    default: break;
  }
  // Only id 792 reaches this point from RulEvalFinishingItem; it answers by staple code.
  if (!present) return false;
  switch (t.in.stapleCode) {
    case 33: case 34: return i787 || i788 || i789;
    case 65: return (i787 && !t.l) || (i788 && t.l);
    case 66: case 67: return (i787 && t.l) || (i788 && !t.l);
    // Code 68 reuses the item-790 test. The recursion is one level deep, because 790 returns from
    // the first switch.
    case 68: return EvalFinBF(t, 790);
    default: return false;
  }
}

}  // namespace

// Lookup order is the seven-item groups, then 771-774, 872-875 and the FinBF ids 787-792. Any
// other id gives 0.
uint32_t RulEvalFinishingItem(const FinishingInputs &in, uint16_t id) {
  const Terms t(in);
  for (const SevenItemGroup &group : kGroups) {
    if (id >= group.first && id < group.first + 7) return EvalSevenItemGroup(t, group, id - group.first) ? 1 : 0;
  }
  if (id >= 771 && id <= 774) return EvalFourItemGroup(t, Bit(kOptType15), kListGroup771, kR3, id - 771) ? 1 : 0;
  if (id >= 872 && id <= 875) return EvalFourItemGroup(t, Bit(kOptFin3Dom), kListGroup872, kR6, id - 872) ? 1 : 0;
  if (id >= 787 && id <= 792) return EvalFinBF(t, id) ? 1 : 0;
  return 0;
}
