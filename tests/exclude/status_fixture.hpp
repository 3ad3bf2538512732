// The status interface's test fixture: sessions at an interface version,
// the two exports called as a caller calls them, a rule description of the
// test's own for the session, and the settings a failing set must leave.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_types.hpp"
#include "melvexc/melvexc.h"
#include "numeric_fixture.hpp"
#include "text_description.hpp"

namespace melv::test {

class StatusFixture : public NumericFixture {
 protected:
  void TearDown() override {
    rules_.reset();
    NumericFixture::TearDown();
  }

  int32_t set(uint32_t h, uint32_t code, void *record, uint8_t *changed = nullptr, uint32_t mode = 0) {
    return MelvSet(h, code, record, changed, mode);
  }
  int32_t get(uint32_t h, uint32_t code, void *record, uint32_t version = 0) {
    return ApiGetStatusFrame(h, code, record, version);
  }
  static int32_t MelvSet(uint32_t h, uint32_t code, void *record, uint8_t *changed, uint32_t mode) {
    return ApiSetStatusFrame(h, code, record, changed, mode);
  }
  int32_t last(uint32_t h) { return ApiGetLastError(h); }
  uint32_t item(uint32_t h, uint16_t id) { return static_cast<uint32_t>(CfgGetItemValue(context(h), id)); }
  void put(uint32_t h, uint16_t id, uint32_t value) { CfgSetItemValue(context(h), id, value); }

  // The session's description replaced by the text (its problems empty).
  void rules(uint32_t h, std::string_view text) {
    rules_ = std::make_unique<TextDescription>(context(h), text);
    ASSERT_TRUE(rules_->built());
    ASSERT_EQ(rules_->problems(), "");
  }
  // Ends a session (its rule description first: the context owns its copy).
  void disable(uint32_t h) {
    rules_.reset();
    ApiDisable(h);
  }
  // A set that changes nothing, so that the items the rules and the merge
  // bring in line with the description stand in the base of the next set.
  void settle(uint32_t h) {
    MelvStatusValues copies = values(1, {item(h, melv::item::dmCopies)});
    ASSERT_EQ(set(h, MELVDRV_STATUS_COPIES, &copies), 0);
  }
  // The device-mode area and area 3: what a failing set puts back.
  std::vector<uint8_t> guarded(uint32_t h) const {
    const uint8_t *buffer = context(h)->buffer;
    std::vector<uint8_t> bytes(buffer, buffer + kDevmodeSize);
    bytes.insert(bytes.end(), buffer + kDevmodeSize + kArea2Size, buffer + kSettingsBufferSize);
    return bytes;
  }
  std::vector<uint8_t> whole(uint32_t h) const {
    const uint8_t *buffer = context(h)->buffer;
    return {buffer, buffer + kSettingsBufferSize};
  }
  static MelvStatusValues values(uint32_t version, std::initializer_list<uint32_t> v, uint32_t on = 0) {
    MelvStatusValues r{};
    r.dwVersion = version;
    int i = 0;
    for (uint32_t x : v) r.adwValue[i++] = x;
    r.dwOn = on;
    return r;
  }

 private:
  std::unique_ptr<TextDescription> rules_;
};

}  // namespace melv::test
