// Job settings through the command-string interface (see job_settings.hpp).
#include "job_settings.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string_view>

#include "command/exc_handle.hpp"
#include "core/build_variant.hpp"
#include "core/context.hpp"
#include "core/description/description_cache.hpp"
#include "melv/parse_number.hpp"
#include "plat/module.h"
#include "plat/text.h"
#include "session_text.hpp"
#include "tool_convention.hpp"

// Process attach and detach of the library's own instance of the settings
// library, as melvexc's own start-up makes them.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  // The build variant is set before the settings library attaches; on detach that library's own
  // state is released.
  if (reason == DLL_PROCESS_ATTACH) {
    CfgSetBuildVariant(CoreVariant::Exc);
    CfgLibraryAttach();
  } else if (reason == DLL_PROCESS_DETACH) {
    CfgLibraryDetach();
  }
  return TRUE;
}
PLAT_MODULE_ENTRY(DllMain)

namespace melv::jobsettings {

void ForgetPrinters() {
  // The order of the library's own detach: parked contexts only point into
  // the descriptions.
  RulFreeDescriptionCache();
  CfgPurgeContextCache(1);
}

}  // namespace melv::jobsettings

namespace melv::jobsettings {

namespace detail {

// UTF-8 to the system code page and back, through UTF-16.
namespace {
// Each direction converts in two calls: the first only sizes the output, the second fills it. A
// sizing failure returns an empty string, so text that does not convert looks like empty text to
// callers.
std::string Convert(const std::string &text, UINT from, UINT to) {
  // Empty input returns at once, because a zero-length conversion reports failure rather than zero
  // units.
  if (text.empty()) return text;
  const int units = MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (units <= 0) return {};
  std::u16string wide(static_cast<size_t>(units), u'\0');
  MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), wide.data(), units);
  const int bytes = WideCharToMultiByte(to, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(to, 0, wide.data(), units, out.data(), bytes, nullptr, nullptr);
  return out;
}
}  // namespace

std::string ToDriver(const std::string &utf8) { return Convert(utf8, CP_UTF8, CP_ACP); }
std::string ToUser(const std::string &ansi) { return Convert(ansi, CP_ACP, CP_UTF8); }

// Compares names exactly, case included, and returns the first match. The pointer is into
// `settings`, so it is valid only while that vector is neither changed in size nor destroyed.
const Setting *Named(const std::vector<Setting> &settings, const std::string &name) {
  const auto found = std::find_if(settings.begin(), settings.end(), [&](const Setting &s) { return s.name == name; });
  return found == settings.end() ? nullptr : &*found;
}

// Compares byte by byte under toupper. The cast to unsigned char keeps UTF-8 bytes above 127 valid
// for toupper, but such bytes only match when they are equal.
bool SameWord(const std::string &a, const std::string &b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace detail

namespace {

using detail::Named;
using detail::SameWord;
using detail::ToDriver;
using detail::ToUser;

// A fetch under the two-call protocol → the bytes, or nothing.
template <typename Call>
std::vector<char> Fetched(Call call) {
  // The sizing call must answer 1 with a positive size, and the filling call must answer 0. Any
  // other answer gives an empty vector, so an empty result stands for both "none" and failure.
  int32_t needed = 0;
  if (call(0, nullptr, &needed) != 1 || needed <= 0) return {};
  std::vector<char> buffer(static_cast<size_t>(needed));
  if (call(needed, buffer.data(), &needed) != 0) return {};
  return buffer;
}

// A list of NUL-ended words and a final NUL.
std::vector<std::string> Words(const std::vector<char> &list) {
  std::vector<std::string> out;
  // Each step moves past the word just added and its NUL; an empty word, meaning the final NUL,
  // ends the list. Example: "A\0BC\0\0" gives A at 0 and BC at 2, then stops at 5. strnlen stops a
  // word at the buffer's end if its NUL is missing.
  for (size_t i = 0; i < list.size() && list[i]; i += out.back().size() + 1)
    out.emplace_back(&list[i], strnlen(&list[i], list.size() - i));
  return out;
}

// The settings of command text lines ("@PJL SET NAME = VALUE "), converted
// for the user.
std::vector<Setting> SettingsOf(const std::vector<char> &text) {
  std::vector<Setting> out;
  // The text ends at its first NUL or at the buffer's end, whichever comes first.
  const std::string all(text.data(), text.empty() ? 0 : strnlen(text.data(), text.size()));
  const std::string prefix = "@PJL SET ";
  for (size_t start = 0; start < all.size();) {
    size_t end = all.find("\r\n", start);
    if (end == std::string::npos) end = all.size();
    const std::string line = all.substr(start, end - start);
    // Skipping the two bytes of "\r\n" past the last line puts start beyond the end, which ends
    // the loop.
    start = end + 2;
    const size_t equals = line.find(" = ");
    // A line that does not begin with the prefix, or that has no " = ", is skipped.
    if (line.rfind(prefix, 0) != 0 || equals == std::string::npos) continue;
    std::string value = line.substr(equals + 3);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
    // The name lies between the prefix and the first " = ". Example: "@PJL SET DUPLEX = ON " gives
    // DUPLEX and "ON" once the trailing blanks are trimmed; leading blanks of the value stay.
    out.push_back({ToUser(line.substr(prefix.size(), equals - prefix.size())), ToUser(value)});
  }
  return out;
}

// Writes the same line form SettingsOf reads, converted to the code page and ended by "\r\n".
std::string Line(const Setting &setting) {
  return "@PJL SET " + ToDriver(setting.name) + " = " + ToDriver(setting.value) + "\r\n";
}

std::string Joined(const std::vector<std::string> &words) {
  std::string out;
  for (const std::string &word : words) out += (out.empty() ? "" : ", ") + word;
  return out;
}

}  // namespace

std::string Text(const Setting &setting) {
  return tool::shortened(setting.name) + "=" + tool::shortened(setting.value);
}

std::string DriverText(const std::string &utf8) { return ToDriver(utf8); }

// The match ignores case, and the first match wins. The pointer is into the static table, so it
// lives as long as the program.
const JobCommand *FindJobCommand(const std::string &name) {
  for (const JobCommand &command : kJobCommands)
    if (SameWord(command.name, name)) return &command;
  return nullptr;
}

std::unique_ptr<CommandSession> CommandSession::Open(const std::string &printer) {
  const std::string name = ToDriver(printer);
  // An empty name, whether given or the result of a failed conversion, gives null without asking
  // the driver.
  void *handle = name.empty() ? nullptr : CmdGetExclusive(name.c_str());
  if (handle == nullptr) return nullptr;
  std::unique_ptr<CommandSession> session(new CommandSession(handle));
  // Taken once, before any apply, so stored_ keeps the printer's own settings; hand_over and apply
  // compare against it later.
  session->stored_ = session->current();
  return session;
}

// Copying is deleted, so each handle is freed exactly once.
CommandSession::~CommandSession() { CmdFreeExclusive(handle_); }

std::vector<std::string> CommandSession::words(const char *name, bool allowed_only) const {
  std::vector<std::string> out;
  for (const std::string &word : Words(Fetched([&](int32_t size, char *buffer, int32_t *needed) {
         return CmdGetCommandValue(handle_, name, allowed_only ? 1 : 0, size, buffer, needed);
       })))
    out.push_back(ToUser(word));
  return out;
}

std::vector<std::string> CommandSession::option_words(const char *name) const {
  std::vector<std::string> out;
  for (const std::string &word : Words(Fetched([&](int32_t size, char *buffer, int32_t *needed) {
         return CmdGetPrinterOption(handle_, name, size, buffer, needed);
       })))
    out.push_back(ToUser(word));
  return out;
}

std::string CommandSession::printer_value(const char *name) const {
  const std::vector<char> word = Fetched([&](int32_t size, char *buffer, int32_t *needed) {
    return CmdGetPrinterValue(handle_, name, size, buffer, needed);
  });
  return word.empty() ? std::string() : ToUser(std::string(word.data(), strnlen(word.data(), word.size())));
}

std::optional<NumberRange> CommandSession::range(const char *name) const {
  // A number command lists its minimum, its maximum and a format word.
  const std::vector<std::string> numbers = words(name, false);
  // Only the first two words are read, as minimum and maximum; the format word is ignored. Fewer
  // than two words, or one that does not parse, means no range.
  if (numbers.size() < 2) return std::nullopt;
  const auto minimum = parse_number<long long>(numbers[0]), maximum = parse_number<long long>(numbers[1]);
  if (!minimum || !maximum) return std::nullopt;
  return NumberRange{*minimum, *maximum};
}

std::vector<Setting> CommandSession::current() const {
  return SettingsOf(Fetched([&](int32_t size, char *buffer, int32_t *needed) {
    return CmdGetCommandSettings(handle_, size, buffer, needed);
  }));
}

std::string CommandSession::check(Setting &setting) const {
  const JobCommand *command = FindJobCommand(setting.name);
  if (command == nullptr) return tool::shortened(setting.name) + ": no such setting";
  // The name takes the table's spelling before any message is built, so messages show "COPIES"
  // even when "copies" was given.
  setting.name = command->name;
  const std::string offers_none =
      Text(setting) + ": this printer offers no " + command->meaning + " (" + command->name + ") to choose";
  if (command->number) {
    const std::string &text = setting.value;
    const auto digits = [](std::string_view part) {
      return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // Only a leading '-' is allowed, so "+5" and " 5" count as not a number. Any digit string that
    // parse_number does not accept also gets "not a number".
    const std::string_view unsigned_text = std::string_view(text).substr(!text.empty() && text[0] == '-' ? 1 : 0);
    const size_t point = unsigned_text.find_first_of(".,");
    const auto number = digits(unsigned_text) ? parse_number<long long>(text) : std::nullopt;
    if (!number) {
      // Example: "12.5" fails digits() as a whole, but "12" and "5" on either side of the point
      // are digits, so the message is "not a whole number". "1.x" gives "not a number".
      const bool fraction = point != std::string_view::npos && digits(unsigned_text.substr(0, point)) &&
                            digits(unsigned_text.substr(point + 1));
      return Text(setting) + (fraction ? ": not a whole number" : ": not a number");
    }
    const std::optional<NumberRange> allowed = range(command->name);
    if (!allowed) return offers_none;
    // Both bounds are inclusive.
    if (*number < allowed->minimum || *number > allowed->maximum)
      return Text(setting) + ": the printer allows " + std::to_string(allowed->minimum) + "-" +
             std::to_string(allowed->maximum);
    // The value is rewritten in its plain form: "007" becomes "7", and "-0" becomes "0".
    setting.value = std::to_string(*number);
    return {};
  }
  const std::vector<std::string> offered = words(command->name, false);
  if (offered.empty()) return offers_none;
  const auto word = std::find_if(offered.begin(), offered.end(), [&](const std::string &w) { return SameWord(w, setting.value); });
  if (word == offered.end()) return Text(setting) + ": allowed values are " + Joined(offered);
  // The value takes the printer's own spelling of the word.
  setting.value = *word;
  return {};
}

namespace {

// Where a command goes among the base's lines: the leading ones first, in
// their order, then the others in the tables' order.
size_t Rank(const std::string &name) {
  // A leading command ranks 0 to 8 by its place. Any other command ranks 9 plus its index in
  // kJobCommands: COPIES gets 16 and BOOKLET 33. A name in neither table gets 34, after all the
  // others.
  const auto leading = std::find(std::begin(kLeadingCommands), std::end(kLeadingCommands), name);
  if (leading != std::end(kLeadingCommands)) return static_cast<size_t>(leading - std::begin(kLeadingCommands));
  const auto listed = std::find_if(std::begin(kJobCommands), std::end(kJobCommands),
                                   [&](const JobCommand &c) { return name == c.name; });
  return std::size(kLeadingCommands) + static_cast<size_t>(listed - std::begin(kJobCommands));
}

}  // namespace

CommandSession::Trial CommandSession::hand_over(const std::vector<Setting> &settings) {
  Trial trial;
  std::string base;
  // Each required line the settings do not name comes from stored_ and is placed before every
  // given setting. If stored_ lacks one, the result is -2 and the driver is never called.
  for (const char *required : kRequiredCommands) {
    if (Named(settings, required)) continue;
    const Setting *own = Named(stored_, required);
    if (own == nullptr) {
      trial.result = -2;
      trial.missing = required;
      return trial;
    }
    base += Line(*own);
  }
  std::vector<Setting> firsts, updates;
  std::set<std::string> named;
  // The first value of each name goes to the base and any repeats become updates, in the order
  // given. Example: COPIES=2, DUPLEX=ON, COPIES=3 puts COPIES=2 and DUPLEX=ON in the base and
  // makes COPIES=3 an update.
  for (const Setting &setting : settings) (named.insert(setting.name).second ? firsts : updates).push_back(setting);
  // BINDING given without BOOKLET brings in the stored BOOKLET line. The sort below places it
  // after BINDING, since BOOKLET ranks 33 and BINDING ranks 20.
  for (const SharedItem &shared : kSharedItems)
    if (named.count(shared.given) && !named.count(shared.kept))
      if (const Setting *own = Named(stored_, shared.kept)) firsts.push_back(*own);
  std::stable_sort(firsts.begin(), firsts.end(),
                   [](const Setting &a, const Setting &b) { return Rank(a.name) < Rank(b.name); });
  for (const Setting &setting : firsts) base += Line(setting);
  // This is called only after an answer of 1. trial.result becomes 1 only when the change list
  // actually names something.
  const auto take_changes = [&] {
    const std::vector<Setting> changed = SettingsOf(Fetched([&](int32_t size, char *buffer, int32_t *needed) {
      return CmdGetCommandChange(handle_, size, buffer, needed);
    }));
    trial.changes.insert(trial.changes.end(), changed.begin(), changed.end());
    if (!changed.empty()) trial.result = 1;
  };
  // A negative answer returns at once with no kept or settled settings.
  const int32_t based = CmdSetCommandBase(handle_, base.c_str(), nullptr);
  if (based < 0) {
    trial.result = based;
    return trial;
  }
  if (based == 1) take_changes();
  // The first update that fails stops the rest. Changes gathered before it stay in the trial.
  for (const Setting &update : updates) {
    const int32_t updated = CmdUpdateCommand(handle_, Line(update).c_str(), nullptr);
    if (updated < 0) {
      trial.result = updated;
      return trial;
    }
    if (updated == 1) take_changes();
  }
  // kept is the base as the driver now holds it; settled is every command after the updates.
  trial.kept = SettingsOf(Fetched([&](int32_t size, char *buffer, int32_t *needed) {
    return CmdGetCommandBase(handle_, size, buffer, needed);
  }));
  trial.settled = current();
  return trial;
}

Outcome CommandSession::apply(const std::vector<Setting> &settings) {
  Outcome outcome;
  const Trial trial = hand_over(settings);
  outcome.result = trial.result;
  outcome.missing = trial.missing;
  // A negative result, including -2, returns only the result and `missing`.
  if (trial.result < 0) return outcome;
  outcome.changes = trial.changes;
  outcome.kept = trial.kept;
  // asked is ordered by name, so the refusal loop below runs in name order, not in the order
  // given.
  std::map<std::string, std::string> asked;  // each name's last value
  for (const Setting &setting : settings) asked[setting.name] = setting.value;
  // What the rules set among the commands not given, beside the driver's
  // own list (which names the commands of the base only): a command that
  // offers no value has nothing to choose and is left out.
  for (const Setting &now : trial.settled) {
    const Setting *own = Named(stored_, now.name);
    // A command is skipped when it was asked for, is already among the changes, has no stored
    // value, or is unchanged from stored_.
    if (asked.count(now.name) || Named(outcome.changes, now.name) || own == nullptr || own->value == now.value) continue;
    const JobCommand *command = FindJobCommand(now.name);
    if (command == nullptr || (command->number ? !range(command->name) : words(command->name, false).empty())) continue;
    outcome.changes.push_back(now);
  }
  // The result becomes 1 even when only this loop found changes.
  if (!outcome.changes.empty()) outcome.result = 1;
  // What the job leaves out: the settings given or kept, and the printer's
  // own that these settings took out of force (a booklet once two-sided
  // printing is off); one that was out of force already is no news.
  for (const Setting &now : trial.settled) {
    const std::string why = WhyNotInForce(now, trial.settled);
    if (why.empty()) continue;
    const Setting *own = Named(stored_, now.name);
    // A setting that was idle under the printer's own settings as well is left out, unless it was
    // asked for or is kept in the base.
    const bool news = asked.count(now.name) || Named(outcome.kept, now.name) ||
                      (own != nullptr && WhyNotInForce(*own, stored_).empty());
    if (news) outcome.idle.push_back({now, why});
  }
  bool tried = false;
  for (const auto &[name, value] : asked) {
    const std::string why = refusal(settings, trial, {name, value}, tried);
    if (!why.empty()) outcome.refused.push_back(why);
  }
  // Trials of other settings left theirs in the session: the settings
  // given are handed over again.
  if (tried) hand_over(settings);
  return outcome;
}

std::vector<uint8_t> CommandSession::devmode() const {
  std::vector<uint8_t> out;
  int32_t needed = 0;
  // This uses the same two-call protocol as Fetched, but on bytes. When the filling call fails,
  // the buffer is cleared, so the result is empty.
  if (CmdGetCommandDevmode(handle_, 0, nullptr, &needed) != 1 || needed <= 0) return out;
  out.resize(static_cast<size_t>(needed));
  if (CmdGetCommandDevmode(handle_, needed, out.data(), &needed) != 0) out.clear();
  return out;
}

}  // namespace melv::jobsettings
