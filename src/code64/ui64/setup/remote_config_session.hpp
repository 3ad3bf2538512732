// What the remote-configuration sync's files share: one opened use of the
// library (the bound block, the server's facts, the session), the local
// folders and files a sync writes, and the server paths it asks for.
#pragma once

#include <cstdint>
#include <memory>

#include "core/persistence/remote_mgmt.hpp"
#include "core/driver_folder.hpp"
#include "core/settings_context.hpp"
#include "core/work/user_list_state.hpp"
#include "ui64/services/settings/user_settings_files.hpp"

namespace melv::ui::remote {

// Printer data of a finished sync.
inline constexpr const char16_t *kNrvlnkConnection = u"NrvlnkConnection";
inline constexpr const char16_t *kNrvlnkIni = u"NrvlnkIni";
// Entries read from a server's list: as many presets as there are slots,
// quality sets as an installer's list may hold.
inline constexpr uint32_t kPresetEntries = kPresetSlotCount;
inline constexpr uint32_t kQualityEntries = kMaxPresetTargets;

enum class Binding { Full, Basic };

// One use of the library: bound, its server type asked. The destructor
// disconnects a session still open and frees the library.
class RemoteUse {
 public:
  // With entries, open() takes those instead of loading the library (the
  // fuzz target's stand-in library).
  explicit RemoteUse(SettingsContext *context, const RemoteMgmtApi *entries = nullptr)
      : context_(context), entries_(entries) {}
  ~RemoteUse();
  RemoteUse(const RemoteUse &) = delete;
  RemoteUse &operator=(const RemoteUse &) = delete;

  // Binds and asks NVGetServerType for the printer → false when the
  // library cannot be bound or memory fails. A type of 19 becomes 17 with
  // connecting forbidden; for 17 and 18 the 8-bit server printer name is
  // kept (a name that does not fit makes the type 0).
  bool open(Binding binding);
  uint8_t type() const { return api_ ? api_->serverType : 0; }
  bool kept() const { return type() == NV_SERVER_TYPE_CONFIG || type() == NV_SERVER_TYPE_CONFIG_DEVMODE; }
  bool forbidden() const { return forbidden_; }
  bool connected() const { return api_ && api_->session; }
  // NVPrintConfigConnectEx (or the plain connect), then NVClientOSType
  // when asked → true when each answered 0.
  bool connect(bool extended, bool clientType);
  // NVPrintConfigDisConnect of an open session → true when it answered 0.
  bool disconnect();
  RemoteMgmtApi *api() { return api_.get(); }
  SettingsContext *context() { return context_; }

 private:
  SettingsContext *context_;
  const RemoteMgmtApi *entries_;
  std::unique_ptr<RemoteMgmtApi> api_;
  bool forbidden_ = false;
};

// The bodies behind the entry points, on a use not yet opened: the full
// and basic sync (without the connection-state test), the server's device
// mode (without the enabling test), and the pull from the full sync's
// copies (without its install-state and enabling tests).
int FullSync(RemoteUse &use);
int BasicSync(RemoteUse &use);
int FetchDevmode(RemoteUse &use, void *devmode, uint8_t *serverType);
int PullFromCopies(RemoteUse &use);

// The printer folder (shared data folder + "\" + the printer name without
// the path characters), made when make is set → false when it cannot be
// had or made.
bool PrinterFolder(SettingsContext *context, char16_t (&out)[kPathChars], bool make);
// The per-printer ini's file name (its copy in the printer folder is the
// marker ini) → false when there is none.
bool PrinterIniName(SettingsContext *context, char16_t (&out)[kPathChars]);
// A file of the printer folder → false when it does not fit.
bool PrinterFolderFile(SettingsContext *context, const char16_t *name, char16_t (&out)[kPathChars]);

// Marker "NrvlnkFlg" of section "nrvlnk" of the printer folder's marker ini.
uint32_t ReadMarker(SettingsContext *context);
bool WriteMarker(SettingsContext *context, uint32_t value);
// 4-byte printer data of the context's printer.
bool WritePrinterWord(SettingsContext *context, const char16_t *name, uint32_t value);
bool ReadPrinterWord(SettingsContext *context, const char16_t *name, uint32_t &value);

// The local file a server path names: its file part only, in the folder.
// An empty part, "." or "..", or one holding ':' names none → false.
bool LocalFileOfServerPath(const char16_t *serverPath, const char16_t *folder, char16_t (&out)[kPathChars]);

}  // namespace melv::ui::remote
