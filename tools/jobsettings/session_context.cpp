// What a job reads and writes in a session's own settings beside the
// command strings: the papers the printer lists (the same lists the numeric
// interface answers for its paper and paper-size capabilities), whether its
// model prints in colour, and the device-mode items no command names. A job
// opened three more contexts of the printer for these alone.
#include <cstring>

#include "command/exc_handle.hpp"
#include "core/description/capability_lists.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_types.hpp"
#include "core/settings_context.hpp"
#include "job_settings.hpp"

namespace melv::jobsettings {

namespace {

SettingsContext *ContextOf(void *raw) {
  ExcHandle *handle = ExcCheckHandle(raw);
  return handle != nullptr ? handle->context : nullptr;
}

}  // namespace

std::vector<Paper> CommandSession::papers() const {
  SettingsContext *context = ContextOf(handle_);
  if (context == nullptr) return {};
  const int count = RulListPaperIds(context, nullptr, 0, item::dmPaperSize);
  if (count <= 0) return {};
  const auto room = static_cast<uint32_t>(count);
  std::vector<uint16_t> ids(room);
  std::vector<int32_t> extents(2 * size_t{room});
  const int listed = RulListPaperIds(context, ids.data(), room, item::dmPaperSize);
  const int sized = RulListPaperExtents(context, extents.data(), room, item::dmPaperSize);
  if (listed <= 0 || sized <= 0) return {};
  std::vector<Paper> papers;
  for (int i = 0; i < listed && i < sized && i < count; ++i)
    papers.push_back({ids[size_t(i)], extents[2 * size_t(i)], extents[2 * size_t(i) + 1]});
  return papers;
}

bool CommandSession::colour_model() const {
  SettingsContext *context = ContextOf(handle_);
  return context != nullptr && CfgGetItemValue(context, item::kdmMachineTypeColor) != 0;
}

bool CommandSession::write_items(std::vector<uint8_t> &devmode, const std::vector<ItemValue> &items,
                                 const std::vector<ItemText> &texts) {
  SettingsContext *context = ContextOf(handle_);
  if (context == nullptr || context->buffer == nullptr || devmode.size() < kDevmodeSize) return false;
  std::memcpy(context->buffer, devmode.data(), kDevmodeSize);
  for (const auto &[id, value] : items) CfgSetItemValue(context, id, value);
  for (const auto &[id, text] : texts)
    if (ItemDescriptor *descriptor = CfgFindDescriptor(context, id)) CfgWriteItemText(context, descriptor, text.c_str());
  std::memcpy(devmode.data(), context->buffer, kDevmodeSize);
  return true;
}

}  // namespace melv::jobsettings
