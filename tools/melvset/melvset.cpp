// melvset: hands a printer's driver job settings as PJL lines through the
// command-string interface and shows what the printer's rules made of them.
//
//   melvset PRINTER [-l] [-o NAME=VALUE]...
//
// Each -o becomes "@PJL SET NAME = VALUE" CR LF; a name's first value goes
// into the command base, its later values are updates, in order. The tool
// has no behaviour of its own: text is UTF-8 outside and converted to the
// system code page for the driver.
//
// Exit codes: 0 every setting taken as given; 1 the rules changed
// something; 2 usage, or the driver refused the text (malformed, or no
// APLPAGESIZE, APLPAGELAYOUT, PAPER and TRAY); 3 unknown printer, a
// damaged record of it, or no memory.
#include <algorithm>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "command_names.hpp"
#include "melvexc/melvexc.h"
#include "plat/errors.h"
#include "plat/registry.h"
#include "plat/spooler.h"
#include "plat/text.h"
#include "tool_convention.hpp"

namespace {

namespace tool = melv::tool;

constexpr int kChanged = 1, kRefused = 2, kCannot = 3;

constexpr tool::Tool kTool{
    "melvset",
    "usage: melvset PRINTER [-l] [-o NAME=VALUE]...\n"
    "Hands PRINTER's driver job settings as PJL lines and prints what its rules\n"
    "made of them: first each changed command as \"changed: NAME=VALUE\", then\n"
    "the settings as kept, one \"NAME=VALUE\" a line. A name's first value goes\n"
    "into the base, which must name APLPAGESIZE, APLPAGELAYOUT, PAPER and TRAY;\n"
    "its later values are applied one by one as updates.\n"
    "  -o, --option NAME=VALUE  a job setting\n"
    "  -l, --list               each job command's words (with settings: words\n"
    "                           the rules would change in parentheses, the\n"
    "                           setting's word marked *), then the printer's\n"
    "                           options and values\n"
    "  -h, --help               print this text\n"
    "      --version            print the driver's version\n"
    "Exit: 0 all taken as given, 1 the rules changed something, 2 usage or the\n"
    "text refused, 3 unknown or damaged printer, or no memory.\n"};

constexpr tool::OptionRow kOptions[] = {{"option", 'o', true}, {"list", 'l', false}};

// UTF-8 to the system code page and back, through UTF-16.
std::string convert(const std::string &text, UINT from, UINT to) {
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
std::string to_driver(const std::string &utf8) { return convert(utf8, CP_UTF8, CP_ACP); }
std::string to_user(const std::string &ansi) { return convert(ansi, CP_ACP, CP_UTF8); }

struct Setting {
  std::string name, value;
};

std::string line(const Setting &s) { return "@PJL SET " + s.name + " = " + s.value + "\r\n"; }

// A fetch under the two-call protocol → the bytes, or nothing.
template <typename Call>
std::vector<char> fetched(Call call) {
  int32_t needed = 0;
  if (call(0, nullptr, &needed) != 1 || needed <= 0) return {};
  std::vector<char> buffer(static_cast<size_t>(needed));
  if (call(needed, buffer.data(), &needed) != 0) return {};
  return buffer;
}

std::vector<std::string> words(const std::vector<char> &list) {
  std::vector<std::string> out;
  for (size_t i = 0; i < list.size() && list[i]; i += out.back().size() + 1) out.emplace_back(&list[i]);
  return out;
}

// The settings of command text lines ("@PJL SET NAME = VALUE ").
std::vector<Setting> settings_of(const std::vector<char> &text) {
  std::vector<Setting> out;
  const std::string all(text.data(), text.empty() ? 0 : text.size() - 1);
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find("\r\n", start);
    if (end == std::string::npos) end = all.size();
    std::string one = all.substr(start, end - start);
    start = end + 2;
    const std::string prefix = "@PJL SET ";
    const size_t equals = one.find(" = ");
    if (one.rfind(prefix, 0) != 0 || equals == std::string::npos) continue;
    std::string value = one.substr(equals + 3);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
    out.push_back({one.substr(prefix.size(), equals - prefix.size()), value});
  }
  return out;
}

void print_changes(MelvExcHandle handle, bool &changed) {
  const auto text = fetched([&](int32_t s, char *b, int32_t *n) { return ExcGetCommandChange(handle, s, b, n); });
  for (const Setting &s : settings_of(text)) {
    std::cout << "changed: " << to_user(s.name) << "=" << to_user(s.value) << "\n";
    changed = true;
  }
}

// Why the driver could not open a printer, as the spooler tells it.
std::string why_not_opened(const std::string &utf8) {
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  std::u16string name(static_cast<size_t>(units > 0 ? units : 1), u'\0');
  if (units > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, name.data(), units);
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW read{nullptr, nullptr, PRINTER_READ};
  if (OpenPrinterW(name.c_str(), &printer, &read)) {
    ClosePrinter(printer);
    return "the driver could not open it (no memory)";
  }
  const DWORD error = GetLastError();
  if (error == ERROR_BADDB) return "the spooler's record of this printer is damaged (set aside; add the printer again)";
  if (error == ERROR_INVALID_PRINTER_NAME) return "no such printer";
  return "the spooler cannot open it (error " + std::to_string(error) + ")";
}

int refused(int32_t result, const std::string &what) {
  if (result == -2)
    std::cerr << kTool.name << ": the settings need APLPAGESIZE, APLPAGELAYOUT, PAPER and TRAY\n";
  else
    std::cerr << kTool.name << ": " << tool::escaped(what) << ": not a command the driver can read\n";
  return kRefused;
}

void list_commands(MelvExcHandle handle, const std::map<std::string, std::string> &kept, bool based) {
  for (const char *name : melv::melvset::kJobCommands) {
    const auto all = words(fetched([&](int32_t s, char *b, int32_t *n) { return ExcGetCommandValue(handle, name, 0, s, b, n); }));
    if (all.empty()) continue;
    const auto allowed = words(fetched([&](int32_t s, char *b, int32_t *n) { return ExcGetCommandValue(handle, name, 1, s, b, n); }));
    const auto in_base = kept.find(name);
    std::cout << name << ":";
    for (const std::string &word : all) {
      const bool offered = !based || in_base == kept.end() || std::find(allowed.begin(), allowed.end(), word) != allowed.end();
      const bool chosen = in_base != kept.end() && in_base->second == word;
      std::cout << " " << (offered ? "" : "(") << to_user(word) << (offered ? "" : ")") << (chosen ? "*" : "");
    }
    std::cout << "\n";
  }
  for (const char *name : melv::melvset::kPrinterOptions) {
    const auto all = words(fetched([&](int32_t s, char *b, int32_t *n) { return ExcGetPrinterOption(handle, name, s, b, n); }));
    if (all.empty()) continue;
    std::cout << "option " << name << ":";
    for (const std::string &word : all) std::cout << " " << to_user(word);
    std::cout << "\n";
  }
  for (const char *name : melv::melvset::kPrinterValues) {
    const auto value = fetched([&](int32_t s, char *b, int32_t *n) { return ExcGetPrinterValue(handle, name, s, b, n); });
    if (!value.empty()) std::cout << "value " << name << ": " << to_user(value.data()) << "\n";
  }
}

int run(const tool::Arguments &args) {
  if (args.operands.size() != 1) {
    std::cerr << kTool.name << ": name one printer\n(try 'melvset --help')\n";
    return tool::kExitUsage;
  }
  std::vector<Setting> base, updates;
  std::map<std::string, bool> named;
  for (const auto &given : args.options) {
    if (given.name != "option") continue;
    const size_t equals = given.value.find('=');
    if (equals == std::string::npos || equals == 0) {
      std::cerr << kTool.name << ": " << tool::escaped(given.value) << ": not NAME=VALUE\n(try 'melvset --help')\n";
      return tool::kExitUsage;
    }
    Setting s{to_driver(given.value.substr(0, equals)), to_driver(given.value.substr(equals + 1))};
    (named[s.name] ? updates : base).push_back(s);
    named[s.name] = true;
  }
  const std::string printer = to_driver(args.operands[0]);
  MelvExcHandle handle = printer.empty() ? nullptr : ExcGetExclusive(printer.c_str());
  if (!handle) {
    std::cerr << kTool.name << ": " << tool::escaped(args.operands[0]) << ": " << why_not_opened(args.operands[0])
              << "\n";
    return kCannot;
  }
  int code = tool::kExitDone;
  bool changed = false;
  if (!base.empty()) {
    std::string text;
    for (const Setting &s : base) text += line(s);
    const int32_t result = ExcSetCommandBase(handle, text.c_str(), nullptr);
    if (result < 0) code = refused(result, text);
    if (result == 1) print_changes(handle, changed);
    for (size_t i = 0; code == tool::kExitDone && i < updates.size(); ++i) {
      const int32_t r = ExcUpdateCommand(handle, line(updates[i]).c_str(), nullptr);
      if (r < 0) code = refused(r, line(updates[i]));
      if (r == 1) print_changes(handle, changed);
    }
  }
  std::map<std::string, std::string> kept;
  if (code == tool::kExitDone) {
    const auto text = fetched([&](int32_t s, char *b, int32_t *n) { return ExcGetCommandBase(handle, s, b, n); });
    for (const Setting &s : settings_of(text)) {
      std::cout << to_user(s.name) << "=" << to_user(s.value) << "\n";
      kept[s.name] = s.value;
    }
    if (args.has("list")) list_commands(handle, kept, !base.empty());
    if (changed) code = kChanged;
  }
  ExcFreeExclusive(handle);
  return code;
}

}  // namespace

int main(int argc, char **argv) {
  tool::Arguments args;
  if (auto done = tool::parse_main_arguments(kTool, kOptions, argc, argv, args)) return *done;
  return run(args);
}
