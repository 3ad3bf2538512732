// Why the printer does not take a setting as given, in words a user can act
// on (see job_settings.hpp): the companion setting it needs, a word the
// printer never takes, or the one other setting that lets it print, found
// by trying the others' words.
#include <algorithm>
#include <iterator>
#include <map>
#include <utility>

#include "job_settings.hpp"
#include "session_text.hpp"

namespace melv::jobsettings {

namespace {

using detail::Named;

// The companion a setting needs that the settled settings do not hold
// ("SCALETYPE=PAPERSCALE"); empty when none is missing.
std::string UnmetCompanion(const Setting &setting, const std::vector<Setting> &settled) {
  for (const Companion &companion : kCompanions) {
    if (setting.name != companion.name) continue;
    const std::string want = *companion.value ? companion.value : setting.value;
    const Setting *other = Named(settled, companion.other);
    const bool holds = other != nullptr && (other->value == want) != companion.other_not;
    if (!holds) return std::string(companion.other) + (companion.other_not ? " other than " : "=") + want;
  }
  return {};
}

// Whether the value is its command's default, which the printer takes
// whatever its companion holds.
bool IsDefault(const Setting &setting) {
  for (const Companion &companion : kCompanions)
    if (setting.name == companion.name && companion.default_value != nullptr && setting.value == companion.default_value)
      return true;
  return false;
}

// The companion setting a value the printer would change to needs and the
// rules did not settle; empty when none is missing, when the value is the
// printer's own already or its command's default.
std::string MissingCompanion(const Setting &setting, const std::vector<Setting> &stored,
                             const std::vector<Setting> &settled) {
  const Setting *own = Named(stored, setting.name);
  if ((own != nullptr && own->value == setting.value) || IsDefault(setting)) return {};
  return UnmetCompanion(setting, settled);
}

// The value the trial holds for a command: as kept in the base, else as
// settled (a command without an item of its own, the feed direction).
const Setting *Held(const std::vector<Setting> &kept, const std::vector<Setting> &settled, const std::string &name) {
  const Setting *held = Named(kept, name);
  return held != nullptr ? held : Named(settled, name);
}

// Why the printer never takes the word, said of it.
std::string NeverText(const Setting &setting) {
  const JobCommand *command = FindJobCommand(setting.name);
  return command != nullptr && command->never != nullptr ? command->never
                                                          : "not a value of " + setting.name + " of this printer";
}

// The settings with `setting` in place of any of its name.
std::vector<Setting> WithSetting(const std::vector<Setting> &settings, const Setting &setting) {
  std::vector<Setting> out;
  std::copy_if(settings.begin(), settings.end(), std::back_inserter(out),
               [&](const Setting &s) { return s.name != setting.name; });
  out.push_back(setting);
  return out;
}

// "NAME=VALUE" cut from the front of a message (and "VALUE is" after it):
// what is left says why.
std::string Reason(const Setting &setting, const std::string &message) {
  std::string why = message.substr(std::min(message.size(), Text(setting).size()));
  if (why.starts_with(": ")) why.erase(0, 2);
  else if (why.starts_with(" ")) why.erase(0, 1);
  if (why.starts_with(setting.value + " is ")) why.erase(0, setting.value.size() + 4);
  return why;
}

Verdict Refused(std::string why) { return {false, std::move(why), {}}; }

}  // namespace

std::string WhyNotInForce(const Setting &setting, const std::vector<Setting> &settled) {
  const std::string needs = UnmetCompanion(setting, settled);
  return needs.empty() ? needs : "needs " + needs;
}

std::string NotInForceText(const Idle &idle) { return "not in force: " + Text(idle.setting) + " (" + idle.why + ")"; }

bool CommandSession::never_taken(const Setting &setting) const {
  return detail::IsWordNeverTaken(handle_, detail::ToDriver(setting.name).c_str(),
                                  detail::ToDriver(setting.value).c_str()) == 1;
}

std::string CommandSession::refusal(const std::vector<Setting> &settings, const Trial &trial, const Setting &setting,
                                    bool &tried) {
  if (const std::string needs = MissingCompanion(setting, stored_, trial.settled); !needs.empty())
    return Text(setting) + " needs " + needs;
  const Setting *held = Held(trial.kept, trial.settled, setting.name);
  if (held != nullptr && held->value == setting.value) return {};
  if (never_taken(setting)) return Text(setting) + ": " + setting.value + " is " + NeverText(setting);
  tried = true;
  if (const std::string needs = needed_change(settings, trial, setting); !needs.empty()) return Text(setting) + needs;
  return Text(setting) + ": a rule of the printer's description sets " +
         (held != nullptr ? Text(*held) : setting.name + " unset") + ", whatever one other setting is changed";
}

std::string CommandSession::needed_change(const std::vector<Setting> &settings, const Trial &trial,
                                          const Setting &setting) {
  for (const JobCommand &other : kJobCommands) {
    if (other.number || setting.name == other.name) continue;
    const Setting *now = Named(trial.settled, other.name);
    const std::vector<std::string> offered = words(other.name, false);
    std::vector<std::string> helping;
    for (const std::string &word : offered) {
      if (now != nullptr && now->value == word) continue;
      const std::vector<Setting> changed = WithSetting(settings, {other.name, word});
      const Trial attempt = hand_over(changed);
      if (attempt.result < 0) continue;
      if (kept_as_given(attempt, setting) && kept_as_given(attempt, {other.name, word})) helping.push_back(word);
    }
    if (helping.empty()) continue;
    // Most other words would do: the one in force is what stands in the way.
    if (now != nullptr && helping.size() * 2 > offered.size()) return ": not with " + Text(*now);
    std::string needs = " needs " + std::string(other.name) + "=";
    for (size_t i = 0; i < helping.size(); ++i) needs += (i ? " or " : "") + helping[i];
    return needs;
  }
  return {};
}

bool CommandSession::kept_as_given(const Trial &trial, const Setting &setting) const {
  const Setting *held = Held(trial.kept, trial.settled, setting.name);
  return held != nullptr && held->value == setting.value && MissingCompanion(setting, stored_, trial.settled).empty();
}

Verdict CommandSession::judge(const std::vector<Setting> &given, const Setting &setting) {
  if (never_taken(setting)) return Refused(NeverText(setting));
  // The given settings the rules refuse by themselves stand in the way of
  // every value alike: only one that the value makes refused counts.
  std::map<std::string, std::string> others;  // each name's last value
  for (const Setting &g : given)
    if (g.name != setting.name) others[g.name] = g.value;
  if (!judged_ || judged_given_.size() != given.size() ||
      !std::equal(given.begin(), given.end(), judged_given_.begin(),
                  [](const Setting &a, const Setting &b) { return a.name == b.name && a.value == b.value; })) {
    judged_given_ = given;
    judged_ = true;
    refused_given_.clear();
    const Trial alone = hand_over(given);
    for (const auto &[name, value] : others)
      if (alone.result < 0 || !kept_as_given(alone, {name, value})) refused_given_.insert(name);
  }
  const std::vector<Setting> settings = WithSetting(given, setting);
  const Trial trial = hand_over(settings);
  if (trial.result == -2) return Refused("the printer has no value of " + trial.missing);
  if (trial.result < 0) return Refused("the driver refused the settings");
  bool tried = false;
  if (const std::string message = refusal(settings, trial, setting, tried); !message.empty())
    return Refused(Reason(setting, message));
  for (const auto &[name, value] : others)
    if (!refused_given_.count(name) && !kept_as_given(trial, {name, value})) return Refused("not with " + name + "=" + value);
  return {true, {}, WhyNotInForce(setting, trial.settled)};
}

}  // namespace melv::jobsettings
