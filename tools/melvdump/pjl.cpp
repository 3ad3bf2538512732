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

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && (is_space(s.back()) || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

// Where the value of a secret "@PJL SET" line starts and ends, or npos.
std::pair<std::size_t, std::size_t> secret_value(std::string_view line) {
  constexpr auto none = std::make_pair(std::string_view::npos, std::string_view::npos);
  std::size_t at = 0;
  while (at < line.size() && is_space(line[at])) ++at;
  const std::string head = upper(line.substr(at, 4));
  if (head != "@PJL") return none;
  at += 4;
  const std::size_t set_at = at;
  while (at < line.size() && is_space(line[at])) ++at;
  if (at == set_at || upper(line.substr(at, 3)) != "SET" || at + 3 >= line.size() || !is_space(line[at + 3]))
    return none;
  const std::size_t equals = line.find('=', at + 3);
  if (equals == std::string_view::npos) return none;
  const std::string name = upper(line.substr(at + 3, equals - at - 3));
  static const char *const kSecretWords[] = {"PASSWORD", "PASS", "KEY", "PIN"};
  if (std::none_of(std::begin(kSecretWords), std::end(kSecretWords),
                   [&](const char *w) { return name.find(w) != std::string::npos; }))
    return none;
  const std::string_view value = trim(line.substr(equals + 1));
  if (value.empty()) return none;
  const std::size_t begin = static_cast<std::size_t>(value.data() - line.data());
  return {begin, begin + value.size()};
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
    const auto [begin, stop] = show_secrets ? std::make_pair(std::string_view::npos, std::string_view::npos)
                                            : secret_value(line);
    if (begin == std::string_view::npos) {
      escape_into(shown, line);
    } else {
      escape_into(shown, line.substr(0, begin));
      shown += "********";
      escape_into(shown, line.substr(stop));
    }
    lines.push_back(std::move(shown));
  }
  return lines;
}

}  // namespace melv::dump
