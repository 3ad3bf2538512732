// A settings file is taken only whole: one cut at any line, with a byte
// flipped outside its texts, with a number its item cannot hold, or that is
// no regular file of a sane size is refused, and the settings and the
// printer data stay as they were.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/persistence/settings_files.hpp"
#include "fresh_root.hpp"
#include "settings_file_fixture.hpp"

namespace {
namespace settings_file_damage_test {

namespace item = melv::item;

// The lines of a text with their line ends.
std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(at, end - at));
    at = end;
  }
  return lines;
}

class DamagedSettingsFiles : public melv::test::SettingsFileFixture {
 protected:
  void SetUp() override {
    SettingsFileFixture::SetUp();
    set(item::dmCopies, 105);
    whole_ = file(u"whole.nst");
    ASSERT_EQ(PerExportSettings(admin(), whole_.c_str(), 0, ctx_), 1);
    text_ = melv::test::get_file(whole_.c_str());
    set(item::dmCopies, 2);
    // Which keys hold numbers: the header's and every item's but a text's.
    for (int i = 0; i < ctx_->items->count; ++i) {
      const ItemDescriptor &row = ctx_->items->rows[i];
      const uint32_t type = TypeOfWord(row.sizeWord);
      if (row.side.fieldName) numeric_[melv::test::Narrow(row.side.fieldName)] = type < kTypeNarrow || type > kTypeBlob2;
    }
    for (const char *key : {"NstVersion", "NstMachine", "NstLanguage", "NstOSKind"}) numeric_[key] = true;
  }

  // The settings as bytes, and the authentication modes printer data holds.
  std::string state() {
    const auto *bytes = reinterpret_cast<const char *>(ctx_->buffer);
    std::string all(bytes, bytes + kSettingsBufferSize);
    for (const char16_t *name : {u"AuthenticationMode", u"AuthenticationSecureMode"}) {
      const std::vector<uint8_t> value = stored(name);
      all.append(value.begin(), value.end());
    }
    return all;
  }

  // Imports `bytes` as a plain settings file: refused (result 0, or a
  // header refused), no transfer done, nothing changed.
  void expect_refused(const std::string &bytes, const std::string &what) {
    const std::u16string path = file(u"damaged.nst");
    ASSERT_TRUE(melv::test::put_file(path.c_str(), bytes));
    expect_refused_at(path, what);
  }
  void expect_refused_at(const std::u16string &path, const std::string &what) {
    const std::string before = state();
    const int result = PerImportSettings(admin(), path.c_str(), 0, ctx_);
    const uint32_t status = CfgGetTransferStatus(ctx_);
    EXPECT_NE(status, kTransferStatusDone) << what;
    EXPECT_TRUE(result == 0 || status == kTransferStatusHeaderRefused) << what;
    EXPECT_EQ(state(), before) << what;
  }

  // Whether the key of a line holds a number.
  bool numeric_line(const std::string &line) {
    const auto found = numeric_.find(line.substr(0, line.find('=')));
    return found != numeric_.end() && found->second;
  }

  std::u16string whole_;
  std::string text_;
  std::map<std::string, bool> numeric_;
};

TEST_F(DamagedSettingsFiles, TheWholeFileIsTakenAndAFileCutAtAnyLineIsRefused) {
  EXPECT_EQ(PerImportSettings(admin(), whole_.c_str(), 0, ctx_), 1);
  EXPECT_EQ(CfgGetTransferStatus(ctx_), kTransferStatusDone);
  EXPECT_EQ(get(item::dmCopies), 105u);
  set(item::dmCopies, 2);
  // Every line boundary: the header, the items and the device keys after them.
  const std::vector<std::string> lines = Lines(text_);
  ASSERT_GT(lines.size(), 100u);
  std::string cut;
  for (size_t kept = 0; kept < lines.size(); ++kept) {
    expect_refused(cut, "cut after line " + std::to_string(kept));
    cut += lines[kept];
  }
  // Cut inside a value: 105 copies become a file that says 10.
  const size_t copies = text_.find("dmCopies=105");
  ASSERT_NE(copies, std::string::npos);
  expect_refused(text_.substr(0, copies + 11), "cut inside dmCopies");
  EXPECT_EQ(get(item::dmCopies), 2u);
}

TEST_F(DamagedSettingsFiles, AByteFlippedInAKeyANumberOrALineEndIsRefused) {
  // Every position of a key, its '=', a number and the line ends around a
  // number; a flip inside a text is an edit no reader can tell.
  std::vector<size_t> positions;
  size_t at = 0;
  for (const std::string &line : Lines(text_)) {
    const size_t equals = line.find('=');
    const bool numeric = equals != std::string::npos && numeric_line(line);
    for (size_t i = 0; i < line.size(); ++i) {
      const bool in_value = equals != std::string::npos && i > equals && line[i] != '\r' && line[i] != '\n';
      const bool after_text = line[i] == '\r' && !numeric;
      if ((!in_value || numeric) && !after_text) positions.push_back(at + i);
    }
    at += line.size();
  }
  ASSERT_GT(positions.size(), 1000u);
  // Some 80 of them, spread over the file, keep the test small and reach
  // every kind.
  for (size_t k = 7; k < positions.size(); k += positions.size() / 80) {
    std::string flipped = text_;
    flipped[positions[k]] = static_cast<char>(flipped[positions[k]] ^ 0xff);
    expect_refused(flipped, "byte " + std::to_string(positions[k]) + " flipped");
  }
}

TEST_F(DamagedSettingsFiles, ANumberItsItemCannotHoldRefusesTheFile) {
  // The first key of each width in the file.
  std::map<uint32_t, std::string> keys;
  for (int i = 0; i < ctx_->items->count; ++i) {
    const ItemDescriptor &row = ctx_->items->rows[i];
    const uint32_t type = TypeOfWord(row.sizeWord);
    if (!row.side.fieldName || (type >= kTypeNarrow && type <= kTypeBlob2)) continue;
    const uint32_t kind = IsBitType(type) ? kTypeFirstBit : type;
    const std::string key = melv::test::Narrow(row.side.fieldName);
    if (!keys.count(kind) && text_.find("\n" + key + "=") != std::string::npos && key != "dmFields") keys[kind] = key;
  }
  const struct {
    uint32_t kind;
    const char *value;
    bool taken;
  } cases[] = {
      {kTypeFirstBit, "1", true},      {kTypeFirstBit, "2", false},       {kTypeU8, "255", true},
      {kTypeU8, "256", false},         {kTypeU8, "-128", true},           {kTypeU8, "-129", false},
      {kTypeS16, "65535", true},       {kTypeS16, "65536", false},        {kTypeU32, "-2147483648", true},
      {kTypeU32, "4294967296", false}, {kTypeU32, "12x", false},          {kTypeU32, " 7 ", true},
      {kTypeU32, "", false},           {kTypeU32, "99999999999", false},
  };
  for (const auto &c : cases) {
    const auto found = keys.find(c.kind);
    if (found == keys.end()) continue;
    const std::string what = found->second + "=" + c.value;
    SCOPED_TRACE(what);
    const size_t start = text_.find("\n" + found->second + "=") + 1;
    const size_t end = text_.find('\r', start);
    std::string changed = text_;
    changed.replace(start, end - start, what);
    if (c.taken) {
      const std::u16string path = file(u"in_range.nst");
      ASSERT_TRUE(melv::test::put_file(path.c_str(), changed));
      EXPECT_EQ(PerImportSettings(admin(), path.c_str(), 0, ctx_), 1);
      EXPECT_EQ(CfgGetTransferStatus(ctx_), kTransferStatusDone);
    } else {
      expect_refused(changed, what);
    }
  }
  EXPECT_GE(keys.size(), 4u);  // bits, bytes, words and longs are all met
  // A file whose every number is out of range stops at its first.
  std::string all_out;
  for (const std::string &line : Lines(text_)) {
    const size_t equals = line.find('=');
    all_out += equals != std::string::npos && numeric_line(line) && line.rfind("Nst", 0) != 0
                   ? line.substr(0, equals + 1) + "4294967296\r\n"
                   : line;
  }
  expect_refused(all_out, "every number out of range");
}

TEST_F(DamagedSettingsFiles, AFileThatIsNoRegularFileOfASaneSizeIsRefusedWithoutWaiting) {
  const std::filesystem::path host = melv::test::host_path(whole_).parent_path();
  const struct {
    const char *name;
    const char16_t *file;
    void (*make)(const std::filesystem::path &);
  } cases[] = {
      {"a FIFO", u"fifo.nst", [](const std::filesystem::path &p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"a link to /dev/zero", u"zero.nst",
       [](const std::filesystem::path &p) { std::filesystem::create_symlink("/dev/zero", p); }},
      {"a sparse file of 3 GB", u"sparse.nst",
       [](const std::filesystem::path &p) {
         const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(::ftruncate(fd, off_t{3} << 30), 0);
         ::close(fd);
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string path = file(c.file);
    c.make(host / std::filesystem::path(melv::test::narrow(c.file)));
    expect_refused_at(path, c.name);
    EXPECT_EQ(CfgGetTransferStatus(ctx_), kTransferStatusUnreadable);
  }
}

}  // namespace settings_file_damage_test
}  // namespace
