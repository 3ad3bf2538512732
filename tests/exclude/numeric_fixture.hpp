// The fixture of the numeric interface's tests: the core printer fixture
// (printer "Kestro A" of the test driver, whose data file is the model's
// description) with the interface's process-wide state reset around each
// test, the driver data ini written on demand, sessions opened through the
// internal enable, and the allowed values of the command table chosen per
// item through the settings library's hook.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fixture/printer_fixture.hpp"
#include "hand_description.hpp"
#include "numeric/numeric_interface.hpp"
#include "numeric/session.hpp"

namespace melv::test {

class NumericFixture : public PrinterFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the driver data ini (melvdata.ini in the driver folder).
  void driver_ini(const std::string &text);
  // The version key of the driver data ini, with any "MELVAPIFunc1".
  void api_version(const std::string &version, uint32_t functions = 0);
  // An enabled session on the fixture's printer; its handle.
  uint32_t enable();
  // An enabled session at the given interface version (the driver's and the
  // caller's), with the given functions.
  uint32_t enable_at(int32_t version, uint32_t functions = 0);
  // Disables the session, putting its context's description back first.
  void disable(uint32_t handle);
  ApiSession *session(uint32_t handle) const { return ApiFindSession(handle); }
  SettingsContext *context(uint32_t handle) const { return ApiFindSession(handle)->context; }

  // The command table's allowed values of an item from now on (through
  // CoreHooks::getCommandAllowedValues); items without an entry offer
  // nothing.
  void allow(uint16_t item, std::vector<uint32_t> values);
  void allow_failing(uint16_t item);

  // A list capability asked twice: count, then fill.
  std::vector<int32_t> list(uint32_t handle, uint32_t code, int32_t *answer = nullptr);
  std::vector<std::string> names(uint32_t handle, uint32_t code, uint32_t slot, int32_t *answer = nullptr);

  // A description made by hand for the session's context while the test
  // runs (its model description comes back at the end of the test).
  HandDescription &describe(uint32_t handle);
  // A node of the hand description that a dialog control carries, so the
  // interface counts its item as available.
  DescriptionNode &available(uint16_t item, uint16_t kind, std::vector<uint32_t> options = {});
  // Names a node like a control of the context's pages.
  void carried(DescriptionNode &node) const;
  // The UI resource library of the session's language (English), for the
  // names the interface loads.
  void strings(uint32_t handle);
  // The context's device-mode area, to compare before and after a call.
  std::vector<uint8_t> devmode_area(uint32_t handle) const;

 private:
  std::unique_ptr<HandDescription> hand_;
  SettingsContext *described_ = nullptr;
};

}  // namespace melv::test
