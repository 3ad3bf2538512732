// A damaged settings file gives what its whole lines hold and nothing else:
// cut at any line, with a byte flipped outside its texts or with a number
// its item cannot hold, no item takes a value the file did not hold whole,
// the other keys are still read and the result is 0. A file that is no
// regular file of a sane size is refused, and the settings and the printer
// data stay as they were.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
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
    // What the whole file gives: the settings differ from it in the copies
    // alone, so an import of any part of it gives the same but for them.
    before_ = state();
    EXPECT_EQ(PerImportSettings(admin(), whole_.c_str(), 0, ctx_), 1);
    EXPECT_EQ(get(item::dmCopies), 105u);
    imported_ = state();
    PutBack();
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
  // The settings as they were before any import.
  void PutBack() { std::memcpy(ctx_->buffer, before_.data(), kSettingsBufferSize); }

  // Imports `bytes` as a plain settings file (from the settings before any
  // import): refused (result 0, or a header refused, nothing changed), or
  // what its whole lines hold: the whole file's settings, the copies 105
  // when taken, else 2 as they were → whether the copies were taken.
  bool expect_no_value_not_whole(const std::string &bytes, const std::string &what, bool result0 = true) {
    PutBack();
    const std::u16string path = file(u"damaged.nst");
    EXPECT_TRUE(melv::test::put_file(path.c_str(), bytes));
    const int result = PerImportSettings(admin(), path.c_str(), 0, ctx_);
    const uint32_t status = CfgGetTransferStatus(ctx_);
    if (status == kTransferStatusHeaderRefused) {
      EXPECT_EQ(state(), before_) << what;
      return false;
    }
    EXPECT_EQ(status, kTransferStatusDone) << what;
    if (result0) {
      EXPECT_EQ(result, 0) << what;
    }
    const uint64_t copies = get(item::dmCopies);
    EXPECT_TRUE(copies == 105 || copies == 2) << what << ": " << copies;
    set(item::dmCopies, 105);
    EXPECT_EQ(state(), imported_) << what;
    return copies == 105;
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
  std::string before_, imported_;
};

TEST_F(DamagedSettingsFiles, AFileCutAtAnyLineGivesTheLinesBeforeTheCutAndNoCutValue) {
  // Every other line boundary, and every one of the header and around the
  // copies: the header, the items and the device keys after them; the
  // copies are taken while their line stands before the cut. The device
  // keys are read only where printer data may be written, which the
  // fixture's printer does not allow, so a cut among them loses nothing.
  const std::vector<std::string> lines = Lines(text_);
  ASSERT_GT(lines.size(), 100u);
  const size_t copies = text_.find("dmCopies=105");
  const size_t device_keys = text_.find("\nkdmPrnFuncAuthenticationMode=");
  ASSERT_NE(copies, std::string::npos);
  ASSERT_NE(device_keys, std::string::npos);
  std::string cut;
  for (size_t kept = 0; kept < lines.size(); ++kept) {
    const bool near_copies = cut.size() + 200 > copies && cut.size() < copies + 200;
    if (kept < 8 || kept % 2 == 0 || near_copies) {
      const bool taken =
          expect_no_value_not_whole(cut, "cut after line " + std::to_string(kept), cut.size() <= device_keys);
      EXPECT_EQ(taken, cut.size() > copies) << kept;
    }
    cut += lines[kept];
  }
  // Cut inside a value: 105 copies become a file that says 10; cut after
  // it, the value has no line end to show it whole.
  EXPECT_FALSE(expect_no_value_not_whole(text_.substr(0, copies + 11), "cut inside dmCopies"));
  EXPECT_FALSE(expect_no_value_not_whole(text_.substr(0, copies + 12), "cut after dmCopies"));
}

TEST_F(DamagedSettingsFiles, AByteFlippedInAKeyANumberOrALineEndTakesNoValueItDamaged) {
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
  // every kind; the copies' own line each way: its key, '=', a digit, the
  // CR (its LF joins the next line to it: the copies stay whole).
  const size_t copies = text_.find("dmCopies=105");
  for (size_t k : {copies, copies + 8, copies + 10, copies + 12, copies + 13}) positions.push_back(k);
  std::vector<size_t> chosen;
  for (size_t k = 7; k < positions.size() - 5; k += positions.size() / 80) chosen.push_back(positions[k]);
  for (size_t k = positions.size() - 5; k < positions.size(); ++k) chosen.push_back(positions[k]);
  for (const size_t position : chosen) {
    std::string flipped = text_;
    flipped[position] = static_cast<char>(flipped[position] ^ 0xff);
    // A key no import reads (the header's operating system, a field the
    // driver writes for others) leaves the result as it was.
    const bool taken = expect_no_value_not_whole(flipped, "byte " + std::to_string(position) + " flipped", false);
    // A flip in the copies' key, number or CR: the copies keep theirs.
    if (position >= copies && position <= copies + 12) {
      EXPECT_FALSE(taken) << position;
      EXPECT_EQ(PerImportSettings(admin(), file(u"damaged.nst").c_str(), 0, ctx_), 0) << position;
    }
  }
}

TEST_F(DamagedSettingsFiles, ANumberItsItemCannotHoldIsNotTakenAndTheOthersAre) {
  // The first key of each width in the file, with its item.
  std::map<uint32_t, std::pair<std::string, uint16_t>> keys;
  for (int i = 0; i < ctx_->items->count; ++i) {
    const ItemDescriptor &row = ctx_->items->rows[i];
    const uint32_t type = TypeOfWord(row.sizeWord);
    if (!row.side.fieldName || (type >= kTypeNarrow && type <= kTypeBlob2)) continue;
    const uint32_t kind = IsBitType(type) ? kTypeFirstBit : type;
    const std::string key = melv::test::Narrow(row.side.fieldName);
    if (!keys.count(kind) && text_.find("\n" + key + "=") != std::string::npos && key != "dmFields")
      keys[kind] = {key, row.id};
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
    const auto &[key, id] = found->second;
    const std::string what = key + "=" + c.value;
    SCOPED_TRACE(what);
    const size_t start = text_.find("\n" + key + "=") + 1;
    const size_t end = text_.find('\r', start);
    std::string changed = text_;
    changed.replace(start, end - start, what);
    const std::u16string path = file(u"in_range.nst");
    ASSERT_TRUE(melv::test::put_file(path.c_str(), changed));
    PutBack();
    const uint64_t before = get(id);
    EXPECT_EQ(PerImportSettings(admin(), path.c_str(), 0, ctx_), c.taken ? 1 : 0);
    EXPECT_EQ(CfgGetTransferStatus(ctx_), kTransferStatusDone);
    EXPECT_EQ(get(item::dmCopies), 105u);  // the other keys are read
    if (!c.taken) {
      EXPECT_EQ(get(id), before);
    }
  }
  EXPECT_GE(keys.size(), 4u);  // bits, bytes, words and longs are all met
  // A file whose every number is out of range takes none of them, and the
  // copies (out of range too) keep theirs.
  std::string all_out;
  for (const std::string &line : Lines(text_)) {
    const size_t equals = line.find('=');
    all_out += equals != std::string::npos && numeric_line(line) && line.rfind("Nst", 0) != 0
                   ? line.substr(0, equals + 1) + "4294967296\r\n"
                   : line;
  }
  EXPECT_FALSE(expect_no_value_not_whole(all_out, "every number out of range"));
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
