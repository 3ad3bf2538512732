// What the settings-file tests share: a context of the fixture's printer
// opened through its administrator (so printer data can be written), with
// the recording module in front of the library's ten, a folder for the
// test's files, and readers of the sections a transfer wrote.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "administered_printer.hpp"
#include "core/context.hpp"
#include "core/hooks.hpp"
#include "core/items.hpp"
#include "core/printer_strings.hpp"
#include "file_helpers.hpp"
#include "fixture/printer_fixture.hpp"
#include "merge_helpers.hpp"
#include "plat/registry.h"
#include "plat/testing.h"

namespace melv::test {

using KeyLines = std::vector<std::pair<std::string, std::string>>;

// The "key=value" lines of a section of 8-bit ini text, in file order.
inline KeyLines SectionLines(const std::string &text, const std::string &section) {
  KeyLines lines;
  bool inside = false;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    at = end + 1;
    if (!line.empty() && line[0] == '[') {
      inside = line == "[" + section + "]";
      continue;
    }
    const size_t equals = line.find('=');
    if (inside && equals != std::string::npos) lines.emplace_back(line.substr(0, equals), line.substr(equals + 1));
  }
  return lines;
}

inline std::string Narrow(const std::u16string &text) { return std::string(text.begin(), text.end()); }

// The value of a key among the lines; "<none>" when missing.
inline std::string KeyValue(const KeyLines &lines, const std::string &key) {
  for (const auto &line : lines)
    if (line.first == key) return line.second;
  return "<none>";
}

class SettingsFileFixture : public PrinterIniFixture {
 protected:
  void SetUp() override {
    PrinterIniFixture::SetUp();
    CoreHooks hooks{};
    hooks.getFeatureModules = EventRecorder::Modules;
    CfgSetHooks(&hooks);
    EventRecorder::answer() = nullptr;
    admin_ = std::make_unique<AdministeredPrinter>(kFixturePrinter);
    ASSERT_NE(admin_->handle(), nullptr);
    ctx_ = CfgOpenContext(admin_->handle(), admin_->handle(), nullptr, kModeCommandString);
    ASSERT_NE(ctx_, nullptr);
    folder_ = ini_.substr(0, ini_.rfind(u'\\') + 1);
    EventRecorder::events().clear();
    EventRecorder::commands().clear();
  }
  void TearDown() override {
    PlatTestFailAllocation(0, FALSE);
    if (ctx_) CfgDestroyContext(ctx_, kReleaseDestroy);
    ctx_ = nullptr;
    admin_.reset();
    EventRecorder::answer() = nullptr;
    PrinterIniFixture::TearDown();
  }

  std::u16string file(const std::u16string &name) const { return folder_ + name; }
  HANDLE admin() const { return admin_->handle(); }
  uint64_t get(uint16_t id) { return CfgGetItemValue(ctx_, id); }
  void set(uint16_t id, uint64_t value) { CfgSetItemValue(ctx_, id, value); }
  void set_text(uint16_t id, const char16_t *text) { CfgWriteItemText(ctx_, CfgFindDescriptor(ctx_, id), text); }
  std::string field(uint16_t id) {
    const char16_t *name = CfgGetItemFieldName(ctx_, id);
    return name ? Narrow(name) : std::string();
  }
  std::string driver() { return Narrow(CfgGetDriverName(ctx_)); }
  std::string printer() { return Narrow(kFixturePrinter); }
  KeyLines lines(const std::u16string &path, const std::string &section) {
    return SectionLines(get_file(path.c_str()), section);
  }
  // The printer data value as bytes; empty when missing.
  std::vector<uint8_t> stored(const char16_t *name) {
    uint8_t buffer[16384];
    DWORD type = 0;
    DWORD needed = 0;
    if (GetPrinterDataW(admin(), name, &type, buffer, sizeof buffer, &needed) != 0) return {};
    return std::vector<uint8_t>(buffer, buffer + needed);
  }
  void store(const char16_t *name, const void *data, DWORD size) {
    ASSERT_EQ(SetPrinterDataW(admin(), name, REG_BINARY, static_cast<const BYTE *>(data), size), 0u);
  }
  void store_word(const char16_t *name, uint32_t value) { store(name, &value, sizeof value); }

  SettingsContext *ctx_ = nullptr;
  std::u16string folder_;

 private:
  std::unique_ptr<AdministeredPrinter> admin_;
};

}  // namespace melv::test
