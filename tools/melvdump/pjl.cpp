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
constexpr std::string_view kUel = "\x1b%-12345X";

using Range = std::pair<std::size_t, std::size_t>;

bool is_secret_name(std::string_view name) {
  const std::string folded = upper(name);
  return std::any_of(std::begin(kSecretWords), std::end(kSecretWords),
                     [&](const char *w) { return folded.find(w) != std::string::npos; });
}

bool ends_token(char c) { return is_space(c) || c == '='; }

// The values of the secret assignments of one PJL command, `command`
// standing at `base` of its line. SET and DEFAULT assign one variable its
// value up to the end of the command; other commands take option lists of
// NAME = VALUE, a value quoted or one word.
void secret_values(std::string_view command, std::size_t base, std::vector<Range> &out) {
  std::size_t at = 0;
  const auto skip_space = [&] {
    while (at < command.size() && is_space(command[at])) ++at;
  };
  skip_space();
  if (upper(command.substr(at, 4)) != "@PJL") return;
  at += 4;
  if (at < command.size() && !is_space(command[at])) return;
  skip_space();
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
    if (!value.empty() && is_secret_name(name)) out.emplace_back(base + value_at, base + value_at + value.size());
  }
}

// Where the secret values of a display line start and end, in order: every
// command of the line counts, after a CR, a LF or the UEL escape.
std::vector<Range> secret_ranges(std::string_view line) {
  std::vector<Range> ranges;
  std::size_t start = 0;
  while (start < line.size()) {
    std::size_t end = line.size();
    std::size_t next = end;
    for (std::size_t i = start; i < line.size(); ++i) {
      if (line[i] == '\r' || line[i] == '\n') {
        end = i;
        next = i + 1;
        break;
      }
      if (line.substr(i, kUel.size()) == kUel) {
        end = i;
        next = i + kUel.size();
        break;
      }
    }
    secret_values(line.substr(start, end - start), start, ranges);
    start = next;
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

std::vector<std::string> pjl_display_lines(Bytes text, bool show_secrets) {
  std::vector<std::string> lines;
  std::string_view rest = view(text);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end == std::string_view::npos ? rest.size() : end + 1);
    rest.remove_prefix(line.size());
    std::string shown;
    std::size_t from = 0;
    if (!show_secrets) {
      for (const auto &[begin, stop] : secret_ranges(line)) {
        escape_into(shown, line.substr(from, begin - from));
        shown += "********";
        from = stop;
      }
    }
    escape_into(shown, line.substr(from));
    lines.push_back(std::move(shown));
  }
  return lines;
}

}  // namespace melv::dump
