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
#include <string>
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

// What the driver made of a list of settings.
struct Outcome {
  // 0 taken as given; 1 the rules changed something; -1 the driver refused
  // the text; -2 a required command has no value (`missing` names it).
  int result = 0;
  std::vector<Setting> changes;       // the commands the rules set otherwise
  std::vector<Setting> kept;          // the settings as kept, in order
  std::vector<std::string> refused;   // "NAME=VALUE: the printer's rules keep NAME=X"
  std::string missing;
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
  // name), its later values are applied as updates, in order.
  Outcome apply(const std::vector<Setting> &settings);
  // The device mode the settings describe (empty when the driver gives
  // none).
  std::vector<uint8_t> devmode() const;

 private:
  explicit CommandSession(void *handle) : handle_(handle) {}
  void *handle_;
};

// The command of a name (without regard to case), or null.
MELV_JOB_SETTINGS_API const JobCommand *FindJobCommand(const std::string &name);

// "NAME=VALUE".
MELV_JOB_SETTINGS_API std::string Text(const Setting &setting);

// UTF-8 text in the system code page the driver's narrow interfaces take.
MELV_JOB_SETTINGS_API std::string DriverText(const std::string &utf8);

}  // namespace melv::jobsettings
