// Simple status records: one item's value at +4 of a 32-byte record. A set
// writes the value the rules allow (with the code's extra duty: a field bit
// of the device mode, an action item stored, a capability required), the
// verify compares the item, the get reads it.
#include "core/description/node_queries.hpp"
#include "core/description/rule_evaluation.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/printer_data.hpp"
#include "numeric/services.hpp"
#include "status/status_handlers.hpp"
#include "status/status_terms.hpp"
#include "status/values_records.hpp"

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

using C = CapabilityCode;
using S = StatusCode;

struct SimpleRow {
  StatusCode code;
  uint16_t item;
  uint32_t fieldBit;    // of the device mode's field mask, set with the write
  CapabilityCode capability;  // required present for set and get
  uint32_t duties;
};

constexpr SimpleRow kSimple[] = {
    {S::kDefaultSource, dmDefaultSource, kFieldDefaultSource, kNoCapability, kNone},
    {S::kMediaType, kdmMediaType, 0, kNoCapability, kNone},
    {S::kOutputTray, kdmOutputTrayID, 0, kNoCapability, kNone},
    {S::kColor, dmColor, kFieldColor, kNoCapability, kNone},
    {S::kOrientation, dmOrientation, kFieldOrientation, kNoCapability, kNone},
    {S::kCopies, dmCopies, kFieldCopies, kNoCapability, kNone},
    {S::kOutputDirection, kdmExtOutputDirection, 0, kNoCapability, kNone},
    {S::kOrderlyOutput, kdmExtOutputOrderly, 0, kNoCapability, kNone},
    {S::kWhitePaper, kdmExtOutputWhitePaper, 0, kNoCapability, kNone},
    {S::kEmulation, kdmEmulation, 0, kNoCapability, kNone},
    {S::kPrintArea, kdmExtPrintArea, 0, kNoCapability, kNone},
    {S::kJobBinder, kdmActionMarge, 0, kNoCapability, kActionItem | kJobBinderOnly},
    {S::kProofPrint, kdmActionProof, 0, kNoCapability, kActionItem},
    {S::kSecurePrint, kdmActionSecurity, 0, kNoCapability, kActionItem},
    {S::kStoredJob, kdmActionStored, 0, kNoCapability, kActionItem},
    {S::kOverlayJob, kdmActionOverlay, 0, kNoCapability, kActionItem},
    {S::kAdjustMode, kdmAdjustMode, 0, kNoCapability, kNone},
    {S::kA4Fit, kdmExtOutput2A4Fit, 0, kNoCapability, kNone},
    {S::kEmfSpool, kdmExtOutputEMFSpool, 0, kNoCapability, kNone},
    {S::kImagePrint, kdmImagePrint, 0, kNoCapability, kNone},
    {S::kJobComplete, kdmFunc2SelectJobComplete, 0, C::kJobComplete, kNone},
    {S::kJobError, kdmFunc2SelectJobErr, 0, C::kJobError, kNone},
    {S::kPreview, kdmPreviewPrint, 0, C::kPreview, kStoreOnSet},
    {S::kMarginOverlap, kdmFuncSelectMarginOverlap, 0, kNoCapability, kMarginCheck},
    {S::kPaperFace, kdmExtOutput2PaperFace, 0, kNoCapability, kNone},
    {S::kPageSeparation, kdmFunc2SelectPageSeparation, 0, kNoCapability, kZeroOrOne},
    {S::kNearStandard, kdmExtOutput2NearStandard, 0, kNoCapability, kNone},
    {S::kReduceFont, kdmPrnFuncReduceFont, 0, kNoCapability, kNone},
    {S::kJobPause, kdmActionPause, 0, kNoCapability, kActionItem},
    {S::kJobSave, kdmActionSave, 0, kNoCapability, kActionItem},
    {S::kJobPrintAndSave, kdmActionPrintAndSave, 0, kNoCapability, kActionItem},
    {S::kAdjustObject, kdmAdjustObject, 0, kNoCapability, kNone},
    {S::kEcoColor, kdmQualityFuncEcoColor, 0, kNoCapability, kNone},
    {S::kColorMatching, kdmColorMatching, 0, C::kColorMatching, kNone},
    {S::kIcmType, kdmICMType, 0, C::kIcmTypes, kColorMatchingOn},
    {S::kPrinterSide, kdmExtOutputprinterSide, 0, C::kPrinterSide, kNone},
};

const SimpleRow *FindRow(StatusCode code) {
  for (const SimpleRow &row : kSimple)
    if (row.code == code) return &row;
  return nullptr;
}

// The page-separation code needs the driver's flag; others their capability.
bool Offered(ApiSession *session, const SimpleRow &row) {
  if ((row.duties & kZeroOrOne) && !ApiHasApiFlag(session->context, kApiFlagPageSeparation)) return false;
  return row.capability == kNoCapability || ApiHasCapability(session, row.capability);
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
  const uint32_t value = static_cast<const ValueRecord *>(record)->value;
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
  return row && ApiItem(session, row->item) == static_cast<const ValueRecord *>(record)->value ? kTaken : kRefused;
}

MELV_STATUS_GET(StGetSimple) {
  (void)version;
  const SimpleRow *row = FindRow(code);
  if (!row || !Offered(session, *row)) return kRefused;
  if (!record) return static_cast<int32_t>(ApiStatusRecordSize(code, version));
  if (row->duties & kStoreOnSet) ApiReloadItem(session, row->item);
  static_cast<ValueRecord *>(record)->value = ApiItem(session, row->item);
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
