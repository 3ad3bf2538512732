// What the device-mode merge tests share: incoming device modes made from
// a context's own with some items changed, a feature module in front of
// the library's ten that notes every event (and may answer some), and a
// context opened with those modules, the recording settings-file import
// and a sort command that offers collation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <vector>

#include "core/context.hpp"
#include "core/feature_module_table.hpp"
#include "core/feature_modules.hpp"
#include "core/hooks.hpp"
#include "core/items.hpp"
#include "core/model_types.hpp"
#include "fixture/printer_fixture.hpp"
#include "list_transfers.hpp"

namespace melv::test {

using Bytes = std::vector<uint8_t>;

// Little-endian fields of a device mode copy.
inline int32_t Short(const Bytes &b, size_t at) {
  int16_t v;
  std::memcpy(&v, b.data() + at, sizeof v);
  return v;
}
inline uint32_t Word(const Bytes &b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, sizeof v);
  return v;
}
inline void PutShort(Bytes &b, size_t at, int32_t value) {
  const auto v = static_cast<int16_t>(value);
  std::memcpy(b.data() + at, &v, sizeof v);
}
inline void PutWord(Bytes &b, size_t at, uint32_t value) { std::memcpy(b.data() + at, &value, sizeof value); }

// The context's device mode as it would be after `change`, the context
// itself left as it was: items are written through the item store.
inline Bytes DevmodeAfter(SettingsContext *context, const std::function<void()> &change) {
  const Bytes saved(context->buffer, context->buffer + kSettingsBufferSize);
  change();
  Bytes devmode(context->buffer, context->buffer + kDevmodeSize);
  std::memcpy(context->buffer, saved.data(), saved.size());
  return devmode;
}

// An item's value in a device mode copy.
inline uint64_t ItemIn(SettingsContext *context, Bytes &devmode, uint16_t id) {
  return CfgReadBufferItemValue(devmode.data(), CfgFindDescriptor(context, id));
}

// The recording module: notes every event and command; `answer` may write
// into the record and claim the event (a non-zero result).
class EventRecorder {
 public:
  static std::vector<uint32_t> &events() {
    static std::vector<uint32_t> list;
    return list;
  }
  static std::vector<uint16_t> &commands() {
    static std::vector<uint16_t> list;
    return list;
  }
  static std::function<uint32_t(uint32_t event, uint64_t *record)> &answer() {
    static std::function<uint32_t(uint32_t, uint64_t *)> action;
    return action;
  }
  // The recorder, then the library's ten modules.
  static const FeatureModule *Modules(int *count) {
    static FeatureModule table[kFeatureModuleCount + 1];
    int libraryCount = 0;
    const FeatureModule *library = RulGetFeatureModules(&libraryCount);
    table[0] = FeatureModule{0, nullptr, RecordCommand, nullptr, Record};
    for (int i = 0; i < libraryCount && i < kFeatureModuleCount; ++i) table[i + 1] = library[i];
    *count = libraryCount + 1;
    return table;
  }
  // The events of interest in the order they came.
  static std::vector<uint32_t> only(std::initializer_list<uint32_t> wanted) {
    std::vector<uint32_t> seen;
    for (uint32_t e : events()) {
      for (uint32_t w : wanted)
        if (e == w) seen.push_back(e);
    }
    return seen;
  }

 private:
  static uint32_t RecordCommand(SettingsContext *, uint16_t command, void *) {
    commands().push_back(command);
    return 0;
  }
  static uint32_t Record(SettingsContext *, uint32_t event, void *argument, void *) {
    events().push_back(event);
    return answer() ? answer()(event, static_cast<uint64_t *>(argument)) : 0;
  }
};

// The sort command offers collation (on, off).
inline int SortCommandOffersCollation(SettingsContext *, uint16_t id, uint32_t capacity, uint32_t *values,
                                      uint32_t *count, int) {
  if (id != 119) {
    *count = 0;
    return 0;
  }
  *count = 2;
  if (!values || capacity < 2) return 1;
  values[0] = 0;
  values[1] = 1;
  return 0;
}

// A context of the fixture's printer (or another) opened with the
// recording module, the recording import and collation offered.
class MergeFixture : public PrinterFixture {
 protected:
  void SetUp() override {
    PrinterFixture::SetUp();
    CoreHooks hooks = ListTransfers::recording_hooks();
    hooks.getFeatureModules = EventRecorder::Modules;
    hooks.getCommandAllowedValues = SortCommandOffersCollation;
    CfgSetHooks(&hooks);
    EventRecorder::answer() = nullptr;
    context_ = open(printer_);
    ASSERT_NE(context_, nullptr);
    EventRecorder::events().clear();
  }
  void TearDown() override {
    for (SettingsContext *c : contexts_) CfgDestroyContext(c, kReleaseDestroy);
    contexts_.clear();
    EventRecorder::answer() = nullptr;
    PrinterFixture::TearDown();
  }
  SettingsContext *open(HANDLE printer) {
    SettingsContext *c = CfgOpenContext(printer, printer, nullptr, kModeCommandString);
    if (c) contexts_.push_back(c);
    return c;
  }
  Bytes current() const { return Bytes(context_->buffer, context_->buffer + kDevmodeSize); }
  uint64_t value(uint16_t id) const { return CfgGetItemValue(context_, id); }

  SettingsContext *context_ = nullptr;

 private:
  std::vector<SettingsContext *> contexts_;
};

}  // namespace melv::test
