// The three command tables as constant data: one row per PJL command, in
// the order every walk takes them, with the value lists, linked settings
// and conditions of each. Rows shared by the tables are defined once.
#include "core/command_tables.hpp"
#include "core/item_ids.hpp"
#include "core/work/context_state.hpp"

namespace {

namespace item = melv::item;

// The empty chain, a null pointer with a count of zero, used wherever an entry or row has no
// linked settings or no condition.
constexpr ExcChain kNone{nullptr, 0};

// Builds one value entry from the command word, the value stored for it, its entry flags, its
// linked chain and its condition chain, placed in the struct's field order with the two remaining
// pointers null. Flags, linked and condition default to none, so Word("ON", 1) is a plain word
// with value 1.
constexpr ExcValueEntry Word(const char *text, uint32_t value, uint32_t flags = 0, ExcChain linked = kNone,
                             ExcChain condition = kNone) {
  return {flags, value, text, nullptr, linked, condition, nullptr};
}

// Wraps a fixed array of entries as a value list whose count comes from the array's length, so a
// list never disagrees with its array; kOnOffEntries gives a count of 2.
template <size_t N>
constexpr ExcValueList List(const ExcValueEntry (&entries)[N]) {
  return {static_cast<uint32_t>(N), entries};
}

// Builds one command row. The parameters come as id, use, kind, flags, but the struct holds a zero
// after the id and then flags before use and kind, with the trailing pointer null and the last
// chain empty; keep this mapping when adding parameters. Rows without a value list pass null for
// values.
constexpr ExcCommand Row(uint32_t id, uint32_t use, uint32_t kind, uint32_t flags, const char *name,
                         const ExcValueList *values, ExcChain linked = kNone) {
  return {id, 0, flags, use, kind, name, linked, values, nullptr, kNone};
}

// --- Conditions and linked settings ------------------------------------------

constexpr ExcCondition kSortOn[] = {{kConnectAnd, item::kdmFuncSelectSort, 1}};
constexpr ExcCondition kSortOff[] = {{kConnectAnd, item::kdmFuncSelectSort, 0}};
// Condition chain on the first table's SORT word: four entries, each with its own connective, over
// the output option and three memory values; kSortLater has the same shape with other memory
// values.
constexpr ExcCondition kSortFirst[] = {{kConnectOr, item::kdmOutputOptionTypeHDD, 1},
                                       {kConnectOr, item::kdmPrinterMemory, 160},
                                       {kConnectOr, item::kdmPrinterMemory, 224},
                                       {kConnectAnd, item::kdmPrinterMemory, 352}};
constexpr ExcCondition kSortLater[] = {{kConnectOr, item::kdmOutputOptionTypeHDD, 1},
                                       {kConnectOr, item::kdmPrinterMemory, 192},
                                       {kConnectOr, item::kdmPrinterMemory, 256},
                                       {kConnectAnd, item::kdmPrinterMemory, 384}};
// One condition array per feeder count: the source option must be present and its count must equal
// Feeders. Each count used, such as kFeeders<2>, is one constant shared by every entry that names
// it.
template <uint32_t Feeders>
constexpr ExcCondition kFeeders[] = {{kConnectAnd, item::kdmSourceOptionType1Step, 1},
                                     {kConnectAnd, item::kdm1StepOptionNum, Feeders}};
constexpr ExcCondition kDuplexOn[] = {{kConnectAnd, item::kdmFuncSelectDuplex, 1}};
constexpr ExcCondition kDuplexOff[] = {{kConnectAnd, item::kdmFuncSelectDuplex, 0}};
constexpr ExcCondition kNupOn[] = {{kConnectAnd, item::kdmFuncSelectNup, 1}};
constexpr ExcCondition kNupOff[] = {{kConnectAnd, item::kdmFuncSelectNup, 0}};
// Conditions for one N-up kind together with N-up selected; kNup2 to kNup16 below are built from
// kinds 1 to 4.
template <uint32_t Kind>
constexpr ExcCondition kNupKind[] = {{kConnectAnd, item::kdmNUPPOSTKind, Kind}, {kConnectAnd, item::kdmFuncSelectNup, 1}};
constexpr ExcCondition kScaleOn[] = {{kConnectAnd, item::kdmFuncSelectScale, 1}};
constexpr ExcCondition kScaleOff[] = {{kConnectAnd, item::kdmFuncSelectScale, 0}};
// One condition array per balance macro value, with the user macro item at 0; it serves as the
// linked chain of the resolution words.
template <uint32_t Macro>
constexpr ExcCondition kResolution[] = {{kConnectAnd, item::kdmBalanceMacro, Macro}, {kConnectAnd, item::kdmUseUserMacro, 0}};
constexpr ExcCondition kLogCodeUsed[] = {{kConnectAnd, item::kdmLogCodeUse, 1}};

// --- Value lists ---------------------------------------------------------------

constexpr ExcValueEntry kCollateFirstEntries[] = {
    Word("SORT", 1, 0, ExcMakeChain(kSortOn), ExcMakeChain(kSortFirst)),
    Word("OFF", 0, kEntryOff, ExcMakeChain(kSortOff))};
// Same words as kCollateFirstEntries; only SORT's condition differs, and that is the one
// difference between the first and second tables.
constexpr ExcValueEntry kCollateLaterEntries[] = {
    Word("SORT", 1, 0, ExcMakeChain(kSortOn), ExcMakeChain(kSortLater)),
    Word("OFF", 0, kEntryOff, ExcMakeChain(kSortOff))};
constexpr ExcValueEntry kOutputBinEntries[] = {Word("MANUAL", 0, kEntryAlternative)};
// TRAY2 appears twice with the same value 3: the plain entry under a one-feeder option and the
// alternative under a two-feeder option, the same condition that offers TRAY3. ALL, TRAY1 and
// MULTI have no condition.
constexpr ExcValueEntry kTrayEntries[] = {
    Word("ALL", 7),
    Word("TRAY1", 1),
    Word("TRAY2", 3, 0, kNone, ExcMakeChain(kFeeders<1>)),
    Word("TRAY2", 3, kEntryAlternative, kNone, ExcMakeChain(kFeeders<2>)),
    Word("TRAY3", 2, 0, kNone, ExcMakeChain(kFeeders<2>)),
    Word("MULTI", 4)};
// The four-tray form of kTrayEntries, one step further: TRAY2 has no condition, TRAY3 needs three
// or four feeders, and TRAY4 (value 256) only four.
constexpr ExcValueEntry kFourTrayEntries[] = {
    Word("ALL", 7),
    Word("TRAY1", 1),
    Word("TRAY2", 3),
    Word("TRAY3", 2, 0, kNone, ExcMakeChain(kFeeders<3>)),
    Word("TRAY3", 2, kEntryAlternative, kNone, ExcMakeChain(kFeeders<4>)),
    Word("TRAY4", 256, 0, kNone, ExcMakeChain(kFeeders<4>)),
    Word("MULTI", 4)};
constexpr ExcValueEntry kOnOffEntries[] = {Word("ON", 1), Word("OFF", 0)};
// The three paper lists differ only by members: kPaperB is kPaperA without A6, JPOST, JPOSTD and
// HALFLETTER, and kPaperC is kPaperA plus JISB6. A word keeps the same value in each list, A4
// being 9 in all three.
constexpr ExcValueEntry kPaperAEntries[] = {
    Word("NONE", 0),   Word("A3", 8),      Word("A4", 9),     Word("A5", 11),        Word("A6", 70),
    Word("JPOST", 43), Word("JPOSTD", 82), Word("JISB4", 12), Word("JISB5", 13),     Word("HALFLETTER", 6),
    Word("LETTER", 1), Word("LEGAL", 5),   Word("LEDGER", 3), Word("CUSTOM", 256)};
constexpr ExcValueEntry kPaperBEntries[] = {Word("NONE", 0),   Word("A3", 8),    Word("A4", 9),
                                            Word("A5", 11),    Word("JISB4", 12), Word("JISB5", 13),
                                            Word("LETTER", 1), Word("LEGAL", 5), Word("LEDGER", 3),
                                            Word("CUSTOM", 256)};
constexpr ExcValueEntry kPaperCEntries[] = {
    Word("NONE", 0),     Word("A3", 8),         Word("A4", 9),     Word("A5", 11),    Word("A6", 70),
    Word("JPOST", 43),   Word("JPOSTD", 82),    Word("JISB4", 12), Word("JISB5", 13), Word("JISB6", 88),
    Word("HALFLETTER", 6), Word("LETTER", 1),   Word("LEGAL", 5),  Word("LEDGER", 3), Word("CUSTOM", 256)};
constexpr ExcValueEntry kTrayOrientEntries[] = {Word("PORTRAIT", 0), Word("LANDSCAPE", 1)};
// Shared by the four tray media rows, the multi-purpose media row and the job's MEDIATYPE row, so
// a change here reaches all six.
constexpr ExcValueEntry kMediaEntries[] = {
    Word("PLAINORRECYCLED", 300), Word("AUTO", 301),    Word("PLAIN", 1),      Word("RECYCLED", 260),
    Word("SPECIAL", 258),         Word("COLOR", 264),   Word("ENVELOPE", 276), Word("LETTERHEAD", 265),
    Word("LABELS", 262),          Word("TRANSPARENCY", 2), Word("THICK", 292), Word("THICK2", 293),
    Word("CUSTOM1", 1025),        Word("CUSTOM2", 1026), Word("CUSTOM3", 1027), Word("CUSTOM4", 1028),
    Word("CUSTOM5", 1029),        Word("CUSTOM6", 1030), Word("CUSTOM7", 1031), Word("CUSTOM8", 1032)};
constexpr ExcValueEntry kPageSizeEntries[] = {
    Word("A0", 267),    Word("A1", 268),     Word("A2", 66),      Word("A3", 8),       Word("A4", 9),
    Word("A5", 11),     Word("A6", 70),      Word("JPOST", 43),   Word("JPOSTD", 82),  Word("JISB1", 270),
    Word("JISB2", 271), Word("JISB3", 269),  Word("JISB4", 12),   Word("JISB5", 13),   Word("JISB6", 88),
    Word("HALFLETTER", 6), Word("LETTER", 1), Word("LEGAL", 5),   Word("LEDGER", 3),   Word("CUSTOM", 256)};
constexpr ExcValueEntry kLayoutEntries[] = {Word("PORTRAIT", 1), Word("LANDSCAPE", 2)};
// CUSTOM appears eleven times: the plain entry with 448 and ten alternatives with 384 to 393 that
// share the word. CUSTOM is 256 in the other paper lists.
constexpr ExcValueEntry kOutputPaperEntries[] = {
    Word("SAME", 1024),  Word("A3", 8),       Word("A4", 9),       Word("A5", 11),
    Word("A6", 70),      Word("JPOST", 43),   Word("JPOSTD", 82),  Word("JISB4", 12),
    Word("JISB5", 13),   Word("JISB6", 88),   Word("LETTER", 1),   Word("LEGAL", 5),
    Word("HALFLETTER", 6), Word("LEDGER", 3), Word("CUSTOM", 448),
    Word("CUSTOM", 384, kEntryAlternative), Word("CUSTOM", 385, kEntryAlternative),
    Word("CUSTOM", 386, kEntryAlternative), Word("CUSTOM", 387, kEntryAlternative),
    Word("CUSTOM", 388, kEntryAlternative), Word("CUSTOM", 389, kEntryAlternative),
    Word("CUSTOM", 390, kEntryAlternative), Word("CUSTOM", 391, kEntryAlternative),
    Word("CUSTOM", 392, kEntryAlternative), Word("CUSTOM", 393, kEntryAlternative)};
// Both scale words carry the linked chain kScaleOn, while OFF carries kScaleOff and the kEntryOff
// flag.
constexpr ExcValueEntry kScaleEntries[] = {Word("PAPERDEFSCALE", 2, 0, ExcMakeChain(kScaleOn)),
                                           Word("PAPERSCALE", 1, 0, ExcMakeChain(kScaleOn)),
                                           Word("OFF", 0, kEntryOff, ExcMakeChain(kScaleOff))};
// One chain shared by every word that needs duplex selected, used by the binding and booklet
// lists.
constexpr ExcChain kIfDuplex = ExcMakeChain(kDuplexOn);
// Each side has a plain entry (3, 2, 1) and two alternatives sharing its word (19, 18, 17 and 22,
// 21, 20); all nine need duplex.
constexpr ExcValueEntry kBindingEntries[] = {
    Word("LEFT", 3, 0, kNone, kIfDuplex),
    Word("RIGHT", 2, 0, kNone, kIfDuplex),
    Word("TOP", 1, 0, kNone, kIfDuplex),
    Word("LEFT", 19, kEntryAlternative, kNone, kIfDuplex),
    Word("RIGHT", 18, kEntryAlternative, kNone, kIfDuplex),
    Word("TOP", 17, kEntryAlternative, kNone, kIfDuplex),
    Word("LEFT", 22, kEntryAlternative, kNone, kIfDuplex),
    Word("RIGHT", 21, kEntryAlternative, kNone, kIfDuplex),
    Word("TOP", 20, kEntryAlternative, kNone, kIfDuplex)};
constexpr ExcChain kNup2 = ExcMakeChain(kNupKind<1>);
constexpr ExcChain kNup4 = ExcMakeChain(kNupKind<2>);
constexpr ExcChain kNup9 = ExcMakeChain(kNupKind<3>);
constexpr ExcChain kNup16 = ExcMakeChain(kNupKind<4>);
// Each word links the chain for its grid, 2IN1 words kNup2, 4IN1 words kNup4 and so on, and the
// second 2IN1P1 (value 3) is an alternative. OFF links kNupOff and, like every OFF word here that
// links a chain, carries kEntryOff.
constexpr ExcValueEntry kNupEntries[] = {
    Word("2IN1P1", 1, 0, kNup2),   Word("2IN1P2", 2, 0, kNup2),   Word("2IN1P1", 3, kEntryAlternative, kNup2),
    Word("4IN1P1", 33, 0, kNup4),  Word("4IN1P2", 37, 0, kNup4),  Word("4IN1P3", 34, 0, kNup4),
    Word("4IN1P4", 38, 0, kNup4),  Word("9IN1P1", 65, 0, kNup9),  Word("9IN1P2", 69, 0, kNup9),
    Word("9IN1P3", 66, 0, kNup9),  Word("9IN1P4", 70, 0, kNup9),  Word("16IN1P1", 97, 0, kNup16),
    Word("16IN1P2", 101, 0, kNup16), Word("16IN1P3", 98, 0, kNup16), Word("16IN1P4", 102, 0, kNup16),
    Word("OFF", 0, kEntryOff, ExcMakeChain(kNupOff))};
// Both words, OFF included, are offered only with N-up on, and neither links a chain.
constexpr ExcValueEntry kEnclosureEntries[] = {Word("CHAINSTITCH", 1, 0, kNone, ExcMakeChain(kNupOn)),
                                               Word("OFF", 0, 0, kNone, ExcMakeChain(kNupOn))};
// The same two words serve all four resolution rows; each word's value equals its number and links
// the macro chain kResolution<17> or kResolution<18>.
constexpr ExcValueEntry kResolutionEntries[] = {Word("600", 600, 0, ExcMakeChain(kResolution<17>)),
                                                Word("1200", 1200, 0, ExcMakeChain(kResolution<18>))};
constexpr ExcValueEntry kColorEntries[] = {Word("MONO", 1)};
// The opposite of kIfDuplex: the simplex binding words are offered only with duplex off.
constexpr ExcChain kIfSimplex = ExcMakeChain(kDuplexOff);
constexpr ExcValueEntry kSimplexBindingEntries[] = {
    Word("LEFT", 3, 0, kNone, kIfSimplex), Word("RIGHT", 2, 0, kNone, kIfSimplex),
    Word("TOP", 1, 0, kNone, kIfSimplex), Word("BOTTOM", 4, 0, kNone, kIfSimplex)};
// BOOKLETF and BOOKLETC need duplex; OFF has neither a condition nor a flag.
constexpr ExcValueEntry kBookletEntries[] = {Word("BOOKLETF", 2, 0, kNone, kIfDuplex),
                                             Word("BOOKLETC", 1, 0, kNone, kIfDuplex), Word("OFF", 0)};

// The list objects the rows point at, each taking its count from its entry array through List.
constexpr ExcValueList kCollateFirst = List(kCollateFirstEntries);
constexpr ExcValueList kCollateLater = List(kCollateLaterEntries);
constexpr ExcValueList kOutputBins = List(kOutputBinEntries);
constexpr ExcValueList kTrays = List(kTrayEntries);
constexpr ExcValueList kFourTrays = List(kFourTrayEntries);
constexpr ExcValueList kOnOff = List(kOnOffEntries);
constexpr ExcValueList kPaperA = List(kPaperAEntries);
constexpr ExcValueList kPaperB = List(kPaperBEntries);
constexpr ExcValueList kPaperC = List(kPaperCEntries);
constexpr ExcValueList kTrayOrients = List(kTrayOrientEntries);
constexpr ExcValueList kMedia = List(kMediaEntries);
constexpr ExcValueList kPageSizes = List(kPageSizeEntries);
constexpr ExcValueList kLayouts = List(kLayoutEntries);
constexpr ExcValueList kOutputPapers = List(kOutputPaperEntries);
constexpr ExcValueList kScales = List(kScaleEntries);
constexpr ExcValueList kBindings = List(kBindingEntries);
constexpr ExcValueList kNups = List(kNupEntries);
constexpr ExcValueList kEnclosures = List(kEnclosureEntries);
constexpr ExcValueList kResolutions = List(kResolutionEntries);
constexpr ExcValueList kColors = List(kColorEntries);
constexpr ExcValueList kSimplexBindings = List(kSimplexBindingEntries);
constexpr ExcValueList kBooklets = List(kBookletEntries);

// --- Rows --------------------------------------------------------------------

constexpr uint32_t kJob = kUseJob;
// Use masks: job-only rows, job rows also taken as printer options, and printer value rows.
constexpr uint32_t kJobAndOption = kUseJob | kUsePrinterOption;
constexpr uint32_t kValue = kUsePrinterValue;

// Both collate rows write kdmSortType with the same word and flags; they differ only in the list,
// and so in SORT's condition.
constexpr ExcCommand kCollateFirstRow = Row(item::kdmSortType, kJobAndOption, kValueList, kRowFromList, "COLLATE", &kCollateFirst);
constexpr ExcCommand kCollateLaterRow = Row(item::kdmSortType, kJobAndOption, kValueList, kRowFromList, "COLLATE", &kCollateLater);
constexpr ExcCommand kOutputBinRow = Row(item::kdmOutputTrayID, kJobAndOption, kValueList, kRowFromList, "OUTBIN", &kOutputBins);
constexpr ExcCommand kTrayRow = Row(item::dmDefaultSource, kJobAndOption, kValueList, kRowFromList, "TRAY", &kTrays);
constexpr ExcCommand kFourTrayRow = Row(item::dmDefaultSource, kJobAndOption, kValueList, kRowFromList, "TRAY", &kFourTrays);
constexpr ExcCommand kDuplexRow = Row(item::kdmFuncSelectDuplex, kJobAndOption, kValueList, kRowFromList, "DUPLEX", &kOnOff);
// The memory and user code rows are flagged kRowFromNode and carry no value list; the user code
// row is textual and links kLogCodeUsed.
constexpr ExcCommand kMemoryRow = Row(item::kdmPrinterMemory, kValue, kValueList, kRowFromNode, "MEMORYSIZE", nullptr);
constexpr ExcCommand kUserCodeRow = Row(item::kdmLogCode, kValue, kValueText, kRowFromNode, "USERCODE", nullptr, ExcMakeChain(kLogCodeUsed));
constexpr ExcCommand kTrayPaper1 = Row(item::kdmTray1Paper, kValue, kValueList, kRowFromList, "TRAYPAPER1", &kPaperA);
// kTrayPaper2B and kTrayPaper2A share item and command word and differ only in list: the first two
// tables use list B, the third list A.
constexpr ExcCommand kTrayPaper2B = Row(item::kdmTray2Paper, kValue, kValueList, kRowFromList, "TRAYPAPER2", &kPaperB);
constexpr ExcCommand kTrayPaper2A = Row(item::kdmTray2Paper, kValue, kValueList, kRowFromList, "TRAYPAPER2", &kPaperA);
constexpr ExcCommand kTrayPaper3 = Row(item::kdmTray3Paper, kValue, kValueList, kRowFromList, "TRAYPAPER3", &kPaperB);
constexpr ExcCommand kTrayPaper4 = Row(item::kdmTray4Paper, kValue, kValueList, kRowFromList, "TRAYPAPER4", &kPaperB);
constexpr ExcCommand kMultiPaper = Row(item::kdmTray29PaperMulti, kValue, kValueList, kRowFromList, "MULTIPAPER", &kPaperC);
constexpr ExcCommand kOrient1 = Row(item::kdmTrayOrient0, kValue, kValueList, kRowFromList, "TRAYPAPERORIENT1", &kTrayOrients);
constexpr ExcCommand kOrient2 = Row(item::kdmTrayOrient1, kValue, kValueList, kRowFromList, "TRAYPAPERORIENT2", &kTrayOrients);
constexpr ExcCommand kOrient3 = Row(item::kdmTrayOrient2, kValue, kValueList, kRowFromList, "TRAYPAPERORIENT3", &kTrayOrients);
constexpr ExcCommand kOrient4 = Row(item::kdmTrayOrient3, kValue, kValueList, kRowFromList, "TRAYPAPERORIENT4", &kTrayOrients);
constexpr ExcCommand kMultiOrient = Row(item::kdmTrayOrient28, kValue, kValueList, kRowFromList, "MULTIPAPERORIENT", &kTrayOrients);
constexpr ExcCommand kMedia1 = Row(item::kdmTray1Media, kValue, kValueList, kRowFromList, "TRAYPAPERMEDIA1", &kMedia);
constexpr ExcCommand kMedia2 = Row(item::kdmTray2Media, kValue, kValueList, kRowFromList, "TRAYPAPERMEDIA2", &kMedia);
constexpr ExcCommand kMedia3 = Row(item::kdmTray3Media, kValue, kValueList, kRowFromList, "TRAYPAPERMEDIA3", &kMedia);
constexpr ExcCommand kMedia4 = Row(item::kdmTray4Media, kValue, kValueList, kRowFromList, "TRAYPAPERMEDIA4", &kMedia);
constexpr ExcCommand kMultiMedia = Row(item::kdmTray29MediaMulti, kValue, kValueList, kRowFromList, "MULTIPAPERMEDIA", &kMedia);
constexpr ExcCommand kPageSizeRow = Row(item::dmPaperSize, kJob, kValueList, kRowFromList, "APLPAGESIZE", &kPageSizes);
constexpr ExcCommand kLayoutRow = Row(item::dmOrientation, kJob, kValueList, kRowFromList, "APLPAGELAYOUT", &kLayouts);
constexpr ExcCommand kPaperRow = Row(item::kdmOutPaperSize, kJobAndOption, kValueList, kRowFromList, "PAPER", &kOutputPapers);
constexpr ExcCommand kCopiesRow = Row(item::dmCopies, kJob, kValueNumber, kRowFromNode, "COPIES", nullptr);
constexpr ExcCommand kScaleTypeRow = Row(item::kdmScaleType, kJob, kValueList, kRowFromList, "SCALETYPE", &kScales);
constexpr ExcCommand kScaleHRow = Row(item::kdmScaleV, kJob, kValueNumber, kRowFromNode, "PAPERSCALEH", nullptr);
constexpr ExcCommand kScaleWRow = Row(item::kdmScaleH, kJob, kValueNumber, kRowFromNode, "PAPERSCALEW", nullptr);
// Besides kRowFromList the binding row carries kRowDerived and kRowBinding.
constexpr ExcCommand kBindingRow = Row(item::kdmDuplexType, kJob, kValueList, kRowDerived | kRowBinding | kRowFromList, "BINDING", &kBindings);
constexpr ExcCommand kMarginOddRow = Row(item::kdmMarginOdd, kJob, kValueNumber, kRowFromNode, "MARGINODD", nullptr);
constexpr ExcCommand kMarginEvenRow = Row(item::kdmMarginEven, kJob, kValueNumber, kRowFromNode, "MARGINEVEN", nullptr);
constexpr ExcCommand kNupRow = Row(item::kdmNUPType, kJob, kValueList, kRowFromList, "NUP", &kNups);
constexpr ExcCommand kEnclosureRow = Row(item::kdmNUPLine, kJob, kValueList, kRowFromList, "NUPENCLOSURE", &kEnclosures);
constexpr ExcCommand kMediaTypeRow = Row(item::kdmMediaType, kJob, kValueList, kRowFromList, "MEDIATYPE", &kMedia);
// The four resolution rows share kResolutions and each writes a different item.
constexpr ExcCommand kDstHRow = Row(item::kdmDstResolutionH, kJob, kValueList, kRowFromList, "DSTRESOLUTIONH", &kResolutions);
constexpr ExcCommand kDstWRow = Row(item::kdmDstResolutionW, kJob, kValueList, kRowFromList, "DSTRESOLUTIONW", &kResolutions);
constexpr ExcCommand kSrcHRow = Row(item::dmYResolution, kJob, kValueList, kRowFromList, "SRCRESOLUTIONH", &kResolutions);
constexpr ExcCommand kSrcWRow = Row(item::dmPrintQuality, kJob, kValueList, kRowFromList, "SRCRESOLUTIONW", &kResolutions);
constexpr ExcCommand kColorRow = Row(item::dmColor, kJob, kValueList, kRowFromList, "COLORSELECT", &kColors);
constexpr ExcCommand kSimplexBindingRow = Row(item::kdmShiftDir, kJob, kValueList, kRowFromList, "SIMPLEXBINDING", &kSimplexBindings);
// The force-feed row has id 0 and no list; its only marks are kRowDerived and kRowForceFeed.
constexpr ExcCommand kForceFeedRow = Row(0, kJob, kValueList, kRowDerived | kRowForceFeed, "FORCEFEED", nullptr);
// The booklet row's id is kExcBookletPosition rather than an item constant.
constexpr ExcCommand kBookletRow = Row(kExcBookletPosition, kJob, kValueList, kRowDerived | kRowBooklet | kRowFromList, "BOOKLET", &kBooklets);

// The 21 job rows each table ends with, in this order, written once so the three tables cannot
// drift apart, and undefined right after use.
#define MELV_JOB_ROWS                                                                                      \
  kPageSizeRow, kLayoutRow, kPaperRow, kCopiesRow, kScaleTypeRow, kScaleHRow, kScaleWRow, kBindingRow,     \
      kMarginOddRow, kMarginEvenRow, kNupRow, kEnclosureRow, kMediaTypeRow, kDstHRow, kDstWRow, kSrcHRow, \
      kSrcWRow, kColorRow, kSimplexBindingRow, kForceFeedRow, kBookletRow

// First table: first-table collate, three-tray source, tray 2 paper from list B, the multi-purpose
// rows, then the job rows, 18 + 21 = 39 rows.
constexpr ExcCommand kFirstRows[] = {kCollateFirstRow, kOutputBinRow, kTrayRow,   kDuplexRow,  kMemoryRow,
                                     kUserCodeRow,     kTrayPaper1,   kTrayPaper2B, kTrayPaper3, kMultiPaper,
                                     kOrient1,         kOrient2,      kOrient3,    kMultiOrient, kMedia1,
                                     kMedia2,          kMedia3,       kMultiMedia, MELV_JOB_ROWS};
// Identical to kFirstRows except its first row, kCollateLaterRow.
constexpr ExcCommand kSecondRows[] = {kCollateLaterRow, kOutputBinRow, kTrayRow,   kDuplexRow,  kMemoryRow,
                                      kUserCodeRow,     kTrayPaper1,   kTrayPaper2B, kTrayPaper3, kMultiPaper,
                                      kOrient1,         kOrient2,      kOrient3,    kMultiOrient, kMedia1,
                                      kMedia2,          kMedia3,       kMultiMedia, MELV_JOB_ROWS};
// Third table: four-tray source, tray 2 paper from list A, and paper, orientation and media rows
// for tray 4, giving 21 + 21 = 42 rows.
constexpr ExcCommand kThirdRows[] = {kCollateLaterRow, kOutputBinRow, kFourTrayRow, kDuplexRow,  kMemoryRow,
                                     kUserCodeRow,     kTrayPaper1,   kTrayPaper2A, kTrayPaper3, kTrayPaper4,
                                     kMultiPaper,      kOrient1,      kOrient2,     kOrient3,    kOrient4,
                                     kMultiOrient,     kMedia1,       kMedia2,      kMedia3,     kMedia4,
                                     kMultiMedia,      MELV_JOB_ROWS};
#undef MELV_JOB_ROWS

// Turns a row array into a table, its length as the count.
template <size_t N>
constexpr ExcCommandTable Table(const ExcCommand (&rows)[N]) {
  return {static_cast<uint32_t>(N), rows};
}
// Index 0 is the fallback of both lookups below; indexes 1 and 2 are reached by name only through
// kDriverTables.
constexpr ExcCommandTable kTables[kExcCommandTables] = {Table(kFirstRows), Table(kSecondRows), Table(kThirdRows)};
// Stops the build when a row is added or removed without this count changing with it.
static_assert(kTables[0].count == 39 && kTables[1].count == 39 && kTables[2].count == 42);

// Maps one driver name to an index in kTables.
struct DriverTable {
  const char16_t *driverName;
  int table;
};
// Names match exactly, case included; a driver not listed here gets table 0.
constexpr DriverTable kDriverTables[] = {{u"NORVE Kestro Delta MELV", 1}, {u"VARNEL strata 720N", 2}};

// Walks both texts while they agree and is true only when both end together, so a name that is a
// prefix of the other never matches.
bool SameName(const char16_t *a, const char16_t *b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

}  // namespace

// An index outside 0 to kExcCommandTables - 1 falls back to table 0; -1, for example, gives the
// first table.
const ExcCommandTable &ExcCommandTableAt(int index) {
  return kTables[index >= 0 && index < kExcCommandTables ? index : 0];
}

// Chooses by the driver name kept in the work area; a null context, one without a work area, or a
// name with no row in kDriverTables gets table 0.
const ExcCommandTable &ExcChooseCommandTable(SettingsContext *context) {
  if (!context || !context->work) return kTables[0];
  const char16_t *name = context->work->context.driverName;
  for (const DriverTable &row : kDriverTables)
    if (SameName(name, row.driverName)) return kTables[row.table];
  return kTables[0];
}
