// The job-control client of a print job: the field walk over the library's
// connection, and the conversion of the authentication password.
#include "gr64/job_control.hpp"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/conversions.hpp"
#include "core/driver_folder.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/model_lookups.hpp"
#include "core/persistence/bidi_library.hpp"
#include "core/persistence/job_control.hpp"
#include "core/persistence/job_control_library.hpp"
#include "core/printer_strings.hpp"
#include "core/setting_predicates.hpp"
#include "core/settings_context.hpp"
#include "core/system_services.hpp"
#include "gr64/job_settings.hpp"
#include "plat/errors.h"
#include "plat/security.h"
#include "plat/spooler.h"
#include "plat/text.h"

namespace {

namespace item = melv::item;

// A job field: the code the library knows, its mask bit, the query kind and
// buffer bytes the driver asks with, and the item that receives it. Walked
// in this order.
struct JobField {
  // The code the companion library knows the field by; FindField and the walk match on it.
  DWORD code;
  uint32_t mask;
  // The query kind handed to the library with each request; for each field it equals the private
  // escape number that writes the same item.
  DWORD kind;
  // Size in bytes of the text a field's value is cut to: a 130-byte field keeps at most 64 wide
  // characters, plus room for the terminator.
  DWORD bufferBytes;
  uint16_t item;
};
// Entries with item 0 are never asked for and never cleared. The authentication user name is
// walked before the password, so the password's check of whether a user name was stored sees this
// walk's result.
constexpr JobField kJobFields[] = {
    {JC_CODE_USER_CODE, 0x1, 111, 18, item::kdmUserCode},
    {JC_CODE_OWNER_NAME, 0x2, 112, 34, item::kdmOwnerName},
    {JC_CODE_JOB_PASSWORD, 0x4, 113, 18, item::kdmJOBPassword},
    {JC_CODE_USER_ID, 0x8, 114, 18, item::kdmUserID},
    {JC_CODE_DOCUMENT_NAME, 0x10, 115, 34, item::kdmDocumentName},
    {JC_CODE_TEL_NUMBER, 0x20, 116, 130, item::kdmTelNo},
    {JC_CODE_TEL_LINE, 0x40, 117, 18, item::kdmTelLine},
    {JC_CODE_STORED_PASSWORD, 0x80, 118, 18, item::kdmStoredPassword},
    {JC_CODE_PDL_NAME, 0x100, 0, 0, 0},  // set-only codes: skipped
    {JC_CODE_DRIVER_VERSION, 0x200, 0, 0, 0},
    {JC_CODE_LANGUAGE, 0x400, 0, 0, 0},
    {JC_CODE_AUTH_USER_NAME, 0x800, 123, 258, item::wdmAuthenticationUserName},
    {JC_CODE_AUTH_PASSWORD, 0x1000, 125, 386, item::wdmAuthenticationPassword},
    {JC_CODE_AUTH_NETWORK_KEY, 0x2000, 124, 66, item::wdmAuthenticationNetworkKey},
};
// Must be at least the largest bufferBytes in the table, since WalkField's text array receives up
// to bufferBytes converted bytes.
constexpr DWORD kLongestFieldBytes = 386;

// Only libraries reporting at least this interface get the conversion interface, the job's user
// name and the authenticated walk.
constexpr uint32_t kFirstAuthenticatedInterface = 517;
// In an authenticated walk, a user name or password whose reported size exceeds this is wiped
// rather than stored.
constexpr DWORD kAuthValueLimit = 259;    // larger authentication values are skipped
constexpr DWORD kIdentityBytes = 258;     // user name and network key read for mode 2
// Used as the byte size of both the wide read (256 characters) and the narrow buffer the password
// is converted into.
constexpr DWORD kPasswordWideBytes = 512; // the password read for the conversion
// Bit of the printer's "AuthenticationSecureMode" value that selects the sealed conversion.
constexpr DWORD kSecureModeBit = 0x1;
constexpr const char16_t *kUnknownUser = u"UNKNOWN";
constexpr const char16_t *kSecureModeValue = u"AuthenticationSecureMode";

// Returns null for set-only codes as well as unknown ones, so GrClearJobField reports both the
// same way.
const JobField *FindField(DWORD code) {
  for (const JobField &field : kJobFields)
    if (field.code == code && field.item != 0) return &field;
  return nullptr;
}

// The network key is not counted here: it is neither pre-cleared nor validated in the
// authenticated walk.
bool IsAuthenticationCode(DWORD code) { return code == JC_CODE_AUTH_USER_NAME || code == JC_CODE_AUTH_PASSWORD; }

// A zeroed block that is cleared again before it is freed: the values that
// pass through it may be passwords.
class SecretBlock {
 public:
  SecretBlock() = default;
  explicit SecretBlock(size_t bytes) { allocate(bytes); }
  ~SecretBlock() { release(); }
  SecretBlock(const SecretBlock &) = delete;
  SecretBlock &operator=(const SecretBlock &) = delete;
  // A fresh zeroed block of bytes in place of the one held → false when
  // memory runs out.
  bool allocate(size_t bytes) {
    release();
    data_ = static_cast<uint8_t *>(CfgAlloc(bytes));
    bytes_ = data_ != nullptr ? bytes : 0;
    if (data_ != nullptr) std::memset(data_, 0, bytes_);
    return data_ != nullptr;
  }
  uint8_t *get() const { return data_; }

 private:
  // Wipes before freeing, so no secret stays in freed memory; safe to call twice.
  void release() {
    if (data_ == nullptr) return;
    explicit_bzero(data_, bytes_);
    CfgFree(data_);
    data_ = nullptr;
    bytes_ = 0;
  }
  size_t bytes_ = 0;
  uint8_t *data_ = nullptr;
};

// Writes a multibyte text into a text item, cut to the item and terminated.
void StoreText(SettingsContext *context, uint16_t id, const char *text) {
  ItemDescriptor *descriptor = CfgFindDescriptor(context, id);
  if (descriptor == nullptr) return;
  const size_t size = SizeOfWord(descriptor->sizeWord);
  if (size == 0) return;
  SecretBlock staged(size);
  if (staged.get() == nullptr) return;
  std::memcpy(staged.get(), text, strnlen(text, size - 1));
  CfgWriteItemValue(context, descriptor, reinterpret_cast<uintptr_t>(staged.get()));
}

// The loaded library with its interfaces and connection; everything it
// holds goes back when the walk ends, whichever way it ends.
struct LibrarySession {
  JobControlClient client{};
  const JOBCONTROLCONVERSIONOPS *second = nullptr;
  HANDLE connection = nullptr;

  ~LibrarySession() {
    if (connection != nullptr) client.ops->Close(connection);
    if (second != nullptr) client.dispose(const_cast<JOBCONTROLCONVERSIONOPS *>(second));
    melv::persistence::UnloadJobControl(&client);
  }
};

// The job's user name, or the logged-on user's when the spooler names none
// or "UNKNOWN" → false without either.
bool JobUserName(HANDLE printer, DWORD jobId, char16_t *name, DWORD chars) {
  name[0] = 0;
  DWORD needed = 0;
  GetJobW(printer, jobId, 1, nullptr, 0, &needed);
  if (needed >= sizeof(JOB_INFO_1W)) {
    auto *job = static_cast<JOB_INFO_1W *>(CfgAlloc(needed));
    if (job != nullptr && GetJobW(printer, jobId, 1, reinterpret_cast<LPBYTE>(job), needed, &needed) &&
        job->pUserName != nullptr && lstrcmpW(job->pUserName, kUnknownUser) != 0)
      lstrcpynW(name, job->pUserName, static_cast<int>(chars));
    CfgFree(job);
  }
  if (name[0] == 0) {
    DWORD size = chars;
    if (!GetUserNameW(name, &size)) name[0] = 0;
  }
  return name[0] != 0;
}

// The authenticated walk reads the flags word of code 9 and, when the
// library asks for it, brackets the rest of the walk.
bool OpenAuthenticatedWalk(SettingsContext *context, const LibrarySession &session) {
  if ((kBuildFlagsWord & 0x2) == 0 || CfgIsFeatureEnabled(0) == 0 ||
      CfgGetItemValue(context, item::kdmPrnFuncAuthenticationMode) == 0 ||
      session.client.interfaceId < kFirstAuthenticatedInterface)
    return false;
  if ((PerGetJobControlValue(session.client.ops, session.connection) & JC_AUTH_NO_SEND) == 0) return false;
  session.client.ops->Access(session.connection, JC_ACCESS_AUTH_READ, 0);
  return true;
}

// Carried across the whole field loop; userNameStored only turns true in an authenticated walk.
struct WalkState {
  bool authenticated;
  bool userNameStored;
};

// One field of the walk: asked, checked and stored.
void WalkField(SettingsContext *context, HANDLE printer, const LibrarySession &session, const JobField &field,
               const char16_t *userName, WalkState *walk) {
  if (walk->authenticated && IsAuthenticationCode(field.code)) {
    GrClearJobField(context, field.code);
    if (field.code == JC_CODE_AUTH_PASSWORD && !walk->userNameStored) return;
  }
  char text[kLongestFieldBytes];
  DWORD needed = 0;
  const int present = GrJobControlAskField(session.client.interfaceId, session.client.ops, session.connection,
                                           field.code, field.kind, field.bufferBytes, userName, text, &needed);
  if (present == 0) return;
  // A rejected password also clears the user name, so neither is kept without the other.
  if (walk->authenticated && IsAuthenticationCode(field.code) &&
      (GrIsValidJobText(text, field.code) == 0 || needed > kAuthValueLimit)) {
    if (field.code == JC_CODE_AUTH_PASSWORD) GrClearJobField(context, JC_CODE_AUTH_USER_NAME);
    explicit_bzero(text, sizeof text);
    return;
  }
  // The telephone line is parsed as decimal; text that is not a number stores 0.
  if (field.code == JC_CODE_TEL_LINE) {
    CfgSetItemValue(context, field.item, static_cast<uint64_t>(std::strtoul(text, nullptr, 10)));
  } else if (field.code == JC_CODE_AUTH_PASSWORD) {
    char converted[kJobControlPasswordBytes] = {};
    GrJobControlPostProcess(printer, converted, session.second, session.client.ops, session.connection);
    StoreText(context, field.item, converted);
    explicit_bzero(converted, sizeof converted);
  } else {
    StoreText(context, field.item, text);
    if (walk->authenticated && field.code == JC_CODE_AUTH_USER_NAME) walk->userNameStored = true;
  }
  explicit_bzero(text, sizeof text);
}

// Bytes through an open conversion (size query, then data) into a block of
// their own → the length, or -1.
int32_t Convert(const JOBCONTROLCONVERSIONOPS *second, HANDLE handle, const void *input, DWORD length,
                SecretBlock *output) {
  DWORD size = 0;
  const DWORD sized = second->Convert(handle, input, length, nullptr, 0, &size);
  if ((sized != 0 && sized != JC_SIZE_RETURNED) || size > JC_MAX_CONVERT) return -1;
  if (size == 0) return 0;
  if (!output->allocate(size)) return -1;
  DWORD made = 0;
  if (second->Convert(handle, input, length, output->get(), size, &made) != 0 || made > size) return -1;
  return static_cast<int32_t>(made);
}

// The wide value of a code as multibyte text (bytes of text), cleared
// after use by the caller.
int32_t ReadAnsi(const JOBCONTROLOPS *first, DWORD code, DWORD wideBytes, HANDLE connection, char *text,
                 size_t bytes) {
  char16_t wide[kPasswordWideBytes / 2] = {};
  const int32_t read = GrJobControlReadWide(first, code, wideBytes, wide, connection);
  RulWideToAnsiZ(text, wide, bytes);
  explicit_bzero(wide, sizeof wide);
  return read;
}

}  // namespace

// Always reports success; the query's own result is ignored.
int GrRunJobControl(SettingsContext *context, HANDLE printer, DWORD jobId) {
  GrQueryJobControl(context, printer, jobId, kJobControlFieldMask);
  return 1;
}

// Steps run in order: library path, load, conversion interface, user name, connection name, open,
// walk, revoke. Any failure before the walk returns 0; per-field failures never change the result
// of 1.
int GrQueryJobControl(SettingsContext *context, HANDLE printer, DWORD jobId, uint32_t mask) {
  if (context == nullptr || printer == nullptr) return 0;
  char16_t path[kPathChars] = {};
  CfgBuildDriverDirPath(path, kPathChars, melv::persistence::kJobControlLibraryFile, printer);
  if (path[0] == 0) return 0;
  LibrarySession session;
  if (melv::persistence::LoadJobControl(path, &session.client) != 0) return 0;
  const bool authenticatedInterface = session.client.interfaceId >= kFirstAuthenticatedInterface;
  // Left null for older interfaces, so a password post-process there returns -1 and stores an
  // empty text.
  if (PVOID table = nullptr; authenticatedInterface &&
                             session.client.getInterface(JC_INTERFACE_CONVERSION, &table) == 0 && table != nullptr)
    session.second = static_cast<const JOBCONTROLCONVERSIONOPS *>(table);

  char16_t userName[UNLEN + 1] = {};
  // For an authenticated interface, no user name means no field is asked at all.
  if (authenticatedInterface && !JobUserName(printer, jobId, userName, UNLEN + 1)) return 0;

  auto *info = static_cast<PRINTER_INFO_2W *>(CfgGetPrinterInfo(printer, 2));
  char16_t connectionName[kConnectionNameChars] = {};
  const bool named = info != nullptr && CfgGetPrinterConnectionNameInto(printer, connectionName,
                                                                        kConnectionNameChars, info) != nullptr;
  // The printer record is freed whether or not the name was found.
  CfgFree(info);
  if (!named) return 0;
  HANDLE connection = nullptr;
  if (session.client.ops->Open(connectionName, &connection) != 0) return 0;
  session.connection = connection;

  WalkState walk{OpenAuthenticatedWalk(context, session), false};
  for (const JobField &field : kJobFields) {
    if ((mask & field.mask) == 0 || field.item == 0) continue;
    WalkField(context, printer, session, field, authenticatedInterface ? userName : nullptr, &walk);
  }
  if (walk.authenticated) session.client.ops->Access(session.connection, 0, JC_ACCESS_AUTH_READ);
  return 1;
}

// The interface id is not consulted; this is a direct GetValue call with its result code passed
// back.
DWORD GrJobControlCall(uint32_t, const JOBCONTROLOPS *ops, HANDLE connection, DWORD code, DWORD kind, void *buffer,
                       DWORD size, DWORD *needed) {
  if (ops == nullptr || needed == nullptr) return ERROR_INVALID_PARAMETER;
  return ops->GetValue(connection, code, kind, buffer, size, needed);
}

// Sizes first, then reads into a zeroed block of max(size, bufferSize) plus a wide terminator. For
// example, size 40 with bufferSize 18 gives a 42-byte block; wide[8] is zeroed, so 8 characters
// are converted into at most 18 bytes. *needed keeps the full size even when the value is refused.
int GrJobControlAskField(uint32_t interfaceId, const JOBCONTROLOPS *ops, HANDLE connection, DWORD code, DWORD kind,
                         DWORD bufferSize, const char16_t *, char *text, DWORD *needed) {
  if (text == nullptr || needed == nullptr || bufferSize < 2) return 0;
  text[0] = 0;
  *needed = 0;
  DWORD size = 0;
  const DWORD sized = GrJobControlCall(interfaceId, ops, connection, code, kind, nullptr, 0, &size);
  if ((sized != 0 && sized != JC_SIZE_RETURNED) || size == 0) return 0;
  *needed = size;
  if (size > kCompanionValueLimit) return 0;
  // The value arrives whole; the field keeps what fits its buffer.
  const DWORD blockBytes = std::max(size, bufferSize);
  SecretBlock block(blockBytes + sizeof(char16_t));
  if (block.get() == nullptr) return 0;
  DWORD filled = 0;
  if (GrJobControlCall(interfaceId, ops, connection, code, kind, block.get(), blockBytes, &filled) != 0) return 0;
  auto *wide = reinterpret_cast<char16_t *>(block.get());
  wide[bufferSize / 2 - 1] = 0;
  RulWideToAnsiZ(text, wide, bufferSize);
  return 1;
}

// Returns 0 on success, the library's code when a call fails, and -1 when the value is absent,
// empty, too large or out of memory. With bufferSize 258, 256 bytes are copied and wide[128] ends
// them.
int32_t GrJobControlReadWide(const JOBCONTROLOPS *ops, DWORD code, DWORD bufferSize, char16_t *wide,
                             HANDLE connection) {
  if (ops == nullptr || wide == nullptr || bufferSize < 2) return -1;
  wide[0] = 0;
  DWORD attributes = 0;
  if (const DWORD asked = ops->GetAttributes(connection, code, &attributes); asked != 0)
    return static_cast<int32_t>(asked);
  if ((attributes & JC_ATTRIBUTE_PRESENT) == 0) return -1;
  DWORD size = 0;
  const DWORD sized = ops->GetValue(connection, code, JC_KIND_TEXT, nullptr, 0, &size);
  if (sized != 0 && sized != JC_SIZE_RETURNED) return static_cast<int32_t>(sized);
  if (size == 0 || size > kCompanionValueLimit) return -1;
  const DWORD blockBytes = std::max(size, bufferSize);
  SecretBlock block(blockBytes + sizeof(char16_t));
  if (block.get() == nullptr) return -1;
  DWORD filled = 0;
  if (const DWORD read = ops->GetValue(connection, code, JC_KIND_TEXT, block.get(), blockBytes, &filled); read != 0)
    return static_cast<int32_t>(read);
  std::memcpy(wide, block.get(), bufferSize - sizeof(char16_t));
  wide[bufferSize / 2 - 1] = 0;
  return 0;
}

// Writes 0 to the field's item. It returns JC_SIZE_RETURNED only for codes without an item, and 0
// even when the item has no descriptor.
uint32_t GrClearJobField(SettingsContext *context, DWORD code) {
  const JobField *field = FindField(code);
  if (field == nullptr) return JC_SIZE_RETURNED;
  if (ItemDescriptor *descriptor = CfgFindDescriptor(context, field->item)) CfgWriteItemValue(context, descriptor, 0);
  return 0;
}

// An empty text passes. User names reject double-byte lead bytes and use the name character set;
// other codes use the text set.
int GrIsValidJobText(const char *text, DWORD code) {
  if (text == nullptr) return 0;
  const int kind = code == JC_CODE_AUTH_USER_NAME ? kInputName : kInputText;
  for (const char *p = text; *p != 0; ++p) {
    const auto byte = static_cast<uint8_t>(*p);
    if (code == JC_CODE_AUTH_USER_NAME && IsDBCSLeadByte(byte)) return 0;
    if (CfgIsAllowedInputChar(byte, kind) == 0) return 0;
  }
  return 1;
}

// The value counts only when it reads back exactly four bytes; any failure means plain mode.
int GrIsAuthenticationSecure(HANDLE printer) {
  DWORD type = 0, needed = 0, mode = 0;
  if (printer == nullptr ||
      GetPrinterDataW(printer, kSecureModeValue, &type, reinterpret_cast<LPBYTE>(&mode), sizeof mode, &needed) !=
          ERROR_SUCCESS ||
      needed != sizeof mode)
    return 0;
  return (mode & kSecureModeBit) != 0 ? 1 : 0;
}

// Text is emptied first, so every failure leaves it empty. A failure to set the identity returns
// that code; other failures return -1. The password goes through two conversions: sealed or plain
// first, then the encoding conversion.
int32_t GrJobControlPostProcess(HANDLE printer, char *text, const JOBCONTROLCONVERSIONOPS *second,
                                const JOBCONTROLOPS *first, HANDLE connection) {
  if (text == nullptr) return -1;
  text[0] = 0;
  if (second == nullptr || first == nullptr) return -1;
  const DWORD mode = GrIsAuthenticationSecure(printer) == 1 ? JC_CONVERT_SEALED : JC_CONVERT_PLAIN;
  HANDLE handle = nullptr;
  if (second->Open(mode, &handle) != 0) return -1;
  // Sealed mode first binds the job's user name and network key to the conversion handle, and
  // wipes both right after.
  if (mode == JC_CONVERT_SEALED) {
    char user[kIdentityBytes] = {}, key[kIdentityBytes] = {};
    ReadAnsi(first, JC_CODE_AUTH_USER_NAME, kIdentityBytes, connection, user, sizeof user);
    ReadAnsi(first, JC_CODE_AUTH_NETWORK_KEY, kIdentityBytes, connection, key, sizeof key);
    const JC_AUTH_IDENTITY identity{user, key};
    const DWORD set = second->Set(handle, JC_CONVERT_SET_IDENTITY, &identity, sizeof identity);
    explicit_bzero(user, sizeof user);
    explicit_bzero(key, sizeof key);
    if (set != 0) {
      second->Close(handle);
      return static_cast<int32_t>(set);
    }
  }
  char password[kPasswordWideBytes] = {};
  ReadAnsi(first, JC_CODE_AUTH_PASSWORD, kPasswordWideBytes, connection, password, sizeof password);
  SecretBlock produced;
  const int32_t length =
      Convert(second, handle, password, static_cast<DWORD>(strnlen(password, sizeof password)), &produced);
  explicit_bzero(password, sizeof password);
  second->Close(handle);
  // An empty first conversion counts as failure; an empty encoding is accepted and leaves an empty
  // text.
  if (length <= 0) return -1;

  if (second->Open(JC_CONVERT_ENCODE, &handle) != 0) return -1;
  SecretBlock encoded;
  const int32_t encodedLength = Convert(second, handle, produced.get(), static_cast<DWORD>(length), &encoded);
  second->Close(handle);
  if (encodedLength < 0) return -1;
  // The result is cut to leave room for the terminator in the caller's kJobControlPasswordBytes
  // buffer.
  const size_t copied = std::min<size_t>(static_cast<size_t>(encodedLength), kJobControlPasswordBytes - 1);
  if (copied > 0) std::memcpy(text, encoded.get(), copied);
  text[copied] = 0;
  return 0;
}
