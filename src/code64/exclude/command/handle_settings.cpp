// What a handle's settings are, for a program that prints with them: the
// job commands' current words as command text (the feed direction's the one
// the settings decide) (from which a program takes
// the commands its base must name but it does not set itself) and the device
// mode the settings describe.
#include <cstring>

#include "command/command_text.hpp"
#include "command/exc_handle.hpp"
#include "core/model_database.hpp"
#include "core/settings_snapshot.hpp"
#include "numeric/caller_devmode.hpp"

namespace {

// The position table as it was, put back when this goes.
class KeptPositions {
 public:
  explicit KeptPositions(ExcHandle *handle) : handle_(handle) {
    std::memcpy(set_, handle->setFlags, sizeof set_);
    std::memcpy(values_, handle->values, sizeof values_);
  }
  ~KeptPositions() {
    std::memcpy(handle_->setFlags, set_, sizeof set_);
    std::memcpy(handle_->values, values_, sizeof values_);
  }
  KeptPositions(const KeptPositions &) = delete;
  KeptPositions &operator=(const KeptPositions &) = delete;

 private:
  ExcHandle *handle_;
  uint8_t set_[kExcPositions];
  int32_t values_[kExcPositions];
};

void Mark(ExcHandle *handle, uint32_t position) {
  if (position >= 1 && position <= kExcPositions) handle->setFlags[position - 1] = 1;
}

void MarkLinked(ExcHandle *handle, const ExcChain &linked) {
  for (uint32_t i = 0; i < linked.count; ++i) Mark(handle, linked.terms[i].item);
}

}  // namespace

int32_t CmdGetCommandSettings(void *raw, int32_t size, char *buffer, int32_t *needed) {
  ExcHandle *handle = ExcCheckHandle(raw);
  if (!handle || !handle->context) return -1;
  if (needed) *needed = 0;
  ExcText full;
  if (!ExcTextInit(full)) return -1;
  {
    // Every job command counts as named, with the value the context holds,
    // and so does every position their values set together: a word whose
    // linked settings disagree with the context (N-up "2IN1P1" while N-up
    // is off) is then not the one written.
    const KeptPositions kept(handle);
    // The stored settings as the rules settle them (a sort the printer's
    // options no longer allow is off), as a job would get them.
    SettingsSnapshot snapshot;
    const bool snapped = CfgTakeSettingsSnapshot(handle->context, &snapshot);
    if (snapped && !handle->command) ExcSettle(handle->context);
    const ExcCommandTable &table = ExcChooseCommandTable(handle->context);
    for (uint32_t i = 0; i < table.count; ++i) {
      const ExcCommand &row = table.rows[i];
      if (!(row.use & kUseJob)) continue;
      Mark(handle, row.id);
      MarkLinked(handle, row.linked);
      for (uint32_t e = 0; row.values && e < row.values->count; ++e) MarkLinked(handle, row.values->entries[e].linked);
    }
    ExcRefreshPositions(handle);
    ExcBuildFullText(handle, full);
    // The feed has no item: its word is the one the settings decide.
    char feed[kExcTokenBytes];
    ExcLookUpValue(full.bytes, kExcForceFeed, feed);
    if (!feed[0]) ExcTextAppendLine(full, kExcForceFeed, ExcFeedWord(handle->context));
    if (snapped) {
      CfgRestoreSettingsSnapshot(handle->context, &snapshot);
      CfgFreeSettingsSnapshot(&snapshot);
    }
  }
  const uint32_t length = full.length ? full.length + 1 : 0;
  const int32_t result = full.failed ? -1 : ExcHandOut(full.bytes, length, size, buffer, needed);
  ExcTextFree(full);
  return result;
}

int32_t CmdGetCommandDevmode(void *raw, int32_t size, void *devmode, int32_t *needed) {
  ExcHandle *handle = ExcCheckHandle(raw);
  if (!handle || !handle->context) return -1;
  const auto bytes = static_cast<int32_t>(CfgGetDevmodeSize());
  if (needed) *needed = bytes;
  if (!devmode || size < bytes) return 1;
  return ApiDevmodeOfContext(handle->context, devmode) > 0 ? 0 : -1;
}
