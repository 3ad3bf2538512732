// The remote-configuration sync against a library whose fifteen entries
// answer from the input: server types, server printer names of any length
// (a full buffer without terminator), server information, results, sizes,
// file contents and printer-data bytes, through the full sync, the pull of
// the user lists from the copies it left, and the device-mode fetch, on a
// terminal server. Every text handed to the library must be terminated
// within its buffer, every fill must fit the size the caller named, a device
// mode is asked only at its whole size, and a copy lands only in the printer
// folder (or the "melv" folder of the basic sync) under a plain file name.
#include <stdio.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/build_variant.hpp"
#include "core/context.hpp"
#include "core/data_folders.hpp"
#include "core/hooks.hpp"
#include "core/ini_paths.hpp"
#include "core/printer_data.hpp"
#include "core/system_services.hpp"
#include "fuzz_answers.hpp"
#include "fuzz_printer.hpp"
#include "plat/files.h"
#include "plat/text.h"
#include "ui64/services/settings/settings_transfer.hpp"
#include "ui64/setup/remote_config_session.hpp"
#include "ui64/setup/remote_config_sync.hpp"

namespace {

// Character count of every text the fakes check for a terminator, and of the wide buffer a copy's
// local path converts into; the server-type name buffer must be this many characters, that is
// kText * 2 bytes.
constexpr size_t kText = 260;
// Caps what one copy writes, so a size answer of any 32-bit value still writes at most 4096 bytes.
constexpr DWORD kMaxFileBytes = 4096;
// The only session handle Connect ever hands out; DisConnect and ClientOSType require exactly this
// value, so a call on a handle the sync never received traps.
const HANDLE kSession = reinterpret_cast<HANDLE>(0x5E55);

// Traps instead of returning, so the fuzzer keeps the input at the first broken rule, with the
// rule's text on stderr.
void Check(bool condition, const char *what) {
  if (condition) return;
  fprintf(stderr, "remote sync: %s\n", what);
  __builtin_trap();
}

// Every answer is taken from the input in the order the fakes are called, so one input replays one
// exact conversation.
struct Answers : melv::fuzz::InputAnswers {
  // Mostly success, sometimes a failure.
  DWORD result() {
    // Five of the eight slots are success: byte 3 gives 0, while byte 13 gives 13 % 8 = 5, access
    // denied.
    static constexpr DWORD kResults[] = {0, 0, 0, 0, 0, ERROR_ACCESS_DENIED, ERROR_FILE_NOT_FOUND, ERROR_MORE_DATA};
    return kResults[byte() % 8];
  }
  // A size: small mostly, any 32-bit value at times.
  DWORD amount() {
    const uint8_t kind = byte();
    // Top bit set asks for a whole word from the input; otherwise the byte itself is the size, so
    // 0x40 gives 64 and 0x85 reads a word.
    return kind & 0x80 ? word() : kind;
  }
};
// Shared by all fifteen fakes and rebuilt for each input before any sync starts.
Answers g_answers;

// Filled once by Open and read only by GetDataFile's placement check.
struct Folders {
  std::u16string printer;  // the printer folder, with a trailing backslash
  std::u16string melv;     // the basic sync's folder, likewise
};
Folders g_folders;
// Set by GetPrinterDataSize; GetPrinterData traps unless it is asked at exactly this size, so a
// fetch must follow its size query.
DWORD g_lastDataSize = 0;

void CheckText(LPCSTR text, const char *what) {
  // A null pointer passes; otherwise a zero must lie within the first kText bytes.
  Check(text == nullptr || std::memchr(text, 0, kText) != nullptr, what);
}

// The path must be strictly longer than the folder and start with it, compared without case; the
// folder's trailing backslash keeps a sibling such as "C:\pq" from matching "C:\p\" and the folder
// itself from counting.
bool Within(const std::u16string &path, const std::u16string &folder) {
  return path.size() > folder.size() && lstrcmpiW(path.substr(0, folder.size()).c_str(), folder.c_str()) == 0;
}

DWORD WINAPI RegFileGetSize(HANDLE, DWORD, LPCSTR path, DWORD one, LPCSTR printer, LPDWORD size) {
  CheckText(path, "a server path without terminator");
  CheckText(printer, "a server printer name without terminator");
  // The fourth word must be 1 in every size query.
  Check(one == 1, "a file size asked with another word");
  *size = g_answers.amount();
  return g_answers.result();
}
// The sync must never read file data through this entry; any call traps.
DWORD WINAPI RegFileGetData(HANDLE, DWORD, LPCSTR, DWORD, LPCSTR, LPVOID, DWORD) {
  Check(false, "the file data entry called");
  return 1;
}
DWORD WINAPI GetPrinterDataSize(HANDLE, DWORD, LPCSTR printer, LPCSTR key, LPCSTR value, LPDWORD size) {
  CheckText(printer, "a printer name without terminator");
  CheckText(key, "a key without terminator");
  CheckText(value, "a value name without terminator");
  // Remembered for the check in GetPrinterData below.
  g_lastDataSize = *size = g_answers.amount();
  return g_answers.result();
}
DWORD WINAPI GetPrinterData(HANDLE, DWORD, LPCSTR printer, LPCSTR key, LPCSTR value, DWORD size, LPVOID buffer) {
  CheckText(printer, "a printer name without terminator");
  CheckText(key, "a key without terminator");
  CheckText(value, "a value name without terminator");
  // A fill of exactly the asked size: if the caller's buffer is smaller than the size it named,
  // the write runs past it and the sanitizer reports it.
  Check(size == g_lastDataSize, "printer data asked at a size the server did not give");
  auto *bytes = static_cast<uint8_t *>(buffer);
  for (DWORD i = 0; i < size; ++i) bytes[i] = g_answers.byte();
  return g_answers.result();
}
DWORD WINAPI Devmode(HANDLE, DWORD, LPCSTR printer, DWORD size, LPVOID buffer) {
  CheckText(printer, "a printer name without terminator");
  // DevmodeSize may report any size, but the fetch must still ask only the whole device mode.
  Check(size == kServerDevmodeBytes, "a device mode asked at another size");
  auto *bytes = static_cast<uint8_t *>(buffer);
  for (DWORD i = 0; i < size; ++i) bytes[i] = g_answers.byte();
  return g_answers.result();
}
DWORD WINAPI DevmodeSize(HANDLE, DWORD, LPCSTR printer, LPDWORD size) {
  CheckText(printer, "a printer name without terminator");
  *size = g_answers.byte() & 1 ? kServerDevmodeBytes : g_answers.amount();
  return g_answers.result();
}
DWORD WINAPI SetDevmode(DWORD, LPCWSTR printer, LPCWSTR library, LPCSTR entry, const NV_SERVER_INFO *info, LPDWORD word) {
  Check(printer && library && entry && info && word, "a device-mode set without its arguments");
  Check(lstrlenW(printer) < static_cast<int>(kText) && lstrlenW(library) < static_cast<int>(kText),
        "a device-mode set with too long a name");
  // The server information may hold input bytes from GetServerType, so its last character must be
  // zero before the library is handed it.
  Check(info->szServer[std::size(info->szServer) - 1] == 0, "server information without terminator");
  *word = g_answers.word();
  return g_answers.result();
}
// Never called by the sync; any call traps.
DWORD WINAPI SaveDevmodeClear(DWORD, LPCWSTR) {
  Check(false, "the device-mode clear called");
  return 1;
}
// The copy: where it lands is checked, and its bytes come from the input.
DWORD WINAPI GetDataFile(HANDLE, DWORD, LPCSTR server, LPCSTR local, DWORD zero1, DWORD zero2, DWORD size) {
  CheckText(server, "a server path without terminator");
  CheckText(local, "a local path without terminator");
  Check(zero1 == 0 && zero2 == 0, "a copy with other words");
  // A failed copy returns first, so only copies that succeed are placed and written.
  const DWORD result = g_answers.result();
  if (result != 0) return result;
  char16_t path[kText] = {};
  // Converted with the platform's ANSI code page; a local path that yields no characters traps.
  Check(MultiByteToWideChar(CP_ACP, 0, local, -1, path, kText) > 0, "a local path that does not convert");
  const std::u16string wide(path);
  Check(Within(wide, g_folders.printer) || Within(wide, g_folders.melv), "a copy outside the printer folder");
  // The name after the last backslash; Within has already proved a backslash is there, the
  // folder's own at the least.
  const std::u16string name = wide.substr(wide.rfind(u'\\') + 1);
  Check(name != u"." && name != u".." && name.find(u':') == std::u16string::npos &&
            name.find(u'/') == std::u16string::npos,
        "a copy under a name that is no plain file name");
  // The last backslash must be the folder's own, so no subfolder: with folder "C:\p\" (5
  // characters), "C:\p\a\b.ini" has its last backslash at 6, and 7 is not 5.
  Check(wide.rfind(u'\\') + 1 == (Within(wide, g_folders.printer) ? g_folders.printer : g_folders.melv).size(),
        "a copy below the printer folder");
  std::string bytes;
  // The copy's bytes come from the input, as many as asked but at most kMaxFileBytes.
  for (DWORD i = 0; i < size && i < kMaxFileBytes; ++i) bytes += static_cast<char>(g_answers.byte());
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // A file that cannot be made answers the create's error as the copy's result.
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return 0;
}
DWORD WINAPI DisConnect(HANDLE session, NV_CONNECTION_AREA *area, DWORD) {
  Check(session == kSession && area != nullptr, "a disconnect of no session");
  return g_answers.result();
}
DWORD WINAPI Connect(DWORD type, HANDLE *session, NV_CONNECTION_AREA *area) {
  // Only the two configuration types may connect.
  Check(type == NV_SERVER_TYPE_CONFIG || type == NV_SERVER_TYPE_CONFIG_DEVMODE, "a connect of another type");
  Check(session && area, "a connect without its arguments");
  *session = g_answers.byte() & 7 ? kSession : nullptr;
  return g_answers.result();
}
DWORD WINAPI ConnectEx(DWORD type, HANDLE *session, NV_CONNECTION_AREA *area, const NV_SERVER_INFO *info, LPDWORD word) {
  Check(info && word, "an extended connect without its arguments");
  *word = 1;
  // The extended connect answers its word as 1 and then behaves, checks and answers included,
  // exactly as a plain connect.
  return Connect(type, session, area);
}
DWORD WINAPI SaveInformationClear(LPCWSTR printer, DWORD type) {
  Check(printer && lstrlenW(printer) < static_cast<int>(kText), "a clear without a printer name");
  Check(type == NV_SERVER_TYPE_CONFIG || type == NV_SERVER_TYPE_CONFIG_DEVMODE, "a clear of another type");
  return g_answers.result();
}
DWORD WINAPI ClientOSType(HANDLE session, DWORD, NV_CLIENT_INFO *info) {
  Check(session == kSession && info, "a client query without a session");
  // An odd byte gives major version 5, otherwise the next byte is the version; the product type is
  // any byte.
  info->wMajorVersion = g_answers.byte() & 1 ? 5 : static_cast<WORD>(g_answers.byte());
  info->wProductType = g_answers.byte();
  return g_answers.result();
}
// A name of any length: 255 fills all 260 characters without terminator.
DWORD WINAPI GetServerType(LPCWSTR printer, DWORD nameBytes, DWORD infoBytes, LPWSTR name, NV_SERVER_INFO *info) {
  Check(printer && name && info, "a server type asked without its arguments");
  Check(nameBytes == kText * 2 && infoBytes == sizeof(NV_SERVER_INFO), "a server type asked with other sizes");
  static constexpr DWORD kTypes[] = {NV_SERVER_TYPE_CONFIG_DEVMODE, NV_SERVER_TYPE_CONFIG, NV_SERVER_TYPE_NO_CONNECT,
                                     NV_SERVER_TYPE_NONE};
  const uint8_t pick = g_answers.byte();
  // Bytes 0 to 3 pick a known type; any other byte is returned itself as an unknown type.
  const DWORD type = pick < 4 ? kTypes[pick] : pick;
  const uint8_t length = g_answers.byte();
  // A length byte of 255 fills all kText characters; the fake never writes a terminator, so
  // shorter names end wherever the caller's buffer already held a zero.
  const size_t count = length == 255 ? kText : length;
  for (size_t i = 0; i < count; ++i) name[i] = static_cast<char16_t>(g_answers.byte());
  // An odd byte overwrites the whole server information with input bytes, which can leave its
  // server name unterminated.
  if (g_answers.byte() & 1) {
    auto *bytes = reinterpret_cast<uint8_t *>(info);
    for (size_t i = 0; i < sizeof *info; ++i) bytes[i] = g_answers.byte();
  }
  // The server type itself is the return value, not a result code.
  return type;
}

// The table handed to every RemoteUse below; fields not set stay value-initialized.
const RemoteMgmtApi kEntries = [] {
  RemoteMgmtApi api{};
  api.NVRegFileGetSize = RegFileGetSize;
  api.NVRegFileGetData = RegFileGetData;
  api.NVGetPrinterData = GetPrinterData;
  api.NVGetPrinterDataSize = GetPrinterDataSize;
  api.NVDevmode = Devmode;
  api.NVDevmodeSize = DevmodeSize;
  api.NVSetDevmode = SetDevmode;
  api.NVSaveDevmodeClear = SaveDevmodeClear;
  api.NVGetDataFile = GetDataFile;
  api.NVPrintConfigDisConnect = DisConnect;
  api.NVPrintConfigConnect = Connect;
  api.NVPrintConfigConnectEx = ConnectEx;
  api.NVSaveInformationClear = SaveInformationClear;
  api.NVClientOSType = ClientOSType;
  api.NVGetServerType = GetServerType;
  return api;
}();

struct Setup {
  melv::fuzz::FuzzPrinter printer;
  std::u16string userFolder;
  std::set<std::filesystem::path> baseline;
};

// The fuzz printer on a terminal server, in the UI's build, with the user's
// folder made; the host files as they are then.
Setup Open() {
  Setup s;
  s.printer = melv::fuzz::OpenFuzzPrinter(true);
  // A manual clock, an administrator user and a terminal server of version 5.1, taken up by the
  // reload that follows.
  std::ofstream out(std::filesystem::path(s.printer.root) / "platform.ini", std::ios::binary | std::ios::trunc);
  out << "[clock]\nmode = manual\n[identity]\nuser_name = alice\nadministrator = 1\n"
         "[system]\nversion = 5.1.2600\nproduct_type = 1\nterminal_server = 1\n";
  out.close();
  PlatTestReloadSettings();
  CfgResetCachedSystemAnswers();
  CfgSetBuildVariant(CoreVariant::Ui);
  const CoreHooks hooks = UiCoreHooks();
  CfgSetHooks(&hooks);
  SettingsContext *context = s.printer.context;
  char16_t shared[kPathChars];
  if (!CfgGetSharedDataDir(shared, kPathChars, context)) abort();
  // The shared folder is made first; the basic sync's "melv" folder below it is not made here.
  CreateDirectoryW(shared, nullptr);
  char16_t folder[kPathChars];
  if (!melv::ui::remote::PrinterFolder(context, folder, false)) abort();
  // Both folders keep a trailing backslash, which Within and the placement check rely on.
  g_folders.printer = std::u16string(folder) + u"\\";
  g_folders.melv = std::u16string(shared) + u"\\melv\\";
  const std::u16string ini = CfgGetPrinterIniPath(context);
  s.userFolder = ini.substr(0, ini.rfind(u'\\'));
  // CreateDirectoryW makes one level, so the user folder's parent comes first.
  CreateDirectoryW(s.userFolder.substr(0, s.userFolder.rfind(u'\\')).c_str(), nullptr);
  CreateDirectoryW(s.userFolder.c_str(), nullptr);
  // Taken after the folders are made, so Reset keeps them.
  s.baseline = melv::fuzz::HostFiles(s.printer.root);
  return s;
}

// Removes what an input made below the drives, so each input starts alike.
void Reset(Setup &s) {
  // Anything not in the baseline is removed with its contents; paths already gone with their
  // folder only set the ignored error.
  for (const std::filesystem::path &path : melv::fuzz::HostFiles(s.printer.root)) {
    if (s.baseline.count(path)) continue;
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  // These printer-data values are dropped so no input sees values an earlier input left.
  for (const char16_t *name : {u"NrvlnkConnection", u"NrvlnkIni", u"PresetRefresh"})
    DeletePrinterDataW(s.printer.handle, name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Built once per process; each input then starts from the same printer and folders.
  static Setup setup = Open();
  // The first byte chooses the sync, so an empty input is skipped.
  if (size < 1) return 0;
  SettingsContext *context = setup.printer.context;
  // Restores the settings buffer to its fresh state, undoing what the last input changed.
  std::memcpy(context->buffer, setup.printer.fresh.data(), setup.printer.fresh.size());
  // Answers start after the choosing byte.
  g_answers = Answers{{data + 1, size - 1, 0}};
  {
    // Each RemoteUse lives only inside its own block, so one ends before the next is made.
    melv::ui::remote::RemoteUse use(context, &kEntries);
    if (data[0] & 1)
      melv::ui::remote::FullSync(use);
    else
      melv::ui::remote::BasicSync(use);
  }
  // The pull reads whatever copies the sync left, marked as a full sync's.
  melv::ui::remote::WriteMarker(context, 1);
  {
    melv::ui::remote::RemoteUse use(context, &kEntries);
    melv::ui::remote::PullFromCopies(use);
  }
  {
    // A buffer of the whole device-mode size, the only size Devmode accepts.
    std::vector<uint8_t> devmode(kServerDevmodeBytes);
    uint8_t type = 0;
    melv::ui::remote::RemoteUse use(context, &kEntries);
    melv::ui::remote::FetchDevmode(use, devmode.data(), &type);
  }
  // Clears files and printer data this input made before the next one runs.
  Reset(setup);
  return 0;
}
