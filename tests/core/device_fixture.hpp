// What the device-option tests share: the bidirectional manager installed in
// the driver folder, the driver data ini naming the model, a printer with
// the bidirectional attribute whose simulated answers come from a device
// profile, contexts on it with the recording module in front of the
// library's ten, and printer data and ini files read back as they are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/context.hpp"
#include "fixture/printer_fixture.hpp"
#include "merge_helpers.hpp"

namespace melv::test {

inline constexpr const char16_t *kBidiPrinter = u"Kestro Bidi";
inline constexpr const char16_t *kProfileModel = u"VARNEL strata 720N";

class DeviceFixture : public PrinterFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

 public:
  // A context of the printer (the bidi printer without one) in the mode,
  // destroyed after the test.
  SettingsContext *open(uint32_t mode = kModeCommandString, HANDLE printer = nullptr);
  // Attaches a device profile's text to the printer.
  void attach(const std::string &text, const char16_t *printer = kBidiPrinter);
  // One of the project's profiles (data/devices/<name>.ini).
  static std::string profile(const std::string &name);
  // The driver data ini's "Models" and "Models1" ... of the test driver.
  void set_models(const std::u16string &models, const std::vector<std::u16string> &numbered = {});
  // A key of the per-printer ini's language section of the context.
  void set_switch(SettingsContext *context, const char16_t *key, const char16_t *value);
  // Printer data of the printer as stored: its bytes, empty when missing.
  std::string stored(const char16_t *value, const char16_t *printer = kBidiPrinter);
  // Printer data written as its administrator.
  void store(const char16_t *value, const std::string &bytes, const char16_t *printer = kBidiPrinter);
  // The narrow text of an item.
  static std::string text(SettingsContext *context, uint16_t id);

  HANDLE bidi_ = nullptr;
  std::vector<SettingsContext *> contexts_;
};

}  // namespace melv::test
