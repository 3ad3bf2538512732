// The numeric interface's test fixture.
#include "numeric_fixture.hpp"

#include "companions.hpp"
#include "core/description/node_queries.hpp"
#include "core/dialogs.hpp"
#include "core/driver_folder.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/hooks.hpp"
#include "core/model_types.hpp"
#include "file_helpers.hpp"
#include "numeric/all_capabilities.hpp"
#include "numeric/interface_version.hpp"
#include "numeric/services.hpp"

namespace melv::test {

namespace {

// Allowed values per item id for the hook below; they live at namespace scope because a plain
// function pointer is installed as the hook, and SetUp clears them so one test's choices never
// reach the next.
std::map<uint16_t, std::vector<uint32_t>> gAllowed;
// Items whose query reports failure; AllowedValues checks this map before gAllowed, so a failing
// mark wins over any values.
std::map<uint16_t, bool> gFailing;

// Hook for the command table's allowed values: -1 for a failing item, otherwise *count gets the
// number of values (0 for an item with no entry), and the values are copied only when the buffer
// holds them all. For an item allowed {4, 7}: capacity 1 gives count 2 and returns 1 with nothing
// copied; capacity 2 copies both and returns 0.
int AllowedValues(SettingsContext *, uint16_t id, uint32_t capacity, uint32_t *values, uint32_t *count, int) {
  // Returns before *count is written, so on failure the caller's count is left as it was.
  if (gFailing.count(id)) return -1;
  const auto found = gAllowed.find(id);
  const uint32_t n = found == gAllowed.end() ? 0 : static_cast<uint32_t>(found->second.size());
  *count = n;
  if (n == 0) return 0;
  if (!values || capacity < n) return 1;
  for (uint32_t i = 0; i < n; ++i) values[i] = found->second[i];
  return 0;
}

}  // namespace

// Base fixture first; the interface's process-wide version and load-share flags are reset so no
// earlier test's session decides this one's behaviour.
void NumericFixture::SetUp() {
  PrinterFixture::SetUp();
  ApiResetInterfaceVersion();
  ApiResetLoadShareFlags();
  gAllowed.clear();
  gFailing.clear();
  // Zero-initialised, so every hook other than the allowed-values one is null.
  CoreHooks hooks{};
  hooks.getCommandAllowedValues = AllowedValues;
  CfgSetHooks(&hooks);
}

void NumericFixture::TearDown() {
  // The hand description is dropped while the sessions still exist, so it can put its context's
  // description back before ApiDisableAllSessions tears the contexts down.
  hand_.reset();
  ApiDisableAllSessions();
  ApiResetInterfaceVersion();
  ApiResetLoadShareFlags();
  PrinterFixture::TearDown();
}

void NumericFixture::driver_ini(const std::string &text) {
  ASSERT_TRUE(put_file((driver_folder() + u"melvdata.ini").c_str(), text));
}

void NumericFixture::api_version(const std::string &version, uint32_t functions) {
  // "MELVAPIFunc1" is written even when functions is 0; api_version("16") writes
  // "[MELVAPI]\nMELVAPIVer=16\nMELVAPIFunc1=0\n".
  driver_ini("[MELVAPI]\nMELVAPIVer=" + version + "\nMELVAPIFunc1=" + std::to_string(functions) + "\n");
}

uint32_t NumericFixture::enable() {
  const uint32_t handle = ApiEnable("Kestro A");
  // EXPECT rather than ASSERT, so a zero handle is returned and the test goes on.
  EXPECT_NE(handle, 0u);
  return handle;
}

void NumericFixture::disable(uint32_t handle) {
  // The session is looked up first because context() dereferences it; the description is released
  // only when it belongs to this session's context.
  if (ApiFindSession(handle) && described_ == context(handle)) {
    hand_.reset();
    described_ = nullptr;
  }
  ApiDisable(handle);
}

uint32_t NumericFixture::enable_at(int32_t version, uint32_t functions) {
  api_version(std::to_string(version), functions);
  const uint32_t handle = enable();
  // The second element carries the caller's version, so driver and caller both name the same
  // version.
  const int32_t caller[2] = {0, version};
  EXPECT_EQ(ApiInit(handle, caller), 1);
  return handle;
}

void NumericFixture::allow(uint16_t item, std::vector<uint32_t> values) {
  // A later allow takes back an earlier allow_failing for the same item.
  gFailing.erase(item);
  gAllowed[item] = std::move(values);
}

void NumericFixture::allow_failing(uint16_t item) { gFailing[item] = true; }

std::vector<int32_t> NumericFixture::list(uint32_t handle, uint32_t code, int32_t *answer) {
  const int32_t n = ApiGetCaps(handle, code, nullptr);
  // Filled with a marker pattern so entries the second call leaves unwritten stay recognisable.
  std::vector<int32_t> values(n > 0 ? static_cast<size_t>(n) : 0, 0x5a5a5a5a);
  const int32_t filled = n > 0 ? ApiGetCaps(handle, code, values.data()) : n;
  if (answer) *answer = filled;
  // Shrinks to the filled count; with n = 4 and filled = 3 the vector keeps 3 entries. A negative
  // answer leaves the vector at its full size.
  if (filled >= 0 && static_cast<size_t>(filled) < values.size()) values.resize(static_cast<size_t>(filled));
  return values;
}

std::vector<std::string> NumericFixture::names(uint32_t handle, uint32_t code, uint32_t slot, int32_t *answer) {
  const int32_t n = ApiGetCaps(handle, code, nullptr);
  // n slots of slot bytes each, pre-filled with '#' so unwritten slots show.
  std::vector<char> slots(n > 0 ? static_cast<size_t>(n) * slot : 0, '#');
  const int32_t filled = n > 0 ? ApiGetCaps(handle, code, slots.data()) : n;
  if (answer) *answer = filled;
  std::vector<std::string> out;
  // Bounded by n as well, so an answer above the first count never reads past the buffer.
  for (int32_t i = 0; i < filled && i < n; ++i) {
    const char *s = slots.data() + static_cast<size_t>(i) * slot;
    // strnlen stops at the slot's end, so a name filling its slot without a terminator is taken
    // whole.
    out.emplace_back(s, strnlen(s, slot));
  }
  return out;
}

HandDescription &NumericFixture::describe(uint32_t handle) {
  hand_.reset();  // the earlier one puts its context's description back first
  described_ = context(handle);
  // The library name is read from the context before the hand description is built on it.
  const char16_t *library = RulGetUiResDllName(described_);
  hand_ = std::make_unique<HandDescription>(described_);
  hand_->resources(library);
  return *hand_;
}

DescriptionNode &NumericFixture::available(uint16_t id, uint16_t kind, std::vector<uint32_t> options) {
  DescriptionNode &node = hand_->node(id, kind, std::move(options));
  carried(node);
  return node;
}

void NumericFixture::carried(DescriptionNode &node) const {
  // The name of the first named control of the context's pages.
  PageTable *pages = described_->pages;
  // Ends at the first control whose name index, cut to 16 bits, is non-zero; with no pages, or no
  // such control, the node keeps 0.
  node.keywordId = 0;
  for (int p = 0; pages && p < pages->count && !node.keywordId; ++p)
    for (int c = 0; c < pages->rows[p].controlCount && !node.keywordId; ++c)
      node.keywordId = static_cast<uint16_t>(pages->rows[p].controls[c].nameIndex);
}

void NumericFixture::strings(uint32_t handle) {
  SettingsContext *c = context(handle);
  // Language 1 is set first, so the resource path read next belongs to that language.
  CfgSetItemValue(c, melv::item::kdmLanguageID, 1);
  // The context's name of the library, in the folder of the driver the
  // session's open printer names (the context alone falls back elsewhere).
  const std::u16string path = CfgGetResourceDllPath(c);
  // With no backslash in the path, rfind gives npos and npos + 1 wraps to 0, so the whole path is
  // used as the file name.
  install_module(driver_folder() + path.substr(path.rfind(u'\\') + 1), MELV_UI_RESOURCES_US);
}

std::vector<uint8_t> NumericFixture::devmode_area(uint32_t handle) const {
  const uint8_t *buffer = context(handle)->buffer;
  // A copy of kDevmodeSize bytes, so later changes to the context do not alter it.
  return std::vector<uint8_t>(buffer, buffer + kDevmodeSize);
}

}  // namespace melv::test
