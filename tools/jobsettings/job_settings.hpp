// Job settings a user gives by name (NAME=VALUE), handed to a printer's
// driver through its command-string interface (melvexc's code, as its Exc*
// exports hand it to any program): the driver's rules judge them, and the
// device mode the settings describe comes back from the driver. Names and values
// are checked first, each fault with one message a user can act on. Text is
// UTF-8 here and the system code page at the interface.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "command_names.hpp"

// What the library shows the tools; the rest of it (melvexc's code and its
// settings library) stays its own.
#define MELV_JOB_SETTINGS_API __attribute__((visibility("default")))

namespace melv::jobsettings {

struct Setting {
  std::string name, value;
};

struct NumberRange {
  long long minimum = 0, maximum = 0;
};

// A setting the job leaves out, and why: what it needs does not hold
// ("needs DUPLEX=ON").
struct Idle {
  Setting setting;
  std::string why;
};

// What the driver made of a list of settings.
struct Outcome {
  // 0 taken as given; 1 the rules changed something; -1 the driver refused
  // the text; -2 a required command has no value (`missing` names it).
  int result = 0;
  // The commands the rules set otherwise: those of the driver's change list
  // and every other whose value now differs from the printer's own (the
  // vertical scale that follows the horizontal one).
  std::vector<Setting> changes;
  std::vector<Setting> kept;  // the settings as kept, in order
  // One message for each setting the rules did not keep as given, naming
  // what it needs or why the printer has no such value (refusal.cpp).
  std::vector<std::string> refused;
  // The settings given or kept, and the printer's own that were in force,
  // which the job now leaves out, in the order the printer lists them.
  std::vector<Idle> idle;
  std::string missing;
};

// A paper the printer lists: its paper-size value and its sides in tenths
// of a millimetre (a user's own size as the printer keeps it).
struct Paper {
  uint32_t value = 0;
  int32_t width = 0, length = 0;
};

// What `melvset -l` shows of a value: whether it is taken with the
// settings given, and if not, why (the message without its "NAME=VALUE");
// taken, why the job still leaves it out (empty: it is in force).
struct Verdict {
  bool prints = true;
  std::string why;
  std::string idle;
};

// One handle of the command-string interface on a printer.
class MELV_JOB_SETTINGS_API CommandSession {
 public:
  // Null when the driver cannot open the printer (none of that name, or no
  // memory).
  static std::unique_ptr<CommandSession> Open(const std::string &printer);
  ~CommandSession();
  CommandSession(const CommandSession &) = delete;
  CommandSession &operator=(const CommandSession &) = delete;

  // Checks a setting a user gave: a job command's name, and one of the words
  // the printer offers (without regard to case) or a number within its
  // range. The setting is put in the tables' spelling; the answer is empty,
  // or the one message ("FROB: no such setting").
  std::string check(Setting &setting) const;

  // A job command's words; with `allowed_only` those the rules take as they
  // are (after apply, for a command of the base).
  std::vector<std::string> words(const char *name, bool allowed_only) const;
  // A number command's range; nothing when the printer offers none.
  std::optional<NumberRange> range(const char *name) const;
  // An installed option's words; a printer value's word (empty: none).
  std::vector<std::string> option_words(const char *name) const;
  std::string printer_value(const char *name) const;
  // Every job command's current word: before apply the printer's stored
  // settings, after it the settings as the rules settled them.
  std::vector<Setting> current() const;

  // Hands the settings over: a name's first value goes into the base (with
  // the printer's own word for each required command the list does not
  // name), in an order of their own (kLeadingCommands), so that the order
  // given never decides; its later values are applied as updates, in order.
  Outcome apply(const std::vector<Setting> &settings);
  // Whether `setting` prints together with `given` (the settings given with
  // it, one of its own name replaced), by a trial; the session then holds
  // the trial's settings.
  Verdict judge(const std::vector<Setting> &given, const Setting &setting);
  // Whether the printer never takes the word of a job command, whatever
  // else is set (a paper its description has no size of).
  bool never_taken(const Setting &setting) const;
  // The device mode the settings describe (empty when the driver gives
  // none).
  std::vector<uint8_t> devmode() const;
  // The papers the printer lists, in its order, as the numeric interface
  // lists them (session_context.cpp); empty when it lists none.
  std::vector<Paper> papers() const;
  // Whether the printer's model prints in colour: its machine-type item.
  bool colour_model() const;
  // Writes device-mode items no command names (the render modes; for tests
  // any item) and text items into `devmode` as the settings library writes
  // them, the vertical scale following the horizontal one. The session
  // then holds that device mode's settings. False when the device mode is
  // short or the session has no settings.
  using ItemValue = std::pair<uint16_t, uint64_t>;
  using ItemText = std::pair<uint16_t, std::u16string>;
  bool write_items(std::vector<uint8_t> &devmode, const std::vector<ItemValue> &items,
                   const std::vector<ItemText> &texts);

 private:
  // What one hand-over left: the driver's answer, its change list, the
  // settings as kept and as the rules settled them.
  struct Trial {
    int result = 0;
    std::string missing;
    std::vector<Setting> changes, kept, settled;
  };
  explicit CommandSession(void *handle) : handle_(handle) {}
  Trial hand_over(const std::vector<Setting> &settings);
  // The message of a setting the trial of `settings` did not keep as given
  // (empty when it did); `tried` is set when other trials were run for it.
  std::string refusal(const std::vector<Setting> &settings, const Trial &trial, const Setting &setting,
                      bool &tried);
  // The one other setting that lets `setting` print, by trials: " needs
  // OTHER=WORD", ": not with OTHER=WORD" (to follow "NAME=VALUE"), or empty
  // when no single one does.
  std::string needed_change(const std::vector<Setting> &settings, const Trial &trial, const Setting &setting);
  // Whether the trial kept the setting as given, its companion holding.
  bool kept_as_given(const Trial &trial, const Setting &setting) const;
  void *handle_;
  std::vector<Setting> stored_;  // the printer's own settings, as the session opened
  // The settings judge() last tried values with, and those of them the
  // rules refuse by themselves.
  bool judged_ = false;
  std::vector<Setting> judged_given_;
  std::set<std::string> refused_given_;
};

// The command of a name (without regard to case), or null.
MELV_JOB_SETTINGS_API const JobCommand *FindJobCommand(const std::string &name);

// "NAME=VALUE".
MELV_JOB_SETTINGS_API std::string Text(const Setting &setting);

// Why the job leaves a setting out with these settled settings: what it
// needs ("needs DUPLEX=ON"); empty when it is in force.
MELV_JOB_SETTINGS_API std::string WhyNotInForce(const Setting &setting, const std::vector<Setting> &settled);
// "not in force: NAME=VALUE (needs OTHER=WORD)".
MELV_JOB_SETTINGS_API std::string NotInForceText(const Idle &idle);

// UTF-8 text in the system code page the driver's narrow interfaces take.
MELV_JOB_SETTINGS_API std::string DriverText(const std::string &utf8);

// Lets go of what this library's settings library keeps of printers from
// one session to the next: compiled descriptions, found again by their
// file's platform path, and parked settings, by the printer's name. A
// program that goes on to another machine (another state root) calls it
// between, with no session open, so that machine's printer of the same name
// is judged by its own description.
MELV_JOB_SETTINGS_API void ForgetPrinters();

}  // namespace melv::jobsettings
