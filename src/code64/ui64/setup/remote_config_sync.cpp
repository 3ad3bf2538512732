// The remote-configuration sync of the UI (see remote_config_sync.hpp): the
// library's enabling and binding, one opened use of it, the full and basic
// sync of the set-up, the server's device mode and the server type.
#include "ui64/setup/remote_config_sync.hpp"

#include <cstring>
#include <new>

#include "core/data_folders.hpp"
#include "core/driver_folder.hpp"
#include "core/feature_modules.hpp"
#include "core/file_copies.hpp"
#include "core/file_names.hpp"
#include "core/ini_files.hpp"
#include "core/ini_paths.hpp"
#include "core/path_macros.hpp"
#include "core/persistence/bidi_ini.hpp"
#include "core/persistence/device_options.hpp"
#include "core/persistence/item_persistence.hpp"
#include "core/printer_data.hpp"
#include "core/printer_strings.hpp"
#include "core/system_services.hpp"
#include "plat/files.h"
#include "plat/module.h"
#include "plat/format.h"
#include "plat/text.h"
#include "ui64/services/install/data_folders.hpp"
#include "ui64/services/controls/ui_text.hpp"
#include "ui64/setup/remote_config_session.hpp"

using melv::ui::JoinText;
using melv::ui::remote::Binding;
using melv::ui::remote::kNrvlnkConnection;
using melv::ui::remote::kNrvlnkIni;
using melv::ui::remote::kPresetEntries;
using melv::ui::remote::kQualityEntries;
using melv::ui::remote::RemoteUse;
using melv::ui::remote::WriteMarker;
using melv::ui::remote::WritePrinterWord;

namespace {

// Loaded from the system folder by BindInto. UisCanUseRemoteMgmtNoContext tests that it exists
// there.
constexpr const char16_t *kLibraryName = u"NVBIDISS.dll";
// Its path in the driver folder goes to NVSetDevmode together with kConvertEntry.
constexpr const char16_t *kUiLibraryName = u"melvui.dll";
// Passed as 8-bit text, because that is how NVSetDevmode takes the entry name.
constexpr const char *kConvertEntry = "DrvConvertDevMode";
// Set to 1 both as printer data and in the per-printer ini once the server's printer data was
// read.
constexpr const char16_t *kPresetRefresh = u"PresetRefresh";
// A server path starting with this macro is queried with the server printer's 8-bit name.
constexpr const char16_t *kDriverMacro = u"%Driver%";
// Server folders of the files, by the client's major version.
constexpr const char16_t *kServerDataFolder = u"%SystemDrive%\\_melv\\";
// Used by ServerPath when the client's major version is below 5, including a zeroed clientInfo.
constexpr const char16_t *kServerRootFolder = u"%SystemRoot%\\";

template <typename F>
F Bind(HMODULE module, const char *name) {
  // Casts through a plain function pointer type, so only function pointer types are converted. A
  // missing entry gives null.
  return reinterpret_cast<F>(reinterpret_cast<void (*)(void)>(GetProcAddress(module, name)));
}

bool Usable(SettingsContext *context) { return context && context->work; }

// Binds the entries in their order; the basic binding leaves three out.
bool BindAll(RemoteMgmtApi *api, Binding binding) {
  // Every entry is looked up before any is tested, so a failed binding can leave some pointers set
  // until BindInto clears the block.
  HMODULE m = api->module;
  const bool full = binding == Binding::Full;
  api->NVRegFileGetSize = Bind<PFN_NVRegFileGetSize>(m, "NVRegFileGetSize");
  api->NVRegFileGetData = Bind<PFN_NVRegFileGetData>(m, "NVRegFileGetData");
  api->NVGetPrinterData = Bind<PFN_NVGetPrinterData>(m, "NVGetPrinterData");
  api->NVGetPrinterDataSize = Bind<PFN_NVGetPrinterDataSize>(m, "NVGetPrinterDataSize");
  api->NVDevmode = Bind<PFN_NVDevmode>(m, "NVDevmode");
  api->NVDevmodeSize = Bind<PFN_NVDevmodeSize>(m, "NVDevmodeSize");
  if (full) api->NVSetDevmode = Bind<PFN_NVSetDevmode>(m, "NVSetDevmode");
  if (full) api->NVSaveDevmodeClear = Bind<PFN_NVSaveDevmodeClear>(m, "NVSaveDevmodeClear");
  api->NVGetDataFile = Bind<PFN_NVGetDataFile>(m, "NVGetDataFile");
  api->NVPrintConfigDisConnect = Bind<PFN_NVPrintConfigDisConnect>(m, "NVPrintConfigDisConnect");
  api->NVPrintConfigConnect = Bind<PFN_NVPrintConfigConnect>(m, "NVPrintConfigConnect");
  if (full) api->NVPrintConfigConnectEx = Bind<PFN_NVPrintConfigConnectEx>(m, "NVPrintConfigConnectEx");
  api->NVSaveInformationClear = Bind<PFN_NVSaveInformationClear>(m, "NVSaveInformationClear");
  api->NVClientOSType = Bind<PFN_NVClientOSType>(m, "NVClientOSType");
  api->NVGetServerType = Bind<PFN_NVGetServerType>(m, "NVGetServerType");
  const bool common = api->NVRegFileGetSize && api->NVRegFileGetData && api->NVGetPrinterData &&
                      api->NVGetPrinterDataSize && api->NVDevmode && api->NVDevmodeSize && api->NVGetDataFile &&
                      api->NVPrintConfigDisConnect && api->NVPrintConfigConnect && api->NVSaveInformationClear &&
                      api->NVClientOSType && api->NVGetServerType;
  // The basic binding leaves NVSetDevmode, NVSaveDevmodeClear and NVPrintConfigConnectEx null.
  // Only the full one requires them.
  return common && (!full || (api->NVSetDevmode && api->NVSaveDevmodeClear && api->NVPrintConfigConnectEx));
}

int BindInto(SettingsContext *context, RemoteMgmtApi *api, Binding binding) {
  if (!api) return 0;
  char16_t path[kPathChars] = {};
  // With no context the system path is built directly. UisGetRemoteServerType relies on this case.
  if (context) CfgGetSystemDir(path, kPathChars, context);
  else CfgBuildSystemPath(path, kPathChars, u"");
  const int length = lstrlenW(path);
  // Removes one trailing backslash so the join below does not double it. For example, "C:\\sys\\"
  // becomes "C:\\sys\\NVBIDISS.dll".
  if (length > 0 && path[length - 1] == u'\\') path[length - 1] = 0;
  char16_t library[kPathChars];
  if (!path[0] || !JoinText(library, kPathChars, {path, u"\\", kLibraryName})) return 0;
  api->module = LoadLibraryW(library);
  if (!api->module) return 0;
  if (BindAll(api, binding)) return 1;
  // On a missing entry the library is freed and the block zeroed. The module and every entry are
  // then null, and callers see nothing bound.
  FreeLibrary(api->module);
  std::memset(api, 0, sizeof *api);
  return 0;
}

// UTF-16 to 8-bit text that must come through whole → false when a
// character has no 8-bit form or it does not fit.
bool ToAnsi(const char16_t *text, char *dst, int size) {
  BOOL lossy = FALSE;
  // Zeroed first, so the terminator test below reads bytes the conversion did not write as 0.
  std::memset(dst, 0, static_cast<size_t>(size));
  // With a length of -1 the terminator is converted too. The call fails, returning 0, when the
  // buffer is too small. lossy is set when a character needed the default one.
  const int written = WideCharToMultiByte(CP_ACP, 0, text, -1, dst, size, nullptr, &lossy);
  return written > 0 && !lossy && dst[size - 1] == 0;
}

// The printer's name as the spooler gives it (the library finds its
// server by it), copied out of the work area.
bool SpoolerName(SettingsContext *context, char16_t (&out)[kPathChars]) {
  const char16_t *name = CfgGetPrinterNamePlain(context);
  return name && JoinText(out, kPathChars, {name}) && out[0];
}

// The server path of a file: the data folder from version 5 on, else the
// Windows folder, as the library expands them on the server.
bool ServerPath(const RemoteMgmtApi *api, const char16_t *name, char16_t (&out)[kPathChars]) {
  // Uses clientInfo, which NVClientOSType fills during connect. For example, major 6 gives
  // "%SystemDrive%\\_melv\\name", and major 4 or a zeroed block gives "%SystemRoot%\\name".
  const char16_t *folder = api->clientInfo.wMajorVersion >= 5 ? kServerDataFolder : kServerRootFolder;
  return JoinText(out, kPathChars, {folder, name});
}

bool BeginsWithNoCase(const char16_t *text, const char16_t *prefix) {
  // Stops at the end of the prefix. Text shorter than the prefix fails at its terminator.
  for (; *prefix; ++text, ++prefix)
    if (melv::ui::LowerAscii(*text) != melv::ui::LowerAscii(*prefix)) return false;
  return true;
}

// One server file to one local file. A missing bidi ini leaves an empty
// local one, so the copy applied afterwards says the server has none.
bool CopyServerFile(RemoteUse &use, const char16_t *serverPath, const char16_t *localPath, bool emptyWhenMissing) {
  RemoteMgmtApi *api = use.api();
  char server[kPathChars], local[kPathChars];
  // Both paths must convert whole into 8-bit text, or nothing is asked of the library.
  if (!ToAnsi(serverPath, server, kPathChars) || !ToAnsi(localPath, local, kPathChars)) return false;
  const char *printer = BeginsWithNoCase(serverPath, kDriverMacro) ? api->serverPrinterNameAnsi : nullptr;
  DWORD size = 0;
  if (api->NVRegFileGetSize(api->session, api->serverType, server, 1, printer, &size) != 0) return false;
  // A size of 0 counts as a missing server file. Only a non-zero size fetches the data.
  if (size != 0) return api->NVGetDataFile(api->session, api->serverType, server, local, 0, 0, size) == 0;
  // Without emptyWhenMissing, a missing file is a success that writes nothing locally.
  if (!emptyWhenMissing) return true;
  // Any earlier copy is removed and an empty file made in its place, so a stale copy is not
  // applied.
  DeleteFileW(localPath);
  HANDLE file = CreateFileW(localPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// The server file list (the bidi ini) into the folder → the local copy.
bool CopyServerFileList(RemoteUse &use, const char16_t *folder, char16_t (&local)[kPathChars]) {
  char16_t server[kPathChars];
  // The local copy is named kBidiIniName in folder. local stays filled for the caller to apply.
  return ServerPath(use.api(), kBidiIniName, server) && JoinText(local, kPathChars, {folder, u"\\", kBidiIniName}) &&
         CopyServerFile(use, server, local, true);
}

// The files a list of the per-printer ini's copy names ("<listKey><n>" of
// the server printer's section, n below "<countKey>"), each into the
// printer folder under its file part.
bool CopyListedFiles(RemoteUse &use, const char16_t *copy, const char16_t *folder, const char16_t *countKey,
                     const char16_t *listKey, uint32_t limit) {
  // The copy's section is named by the server printer, not the local one.
  const char16_t *section = use.api()->serverPrinterName;
  uint32_t count = CfgIniReadInt(section, countKey, 0, copy);
  if (count > limit) count = limit;
  for (uint32_t n = 0; n < count; ++n) {
    char16_t key[64], digits[12], server[kPathChars], local[kPathChars];
    wsprintfW(digits, u"%u", n);
    // A key that does not fit stops the whole list with false. Empty entries and those naming no
    // usable file part are skipped.
    if (!JoinText(key, 64, {listKey, digits})) return false;
    if (CfgIniReadString(section, key, u"", server, kPathChars, copy) == 0) continue;
    if (!melv::ui::remote::LocalFileOfServerPath(server, folder, local)) continue;
    // One failed copy stops the rest of the list and fails the sync.
    if (!CopyServerFile(use, server, local, false)) return false;
  }
  return true;
}

// The full sync's files: the server file list (its bidi ini applied once
// copied), the per-printer ini and the preset and quality files it lists,
// all into the printer folder.
bool CopyServerFiles(RemoteUse &use, char16_t (&bidiCopy)[kPathChars]) {
  SettingsContext *context = use.context();
  char16_t folder[kPathChars], iniName[kPathChars], server[kPathChars], copy[kPathChars];
  // The printer folder is created here, before any file is copied into it.
  if (!melv::ui::remote::PrinterFolder(context, folder, true) || !CopyServerFileList(use, folder, bidiCopy)) return false;
  // Applied before the per-printer ini is copied, and its result is not tested.
  PerApplyServerBidiIni(bidiCopy, use.api(), context);
  // The ini is copied under its own file name, so the marker ini and this copy are the same file.
  if (!melv::ui::remote::PrinterIniName(context, iniName) || !ServerPath(use.api(), iniName, server) ||
      !JoinText(copy, kPathChars, {folder, u"\\", iniName}) || !CopyServerFile(use, server, copy, false))
    return false;
  return CopyListedFiles(use, copy, folder, u"Count", u"PresetList", kPresetEntries) &&
         CopyListedFiles(use, copy, folder, u"QualityCount", u"QualityList", kQualityEntries);
}

// The server's printer data into the local printer data and the context.
bool PullServerPrinterData(RemoteUse &use) {
  SettingsContext *context = use.context();
  // A failed read fails the sync before the refresh flags are set.
  if (!PerReadItemsByClass(context->printer, context, StorageArea::Device, ReadPassMode::FromServer, use.api())) {
    return false;
  }
  WritePrinterWord(context, kPresetRefresh, 1);
  char16_t ini[kPathChars];
  // The ini write is skipped when the path is empty or too long. The printer data is still set.
  if (JoinText(ini, kPathChars, {CfgGetPrinterIniPath(context)}) && ini[0])
    CfgIniWriteString(CfgGetPrinterSection(context), kPresetRefresh, u"1", ini);
  return true;
}

// The opening every sync shares: a printer whose server keeps it, the
// library's note cleared, connecting allowed.
bool OpenForSync(RemoteUse &use, Binding binding) {
  char16_t printer[kPathChars];
  // Each step needs the one before: a bound library, a type the server keeps, and the spooler
  // name.
  if (!use.open(binding) || !use.kept() || !SpoolerName(use.context(), printer)) return false;
  // A printer whose server forbids connecting still gets NVSaveInformationClear. The sync stops
  // only after that.
  if (use.api()->NVSaveInformationClear(printer, use.type()) != 0 || use.forbidden()) return false;
  // The full binding connects with the extended entry. The client type is always asked, so
  // ServerPath has a version.
  return use.connect(binding == Binding::Full, true);
}

bool SetServerDevmode(RemoteUse &use) {
  char16_t printer[kPathChars], library[kPathChars];
  SettingsContext *context = use.context();
  // The UI library's path in the driver folder is copied out before use.
  const char16_t *ui = CfgBuildDriverFilePath(context, kUiLibraryName);
  if (!SpoolerName(context, printer) || !ui || !JoinText(library, kPathChars, {ui}) || !library[0]) return false;
  RemoteMgmtApi *api = use.api();
  DWORD word = 0;
  // Needs no session, which is why FullSync can call it after disconnecting. The returned word is
  // not used.
  return api->NVSetDevmode(api->serverType, printer, library, kConvertEntry, &api->serverInfo, &word) == 0;
}

// The sync runs only for a printer that is not yet connected.
int SyncWhenNotConnected(SettingsContext *context, int (*sync)(RemoteUse &)) {
  if (!Usable(context)) return 0;
  // Connected gives 1 without syncing. Any state other than the two listed gives 0.
  switch (PerGetNrvlnkConnectionState(context)) {
    case kRemoteConfigConnected:
      return 1;
    case kRemoteConfigNotConnected: {
      RemoteUse use(context);
      return sync(use);
    }
    default:
      return 0;
  }
}

}  // namespace

namespace melv::ui::remote {

int FullSync(RemoteUse &use) {
  SettingsContext *context = use.context();
  char16_t bidiCopy[kPathChars];
  // The steps run in order and stop at the first failure. Any session still open is closed by the
  // destructor of the caller's RemoteUse.
  if (!OpenForSync(use, Binding::Full) || !CopyServerFiles(use, bidiCopy) || !PullServerPrinterData(use)) return 0;
  // A failed disconnect fails the sync before the server's device mode is set.
  if (!use.disconnect() || !SetServerDevmode(use)) return 0;
  // Marker 1 is written only when everything above succeeded. PullFromCopies later pulls copies
  // marked 1 and then sets 2. The printer words below do not decide the result.
  if (!WriteMarker(context, 1)) return 0;
  WritePrinterWord(context, kNrvlnkConnection, 1);
  WritePrinterWord(context, kNrvlnkIni, 1);
  return 1;
}

int BasicSync(RemoteUse &use) {
  SettingsContext *context = use.context();
  char16_t shared[kPathChars], folder[kPathChars], bidiCopy[kPathChars];
  if (!OpenForSync(use, Binding::Basic)) return 0;
  // Copies only the bidi ini, into "melv" under the shared folder rather than the printer folder.
  // No marker and no NrvlnkIni are written.
  if (!CfgGetSharedDataDir(shared, kPathChars, context) || !JoinText(folder, kPathChars, {shared, u"\\melv"}) ||
      !UisCreateFolder(folder) || !CopyServerFileList(use, folder, bidiCopy) || !use.disconnect())
    return 0;
  PerApplyServerBidiIni(bidiCopy, use.api(), context);
  WritePrinterWord(context, kNrvlnkConnection, 1);
  return 1;
}

int FetchDevmode(RemoteUse &use, void *devmode, uint8_t *serverType) {
  // Opening does not need the sync's kept test. serverType is reported even when later steps fail.
  if (!use.open(Binding::Full)) return 0;
  if (serverType) *serverType = use.type();
  // Connects with neither the extended entry nor the client type.
  if (use.type() != NV_SERVER_TYPE_CONFIG_DEVMODE || !use.connect(true, false)) return 0;
  RemoteMgmtApi *api = use.api();
  DWORD size = 0;
  // Only the whole device mode of this driver is taken.
  if (api->NVDevmodeSize(api->session, api->serverType, api->serverPrinterNameAnsi, &size) != 0 ||
      size != kServerDevmodeBytes)
    return 0;
  // The caller's buffer must hold kServerDevmodeBytes bytes, since only that size is fetched.
  return api->NVDevmode(api->session, api->serverType, api->serverPrinterNameAnsi, size, devmode) == 0 ? 1 : 0;
}

RemoteUse::~RemoteUse() {
  // Without a block there is nothing to close.
  if (!api_) return;
  disconnect();
  // The session is closed before the library is freed. The block itself goes with api_.
  UisUnbindRemoteMgmtNoContext(api_.get());
}

bool RemoteUse::open(Binding binding) {
  // Each call starts from a fresh zeroed block, so serverType stays 0 unless set below.
  api_.reset(new (std::nothrow) RemoteMgmtApi{});
  if (!api_) return false;
  // Given entries are copied as they stand, and no library is loaded.
  if (entries_) {
    *api_ = *entries_;
  } else if (!BindInto(context_, api_.get(), binding)) {
    api_.reset();
    return false;
  }
  char16_t printer[kPathChars];
  // Without a spooler name the use stays open with type 0, so kept() is false.
  if (!SpoolerName(context_, printer)) return true;
  RemoteMgmtApi *api = api_.get();
  const DWORD type = api->NVGetServerType(printer, sizeof api->serverPrinterName, sizeof api->serverInfo,
                                          api->serverPrinterName, &api->serverInfo);
  // What the library wrote is taken within its stated sizes.
  api->serverPrinterName[kRemoteNameChars - 1] = 0;
  api->serverInfo.szServer[std::size(api->serverInfo.szServer) - 1] = 0;
  api->serverInfo.szServerPrinter[std::size(api->serverInfo.szServerPrinter) - 1] = 0;
  // NV_SERVER_TYPE_NO_CONNECT is kept as NV_SERVER_TYPE_CONFIG with forbidden_ set. Then kept() is
  // true, but OpenForSync stops on forbidden().
  forbidden_ = type == NV_SERVER_TYPE_NO_CONNECT;
  const DWORD kept = forbidden_ ? NV_SERVER_TYPE_CONFIG : type;
  // Other types leave serverType at 0.
  if (kept != NV_SERVER_TYPE_CONFIG && kept != NV_SERVER_TYPE_CONFIG_DEVMODE) return true;
  // An empty name, or one with no full 8-bit form, also leaves the type 0.
  if (!api->serverPrinterName[0] || !ToAnsi(api->serverPrinterName, api->serverPrinterNameAnsi, kRemoteNameChars))
    return true;
  api->serverType = static_cast<uint8_t>(kept);
  return true;
}

bool RemoteUse::connect(bool extended, bool clientType) {
  RemoteMgmtApi *api = api_.get();
  if (!api || !kept()) return false;
  HANDLE session = nullptr;
  DWORD word = 0;
  const DWORD result = extended ? api->NVPrintConfigConnectEx(api->serverType, &session, &api->connection,
                                                              &api->serverInfo, &word)
                                : api->NVPrintConfigConnect(api->serverType, &session, &api->connection);
  // A non-zero answer leaves session null.
  if (result != 0) return false;
  api->session = session;
  // The session is stored before the test. An answer of 0 with no session still fails.
  if (!session) return false;
  return !clientType || api->NVClientOSType(session, api->serverType, &api->clientInfo) == 0;
}

bool RemoteUse::disconnect() {
  RemoteMgmtApi *api = api_.get();
  // With no session there is nothing to disconnect, which counts as success.
  if (!api || !api->session) return true;
  const DWORD result = api->NVPrintConfigDisConnect(api->session, &api->connection, api->serverType);
  // Cleared whatever the answer, so the destructor never disconnects twice.
  api->session = nullptr;
  return result == 0;
}

}  // namespace melv::ui::remote

int UisCanUseRemoteMgmt(SettingsContext *context) { return PerIsRemoteConfigEnabled(context); }

int UisCanUseRemoteMgmtNoContext() {
  // Needs a terminal server, the HKLM flag equal to exactly 1, and the library file in the system
  // folder.
  if (!CfgIsTerminalServer(nullptr)) return 0;
  uint32_t flag = 0;
  if (!PerReadHklmValue(NV_ENABLE_KEY, NV_ENABLE_VALUE, &flag, sizeof flag) || flag != 1) return 0;
  char16_t path[kPathChars] = {};
  CfgBuildSystemPath(path, kPathChars, kLibraryName);
  return path[0] && CfgFileExists(path) ? 1 : 0;
}

// The full binding, with no RemoteUse around it. The caller owns the block and must unbind it.
int UisBindRemoteMgmt(SettingsContext *context, RemoteMgmtApi *api) { return BindInto(context, api, Binding::Full); }

int UisBindRemoteMgmtBasic(SettingsContext *context, RemoteMgmtApi *api) {
  return BindInto(context, api, Binding::Basic);
}

// The context is not used.
void UisUnbindRemoteMgmt(SettingsContext *, RemoteMgmtApi *api) { UisUnbindRemoteMgmtNoContext(api); }

void UisUnbindRemoteMgmtNoContext(RemoteMgmtApi *api) {
  if (!api || !api->module) return;
  FreeLibrary(api->module);
  // The module is cleared so a second unbind does nothing. The entry pointers are left as they
  // were.
  api->module = nullptr;
}

// Runs the full sync only for a printer not yet connected.
int UisSyncRemoteConfig(SettingsContext *context) { return SyncWhenNotConnected(context, melv::ui::remote::FullSync); }

// Runs the basic sync under the same connection test.
int UisSyncRemoteConfigBasic(SettingsContext *context) { return SyncWhenNotConnected(context, melv::ui::remote::BasicSync); }

int UisRunRemoteConfigSync(int variant, SettingsContext *context) {
  // Needs both the matching variant and the build feature to be on.
  if (variant != kRemoteSyncVariant || !CfgIsBuildFeatureOn(kRemoteSyncVariant)) return 0;
  return UisSyncRemoteConfig(context);
}

int UisFetchServerDevmode(SettingsContext *context, void *devmode, uint8_t *serverType) {
  // Needs remote configuration enabled. The device mode buffer must be given.
  if (!Usable(context) || !devmode || !UisCanUseRemoteMgmt(context)) return 0;
  RemoteUse use(context);
  return melv::ui::remote::FetchDevmode(use, devmode, serverType);
}

int UisClearServerInformation(SettingsContext *context) {
  if (!Usable(context)) return 0;
  RemoteUse use(context);
  char16_t printer[kPathChars];
  // Opens with the full binding and tests the kept type, without connecting.
  if (!use.open(Binding::Full) || !use.kept() || !SpoolerName(context, printer)) return 0;
  return use.api()->NVSaveInformationClear(printer, use.type()) == 0 ? 1 : 0;
}

int UisGetRemoteServerType(HANDLE, const char16_t *printerName, uint8_t *serverType) {
  // The handle is not used. The server is found by printerName alone.
  if (!printerName || !printerName[0] || !serverType) return 0;
  std::unique_ptr<RemoteMgmtApi> api(new (std::nothrow) RemoteMgmtApi{});
  // Binds with a null context, so BindInto builds the system path itself.
  if (!api || !UisBindRemoteMgmt(nullptr, api.get())) return 0;
  const DWORD type = api->NVGetServerType(printerName, sizeof api->serverPrinterName, sizeof api->serverInfo,
                                          api->serverPrinterName, &api->serverInfo);
  *serverType = static_cast<uint8_t>(type == NV_SERVER_TYPE_NO_CONNECT ? NV_SERVER_TYPE_CONFIG : type);
  UisUnbindRemoteMgmtNoContext(api.get());
  // Returns 1 whenever the library was bound, even when the type reported is 0.
  return 1;
}
