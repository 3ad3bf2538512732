// The rows of the link table and the facts found in them, visible to the
// compiler everywhere: walkers may unroll a record kind's rows at compile
// time. Included by links.hpp once the row types are declared.
#pragma once

// Turns a field of a record into the 16-bit offset a row stores; the cast narrows offsetof's
// size_t, which holds only while every linked field lies below 65536 bytes into its record, as the
// header's stated 15952 bytes does. The macro is undefined right after the table so it does not
// leak to includers.
#define MELV_AT(record, field) static_cast<uint16_t>(offsetof(record, field))

// Rows of one record kind stand together, in the order the builder writes
// their targets.
inline constexpr DescriptionLink kDescriptionLinks[] = {
    // from, offset, form, to, count, countField, place, role, source, name
    {kRecordHeader, MELV_AT(CompiledDescription, nodeList), kLinkPlain, kRecordNode, kCountList, 0, kPlaceAnywhere,
     kRoleOwns, kSourceAddress, "nodes"},
    {kRecordHeader, MELV_AT(CompiledDescription, nodeSlots), kLinkPlain, kRecordNode, kCountInline, kNodeSlotCount,
     kPlaceAnywhere, kRoleNames, kSourceAddress, "slots"},
    {kRecordHeader, MELV_AT(CompiledDescription, uiResDllName), kLinkPlain, kRecordText16, kCountOne, 0,
     kPlaceAnywhere, kRoleOwns, kSourceAddress, "ui-res-dll"},
    {kRecordHeader, MELV_AT(CompiledDescription, excDepDllName), kLinkPlain, kRecordText16, kCountOne, 0,
     kPlaceAnywhere, kRoleOwns, kSourceAddress, "exc-dep-dll"},
    {kRecordHeader, MELV_AT(CompiledDescription, jobStart), kLinkPlain, kRecordBlock, kCountOne, 0, kPlaceAnywhere,
     kRoleOwns, kSourceAddress, "jobStart"},
    {kRecordHeader, MELV_AT(CompiledDescription, jobEnd), kLinkPlain, kRecordBlock, kCountOne, 0, kPlaceAnywhere,
     kRoleOwns, kSourceAddress, "jobEnd"},
    {kRecordHeader, MELV_AT(CompiledDescription, docReset), kLinkPlain, kRecordBlock, kCountOne, 0, kPlaceAnywhere,
     kRoleOwns, kSourceAddress, "docReset"},
    {kRecordHeader, MELV_AT(CompiledDescription, pageStart), kLinkPlain, kRecordBlock, kCountOne, 0, kPlaceAnywhere,
     kRoleOwns, kSourceAddress, "pageStart"},
    {kRecordHeader, MELV_AT(CompiledDescription, pageEnd), kLinkPlain, kRecordBlock, kCountOne, 0, kPlaceAnywhere,
     kRoleOwns, kSourceAddress, "pageEnd"},
    {kRecordHeader, MELV_AT(CompiledDescription, deviceFonts), kLinkPlain, kRecordFontEntry, kCountArray,
     MELV_AT(CompiledDescription, deviceFontCount), kPlaceAnywhere, kRoleOwns, kSourceAddress, "device-fonts"},
    {kRecordHeader, MELV_AT(CompiledDescription, fontCartridges), kLinkPlain, kRecordFontEntry, kCountArray,
     MELV_AT(CompiledDescription, fontCartridgeCount), kPlaceAnywhere, kRoleOwns, kSourceAddress, "font-cartridges"},
    {kRecordHeader, MELV_AT(CompiledDescription, exclusives), kLinkPlain, kRecordExclusive, kCountList, 0,
     kPlaceAnywhere, kRoleOwns, kSourceCompilerList, "exclusives"},

    {kRecordNode, MELV_AT(DescriptionNode, next), kLinkPlain, kRecordNode, kCountNext, 0, kPlaceBefore, kRoleOwns,
     kSourceAddress, "next"},
    {kRecordNode, MELV_AT(DescriptionNode, values), kLinkPlain, kRecordValues, kCountList, 0, kPlaceAnywhere,
     kRoleOwnsInBase, kSourceAddress, "values"},
    {kRecordNode, MELV_AT(DescriptionNode, optionCommand), kLinkPlain, kRecordOptionTexts, kCountOne, 0,
     kPlaceAnywhere, kRoleOwns, kSourceAddress, "option-command"},
    {kRecordNode, MELV_AT(DescriptionNode, exclusive), kLinkPlain, kRecordExclusive, kCountOne, 0, kPlaceAnywhere,
     kRoleNames, kSourceKeyword, "exclusive"},

    {kRecordOptionTexts, MELV_AT(OptionCommandTexts, firstText), kLinkPlain, kRecordText8, kCountOne, 0,
     kPlaceAnywhere, kRoleOwns, kSourceAddress, "first"},
    {kRecordOptionTexts, MELV_AT(OptionCommandTexts, secondText), kLinkPlain, kRecordText8, kCountOne, 0,
     kPlaceAnywhere, kRoleOwns, kSourceAddress, "second"},

    {kRecordBooleanTexts, MELV_AT(BooleanTexts, trueCommand), kLinkPlain, kRecordText8, kCountOne, 0, kPlaceAnywhere,
     kRoleOwns, kSourceAddress, "true"},
    {kRecordBooleanTexts, MELV_AT(BooleanTexts, falseCommand), kLinkPlain, kRecordText8, kCountOne, 0,
     kPlaceAnywhere, kRoleOwns, kSourceAddress, "false"},

    {kRecordChoice, MELV_AT(DescriptionChoice, next), kLinkPlain, kRecordChoice, kCountNext, 0, kPlaceBefore,
     kRoleOwns, kSourceAddress, "next"},
    {kRecordChoice, MELV_AT(DescriptionChoice, command), kLinkPlain, kRecordText8, kCountOne, 0, kPlaceAnywhere,
     kRoleOwns, kSourceAddress, "command"},

    {kRecordPageChoice, MELV_AT(DescriptionChoice, next), kLinkPlain, kRecordPageChoice, kCountNext, 0, kPlaceBefore,
     kRoleOwns, kSourceAddress, "next"},
    {kRecordPageChoice, MELV_AT(PageChoice, pageAreas), kLinkPlain, kRecordPageArea, kCountList, 0, kPlaceAnywhere,
     kRoleOwns, kSourceAddress, "areas"},
    {kRecordPageChoice, MELV_AT(DescriptionChoice, command), kLinkPlain, kRecordText8, kCountOne, 0, kPlaceAnywhere,
     kRoleOwns, kSourceAddress, "command"},

    {kRecordPageArea, MELV_AT(PageAreaRecord, next), kLinkPlain, kRecordPageArea, kCountNext, 0, kPlaceBefore,
     kRoleOwns, kSourceAddress, "next"},

    {kRecordSlotChoice, MELV_AT(DescriptionChoice, next), kLinkPlain, kRecordSlotChoice, kCountNext, 0, kPlaceBefore,
     kRoleOwns, kSourceAddress, "next"},
    {kRecordSlotChoice, MELV_AT(SlotChoice, papers), kLinkPlain, kRecordPapers, kCountItems,
     MELV_AT(SlotChoice, paperCount), kPlaceAnywhere, kRoleOwns, kSourceAddress, "papers"},
    {kRecordSlotChoice, MELV_AT(DescriptionChoice, command), kLinkPlain, kRecordText8, kCountOne, 0, kPlaceAnywhere,
     kRoleOwns, kSourceAddress, "command"},

    {kRecordFontChoice, MELV_AT(DescriptionChoice, next), kLinkPlain, kRecordFontChoice, kCountNext, 0, kPlaceBefore,
     kRoleOwns, kSourceAddress, "next"},
    {kRecordFontChoice, MELV_AT(FontChoice, trueTypeNames), kLinkPlain, kRecordText8, kCountPairedArray,
     MELV_AT(FontChoice, pairCount), kPlaceAnywhere, kRoleOwns, kSourceAddress, "truetype"},
    {kRecordFontChoice, MELV_AT(FontChoice, deviceNames), kLinkPlain, kRecordText8, kCountPairedArray,
     MELV_AT(FontChoice, pairCount), kPlaceAnywhere, kRoleOwns, kSourceAddress, "device"},
    {kRecordFontChoice, MELV_AT(DescriptionChoice, command), kLinkPlain, kRecordText8, kCountOne, 0, kPlaceAnywhere,
     kRoleOwns, kSourceAddress, "command"},

    {kRecordExclusive, MELV_AT(ExclusiveRecord, next), kLinkPlain, kRecordExclusive, kCountNext, 0, kPlaceAdjacent,
     kRoleOwns, kSourceAddress, "next"},
    {kRecordExclusive, MELV_AT(ExclusiveRecord, judge1), kLinkTagged, kRecordCells, kCountOne, 0, kPlaceAnywhere,
     kRoleShares, kSourceRule, "judge1"},
    {kRecordExclusive, MELV_AT(ExclusiveRecord, judge2), kLinkTagged, kRecordCells, kCountOne, 0, kPlaceAnywhere,
     kRoleShares, kSourceRule, "judge2"},
    {kRecordExclusive, MELV_AT(ExclusiveRecord, itemRule), kLinkTagged, kRecordItemEntry, kCountList, 0,
     kPlaceAnywhere, kRoleShares, kSourceRule, "item"},
    {kRecordExclusive, MELV_AT(ExclusiveRecord, alert), kLinkTagged, kRecordAlertEntry, kCountList, 0, kPlaceAnywhere,
     kRoleShares, kSourceRule, "alert"},
    {kRecordExclusive, MELV_AT(ExclusiveRecord, transact1), kLinkTagged, kRecordTransactEntry, kCountList, 0,
     kPlaceAnywhere, kRoleShares, kSourceRule, "transact1"},
    {kRecordExclusive, MELV_AT(ExclusiveRecord, transact2), kLinkTagged, kRecordTransactEntry, kCountList, 0,
     kPlaceAnywhere, kRoleShares, kSourceRule, "transact2"},
    {kRecordExclusive, MELV_AT(ExclusiveRecord, judge3), kLinkTagged, kRecordCells, kCountOne, 0, kPlaceAnywhere,
     kRoleShares, kSourceRule, "judge3"},

    {kRecordItemEntry, MELV_AT(ItemRuleEntry, next), kLinkTagged, kRecordItemEntry, kCountNext, 0, kPlaceAfter,
     kRoleShares, kSourceAddress, "next"},
    {kRecordItemEntry, MELV_AT(ItemRuleEntry, judge1), kLinkTagged, kRecordCells, kCountOne, 0, kPlaceAnywhere,
     kRoleShares, kSourceRule, "judge1"},
    {kRecordItemEntry, MELV_AT(ItemRuleEntry, judge2), kLinkTagged, kRecordCells, kCountOne, 0, kPlaceAnywhere,
     kRoleShares, kSourceRule, "judge2"},
    {kRecordItemEntry, MELV_AT(ItemRuleEntry, judge3), kLinkTagged, kRecordCells, kCountOne, 0, kPlaceAnywhere,
     kRoleShares, kSourceRule, "judge3"},

    {kRecordActionEntry, MELV_AT(ActionEntry, next), kLinkTagged, kRecordActionEntry, kCountNext, 0, kPlaceAfter,
     kRoleShares, kSourceAddress, "next"},

    {kRecordTransactEntry, MELV_AT(TransactEntry, next), kLinkTagged, kRecordTransactEntry, kCountNext, 0,
     kPlaceAfter, kRoleShares, kSourceAddress, "next"},
    {kRecordTransactEntry, MELV_AT(TransactEntry, judge1), kLinkTagged, kRecordCells, kCountOne, 0, kPlaceAnywhere,
     kRoleShares, kSourceRule, "judge1"},
    {kRecordTransactEntry, MELV_AT(TransactEntry, action), kLinkTagged, kRecordActionEntry, kCountList, 0,
     kPlaceAnywhere, kRoleShares, kSourceRule, "action"},

    {kRecordAlertActionEntry, MELV_AT(AlertActionEntry, next), kLinkTagged, kRecordAlertActionEntry, kCountNext, 0,
     kPlaceAfter, kRoleShares, kSourceAddress, "next"},
    {kRecordAlertActionEntry, MELV_AT(AlertActionEntry, transact), kLinkTagged, kRecordTransactEntry, kCountList, 0,
     kPlaceAnywhere, kRoleShares, kSourceRule, "transact"},

    {kRecordAlertEntry, MELV_AT(AlertEntry, next), kLinkTagged, kRecordAlertEntry, kCountNext, 0, kPlaceAfter,
     kRoleShares, kSourceAddress, "next"},
    {kRecordAlertEntry, MELV_AT(AlertEntry, judge1), kLinkTagged, kRecordCells, kCountOne, 0, kPlaceAnywhere,
     kRoleShares, kSourceRule, "judge1"},
    {kRecordAlertEntry, MELV_AT(AlertEntry, alertAction), kLinkTagged, kRecordAlertActionEntry, kCountList, 0,
     kPlaceAnywhere, kRoleShares, kSourceRule, "alert-action"},

    {kRecordBlock, MELV_AT(CommandBlock, condition), kLinkTagged, kRecordCells, kCountOne, 0, kPlaceAnywhere,
     kRoleShares, kSourceRule, "if"},
    {kRecordBlock, MELV_AT(CommandBlock, thenList), kLinkPlain, kRecordElement, kCountList, 0, kPlaceAnywhere,
     kRoleOwns, kSourceAddress, "then"},
    {kRecordBlock, MELV_AT(CommandBlock, elseList), kLinkPlain, kRecordElement, kCountList, 0, kPlaceAnywhere,
     kRoleOwns, kSourceAddress, "else"},

    {kRecordItemElement, MELV_AT(CommandElement, next), kLinkPlain, kRecordElement, kCountNext, 0, kPlaceBefore,
     kRoleOwns, kSourceAddress, "next"},
    {kRecordStringElement, MELV_AT(CommandElement, next), kLinkPlain, kRecordElement, kCountNext, 0, kPlaceBefore,
     kRoleOwns, kSourceAddress, "next"},
    {kRecordStringElement, MELV_AT(StringCommandElement, text), kLinkPlain, kRecordText8, kCountOne, 0,
     kPlaceAnywhere, kRoleNames, kSourceCommandText, "text"},
    {kRecordBlockElement, MELV_AT(CommandElement, next), kLinkPlain, kRecordElement, kCountNext, 0, kPlaceBefore,
     kRoleOwns, kSourceAddress, "next"},
    {kRecordBlockElement, MELV_AT(BlockCommandElement, block), kLinkPlain, kRecordBlock, kCountOne, 0, kPlaceBefore,
     kRoleOwns, kSourceAddress, "block"},
    {kRecordFontsElement, MELV_AT(CommandElement, next), kLinkPlain, kRecordElement, kCountNext, 0, kPlaceBefore,
     kRoleOwns, kSourceAddress, "next"},

    {kRecordFontEntry, MELV_AT(FontEntry, name), kLinkPlain, kRecordText8, kCountOne, 0, kPlaceAnywhere, kRoleOwns,
     kSourceAddress, "name"},
};

#undef MELV_AT

namespace link_table_detail {

// The number of rows, taken from the array's own size so that adding a row needs no count kept by
// hand; both the facts pass and the contiguity check walk exactly this many rows.
constexpr int kLinkCount = static_cast<int>(sizeof kDescriptionLinks / sizeof kDescriptionLinks[0]);

// The byte size of one record of each fixed-size kind, as the facts table stores it for
// RulRecordSize. Kinds whose size is not fixed by the kind alone fall to the default.
constexpr uint32_t SizeOf(DescriptionRecord kind) {
  switch (kind) {
    case kRecordHeader: return sizeof(CompiledDescription);
    case kRecordNode: return sizeof(DescriptionNode);
    case kRecordOptionTexts: return sizeof(OptionCommandTexts);
    case kRecordChoice: return sizeof(DescriptionChoice);
    case kRecordPageChoice: return sizeof(PageChoice);
    case kRecordSlotChoice: return sizeof(SlotChoice);
    case kRecordFontChoice: return sizeof(FontChoice);
    case kRecordPageArea: return sizeof(PageAreaRecord);
    case kRecordBooleanTexts: return sizeof(BooleanTexts);
    case kRecordNumericRange: return sizeof(NumericRange);
    case kRecordStringLimits: return sizeof(StringLimits);
    case kRecordExclusive: return sizeof(ExclusiveRecord);
    case kRecordItemEntry: return sizeof(ItemRuleEntry);
    case kRecordActionEntry: return sizeof(ActionEntry);
    case kRecordTransactEntry: return sizeof(TransactEntry);
    case kRecordAlertActionEntry: return sizeof(AlertActionEntry);
    case kRecordAlertEntry: return sizeof(AlertEntry);
    case kRecordBlock: return sizeof(CommandBlock);
    // kRecordElement stands for any command element until its kind word decides the real record
    // (RulElementRecord), so it is sized as the common element head that every element kind begins
    // with.
    case kRecordElement: return sizeof(CommandElement);
    case kRecordItemElement: return sizeof(ItemCommandElement);
    case kRecordStringElement: return sizeof(StringCommandElement);
    case kRecordBlockElement: return sizeof(BlockCommandElement);
    // A fonts element has no link of its own beyond `next`, read at the CommandElement offset, so
    // it is sized as the bare element head.
    case kRecordFontsElement: return sizeof(CommandElement);
    case kRecordFontEntry: return sizeof(FontEntry);
    // Reached by kRecordValues (its record is decided per node by RulValueRecord), by cells, 8-bit
    // and UTF-16 texts, paper ids and by kRecordKindCount; a size of 0 tells the walkers that the
    // record's extent comes from a count or a terminator, not from the kind.
    default: return 0;
  }
}

// The byte size of one counted target, which a walker multiplies by the count to get the extent of
// a run. For example a slot choice's papers row is kCountItems, so a paperCount of 3 spans 3 ×
// sizeof(uint16_t) = 6 bytes, and an 8-bit text of 5 characters plus its NUL spans 6 units of 1
// byte.
constexpr uint32_t UnitOf(DescriptionRecord kind) {
  switch (kind) {
    case kRecordCells: return sizeof(RpnCell);
    case kRecordPapers: return sizeof(uint16_t);
    case kRecordText8: return 1;
    case kRecordText16: return sizeof(char16_t);
    // For every other kind one target is one whole record, so the unit equals the fixed size,
    // including 0 for kRecordValues.
    default: return SizeOf(kind);
  }
}

}  // namespace link_table_detail

// Built once at compile time by an immediately invoked constexpr lambda, so the walkers read each
// kind's rows, next row, size and unit by indexing, without searching the table for every record
// they meet.
inline constexpr DescriptionRecordFactsTable kDescriptionRecordFacts = [] {
  DescriptionRecordFactsTable facts{};
  // Fills every kind, including the ones that have no rows (cells, texts, papers, numeric ranges,
  // string limits, values); those keep rows {nullptr, 0} and a null next, so RulVisitLinks visits
  // nothing for them.
  for (int kind = 0; kind < kRecordKindCount; ++kind) {
    const auto record = static_cast<DescriptionRecord>(kind);
    // The initialiser follows the field order of DescriptionRecordFacts: empty rows, no next row,
    // then size and unit.
    facts.kind[kind] = DescriptionRecordFacts{{nullptr, 0}, nullptr, link_table_detail::SizeOf(record), link_table_detail::UnitOf(record)};
  }
  // A single pass over the table in row order: each row is credited to its `from` kind.
  for (int i = 0; i < link_table_detail::kLinkCount; ++i) {
    DescriptionRecordFacts &f = facts.kind[kDescriptionLinks[i].from];
    // The first row met of a kind becomes the start of its run, and later rows only raise the
    // count; the run is correct only when all of a kind's rows are consecutive, which the
    // static_assert below proves.
    if (f.rows.count == 0) f.rows.first = &kDescriptionLinks[i];
    ++f.rows.count;
    // Records the kind's link to the next record of its list. Checked kind by kind, each kind in
    // the table has at most one kCountNext row, so this single assignment is its only one. A kind
    // with none, such as the header or a command block, keeps null, and RulForEachInList then
    // stops after the first record.
    if (kDescriptionLinks[i].count == kCountNext) f.next = &kDescriptionLinks[i];
  }
  return facts;
}();

namespace link_table_detail {

// Every kind's rows stand together, so that RulLinksOf can hand them out as
// one run.
constexpr bool RowsStandTogether() {
  // Each row's address must fall inside the run [first, first + count) that the facts give its own
  // kind. For example, if a fifth node row were placed at index 18, after two option-text rows,
  // the node run would start at row 12 with a count of 5 and cover rows 12 to 16, so row 18 would
  // fall outside and the check would answer false.
  for (int i = 0; i < kLinkCount; ++i) {
    const DescriptionLinkRows rows = kDescriptionRecordFacts.kind[kDescriptionLinks[i].from].rows;
    if (&kDescriptionLinks[i] < rows.first || &kDescriptionLinks[i] >= rows.first + rows.count) return false;
  }
  return true;
}
// A row placed out of its group stops the build here, instead of letting RulLinksOf hand out a run
// that mixes in another kind's rows; the walkers would otherwise read the wrong fields at those
// rows' offsets.
static_assert(RowsStandTogether(), "the rows of one record kind must stand together");

}  // namespace link_table_detail
