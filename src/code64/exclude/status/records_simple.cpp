// Simple status records: one item's value at +4 of a 32-byte record. A set
// writes the value the rules allow (with the code's extra duty: a field bit
// of the device mode, an action item stored, a capability required), the
// verify compares the item, the get reads it.
#include "core/description/node_queries.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/persistence/printer_data.hpp"
#include "numeric/services.hpp"
#include "status/status_handlers.hpp"
#include "status/status_terms.hpp"

namespace {

using namespace melv::item;

enum SimpleDuty : uint32_t {
  kNone = 0,
  kActionItem = 0x1,       // stored as the "kdmAction" group after the write
  kJobBinderOnly = 0x2,    // only with the job-binding companion installed
  kStoreOnSet = 0x4,       // the item stored after the write; the get reads the stored one
  kMarginCheck = 0x8,      // the margin-shift check; the set turns the margin switch on
  kZeroOrOne = 0x10,       // takes 0 or 1 without a rule test, with the driver's page-separation flag
  kColorMatchingOn = 0x20, // the set needs kdmColorMatching on
};

struct SimpleRow {
  uint32_t code;
  uint16_t item;
  uint32_t fieldBit;    // of the device mode's field mask, set with the write
  uint32_t capability;  // required present for set and get; 0 none
  uint32_t duties;
};

constexpr SimpleRow kSimple[] = {
    {2, dmDefaultSource, kFieldDefaultSource, 0, kNone},
    {3, kdmMediaType, 0, 0, kNone},
    {4, kdmOutputTrayID, 0, 0, kNone},
    {5, dmColor, kFieldColor, 0, kNone},
    {6, dmOrientation, kFieldOrientation, 0, kNone},
    {9, dmCopies, kFieldCopies, 0, kNone},
    {22, kdmExtOutputDirection, 0, 0, kNone},
    {23, kdmExtOutputOrderly, 0, 0, kNone},
    {24, kdmExtOutputWhitePaper, 0, 0, kNone},
    {25, kdmEmulation, 0, 0, kNone},
    {27, kdmExtPrintArea, 0, 0, kNone},
    {29, kdmActionMarge, 0, 0, kActionItem | kJobBinderOnly},
    {30, kdmActionProof, 0, 0, kActionItem},
    {31, kdmActionSecurity, 0, 0, kActionItem},
    {32, kdmActionStored, 0, 0, kActionItem},
    {33, kdmActionOverlay, 0, 0, kActionItem},
    {38, kdmAdjustMode, 0, 0, kNone},
    {45, kdmExtOutput2A4Fit, 0, 0, kNone},
    {48, kdmExtOutputEMFSpool, 0, 0, kNone},
    {49, kdmImagePrint, 0, 0, kNone},
    {52, kdmFunc2SelectJobComplete, 0, 80, kNone},
    {53, kdmFunc2SelectJobErr, 0, 81, kNone},
    {57, kdmPreviewPrint, 0, 87, kStoreOnSet},
    {69, kdmFuncSelectMarginOverlap, 0, 0, kMarginCheck},
    {72, kdmExtOutput2PaperFace, 0, 0, kNone},
    {73, kdmFunc2SelectPageSeparation, 0, 0, kZeroOrOne},
    {74, kdmExtOutput2NearStandard, 0, 0, kNone},
    {75, kdmPrnFuncReduceFont, 0, 0, kNone},
    {76, kdmActionPause, 0, 0, kActionItem},
    {77, kdmActionSave, 0, 0, kActionItem},
    {78, kdmActionPrintAndSave, 0, 0, kActionItem},
    {257, kdmAdjustObject, 0, 0, kNone},
    {263, kdmQualityFuncEcoColor, 0, 0, kNone},
    {265, kdmColorMatching, 0, 276, kNone},
    {266, kdmICMType, 0, 277, kColorMatchingOn},
    {268, kdmExtOutputprinterSide, 0, 280, kNone},
};

const SimpleRow *FindRow(uint32_t code) {
  for (const SimpleRow &row : kSimple)
    if (row.code == code) return &row;
  return nullptr;
}

// The page-separation code needs the driver's flag; others their capability.
bool Offered(ApiSession *session, const SimpleRow &row) {
  if ((row.duties & kZeroOrOne) && !ApiHasApiFlag(session->context, kApiFlagPageSeparation)) return false;
  return !row.capability || ApiHasCapability(session, row.capability);
}

}  // namespace

bool ApiMarginShiftRefuses(ApiSession *session, bool withoutNode) {
  DescriptionNode *node = ApiFindItemNode(kdmFuncSelectMargin, session->context);
  if (!node) return withoutNode;
  return RulIsChoiceMarked(node, 0, session->context) != 0;
}

MELV_STATUS_SET(StSetSimple) {
  (void)changed;
  (void)mode;
  const SimpleRow *row = FindRow(code);
  if (!row || !Offered(session, *row)) return kRefused;
  const uint32_t value = ApiField(record, 4);
  SettingsContext *context = session->context;
  if ((row->duties & kJobBinderOnly) && !PerIsCompanionInstalled(kCompanionJobBinder, context)) return kRefused;
  if ((row->duties & kColorMatchingOn) && !ApiItem(session, kdmColorMatching)) return kRefused;
  if ((row->duties & kMarginCheck) && ApiMarginShiftRefuses(session, true)) return kRefused;
  if (row->duties & kZeroOrOne) {
    if (value > 1) return kRefused;
  } else if (!ApiAllowed(session, row->item, value)) {
    return kRefused;
  }
  ApiPut(session, row->item, value);
  if (row->fieldBit) ApiSetFieldMask(session, row->fieldBit, 0);
  if (row->duties & kMarginCheck) ApiPut(session, kdmFuncSelectMargin, 1);
  if (row->duties & kActionItem) ApiWriteActionItems(context, CfgFindDescriptor(context, row->item));
  if (row->duties & kStoreOnSet) ApiStoreItem(session, row->item);
  return kTaken;
}

MELV_STATUS_SET(StVerifySimple) {
  (void)changed;
  (void)mode;
  const SimpleRow *row = FindRow(code);
  return row && ApiItem(session, row->item) == ApiField(record, 4) ? kTaken : kRefused;
}

MELV_STATUS_GET(StGetSimple) {
  (void)version;
  const SimpleRow *row = FindRow(code);
  if (!row || !Offered(session, *row)) return kRefused;
  if (!record) return static_cast<int32_t>(ApiStatusRecordSize(code, version));
  if (row->duties & kStoreOnSet) ApiReloadItem(session, row->item);
  ApiPutField(record, 4, ApiItem(session, row->item));
  return static_cast<int32_t>(ApiStatusRecordSize(code, version));
}

MELV_STATUS_SET(StVerifyAlways) {
  (void)session, (void)code, (void)record, (void)changed, (void)mode;
  return kTaken;
}

MELV_STATUS_SET(StVerifySwitch) {
  (void)changed, (void)mode;
  return ApiVerifySwitchOnly(session, code, record);
}
