// Binding and releasing the job-control library, and the one-shot query of
// one value without a context.
#include "core/persistence/job_control_library.hpp"

#include <cstring>

#include "core/driver_folder.hpp"
#include "core/model_database.hpp"
#include "core/persistence/bidi_library.hpp"
#include "core/persistence/job_control.hpp"
#include "core/printer_strings.hpp"
#include "core/system_services.hpp"
#include "plat/errors.h"
#include "plat/module.h"

namespace {

// The interface ids tried in turn; the list ends at 0.
constexpr uint16_t kInterfaceIds[] = {JC_INTERFACE_JOB_CONTROL, 0};

// Bytes of the caller's buffer of the one-shot query, by code.
uint32_t ExpectedBytes(uint32_t code) {
  // Buffer bytes the caller supplies for each code: 34 for owner and document names, 130 for the
  // telephone number and 18 for the rest of the listed ones. Any other code gets 2, room for only
  // a terminator.
  switch (code) {
    case JC_CODE_OWNER_NAME:
    case JC_CODE_DOCUMENT_NAME:
      return 34;
    case JC_CODE_TEL_NUMBER:
      return 130;
    case JC_CODE_USER_CODE:
    case JC_CODE_JOB_PASSWORD:
    case JC_CODE_USER_ID:
    case JC_CODE_TEL_LINE:
    case JC_CODE_STORED_PASSWORD:
      return 18;
    default:
      return 2;
  }
}

// The value of an open connection into buffer of `expected` bytes.
int CopyValue(const JobControlClient &client, HANDLE connection, uint32_t code, uint32_t kind, void *buffer) {
  const uint32_t expected = ExpectedBytes(code);
  DWORD needed = 0;
  const DWORD sized = client.ops->GetValue(connection, code, kind, nullptr, 0, &needed);
  // A failed sizing call, an empty value or one above kCompanionValueLimit copies nothing and
  // answers 0.
  if ((sized != 0 && sized != JC_SIZE_RETURNED) || needed == 0 || needed > kCompanionValueLimit) return 0;
  if (needed <= expected) {
    // A value that fits is read straight into the caller's buffer using exactly the size it needs.
    return client.ops->GetValue(connection, code, kind, buffer, needed, &needed) == 0 ? 1 : 0;
  }
  auto *block = static_cast<uint8_t *>(CfgAlloc(needed));
  if (!block) return 0;
  int copied = 0;
  if (client.ops->GetValue(connection, code, kind, block, needed, &needed) == 0) {
    // A longer value is read whole into a temporary block, and only the first expected bytes are
    // kept. A 50-byte owner name keeps 34 bytes, with bytes 32 and 33 zeroed, so 16 characters
    // remain.
    std::memcpy(buffer, block, expected);
    static_cast<uint8_t *>(buffer)[expected - 2] = 0;
    static_cast<uint8_t *>(buffer)[expected - 1] = 0;
    copied = 1;
  }
  // The temporary block is wiped before it is freed, because it may have held a password.
  std::memset(block, 0, needed);
  CfgFree(block);
  return copied;
}

}  // namespace

namespace melv::persistence {

uint32_t LoadJobControl(const char16_t *path, JobControlClient *client, const uint16_t *ids) {
  // The client is zeroed first, so any failure leaves an empty client for UnloadJobControl.
  std::memset(client, 0, sizeof *client);
  HMODULE module = LoadLibraryW(path);
  if (!module) return GetLastError();
  auto getInterface = reinterpret_cast<PFN_JCGetInterface>(GetProcAddress(module, "JCGetInterface"));
  auto dispose = reinterpret_cast<PFN_JCDisposeInterface>(GetProcAddress(module, "JCDisposeInterface"));
  if (!getInterface || !dispose) {
    const uint32_t error = GetLastError();
    FreeLibrary(module);
    // When GetLastError reports nothing, the missing export is reported as ERROR_PROC_NOT_FOUND.
    return error ? error : ERROR_PROC_NOT_FOUND;
  }
  uint32_t result = ERROR_NOT_SUPPORTED;
  // Ids are tried in order up to the 0 that ends the list. The first one that yields a table wins,
  // and the module, both entry points and that id are stored.
  for (const uint16_t *id = ids ? ids : kInterfaceIds; *id != 0; ++id) {
    PVOID table = nullptr;
    result = getInterface(*id, &table);
    if (result == 0 && table) {
      client->module = module;
      client->getInterface = getInterface;
      client->dispose = dispose;
      client->ops = static_cast<const JOBCONTROLOPS *>(table);
      client->interfaceId = *id;
      return 0;
    }
    if (result == 0) result = ERROR_INVALID_DATA;  // success without a table
  }
  // No id yielded a table, so the module is freed. The result is the last id's error, or
  // ERROR_NOT_SUPPORTED when the list was empty.
  FreeLibrary(module);
  return result;
}

void UnloadJobControl(JobControlClient *client) {
  // The table goes back through the library's own dispose function before the module holding that
  // code is freed.
  if (client->dispose && client->ops) client->dispose(const_cast<JOBCONTROLOPS *>(client->ops));
  if (client->module) FreeLibrary(client->module);
  std::memset(client, 0, sizeof *client);
}

}  // namespace melv::persistence

uint32_t PerLoadJobControlLibrary(HANDLE printer, JobControlClient *client, const uint16_t *ids) {
  if (!client) return ERROR_INVALID_PARAMETER;
  // The client is zeroed even when the driver path cannot be built.
  std::memset(client, 0, sizeof *client);
  char16_t path[kPathChars] = {};
  CfgBuildDriverDirPath(path, kPathChars, melv::persistence::kJobControlLibraryFile, printer);
  if (!path[0]) return ERROR_PATH_NOT_FOUND;
  return melv::persistence::LoadJobControl(path, client, ids);
}

void PerUnloadJobControlLibrary(JobControlClient *client) {
  if (client) melv::persistence::UnloadJobControl(client);
}

// Reads one value without a context and answers 1 when copied, 0 on any failure. The buffer must
// hold ExpectedBytes(code).
int PerQueryJobControlValue(HANDLE printer, uint32_t code, uint32_t kind, void *buffer) {
  if (!printer || !buffer) return 0;
  char16_t path[kPathChars] = {};
  CfgBuildDriverDirPath(path, kPathChars, melv::persistence::kJobControlLibraryFile, printer);
  if (!path[0]) return 0;
  auto *info = static_cast<PRINTER_INFO_2W *>(CfgGetPrinterInfo(printer, 2));
  char16_t name[kConnectionNameChars] = {};
  // The printer information is fetched only to work out the connection name and is freed at once.
  const bool named = info && CfgGetPrinterConnectionNameInto(printer, name, kConnectionNameChars, info) && name[0];
  CfgFree(info);
  if (!named) return 0;
  JobControlClient client{};
  if (melv::persistence::LoadJobControl(path, &client) != 0) return 0;
  HANDLE connection = nullptr;
  int copied = 0;
  // After a successful load, the connection (if opened) is closed and the library unloaded on
  // every path.
  if (client.ops->Open(name, &connection) == 0) {
    copied = CopyValue(client, connection, code, kind, buffer);
    client.ops->Close(connection);
  }
  melv::persistence::UnloadJobControl(&client);
  return copied;
}
