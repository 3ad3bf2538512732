// The clean-up's kept answers: a few keys with the change stamps they were
// found clean with (see clean_stamps.hpp).
#include "ui64/setup/clean_stamps.hpp"

#include <cstring>
#include <mutex>
#include <string>

namespace {

// Per-printer inis, their folders and the shared inis of a few printers.
constexpr size_t kKeptAnswers = 16;

struct KeptAnswer {
  std::u16string key;
  PlatChangeStamp stamp{};
};

struct KeptAnswers {
  std::mutex lock;
  KeptAnswer answers[kKeptAnswers];
  size_t next = 0;
};

// An object of the library: melvui is loaded and unloaded as a module, and
// what it keeps goes with it.
KeptAnswers &Kept() {
  static KeptAnswers kept;
  return kept;
}

bool SameStamp(const PlatChangeStamp &a, const PlatChangeStamp &b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size && a.changedSeconds == b.changedSeconds &&
         a.changedNanoseconds == b.changedNanoseconds;
}

}  // namespace

bool UisTakeCleanStamp(const char16_t *path, PlatChangeStamp *stamp) {
  return path && PlatGetChangeStamp(path, stamp);
}

bool UisFoundCleanWith(const char16_t *key, const PlatChangeStamp &now) {
  KeptAnswers &kept = Kept();
  std::lock_guard<std::mutex> guard(kept.lock);
  for (const KeptAnswer &answer : kept.answers)
    if (!answer.key.empty() && answer.key == key) return SameStamp(answer.stamp, now);
  return false;
}

void UisKeepFoundClean(const char16_t *key, const PlatChangeStamp &taken) {
  if (!taken.settled) return;
  KeptAnswers &kept = Kept();
  std::lock_guard<std::mutex> guard(kept.lock);
  for (KeptAnswer &answer : kept.answers) {
    if (answer.key == key) {
      answer.stamp = taken;
      return;
    }
  }
  KeptAnswer &slot = kept.answers[kept.next++ % kKeptAnswers];
  slot.key = key;
  slot.stamp = taken;
}
