// The file-dialog results the presets module reads.
#include "ui64/runner/file_dialog_results.hpp"

#include <atomic>

namespace {

// Atomic so a reader on another thread sees a whole value; the relaxed order publishes nothing
// else, including the work buffer.
std::atomic<int> g_lastFileOffset{0};

}  // namespace

char16_t *PgGetWorkPathBuffer(SettingsContext *context) {
  return context && context->work ? context->work->fileDialogs.workPath : nullptr;
}

void PgSetLastFileDialogSlot(int offset) { g_lastFileOffset.store(offset, std::memory_order_relaxed); }

int PgGetLastFileDialogSlot() { return g_lastFileOffset.load(std::memory_order_relaxed); }
