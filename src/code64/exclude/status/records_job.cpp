// Job-type status records: the job type with its user, password and file
// fields (code 10), the user id (26) and the watermark selection (17).
// Texts go to the job-control companion through the user-code fields.
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/paper_decisions.hpp"
#include "core/description/availability.hpp"
#include "melvexc/melvexc.h"
#include "numeric/services.hpp"
#include "status/status_handlers.hpp"
#include "status/status_terms.hpp"
#include "status/values_records.hpp"

namespace {

using namespace melv::item;

// This watermark number is stored as is; every other record number is one more than the kdmWmID
// value.
constexpr uint32_t kCurrentWatermark = 256;
// Alert message passed to ApiAlertMatches when a type 3 job meets a user paper size.
constexpr uint16_t kStoredPaperMessage = 10075;
// kdmOutPaperSize value that makes UserPaperInUse test the input paper size instead.
constexpr uint32_t kOutputSameAsPaper = 1024;

// Companion fields of the user-code mask.
enum UserCodeField : uint32_t {
  kFieldUserCode = 1,
  kFieldOwner = 2,
  kFieldJobPassword = 4,
  kFieldUserId = 8,
  kFieldDocument = 16,
  kFieldStoredPassword = 128,
};

// Flag bits of the record.
enum JobFlag : uint32_t {
  kUserIdBit = 1u << 0,
  kJobPassword4 = 1u << 1,
  kStoredPassword4 = 1u << 2,
  kOwnerBit = 1u << 3,
  kDocumentBit = 1u << 4,
  kMergeBit = 1u << 5,
  kOverlayBit = 1u << 6,
  kJobPassword8 = 1u << 7,
  kStoredPassword8 = 1u << 8,
  kDocument8 = 1u << 9,
  kDocument9 = 1u << 10,
  kStored9 = 1u << 11,
  kDocument10 = 1u << 12,
  kStored10 = 1u << 13,
  kSharedBit = 1u << 14,
};
// Indexed by taken layout: layout 1 keeps bits 0 to 6, layout 2 bits 0 to 8, layout 3 bits 0 to
// 14.
constexpr uint32_t kFlagsOfVersion[4] = {0, 0x7F, 0x1FF, 0x7FFF};

// Expands to the two leading TextField members, offset and width, for one MelvStatusJob member.
#define JOB_FIELD(member) offsetof(MelvStatusJob, member), sizeof(MelvStatusJob::member)
struct TextField {
  uint32_t offset;
  uint32_t width;
  uint32_t version;  // the first layout that has it
};
// Layout 1 has the original seven texts, layout 2 adds the eight-character passwords, layout 3 the
// rest; a field is used only when its version is at most the taken layout.
constexpr TextField kTexts[] = {
    {JOB_FIELD(szUserId), 1},          {JOB_FIELD(szJobPassword), 1},      {JOB_FIELD(szStoredPassword), 1},
    {JOB_FIELD(szOwnerName), 1},       {JOB_FIELD(szDocumentName), 1},     {JOB_FIELD(szMergeFileName), 1},
    {JOB_FIELD(szOverlayPath), 1},     {JOB_FIELD(szJobPassword8), 2},     {JOB_FIELD(szStoredPassword8), 2},
    {JOB_FIELD(szDocumentName8), 3},   {JOB_FIELD(szDocumentName9), 3},    {JOB_FIELD(szStoredPassword9), 3},
    {JOB_FIELD(szDocumentName10), 3},  {JOB_FIELD(szStoredPassword10), 3},
};

const char *Text(const void *record, uint32_t offset) { return static_cast<const char *>(record) + offset; }

// An empty text counts as digits.
bool Digits(const char *text) {
  for (const char *p = text; *p; ++p)
    if (*p < '0' || *p > '9') return false;
  return true;
}
// Empty, or min to max digits.
bool Password(const char *text, size_t minimum, size_t maximum) {
  const size_t n = std::strlen(text);
  // For example, with limits 4 and 8: "" passes, "123" fails, "1234a" fails, "123456" passes.
  return n == 0 || (n >= minimum && n <= maximum && Digits(text));
}

int32_t Refuse(ApiSession *session, int32_t error) {
  ApiSetLastError(session, error);
  return kRefused;
}

// The job password's longest length: 8 where the model's node says so.
uint32_t PasswordLength(ApiSession *session) {
  const int32_t answer = ApiAskCapability(session, CapabilityCode::kJobPasswordLength);
  // Answers 0 and -1 mean the default length 4; any other answer is used as the length.
  return answer == 0 || answer == -1 ? 4u : static_cast<uint32_t>(answer);
}

uint32_t ItemTextLength(ApiSession *session, uint16_t id) {
  // The zeroed buffer makes the length 0 when no text is copied in.
  char text[1024] = {};
  ApiItemTextToField(session, id, text, sizeof text);
  return static_cast<uint32_t>(std::strlen(text));
}

// The user id a type needs: the record's (bit 0) of digits and letters, or
// the companion's.
bool UserIdPresent(ApiSession *session, const void *record, uint32_t flags) {
  // A record id must be non-empty and alphanumeric; without the bit, the companion's user id is
  // refreshed and must be non-empty.
  if (flags & kUserIdBit) {
    const char *id = Text(record, offsetof(MelvStatusJob, szUserId));
    return id[0] && ApiIsAlphanumeric(id);
  }
  ApiReadUserCodeFields(session->context, kFieldUserId);
  return ItemTextLength(session, kdmUserID) > 0;
}

bool UserPaperInUse(ApiSession *session) {
  const uint32_t output = ApiItem(session, kdmOutPaperSize);
  // When output follows the input paper, the input size decides.
  if (output == kOutputSameAsPaper) return RulIsUserPaperSize(static_cast<int32_t>(ApiItem(session, dmPaperSize)));
  return RulIsUserPaperSize(static_cast<int32_t>(output));
}

// The checks by type → kTaken, or the refusal (its last error set).
int32_t CheckJob(ApiSession *session, const void *record, uint32_t type, uint32_t flags, uint32_t length) {
  const auto text = [&](uint32_t offset) { return Text(record, offset); };
  switch (type) {
    case 0:
      return !(flags & kUserIdBit) || ApiIsAlphanumeric(text(offsetof(MelvStatusJob, szUserId))) ? kTaken : kRefused;
    case 1: {
      if (!UserIdPresent(session, record, flags)) return kRefused;
      const char *four = text(offsetof(MelvStatusJob, szJobPassword));
      const char *eight = text(offsetof(MelvStatusJob, szJobPassword8));
      // The four-character password must be exactly four digits.
      if ((flags & kJobPassword4) && !(std::strlen(four) == 4 && Digits(four))) return kRefused;
      // The eight-character password must be 4 to length digits; the length check also refuses an
      // empty text, which Password alone would accept.
      if ((flags & kJobPassword8) && (std::strlen(eight) < 4 || !Password(eight, 4, length))) return kRefused;
      // With no password in the record, the companion's stored job password must already have at
      // least four characters.
      if (!(flags & (kJobPassword4 | kJobPassword8))) {
        ApiReadUserCodeFields(session->context, kFieldJobPassword);
        if (ItemTextLength(session, kdmJOBPassword) < 4) return kRefused;
      }
      return kTaken;
    }
    case 2:
      return UserIdPresent(session, record, flags) ? kTaken : kRefused;
    case 3:
      if ((flags & kUserIdBit) && !ApiIsAlphanumeric(text(offsetof(MelvStatusJob, szUserId)))) return kRefused;
      if ((flags & kStoredPassword4) && !Password(text(offsetof(MelvStatusJob, szStoredPassword)), 4, 4))
        return kRefused;
      if ((flags & kStoredPassword8) && !Password(text(offsetof(MelvStatusJob, szStoredPassword8)), 4, length))
        return kRefused;
      // Owner and document names may not contain a double quote.
      if ((flags & kOwnerBit) && ApiHasCharacter(text(offsetof(MelvStatusJob, szOwnerName)), '"')) return kRefused;
      if ((flags & kDocumentBit) && ApiHasCharacter(text(offsetof(MelvStatusJob, szDocumentName)), '"'))
        return kRefused;
      return kTaken;
    case 5:
      return !(flags & kMergeBit) || ApiIsValidFileName(text(offsetof(MelvStatusJob, szMergeFileName))) ? kTaken
                                                                                                        : kRefused;
    case 7:
      // Type 7 is refused while the watermark function is on.
      if (ApiItem(session, kdmFuncSelectWaterMark)) return kRefused;
      if (flags & kOverlayBit) {
        const char *path = text(offsetof(MelvStatusJob, szOverlayPath));
        return path[0] && ApiIsOverlayFileName(path) ? kTaken : kRefused;
      }
      // Without an overlay in the record, an overlay path must already be stored.
      return ItemTextLength(session, wdmOvlPath) > 0 ? kTaken : kRefused;
    case 8:
    case 9:
    case 10: {
      // Types 8 to 10 set kErrCharacters for bad characters; an empty record id refuses with no
      // error.
      if (flags & kUserIdBit) {
        const char *id = text(offsetof(MelvStatusJob, szUserId));
        if (!id[0]) return kRefused;
        if (!ApiIsAlphanumeric(id)) return Refuse(session, kErrCharacters);
      } else if (!UserIdPresent(session, record, flags)) {
        return kRefused;
      }
      const uint32_t documentBit = type == 8 ? uint32_t{kDocument8} : type == 9 ? uint32_t{kDocument9} : uint32_t{kDocument10};
      const uint32_t document = type == 8   ? offsetof(MelvStatusJob, szDocumentName8)
                                : type == 9 ? offsetof(MelvStatusJob, szDocumentName9)
                                            : offsetof(MelvStatusJob, szDocumentName10);
      if ((flags & documentBit) && ApiHasCharacter(text(document), '"')) return Refuse(session, kErrCharacters);
      // Type 8 has no stored-password field, so storedBit 0 skips the stored check.
      const uint32_t storedBit = type == 9 ? uint32_t{kStored9} : type == 10 ? uint32_t{kStored10} : 0u;
      const char *stored = text(type == 9 ? offsetof(MelvStatusJob, szStoredPassword9)
                                          : offsetof(MelvStatusJob, szStoredPassword10));
      if (storedBit && (flags & storedBit)) {
        const size_t n = std::strlen(stored);
        // A stored password is empty or 4 to 8 characters, and must be digits.
        if (n != 0 && (n < 4 || n > 8)) return kRefused;
        if (!Digits(stored)) return Refuse(session, kErrCharacters);
      }
      // Shared print data is checked only for types 9 and 10, only when the item is offered.
      if ((flags & kSharedBit) && type != 8 && ApiOfferedAndFree(session, kdmSharedPrnData) &&
          !ApiAllowed(session, kdmSharedPrnData, static_cast<const MelvStatusJob *>(record)->dwSharedPrintData))
        return kRefused;
      return kTaken;
    }
    // Types 4 and 6 and any type above 10 are refused here.
    default:
      return kRefused;
  }
}

// A companion of 0 writes only the item text.
void PutText(ApiSession *session, uint16_t id, const void *record, uint32_t offset, uint32_t companion) {
  ApiFieldToItemText(session, id, Text(record, offset));
  if (companion) ApiWriteUserCodeField(session->context, companion);
}

void WriteJob(ApiSession *session, const void *record, uint32_t type, uint32_t flags, const char *overlay) {
  // The job type is written and stored before any text field.
  ApiPut(session, kdmPrnMethod, type);
  ApiStoreItem(session, kdmPrnMethod);
  if (flags & kUserIdBit) PutText(session, kdmUserID, record, offsetof(MelvStatusJob, szUserId), kFieldUserId);
  switch (type) {
    case 1:
      // When both password bits are set, the four-character text is written.
      if (flags & kJobPassword4)
        PutText(session, kdmJOBPassword, record, offsetof(MelvStatusJob, szJobPassword), kFieldJobPassword);
      else if (flags & kJobPassword8)
        PutText(session, kdmJOBPassword, record, offsetof(MelvStatusJob, szJobPassword8), kFieldJobPassword);
      break;
    case 3:
      if (flags & kStoredPassword4)
        PutText(session, kdmStoredPassword, record, offsetof(MelvStatusJob, szStoredPassword), kFieldStoredPassword);
      else if (flags & kStoredPassword8)
        PutText(session, kdmStoredPassword, record, offsetof(MelvStatusJob, szStoredPassword8), kFieldStoredPassword);
      if (flags & kOwnerBit) PutText(session, kdmOwnerName, record, offsetof(MelvStatusJob, szOwnerName), kFieldOwner);
      if (flags & kDocumentBit)
        PutText(session, kdmDocumentName, record, offsetof(MelvStatusJob, szDocumentName), kFieldDocument);
      break;
    case 5:
      if (flags & kMergeBit) PutText(session, kdmMergeFileName, record, offsetof(MelvStatusJob, szMergeFileName), 0);
      break;
    case 7:
      if (flags & kOverlayBit) {
        // Writes the full path prepared by StSetJobType, not the record's raw text.
        ApiFieldToItemText(session, wdmOvlPath, overlay);
        ApiStoreItem(session, wdmOvlPath);
      }
      break;
    case 8:
      if (flags & kDocument8) PutText(session, kdmDocumentName, record, offsetof(MelvStatusJob, szDocumentName8), 0);
      break;
    case 9:
    case 10: {
      // The fields the checks tested: the type's own document name and
      // stored password.
      const bool nine = type == 9;
      if (flags & (nine ? kDocument9 : kDocument10))
        PutText(session, kdmDocumentName, record,
                nine ? offsetof(MelvStatusJob, szDocumentName9) : offsetof(MelvStatusJob, szDocumentName10), 0);
      if (flags & (nine ? kStored9 : kStored10))
        PutText(session, kdmStoredPassword, record,
                nine ? offsetof(MelvStatusJob, szStoredPassword9) : offsetof(MelvStatusJob, szStoredPassword10), 0);
      if (flags & kSharedBit) {
        ApiPut(session, kdmSharedPrnData, static_cast<const MelvStatusJob *>(record)->dwSharedPrintData);
        ApiStoreItem(session, kdmSharedPrnData);
      }
      break;
    }
    default:
      break;
  }
}

// Every text field of the layout ends inside its width.
bool JobTextsEnd(const void *record, uint32_t version) {
  // Every field of the taken layout must end within its width before any strlen runs on it.
  for (const TextField &field : kTexts)
    if (field.version <= version && !ApiTextEnds(Text(record, field.offset), field.width)) return false;
  return true;
}

}  // namespace

MELV_STATUS_SET(StSetJobType) {
  (void)changed, (void)mode;
  uint32_t taken = 0;
  // Maps the record's version to a taken layout from 1 to 3; an unknown version refuses.
  if (!ApiTakeRecordVersion(code, RecordVersion(record), &taken)) return kRefused;
  const uint32_t length = PasswordLength(session);
  // Layout 1 cannot carry eight-character passwords, so it is refused with kErrVersion on a device
  // that uses them.
  if (length == 8 && taken == 1) return Refuse(session, kErrVersion);
  if (!JobTextsEnd(record, taken)) return kRefused;
  const uint32_t type = static_cast<const MelvStatusJob *>(record)->dwJobType;
  // Flags beyond the taken layout are dropped before CheckJob and WriteJob read them.
  const uint32_t flags = static_cast<const MelvStatusJob *>(record)->dwFlags & kFlagsOfVersion[taken];
  if (!ApiAllowed(session, kdmPrnMethod, type)) return kRefused;
  // A type 3 job on a user paper size is refused when the stored-paper alert matches.
  if (type == 3 && UserPaperInUse(session) &&
      ApiAlertMatches(session->context, kdmPrnMethod, kStoredPaperMessage, type, 1))
    return kRefused;
  if (CheckJob(session, record, type, flags, length) != kTaken) return kRefused;
  // The overlay path is expanded before anything is written, so a failure leaves the session
  // unchanged.
  char overlay[MELVDRV_PATH_CHARS] = {};
  if (type == 7 && (flags & kOverlayBit) &&
      !ApiPrepareFullPath(Text(record, offsetof(MelvStatusJob, szOverlayPath)), overlay))
    return kRefused;
  // Writes happen only after every check has passed.
  WriteJob(session, record, type, flags, overlay);
  return kTaken;
}

MELV_STATUS_SET(StVerifyJobType) {
  (void)code, (void)changed, (void)mode;
  // Only the job type is compared; texts and flags are not.
  return ApiItem(session, kdmPrnMethod) == static_cast<const MelvStatusJob *>(record)->dwJobType ? kTaken : kRefused;
}

namespace {
// A companion-refreshed text into a field when it has 1 to most characters.
void FillText(ApiSession *session, uint16_t id, void *record, uint32_t offset, uint32_t most) {
  char text[1024] = {};
  ApiItemTextToField(session, id, text, sizeof text);
  const size_t n = std::strlen(text);
  // The copy includes the terminator; an empty or too-long text leaves the field as it was,
  // cleared by the caller.
  if (n >= 1 && n <= most) std::memcpy(static_cast<char *>(record) + offset, text, n + 1);
}
}  // namespace

MELV_STATUS_GET(StGetJobType) {
  uint32_t taken = 0;
  const StatusVersionRow *row = ApiTakeRecordVersion(code, version, &taken);
  // The same layout and password-length rule as the setter refuses here with kErrVersion.
  if (!row || (taken == 1 && PasswordLength(session) == 8)) return Refuse(session, kErrVersion);
  if (!record) return static_cast<int32_t>(row->size);
  ApiReloadItem(session, kdmPrnMethod);
  ApiReloadItem(session, kdmSharedPrnData);
  static_cast<MelvStatusJob *>(record)->dwJobType = ApiItem(session, kdmPrnMethod);
  // Layout 1 reports bits 0 to 6; later layouts report 505, bits 0 and 3 to 8, leaving out the
  // four-character password bits.
  uint32_t flags = taken == 1 ? 127u : 505u;
  // Layout 3 adds bits 9 to 14, so kSharedBit is always set on this layout.
  if (taken >= 3) flags |= 0x7E00u;
  static_cast<MelvStatusJob *>(record)->dwFlags = flags;
  // All of the layout's text fields are cleared first, so texts that FillText skips read as empty.
  for (const TextField &field : kTexts)
    if (field.version <= taken) std::memset(static_cast<char *>(record) + field.offset, 0, field.width);
  // The companion fields are refreshed once before the texts are read.
  ApiReadUserCodeFields(session->context, kUserCodeDevmodeMask);
  FillText(session, kdmUserID, record, offsetof(MelvStatusJob, szUserId), 8);
  if (taken == 1) {
    FillText(session, kdmJOBPassword, record, offsetof(MelvStatusJob, szJobPassword), 4);
    FillText(session, kdmStoredPassword, record, offsetof(MelvStatusJob, szStoredPassword), 4);
  } else {
    FillText(session, kdmJOBPassword, record, offsetof(MelvStatusJob, szJobPassword8), 8);
    FillText(session, kdmStoredPassword, record, offsetof(MelvStatusJob, szStoredPassword8), 8);
  }
  FillText(session, kdmOwnerName, record, offsetof(MelvStatusJob, szOwnerName), 16);
  FillText(session, kdmDocumentName, record, offsetof(MelvStatusJob, szDocumentName), 16);
  FillText(session, kdmMergeFileName, record, offsetof(MelvStatusJob, szMergeFileName), 64);
  FillText(session, wdmOvlPath, record, offsetof(MelvStatusJob, szOverlayPath), MELVDRV_PATH_CHARS - 1);
  if (taken >= 3) {
    // All three document-name fields get the same stored document name.
    for (uint32_t offset : {offsetof(MelvStatusJob, szDocumentName8), offsetof(MelvStatusJob, szDocumentName9),
                            offsetof(MelvStatusJob, szDocumentName10)})
      FillText(session, kdmDocumentName, record, offset, 16);
    for (uint32_t offset : {offsetof(MelvStatusJob, szStoredPassword9), offsetof(MelvStatusJob, szStoredPassword10)})
      FillText(session, kdmStoredPassword, record, offset, 8);
    if (flags & kSharedBit)
      static_cast<MelvStatusJob *>(record)->dwSharedPrintData = ApiItem(session, kdmSharedPrnData);
  }
  return static_cast<int32_t>(row->size);
}

// --- User id ------------------------------------------------------------------

MELV_STATUS_SET(StSetUserId) {
  (void)code, (void)changed, (void)mode;
  const char *id = Text(record, offsetof(MelvStatusJob, szUserId));
  // The id must end within its field and be alphanumeric before its first character is read.
  if (!ApiTextEnds(id, sizeof(MelvStatusJob::szUserId)) || !ApiIsAlphanumeric(id)) return kRefused;
  const uint32_t method = ApiItem(session, kdmPrnMethod);
  // Job types 1 and 2 refuse an empty user id.
  if ((method == 1 || method == 2) && !id[0]) return kRefused;
  PutText(session, kdmUserID, record, offsetof(MelvStatusJob, szUserId), kFieldUserId);
  return kTaken;
}

MELV_STATUS_GET(StGetUserId) {
  if (record) {
    // Flags and the id field are cleared, so a missing or too-long companion id reports no user id
    // bit.
    static_cast<MelvStatusJob *>(record)->dwFlags = 0;
    std::memset(static_cast<char *>(record) + offsetof(MelvStatusJob, szUserId), 0,
                sizeof(MelvStatusJob::szUserId));
    ApiReadUserCodeFields(session->context, kFieldUserId);
    const uint32_t n = ItemTextLength(session, kdmUserID);
    if (n >= 1 && n <= 8) {
      FillText(session, kdmUserID, record, offsetof(MelvStatusJob, szUserId), 8);
      static_cast<MelvStatusJob *>(record)->dwFlags = kUserIdBit;
    }
  }
  return static_cast<int32_t>(ApiStatusRecordSize(code, version));
}

// --- Watermark selection --------------------------------------------------------

MELV_STATUS_SET(StSetWatermarkSelect) {
  (void)changed, (void)mode;
  auto *r = static_cast<ValueRecord *>(record);
  if (ApiSwitchOffPath(session, code, record)) return kTaken;
  const uint32_t number = r->value;
  // Number 256 needs the stamp capability in the context; any other number must be in the
  // capability's stamp id list.
  if (number == kCurrentWatermark ? !ApiHasStamp256(session->context)
                                  : !ApiCapabilityListHas(session, CapabilityCode::kStampIds, number))
    return kRefused;
  // For example record number 3 is stored as 2, while 256 stays 256.
  ApiPut(session, kdmWmID, number == kCurrentWatermark ? number : number - 1);
  ApiPutSwitch(session, code, record);
  return kTaken;
}

MELV_STATUS_GET(StGetWatermarkSelect) {
  auto *r = static_cast<ValueRecord *>(record);
  if (record) {
    const uint32_t id = ApiItem(session, kdmWmID);
    // Reverses the setter's shift: stored 2 reads as 3, 256 as 256.
    r->value = id == kCurrentWatermark ? id : id + 1;
    r->on = ApiItem(session, kdmFuncSelectWaterMark);
  }
  return static_cast<int32_t>(ApiStatusRecordSize(code, version));
}
