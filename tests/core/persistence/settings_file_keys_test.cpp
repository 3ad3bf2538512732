// What an import takes from a settings file that is not quite the one its
// export wrote: a key missing (a file of an older description), a key of a
// newer description, the last line cut inside its number, a number its item
// cannot hold, a damaged header. The other keys are still read, a value
// that is not whole is never taken, a damaged header refuses the file;
// through a plain import, the default section and a preset import.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/default_section.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/persistence/settings_files.hpp"
#include "core/user_lists.hpp"
#include "settings_file_fixture.hpp"

namespace {
namespace settings_file_keys_test {

namespace item = melv::item;

// Two settings of every kind of transfer (the preset set included) that no
// rule corrects: one stays whole in every file, the other is damaged.
constexpr uint16_t kKept = item::kdmMarginOdd;
constexpr uint16_t kDamaged = item::kdmShiftMarginX;
constexpr uint64_t kFileKept = 123;
constexpr uint64_t kFileDamaged = 105;
constexpr uint64_t kBefore = 7;

// The lines of a section, without their line ends.
std::vector<std::string> Split(const std::string &text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

struct Change {
  const char *name;
  // Applied to the section's lines; with `cut` the file ends inside the
  // section's last line, without its line end.
  void (*edit)(std::vector<std::string> &lines, const std::string &damagedKey);
  bool cut;
  bool keptTaken;
  bool damagedTaken;
  int result;  // of the imports that answer for the keys (not the default section's load)
  uint32_t status;
};

void Replace(std::vector<std::string> &lines, const std::string &key, const std::string &line) {
  for (std::string &l : lines)
    if (l.rfind(key + "=", 0) == 0) l = line;
}

const Change kChanges[] = {
    {"a key missing",
     [](std::vector<std::string> &lines, const std::string &key) { Replace(lines, key, ""); }, false, true,
     false, 0, kTransferStatusDone},
    {"a key of a newer description",
     [](std::vector<std::string> &lines, const std::string &) { lines.insert(lines.begin() + 5, "kdmNewerFunc=3"); },
     false, true, true, 1, kTransferStatusDone},
    {"the last line cut inside its number",
     [](std::vector<std::string> &lines, const std::string &key) {
       Replace(lines, key, "");
       lines.push_back(key + "=10");
     },
     true, true, false, 0, kTransferStatusDone},
    {"a number its item cannot hold",
     [](std::vector<std::string> &lines, const std::string &key) { Replace(lines, key, key + "=65536"); }, false,
     true, false, 0, kTransferStatusDone},
    {"a damaged header",
     [](std::vector<std::string> &lines, const std::string &) { Replace(lines, "NstVersion", "NstVersion=3x2"); },
     false, false, false, 1, kTransferStatusHeaderRefused},
};

class SettingsFileKeys;

// One way a settings file is written and read back.
struct Path {
  const char *name;
  // Writes the current settings; answers the file and the section's name.
  void (*save)(SettingsFileKeys &test, std::u16string &file, std::string &section);
  // Reads them back → the import's result.
  int (*load)(SettingsFileKeys &test, const std::u16string &file);
  bool answersForKeys;
};

class SettingsFileKeys : public melv::test::SettingsFileFixture {
 public:
  SettingsContext *context() { return ctx_; }
  HANDLE printer_handle() const { return admin(); }
  std::u16string path(const char16_t *name) const { return file(name); }
  std::u16string ini() const { return ini_; }
  std::string printer_name() { return printer(); }
  std::string driver_name() { return driver(); }

  // The file with the section's lines edited, the section moved to the
  // file's end.
  void rewrite(const std::u16string &path, const std::string &section, const Change &change) {
    std::string text = melv::test::get_file(path.c_str());
    const std::string header = "[" + section + "]";
    const size_t start = text.find(header);
    ASSERT_NE(start, std::string::npos) << section;
    size_t end = text.find("\n[", start);
    end = end == std::string::npos ? text.size() : end + 1;
    std::vector<std::string> lines = Split(text.substr(start + header.size() + 2, end - start - header.size() - 2));
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    change.edit(lines, field(kDamaged));
    std::string out = text.substr(0, start) + text.substr(end) + header + "\r\n";
    for (const std::string &line : lines)
      if (!line.empty()) out += line + "\r\n";
    if (change.cut) out.resize(out.size() - 2);
    ASSERT_TRUE(melv::test::put_file(path.c_str(), out));
  }
};

const Path kPaths[] = {
    {"a plain import",
     [](SettingsFileKeys &t, std::u16string &file, std::string &section) {
       file = t.path(u"plain.nst");
       section = t.driver_name();
       ASSERT_EQ(PerExportSettings(t.printer_handle(), file.c_str(), 0, t.context()), 1);
     },
     [](SettingsFileKeys &t, const std::u16string &file) {
       return PerImportSettings(t.printer_handle(), file.c_str(), 0, t.context());
     },
     true},
    {"the default section",
     [](SettingsFileKeys &t, std::u16string &file, std::string &section) {
       file = t.ini();
       section = t.printer_name() + ".DefaultSection";
       ASSERT_EQ(CfgSaveDefaultSection(t.context()), 1);
     },
     [](SettingsFileKeys &t, const std::u16string &) { return CfgLoadDefaultSection(t.context()); }, false},
    {"a preset import",
     [](SettingsFileKeys &t, std::u16string &file, std::string &section) {
       file = t.path(u"preset.nst");
       section = t.printer_name();
       ASSERT_EQ(PerTransferSettingsSections(t.printer_handle(), file.c_str(), kFileExport, t.context()), 1);
     },
     [](SettingsFileKeys &t, const std::u16string &file) {
       return PerImportSettings(t.printer_handle(), file.c_str(), kTransferPresetSet, t.context());
     },
     true},
};

TEST_F(SettingsFileKeys, AnImportTakesEveryWholeKeyAndNoValueThatIsNotWhole) {
  for (const Path &p : kPaths) {
    set(kKept, kFileKept);
    set(kDamaged, kFileDamaged);
    std::u16string path;
    std::string section;
    p.save(*this, path, section);
    const std::string saved = melv::test::get_file(path.c_str());
    for (const Change &c : kChanges) {
      SCOPED_TRACE(std::string(p.name) + ", " + c.name);
      ASSERT_TRUE(melv::test::put_file(path.c_str(), saved));
      rewrite(path, section, c);
      set(kKept, kBefore);
      set(kDamaged, kBefore);
      const int result = p.load(*this, path);
      EXPECT_EQ(get(kKept), c.keptTaken ? kFileKept : kBefore);
      EXPECT_EQ(get(kDamaged), c.damagedTaken ? kFileDamaged : kBefore);
      EXPECT_EQ(CfgGetTransferStatus(ctx_), c.status);
      if (p.answersForKeys) {
        EXPECT_EQ(result, c.result);
      }
    }
  }
}

// The lines of the file's one section (header line apart) rewritten: the
// import of each gives what the file as written gives.
TEST_F(SettingsFileKeys, AFileOfAnyOrderLengthOrCaseGivesTheItemsItsKeysHold) {
  set(item::dmCopies, 23);
  set(kKept, kFileKept);
  set(kDamaged, kFileDamaged);
  const std::u16string path = file(u"order.nst");
  ASSERT_EQ(PerExportSettings(admin(), path.c_str(), 0, ctx_), 1);
  const std::string written = melv::test::get_file(path.c_str());
  const size_t body = written.find('\n') + 1;
  const std::vector<std::string> lines = Split(written.substr(body));
  const std::vector<uint8_t> before(ctx_->buffer, ctx_->buffer + kSettingsBufferSize);
  const auto import = [&](const std::string &text) {
    EXPECT_TRUE(melv::test::put_file(path.c_str(), text));
    std::memcpy(ctx_->buffer, before.data(), kSettingsBufferSize);
    set(item::dmCopies, 1);
    set(kKept, kBefore);
    set(kDamaged, kBefore);
    const int result = PerImportSettings(admin(), path.c_str(), 0, ctx_);
    return std::make_pair(result, std::vector<uint8_t>(ctx_->buffer, ctx_->buffer + kSettingsBufferSize));
  };
  const auto expected = import(written);
  ASSERT_EQ(expected.first, 1);
  ASSERT_EQ(get(item::dmCopies), 23u);
  const auto joined = [&](const std::vector<std::string> &all) {
    std::string text = written.substr(0, body);
    for (const std::string &line : all)
      if (!line.empty()) text += line + "\r\n";
    return text;
  };
  std::vector<std::string> reversed(lines.rbegin(), lines.rend());
  std::vector<std::string> padded, twice, capitals;
  for (size_t i = 0; i < lines.size(); ++i) {
    padded.push_back(lines[i]);
    // Lines of keys no item has, between every two lines: a file of
    // some 4 MB whose every read would walk past them.
    for (int k = 0; k < 40; ++k) padded.push_back("kdmUnknown" + std::to_string(i * 40 + k) + "=" + std::string(60, 'x'));
    twice.push_back(lines[i]);
    // The second line of a key holds another value: a read in file order
    // takes the first.
    const size_t equals = lines[i].find('=');
    if (equals != std::string::npos) twice.push_back(lines[i].substr(0, equals + 1) + "9");
    std::string upper = lines[i];
    for (size_t c = 0; c < equals && equals != std::string::npos; ++c) upper[c] = static_cast<char>(std::toupper(upper[c]));
    capitals.push_back(upper);
  }
  const struct {
    const char *name;
    std::vector<std::string> lines;
  } files[] = {{"the keys in reverse order", reversed},
               {"lines of unknown keys between all", padded},
               {"every key twice", twice},
               {"every key in capitals", capitals}};
  for (const auto &f : files) {
    SCOPED_TRACE(f.name);
    const auto got = import(joined(f.lines));
    EXPECT_EQ(got.first, expected.first);
    EXPECT_TRUE(got.second == expected.second);
    EXPECT_EQ(get(item::dmCopies), 23u);
    EXPECT_EQ(get(kDamaged), kFileDamaged);
  }
}

}  // namespace settings_file_keys_test
}  // namespace
