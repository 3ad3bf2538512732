// The device-option tests' fixture.
#include "device_fixture.hpp"

#include <cstring>
#include <fstream>
#include <iterator>

#include "administered_printer.hpp"
#include "companions.hpp"
#include "core/driver_folder.hpp"
#include "core/persistence/bidi_ini.hpp"
#include "core/items.hpp"
#include "core/language_codes.hpp"
#include "core/ini_paths.hpp"
#include "device_profile.hpp"
#include "fresh_root.hpp"
#include "plat/profile.h"
#include "plat/registry.h"
#include "spooler_helpers.hpp"

namespace melv::test {

// Order matters: the recording hooks, with EventRecorder's module list, are set before anything
// opens a context. The recorder's answer and events are cleared so that nothing left by an earlier
// test is seen. The bidirectional manager is installed in the driver folder before the printer
// with the bidirectional attribute is added.
void DeviceFixture::SetUp() {
  PrinterFixture::SetUp();
  CoreHooks hooks = ListTransfers::recording_hooks();
  hooks.getFeatureModules = EventRecorder::Modules;
  CfgSetHooks(&hooks);
  EventRecorder::answer() = nullptr;
  EventRecorder::events().clear();
  install_companion(driver_folder() + u"nrvbma64.dll", StandIn::BidiManager, CompanionMode::Working);
  bidi_ = add_printer(kBidiPrinter, u"", PRINTER_ATTRIBUTE_ENABLE_BIDI);
  // A fatal assertion returns from SetUp here, so the "BidiFlag" write and the model set-up below
  // are skipped when the printer could not be added.
  ASSERT_NE(bidi_, nullptr);
  // The UI's set-up gives every printer "BidiFlag" 0: whether a user may
  // write printer data is asked by writing it back.
  store(u"BidiFlag", std::string(4, '\0'));
  // Only "Models" is written; the numbered list is left empty.
  set_models(kProfileModel);
}

// Every context opened through open() is destroyed before the base fixture's teardown runs, and
// the list is emptied so none is destroyed twice.
void DeviceFixture::TearDown() {
  for (SettingsContext *c : contexts_) CfgDestroyContext(c, kReleaseDestroy);
  contexts_.clear();
  EventRecorder::answer() = nullptr;
  PrinterFixture::TearDown();
}

// With no printer given, both handles of the context are bidi_. A failed open returns null and is
// not recorded, so TearDown only destroys contexts that exist.
SettingsContext *DeviceFixture::open(uint32_t mode, HANDLE printer) {
  SettingsContext *c = CfgOpenContext(printer ? printer : bidi_, printer ? printer : bidi_, nullptr, mode);
  if (!c) return nullptr;
  contexts_.push_back(c);
  // The folders of the bidi ini and the per-printer ini, as the set-up
  // makes them.
  char16_t path[kPathChars] = {};
  const std::u16string bidiIni = PerGetBidiIniPath(c, path);
  const std::u16string printerIni = CfgGetPrinterIniPath(c);
  for (const std::u16string &file : {bidiIni, printerIni})
    if (!file.empty()) CreateDirectoryW(file.substr(0, file.rfind(u'\\')).c_str(), nullptr);
  return c;
}

void DeviceFixture::attach(const std::string &text, const char16_t *printer) {
  const std::string file = melv::bidi::device_profile_file(printer);
  // The profile's path is made relative to root() before it is handed to write_file.
  write_file(std::filesystem::path(file).lexically_relative(root()), text);
}

std::string DeviceFixture::profile(const std::string &name) {
  std::ifstream in(std::string(MELV_DEVICE_PROFILES) + "/" + name + ".ini", std::ios::binary);
  // A missing profile file reads as an empty string, because the failed stream gives an iterator
  // equal to the end iterator at once.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void DeviceFixture::set_models(const std::u16string &models, const std::vector<std::u16string> &numbered) {
  const std::u16string ini = driver_folder() + u"melvdata.ini";
  const char16_t *section = kTestDriver;
  // A null key removes the whole section, so numbered keys left by an earlier call disappear
  // before the new ones are written.
  WritePrivateProfileStringW(section, nullptr, nullptr, ini.c_str());
  WritePrivateProfileStringW(section, u"Models", models.c_str(), ini.c_str());
  for (size_t i = 0; i < numbered.size(); ++i) {
    // The keys count from 1: numbered[0] becomes "Models1" and numbered[1] becomes "Models2".
    const std::u16string key = u"Models" + wide(std::to_string(i + 1));
    WritePrivateProfileStringW(section, key.c_str(), numbered[i].c_str(), ini.c_str());
  }
  // The all-null call flushes the ini so that the library reads the new values.
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, ini.c_str());
}

void DeviceFixture::set_switch(SettingsContext *context, const char16_t *key, const char16_t *value) {
  const std::u16string ini = CfgGetPrinterIniPath(context);
  // The per-printer ini's folder may not exist yet, so it is created before the write.
  CreateDirectoryW(ini.substr(0, ini.rfind(u'\\')).c_str(), nullptr);
  const std::u16string section = CfgGetLanguageSection(context);
  WritePrivateProfileStringW(section.c_str(), key, value, ini.c_str());
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, ini.c_str());
}

std::string DeviceFixture::stored(const char16_t *value, const char16_t *printer) {
  HANDLE h = nullptr;
  // Opening the printer can fail. That case returns a text that cannot be mistaken for the empty
  // result of a missing value.
  if (!OpenPrinterW(printer, &h, nullptr)) return "<no printer>";
  DWORD type = 0, needed = 0;
  std::string bytes(4096, '\0');
  const DWORD result = GetPrinterDataW(h, value, &type, reinterpret_cast<BYTE *>(bytes.data()),
                                       static_cast<DWORD>(bytes.size()), &needed);
  ClosePrinter(h);
  // Any error yields an empty string, including a value larger than the 4096-byte buffer. On
  // success the buffer is cut to the byte count the call reports.
  if (result != 0) return {};
  bytes.resize(needed);
  return bytes;
}

void DeviceFixture::store(const char16_t *value, const std::string &bytes, const char16_t *printer) {
  AdministeredPrinter admin(printer);
  ASSERT_NE(admin.handle(), nullptr);
  // The value is written as REG_BINARY through the administrator's handle. A failure ends only
  // this helper, not the calling test.
  ASSERT_EQ(SetPrinterDataW(admin.handle(), value, REG_BINARY, reinterpret_cast<const BYTE *>(bytes.data()),
                            static_cast<DWORD>(bytes.size())),
            0u);
}

std::string DeviceFixture::text(SettingsContext *context, uint16_t id) {
  // The item's value is taken as the address of a NUL-terminated narrow string; a value of zero
  // gives an empty string.
  const auto *at = reinterpret_cast<const char *>(static_cast<uintptr_t>(CfgGetItemValue(context, id)));
  return at ? std::string(at) : std::string();
}

}  // namespace melv::test
