// The platform settings: every process-wide fact the driver branches on,
// read from platform.ini in the state root and re-read when the file changes.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "plat/types.h"

namespace plat {

struct Settings {
  // [identity]
  std::u16string user_name = u"user";
  bool administrator = false;
  // [system]
  DWORD version_major = 10;
  DWORD version_minor = 0;
  DWORD build_number = 19045;
  BYTE product_type = 1;  // 1 workstation, 2 domain controller, 3 server
  bool terminal_server = false;
  LCID user_locale = 0x0409;
  LANGID user_language = 0x0409;
  LANGID system_language = 0x0409;
  UINT ansi_code_page = 1252;
  UINT oem_code_page = 437;
  DWORD country = 1;
  std::u16string windows_folder = u"C:\\Windows";
  // [process]
  std::u16string image_path;
  std::u16string path;
  // [clock]
  bool manual_clock = false;
  SYSTEMTIME clock_start{2026, 1, 4, 1, 9, 0, 0, 0};  // local time
  DWORD clock_start_tick = 1000000;
  LONG utc_offset_minutes = 0;  // local time minus UTC, manual clock only
  // [files]
  bool durable_writes = true;  // flush replaced files and their folders to the disk
  // [display]
  bool themes = true;           // visual styles on
  bool palette_display = false;  // an 8-bit display with a system palette
  DWORD common_controls_major = 6;
  DWORD common_controls_minor = 0;

  // Every key as written, for settings that other modules of the layer read.
  std::map<std::string, std::map<std::string, std::string>> raw;

  std::u16string system_folder() const { return windows_folder + u"\\system32"; }
  // "C:" of the Windows folder (C: when the setting names no drive).
  std::u16string system_drive() const {
    return windows_folder.size() >= 2 && windows_folder[1] == u':' ? windows_folder.substr(0, 2) : std::u16string(u"C:");
  }
  std::u16string profile_folder() const { return system_drive() + u"\\Users\\" + user_name; }
  std::u16string temp_folder() const { return profile_folder() + u"\\AppData\\Local\\Temp"; }
  std::optional<std::string> text(const std::string &section, const std::string &key) const;
};

// The current settings; cheap to call. platform.ini is read again when it
// changed, looked at no more than every 100 ms (forget_settings() makes the
// next call look at once).
std::shared_ptr<const Settings> settings();

// The state root in use (UTF-8 path) and its platform.ini.
std::string state_root();
std::string settings_file();

// Drops the cached settings (the next call reads the file again).
void forget_settings();

}  // namespace plat
