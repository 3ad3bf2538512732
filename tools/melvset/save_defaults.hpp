// Keeping a device mode as a printer's defaults the way its printing-
// defaults sheet keeps them: the printer's own UI library merges it without
// a prompt (DrvDocumentProperties, which also takes the job-control values
// such as user codes out of a device mode it hands back), and the result
// becomes the printer's default device mode (SetPrinterW level 8), which
// every program and the driver's own libraries start from.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace melv::melvset {

// How long a save waits for others to end: a save takes well under a
// second, and seconds on a machine many times over-busy.
inline constexpr std::chrono::milliseconds kSaveWait{30000};

// Held from before a save reads a printer's settings until after it has
// written and read them back: a named mutex of the machine that every save
// of settings takes, so no other save's write falls between this one's read
// and its write, which would write back the value the other just saved.
// A holder that ends without letting go gives it up with its process.
class SaveLock {
 public:
  explicit SaveLock(std::chrono::milliseconds wait = kSaveWait);
  ~SaveLock();
  SaveLock(const SaveLock &) = delete;
  SaveLock &operator=(const SaveLock &) = delete;
  bool held() const { return held_; }
  // Why it is not held: waited for in vain, or not to be had at all.
  const std::string &why() const { return why_; }

 private:
  void *mutex_ = nullptr;
  bool held_ = false;
  std::string why_;
};

// False with the reason in `why`.
bool SaveAsDefaults(const std::string &printer, const std::vector<uint8_t> &devmode, std::string &why);

}  // namespace melv::melvset
