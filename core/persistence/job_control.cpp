// The job-control client of a context: loading the library, the
// connection, the requests and the reads and writes of single codes.
#include "core/persistence/job_control.hpp"

#include <cstdio>
#include <cstring>

#include "core/buffer_fields.hpp"
#include "core/description/node_queries.hpp"
#include "core/driver_folder.hpp"
#include "core/feature_modules.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_names.hpp"
#include "core/language_codes.hpp"
#include "core/model_database.hpp"
#include "core/persistence/bidi_library.hpp"
#include "core/printer_strings.hpp"
#include "core/persistence/job_control_library.hpp"
#include "plat/errors.h"
#include "plat/format.h"
#include "plat/text.h"

namespace item = melv::item;

namespace {

// Buffer size for every code whose form is not Text, so the PDL name, a number or the driver
// version passes through 32 bytes. That is 16 UTF-16 characters, and the last one is kept for the
// terminator.
constexpr uint32_t kNumberBufferBytes = 32;
// The character count placed with the text buffer's address in the driver-version event record. It
// matches the 16 characters that kNumberBufferBytes gives.
constexpr uint32_t kDriverVersionChars = 16;
// Text sent for the PdlName code. WriteCode copies it with lstrcpynW, so it is cut to fit the
// 16-character buffer.
constexpr const char16_t *kPrinterLanguage = u"MELV";

// How a code's value is formed from its item and back.
enum class Form { Text, Number, PdlName, DriverVersion, Language };

// One row of the code table: the job-control code, its bit in a request's option mask, the item
// that holds its value (0 when none, as for the PDL name) and how the value is formed.
struct JobCode {
  uint32_t code;
  uint32_t mask;
  uint16_t item;
  Form form;
};

// The walk order of every request.
constexpr JobCode kJobControlCodes[] = {
    {JC_CODE_USER_CODE, 0x1, item::kdmUserCode, Form::Text},
    {JC_CODE_OWNER_NAME, 0x2, item::kdmOwnerName, Form::Text},
    {JC_CODE_JOB_PASSWORD, 0x4, item::kdmJOBPassword, Form::Text},
    {JC_CODE_USER_ID, 0x8, item::kdmUserID, Form::Text},
    {JC_CODE_DOCUMENT_NAME, 0x10, item::kdmDocumentName, Form::Text},
    {JC_CODE_TEL_NUMBER, 0x20, item::kdmTelNo, Form::Text},
    {JC_CODE_TEL_LINE, 0x40, item::kdmTelLine, Form::Number},
    {JC_CODE_STORED_PASSWORD, 0x80, item::kdmStoredPassword, Form::Text},
    {JC_CODE_PDL_NAME, 0x100, 0, Form::PdlName},
    {JC_CODE_DRIVER_VERSION, 0x200, item::wdmDriverVersion, Form::DriverVersion},
    {JC_CODE_LANGUAGE, 0x400, item::kdmLanguageID, Form::Language},
    {JC_CODE_AUTH_USER_NAME, kJobCodeAuthUserName, item::wdmAuthenticationUserName, Form::Text},
    {JC_CODE_AUTH_PASSWORD, kJobCodeAuthPassword, item::wdmAuthenticationPassword, Form::Text},
    {JC_CODE_AUTH_NETWORK_KEY, 0x2000, item::wdmAuthenticationNetworkKey, Form::Text},
};
// All fourteen low bits set. A read-all request passes this as its option, so every row whose mask
// bit lies in these bits is selected.
constexpr uint32_t kEveryCode = 0x3fff;

// Each context keeps its client state in its work area. Public entry points check context->work
// before any path reaches here.
JobControlClient &Client(SettingsContext *context) { return context->work->jobControl; }

// Only Text and Number codes are read back into items. PdlName, DriverVersion and Language codes
// are only ever sent.
bool Readable(const JobCode &row) { return row.form == Form::Text || row.form == Form::Number; }

// Bytes of the buffer a code's value passes through.
uint32_t BufferBytes(SettingsContext *context, const JobCode &row) {
  // A Text code's buffer is twice the item's SizeOfWord in bytes, as UTF-16: SizeOfWord 20 gives
  // 40 bytes, or 20 characters. A missing descriptor gives 0, which callers take as nothing to do.
  if (row.form != Form::Text) return kNumberBufferBytes;
  const ItemDescriptor *d = CfgFindDescriptor(context, row.item);
  return d ? 2u * SizeOfWord(d->sizeWord) : 0;
}

// The value of one code into its item (connection open).
uint32_t ReadCode(SettingsContext *context, const JobCode &row) {
  JobControlClient &client = Client(context);
  if (!Readable(row)) return 0;
  const JOBCONTROLOPS *ops = client.ops;
  const uint32_t bytes = BufferBytes(context, row);
  const uint32_t chars = bytes / 2;
  if (chars == 0) return 0;
  DWORD attributes = 0;
  // An error from the attribute query is passed up. A code the connection does not hold is no
  // error and leaves the item as it is.
  const DWORD asked = ops->GetAttributes(client.connection, row.code, &attributes);
  if (asked != 0) return asked;
  if (!(attributes & JC_ATTRIBUTE_PRESENT)) return 0;
  DWORD needed = 0;
  // This sizing call has no buffer. A result of 0 or JC_SIZE_RETURNED means needed was filled; any
  // other result ends the read with that code.
  const DWORD sized = ops->GetValue(client.connection, row.code, JC_KIND_TEXT, nullptr, 0, &needed);
  if (sized != 0 && sized != JC_SIZE_RETURNED) return sized;
  if (needed == 0) return 0;
  // A reported size above kCompanionValueLimit is refused before anything is allocated.
  if (needed > kCompanionValueLimit) return ERROR_INVALID_DATA;
  // The value arrives whole in a block of its own size when it is longer
  // than the item: the item takes what fits.
  const uint32_t blockBytes = needed > bytes ? needed : bytes;
  // Two spare bytes past blockBytes are never handed to the library. With a 20-character item and
  // a 60-byte value, the block is 62 bytes and the read may fill 60.
  auto *block = static_cast<char16_t *>(CfgAlloc(blockBytes + 2));
  if (!block) return ERROR_NOT_ENOUGH_MEMORY;
  DWORD filled = needed;
  const DWORD read = ops->GetValue(client.connection, row.code, JC_KIND_TEXT, block, blockBytes, &filled);
  if (read == 0) {
    // Terminating at chars-1 cuts the value to what the item holds, whatever the block size: in
    // the example above the item gets 19 characters. An empty value leaves the item untouched.
    block[chars - 1] = 0;
    if (block[0] != 0) {
      ItemDescriptor *d = CfgFindDescriptor(context, row.item);
      if (row.form == Form::Number) {
        // A Number code arrives as decimal text and is converted with _wtoi, so "3" stores 3 and
        // non-digits give 0.
        CfgWriteItemValue(context, d, static_cast<uint32_t>(_wtoi(block)));
      } else {
        CfgWriteItemText(context, d, block);
      }
    }
  }
  // Whatever passed through the block (a password, maybe) goes.
  std::memset(block, 0, blockBytes + 2);
  CfgFree(block);
  // The result of the value read, 0 on success. A failed read leaves the item unchanged, but the
  // block is still wiped and freed first.
  return read;
}

// Codes 9 and 10 are sent only when the library does not ask the driver
// to keep the authentication data back.
bool MaySendAuthentication(const JobControlClient &client) {
  // Interface ids below JC_INTERFACE_JOB_CONTROL always send. For newer ones, the flag word read
  // through PerGetJobControlValue decides; a failed read there gives 0, which allows sending.
  return client.interfaceId < JC_INTERFACE_JOB_CONTROL ||
         !(PerGetJobControlValue(client.ops, client.connection) & JC_AUTH_NO_SEND);
}

// Unsigned decimal of the value cut to 32 bits, truncated to chars-1 characters and always
// terminated. For example, 7 becomes "7".
void DecimalText(uint64_t value, char16_t *dst, size_t chars) {
  char text[24];
  std::snprintf(text, sizeof text, "%u", static_cast<uint32_t>(value));
  size_t i = 0;
  for (; text[i] && i + 1 < chars; ++i) dst[i] = static_cast<char16_t>(text[i]);
  dst[i] = 0;
}

// The value of one item sent as its code (connection open).
uint32_t WriteCode(SettingsContext *context, const JobCode &row) {
  JobControlClient &client = Client(context);
  const JOBCONTROLOPS *ops = client.ops;
  // A withheld user name or password returns 0, so the walk records no failure. The network key is
  // not held back by this test.
  if ((row.code == JC_CODE_AUTH_USER_NAME || row.code == JC_CODE_AUTH_PASSWORD) && !MaySendAuthentication(client))
    return 0;
  if (row.form == Form::Language) {
    uint32_t sublanguage = 0;
    const auto index = static_cast<uint8_t>(CfgGetItemValue(context, item::kdmLanguageID));
    const uint32_t primary = CfgGetLangIdByIndex(index, &sublanguage);
    // The item holds an index into the language table. A primary id of 0x09 with sublanguage 0x01
    // gives (1 << 10) | 9 = 0x409, sent as a 4-byte number.
    const uint32_t langId = (sublanguage << 10) | primary;
    return ops->SetValue(client.connection, row.code, JC_KIND_NUMBER, &langId, sizeof langId);
  }
  const uint32_t bytes = BufferBytes(context, row);
  const uint32_t chars = bytes / 2;
  if (chars == 0) return 0;
  auto *text = static_cast<char16_t *>(CfgAlloc(bytes + 2));
  if (!text) return ERROR_NOT_ENOUGH_MEMORY;
  switch (row.form) {
    case Form::Number:
      DecimalText(CfgGetItemValue(context, row.item), text, chars);
      break;
    case Form::PdlName:
      lstrcpynW(text, kPrinterLanguage, static_cast<int>(chars));
      break;
    case Form::DriverVersion: {
      // The item's own text is copied only when its storage is smaller than the buffer's
      // characters. The event then passes the buffer address and 16 to the modules either way.
      if (const ItemDescriptor *d = CfgFindDescriptor(context, row.item);
          d && SizeOfWord(d->sizeWord) < chars) {
        CfgReadItemText(context, d, text);
      }
      uint64_t record[2] = {reinterpret_cast<uintptr_t>(text), kDriverVersionChars};
      CfgBroadcastModuleEvent(context, kEventDriverVersionText, record);
      break;
    }
    default:
      if (const ItemDescriptor *d = CfgFindDescriptor(context, row.item)) CfgReadItemText(context, d, text);
      break;
  }
  // Terminating at chars-1 keeps the text inside the buffer. The full buffer size in bytes is sent
  // as the value's size, not the text length.
  text[chars - 1] = 0;
  const DWORD sent = ops->SetValue(client.connection, row.code, JC_KIND_TEXT, text, bytes);
  std::memset(text, 0, bytes + 2);
  CfgFree(text);
  return sent;
}

// Empties a code's item before it is written again.
void ClearCode(SettingsContext *context, const JobCode &row) {
  // Rows with no item (the PDL name), the driver version and the language are never cleared.
  ItemDescriptor *d = row.item ? CfgFindDescriptor(context, row.item) : nullptr;
  if (!d || row.form == Form::DriverVersion || row.form == Form::Language) return;
  if (row.form == Form::Number) {
    // A Number item goes back to its description node's current value rather than to zero.
    CfgWriteItemValue(context, d, RulGetNodeCurrentValue(row.item, context));
  } else {
    CfgWriteItemText(context, d, u"");
  }
}

// Read fills items from codes, Write sends items as codes, and ClearWrite empties each selected
// item before sending it.
enum class Walk { Read, Write, ClearWrite };

// The selected codes in table order → the first failing result.
uint32_t WalkCodes(SettingsContext *context, uint32_t option, Walk walk) {
  // Without an open connection and a bound operations table, every walk does nothing and reports
  // 0.
  if (!Client(context).connection || !Client(context).ops) return 0;
  uint32_t first = 0;
  for (const JobCode &row : kJobControlCodes) {
    if (!(option & row.mask)) continue;
    if (walk == Walk::ClearWrite) ClearCode(context, row);
    const uint32_t result = walk == Walk::Read ? ReadCode(context, row) : WriteCode(context, row);
    // Every selected code is tried even after a failure, and only the first nonzero result is
    // kept. If code 1 succeeds, code 2 fails with 5 and code 4 fails with 87, the walk returns 5.
    if (first == 0) first = result;
  }
  return first;
}

uint32_t Load(SettingsContext *context) {
  JobControlClient &client = Client(context);
  // A library already bound is kept as it is and counts as loaded.
  if (client.module) return 0;
  char16_t path[kPathChars] = {};
  const char16_t *built = CfgBuildDriverFilePath(context, melv::persistence::kJobControlLibraryFile);
  // A null or empty path gives ERROR_PATH_NOT_FOUND. Otherwise the path is copied into a local
  // buffer, cut to kPathChars, before it is loaded.
  if (!built || !built[0]) return ERROR_PATH_NOT_FOUND;
  lstrcpynW(path, built, kPathChars);
  return melv::persistence::LoadJobControl(path, &client);
}

uint32_t Open(SettingsContext *context) {
  JobControlClient &client = Client(context);
  // An open connection counts as success. Without an operations table (nothing loaded), the answer
  // is ERROR_INVALID_HANDLE.
  if (client.connection) return 0;
  if (!client.ops) return ERROR_INVALID_HANDLE;
  char16_t name[kConnectionNameChars] = {};
  // Without a connection name, the library is asked to open an empty name.
  if (const char16_t *connection = CfgGetPrinterConnectionName(context))
    lstrcpynW(name, connection, kConnectionNameChars);
  HANDLE connection = nullptr;
  const DWORD opened = client.ops->Open(name, &connection);
  // Only a successful open stores the handle, so Close never acts on a failed one.
  if (opened == 0) client.connection = connection;
  return opened;
}

void Close(SettingsContext *context) {
  JobControlClient &client = Client(context);
  if (!client.connection) return;
  if (client.ops) client.ops->Close(client.connection);
  // The handle is cleared even when the operations table is already gone.
  client.connection = nullptr;
}

void Finish(SettingsContext *context) {
  // Both settings are reset to 0 after a read-all or a one-shot read.
  CfgSetUserCodeGet(context, 0);
  CfgSetUserCodeDLL(context, 0);
}

// Load, open, walk, close, unload: the one-call requests. *loaded tells a
// failed load (its result answered, nothing else done).
uint32_t Once(SettingsContext *context, uint32_t option, Walk walk, bool *loaded) {
  const uint32_t load = Load(context);
  *loaded = load == 0;
  if (load != 0) return load;
  const uint32_t opened = Open(context);
  const uint32_t walked = opened == 0 ? WalkCodes(context, option, walk) : 0;
  // The release (close, then unload) runs even when the open failed. An open error takes
  // precedence over the walk's result.
  PerReleaseJobControl(context);
  return opened != 0 ? opened : walked;
}

}  // namespace

// Maps a mask bit to the item of a readable code. A send-only code or an unknown bit gives 0.
uint16_t PerJobControlItemOfMask(uint32_t maskBit) {
  for (const JobCode &row : kJobControlCodes) {
    if (row.mask == maskBit) return Readable(row) ? row.item : 0;
  }
  return 0;
}

// Maps a code to its mask bit, or 0 when the table has no such code.
uint32_t PerJobControlMaskOfCode(uint32_t code) {
  for (const JobCode &row : kJobControlCodes) {
    if (row.code == code) return row.mask;
  }
  return 0;
}

uint32_t PerGetJobControlValue(const JOBCONTROLOPS *ops, HANDLE connection) {
  if (!ops) return 0;
  uint32_t value = 0;
  DWORD needed = 0;
  // Access is granted for the typed read of the authentication user-name code and revoked
  // afterwards, whether or not the read succeeded. The DWORD read is the flag word that
  // MaySendAuthentication tests.
  ops->Access(connection, JC_ACCESS_AUTH_READ, 0);
  const DWORD read = ops->GetTypedValue(connection, JC_CODE_AUTH_USER_NAME, JC_KIND_TEXT, JC_TYPE_DWORD, &value,
                                        sizeof value, &needed);
  ops->Access(connection, 0, JC_ACCESS_AUTH_READ);
  // Any failed read gives 0, so no flag is set.
  return read == 0 ? value : 0;
}

uint32_t PerReleaseJobControl(SettingsContext *context) {
  if (!context || !context->work) return 0;
  // Closing comes before unloading because Close still calls through the library's table.
  // Unloading zeroes the client, so a repeated call finds nothing to do.
  Close(context);
  melv::persistence::UnloadJobControl(&Client(context));
  return 0;
}

uint32_t PerJobControlRequest(SettingsContext *context, uint32_t request, uint32_t option) {
  if (!context || !context->work) return ERROR_INVALID_PARAMETER;
  switch (request) {
    case kJobControlRead:
      return WalkCodes(context, option, Walk::Read);
    case kJobControlWrite:
      return WalkCodes(context, option, Walk::Write);
    case kJobControlClearWrite:
      return WalkCodes(context, option, Walk::ClearWrite);
    case kJobControlOpen:
    case kJobControlOpenReadAll: {
      // A failed open leaves the library loaded for the closing request.
      uint32_t result = Load(context);
      if (result == 0) result = Open(context);
      if (result != 0 || request == kJobControlOpen) return result;
      result = WalkCodes(context, kEveryCode, Walk::Read);
      Finish(context);
      return result;
    }
    case kJobControlClose:
    case kJobControlCloseToo:
      return PerReleaseJobControl(context);
    case kJobControlFinish:
      Finish(context);
      return 0;
    case kJobControlReadOnce: {
      bool loaded = false;
      const uint32_t result = Once(context, option, Walk::Read, &loaded);
      // Finish runs whenever the library loaded, even if the open or the walk failed. Writes never
      // run it.
      if (loaded) Finish(context);
      return result;
    }
    case kJobControlWriteOnce: {
      bool loaded = false;
      return Once(context, option, Walk::Write, &loaded);
    }
    default:
      // Unknown requests are ignored and answer 0.
      return 0;
  }
}

uint32_t PerReadJobControlItems(SettingsContext *context, uint32_t option) {
  // The one-shot read: load, open, read the selected codes, release, then Finish.
  return PerJobControlRequest(context, kJobControlReadOnce, option);
}

uint32_t PerWriteJobControlItems(SettingsContext *context, uint32_t option) {
  // The one-shot write: load, open, send the selected codes, release.
  return PerJobControlRequest(context, kJobControlWriteOnce, option);
}
