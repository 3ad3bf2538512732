// PJL text blocks.
#include "pjl.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

namespace melv::dump {

namespace {

constexpr std::size_t kMaxJobNameLine = 255;
constexpr std::size_t kNotificationLength = 37;

std::string_view view(Bytes b) { return {reinterpret_cast<const char *>(b.data()), b.size()}; }

bool starts_with(Bytes text, const char *prefix) { return view(text).substr(0, std::strlen(prefix)) == prefix; }

std::string upper(std::string_view s) {
  std::string out(s);
  for (char &c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool is_space(char c) { return c == ' ' || c == '\t'; }

// Variable names that hold one of these (any case) carry secrets; USERCODE,
// an accounting code, does not.
constexpr const char *kSecretWords[] = {"PASS", "PWD", "PIN", "KEY", "SECRET"};
// Commands whose text after the command word is free text, not assignments.
constexpr const char *kFreeTextCommands[] = {"COMMENT", "ECHO"};
constexpr std::string_view kUelTail = "%-12345X";  // the UEL escape after its ESC

using Range = std::pair<std::size_t, std::size_t>;

bool is_secret_name(std::string_view name) {
  const std::string folded = upper(name);
  return std::any_of(std::begin(kSecretWords), std::end(kSecretWords),
                     [&](const char *w) { return folded.find(w) != std::string::npos; });
}

bool ends_token(char c) { return is_space(c) || c == '='; }

bool is_control(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u < 0x20 && c != '\t') || u == 0x7F;
}

// Where a command's word begins when a command starts at `at` of `text`:
// spaces, the rest of a UEL escape, spaces, "@PJL" or "PJL", then a space
// or the end; npos when none starts there.
std::size_t command_word_at(std::string_view text, std::size_t at) {
  const auto skip_space = [&] {
    while (at < text.size() && is_space(text[at])) ++at;
  };
  skip_space();
  if (text.substr(at, kUelTail.size()) == kUelTail) at += kUelTail.size();
  skip_space();
  if (at < text.size() && text[at] == '@') ++at;
  if (upper(text.substr(at, 3)) != "PJL") return std::string_view::npos;
  at += 3;
  if (at < text.size() && !is_space(text[at])) return std::string_view::npos;
  skip_space();
  return at;
}

// The values of the secret assignments of one PJL command, `command`, its
// word at `at`. SET and DEFAULT assign one variable its value up to the end
// of the command; other commands take option lists of NAME = VALUE, a
// value quoted or one word.
void secret_values(std::string_view command, std::size_t at, std::vector<Range> &out) {
  const auto skip_space = [&] {
    while (at < command.size() && is_space(command[at])) ++at;
  };
  const std::size_t word_at = at;
  while (at < command.size() && !ends_token(command[at])) ++at;
  const std::string word = upper(command.substr(word_at, at - word_at));
  if (std::any_of(std::begin(kFreeTextCommands), std::end(kFreeTextCommands),
                  [&](const char *c) { return word == c; }))
    return;
  const bool whole_rest = word == "SET" || word == "DEFAULT";
  while (at < command.size()) {
    skip_space();
    const std::size_t name_at = at;
    while (at < command.size() && !ends_token(command[at])) ++at;
    const std::string_view name = command.substr(name_at, at - name_at);
    skip_space();
    if (at >= command.size() || command[at] != '=') {
      if (at == name_at) ++at;  // a stray character
      continue;
    }
    ++at;
    skip_space();
    const std::size_t value_at = at;
    if (whole_rest) {
      at = command.size();
    } else if (at < command.size() && command[at] == '"') {
      const std::size_t close = command.find('"', at + 1);
      at = close == std::string_view::npos ? command.size() : close + 1;
    } else {
      while (at < command.size() && !is_space(command[at])) ++at;
    }
    std::string_view value = command.substr(value_at, at - value_at);
    while (!value.empty() && is_space(value.back())) value.remove_suffix(1);
    if (!value.empty() && is_secret_name(name)) out.emplace_back(value_at, value_at + value.size());
  }
}

// One line (up to a LF) with its control bytes taken out, as a command
// reads it, and where each kept byte stands in the text.
struct Line {
  std::string kept;
  std::vector<std::size_t> at;
  std::vector<std::size_t> starts;  // where a command may start: the line's start, after control bytes
};

// The secret values of one line, as ranges of the text.
void line_secrets(const Line &line, std::vector<Range> &out) {
  std::vector<std::pair<std::size_t, std::size_t>> commands;  // start, word
  // A printer takes a command wherever "@PJL" stands, whatever escape
  // sequence or bytes come before it on the line.
  std::vector<std::size_t> starts = line.starts;
  for (std::size_t at = line.kept.find('@'); at != std::string::npos; at = line.kept.find('@', at + 1))
    if (upper(std::string_view(line.kept).substr(at + 1, 3)) == "PJL") starts.push_back(at);
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  std::size_t past_space = 0;
  bool checked = false;
  for (const std::size_t start : starts) {
    // Starts before the same word are one start: spaces are read once.
    if (checked && start <= past_space) continue;
    checked = true;
    past_space = start;
    while (past_space < line.kept.size() && is_space(line.kept[past_space])) ++past_space;
    if (const std::size_t word = command_word_at(line.kept, past_space); word != std::string_view::npos)
      commands.emplace_back(start, word);
  }
  for (std::size_t i = 0; i < commands.size(); ++i) {
    // A command ends where the next one starts; one that starts before
    // this one's word ("@\0PJL") is the same command, read on its own.
    const std::size_t end = i + 1 < commands.size() ? commands[i + 1].first : line.kept.size();
    if (commands[i].second > end) continue;
    std::vector<Range> values;
    secret_values(std::string_view(line.kept).substr(0, end), commands[i].second, values);
    for (const auto &[begin, stop] : values) out.emplace_back(line.at[begin], line.at[stop - 1] + 1);
  }
}

// Where the secret values of `text` start and end, in order.
std::vector<Range> secret_ranges(std::string_view text) {
  std::vector<Range> ranges;
  Line line;
  bool after_control = true;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n') {
      line_secrets(line, ranges);
      line = Line{};
      after_control = true;
      continue;
    }
    if (is_control(text[i])) {
      after_control = true;
      continue;
    }
    if (after_control && (line.starts.empty() || line.starts.back() != line.kept.size()))
      line.starts.push_back(line.kept.size());
    after_control = false;
    line.kept += text[i];
    line.at.push_back(i);
  }
  return ranges;
}

void escape_into(std::string &out, std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  for (unsigned char c : text) {
    switch (c) {
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\\': out += "\\\\"; break;
      default:
        if (c >= 0x20 && c < 0x7F) {
          out += static_cast<char>(c);
        } else {
          out += "\\x";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        }
    }
  }
}

void check_job_name(const Block &block, Reporter &reporter) {
  const std::string_view text = view(block.payload);
  const Problem here = at_block(block.offset, block.page);
  const std::size_t prefix = std::strlen(kJobNamePrefix);
  if (text.size() > kMaxJobNameLine)
    reporter.fault(here, "job-name line of " + std::to_string(text.size()) + " bytes exceeds 255");
  if (text.size() < prefix + 3 || text.substr(text.size() - 3) != "\"\r\n") {
    reporter.fault(here, "job-name line does not end with a double quote, CR and LF");
    return;
  }
  if (text.substr(prefix, text.size() - prefix - 3).find('"') != std::string_view::npos)
    reporter.fault(here, "job name holds a double quote (the writer turns them into apostrophes)");
}

void check_notification(const Block &block, Reporter &reporter) {
  const std::string_view text = view(block.payload);
  const Problem here = at_block(block.offset, block.page);
  const std::size_t prefix = std::strlen(kNotificationPrefix);
  auto hex_digit = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  const bool form = text.size() == kNotificationLength && text.substr(prefix, 3) == "\"0x" &&
                    hex_digit(text[prefix + 3]) && hex_digit(text[prefix + 4]) && text.substr(prefix + 5) == "\" \r\n";
  if (!form) {
    reporter.fault(here, "notification line is not of the form @PJL COMMENT NOTIFICATION = \"0xNN\" \\r\\n (37 bytes)");
    return;
  }
  // The value is two supported bits masked by two chosen bits.
  const int value = std::stoi(std::string(text.substr(prefix + 3, 2)), nullptr, 16);
  if (value > 3) reporter.fault(here, "notification value " + std::to_string(value) + " has bits other than 0x01 and 0x02");
}

}  // namespace

BlockKind classify_job_text(Bytes text) {
  if (starts_with(text, kJobNamePrefix)) return BlockKind::job_name;
  if (starts_with(text, kNotificationPrefix)) return BlockKind::notification;
  return BlockKind::job_start;
}

void check_text_block(const Block &block, Reporter &reporter) {
  if (block.payload.size() < block.length) return;  // cut by the end of the file
  if (!block.payload.empty() && block.payload.back() == 0)
    reporter.fault(at_block(block.offset, block.page), "text ends with a zero byte (text blocks carry no terminator)");
  if (block.kind == BlockKind::job_name) check_job_name(block, reporter);
  if (block.kind == BlockKind::notification) check_notification(block, reporter);
}

std::vector<std::string> PjlMasker::display_lines(Bytes bytes) {
  const std::string_view text = view(bytes);
  std::vector<Range> masked;
  if (!show_secrets_) {
    std::size_t from = 0;
    if (masking_rest_) {
      from = std::min(text.find('\n'), text.size());
      if (from > 0) masked.emplace_back(0, from);
      masking_rest_ = from == text.size();
    }
    if (!masking_rest_) {
      const std::size_t carried = carried_.size();
      carried_.append(text.substr(from));
      for (const auto &[begin, stop] : secret_ranges(carried_))
        if (stop > carried) masked.emplace_back(std::max(begin, carried) - carried + from, stop - carried + from);
      const std::size_t line_end = carried_.rfind('\n');
      carried_.erase(0, line_end == std::string::npos ? 0 : line_end + 1);
      if (carried_.size() > kMaxCarriedLine) {
        carried_.clear();
        masking_rest_ = true;
      }
    }
  }
  std::vector<std::string> lines;
  std::size_t from = 0;
  std::size_t next_range = 0;
  while (from < text.size()) {
    const std::size_t end = std::min(text.find('\n', from), text.size() - 1) + 1;
    std::string shown;
    for (; next_range < masked.size() && masked[next_range].first < end; ++next_range) {
      escape_into(shown, text.substr(from, masked[next_range].first - from));
      shown += "********";
      from = masked[next_range].second;
    }
    escape_into(shown, text.substr(from, end - from));
    lines.push_back(std::move(shown));
    from = end;
  }
  return lines;
}

std::vector<std::string> pjl_display_lines(Bytes text, bool show_secrets) {
  return PjlMasker(show_secrets).display_lines(text);
}

}  // namespace melv::dump
