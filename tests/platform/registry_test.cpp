// The registry: values of every kind round-trip through the hive file, the
// query protocol, names without case, access for standard users, listing,
// deleting, one hive per user, and a hive file that is not one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fresh_root.hpp"
#include "plat/errors.h"
#include "plat/files.h"
#include "plat/handles.h"
#include "plat/registry.h"
#include "plat/testing.h"

namespace {

// The key most cases use; the round-trip case reopens it spelled in lower case.
constexpr const char16_t *kDriverKey = u"SOFTWARE\\NORVE\\MelvDrv";

// Writes the identity into the platform ini. The administrator flag decides whether the machine
// hive is writable, and the user name picks the user hive.
void set_identity(bool administrator, const char *user = "user") {
  melv::test::write_platform_ini(std::string("[identity]\nuser_name = ") + user +
                                 "\nadministrator = " + (administrator ? "1" : "0") + "\n");
}

// Returns the new or opened key, or null on any failure. The result code is handed back only when
// result is given.
HKEY create(HKEY root, const char16_t *path, REGSAM access = KEY_ALL_ACCESS, LONG *result = nullptr) {
  HKEY key = nullptr;
  const LONG r = RegCreateKeyExW(root, path, 0, nullptr, 0, access, nullptr, &key, nullptr);
  if (result != nullptr) *result = r;
  return r == ERROR_SUCCESS ? key : nullptr;
}

// The data size passed is the byte count of bytes, so an empty string sets an empty value.
LONG set(HKEY key, const char16_t *name, DWORD type, const std::string &bytes) {
  return RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE *>(bytes.data()), static_cast<DWORD>(bytes.size()));
}

// UTF-16 bytes of the text plus a two-byte terminator; sz(u"C:\\spool") is 8 characters, which
// gives 18 bytes.
std::string sz(std::u16string_view text) {
  return std::string(reinterpret_cast<const char *>(text.data()), text.size() * 2) + std::string(2, '\0');
}

// The four bytes of v in the host's byte order.
std::string dword(DWORD v) { return std::string(reinterpret_cast<const char *>(&v), 4); }

// A value read through the two-call protocol; "<error N>" on failure.
std::string query(HKEY key, const char16_t *name, DWORD *type = nullptr) {
  // The first call passes null data to learn the size, and the second reads exactly that many
  // bytes. A failure is shown as its decimal code, for example "<error 2>" for
  // ERROR_FILE_NOT_FOUND.
  DWORD size = 0;
  LONG r = RegQueryValueExW(key, name, nullptr, type, nullptr, &size);
  if (r != ERROR_SUCCESS) return "<error " + std::to_string(r) + ">";
  std::string out(size, '\0');
  r = RegQueryValueExW(key, name, nullptr, type, reinterpret_cast<LPBYTE>(out.data()), &size);
  return r == ERROR_SUCCESS ? out : "<error " + std::to_string(r) + ">";
}

// Each case starts as the administrator "user".
class Registry : public ::testing::Test {
 protected:
  void SetUp() override { set_identity(true); }
};

TEST_F(Registry, ValuesOfEveryKindRoundTripThroughTheHiveFile) {
  // The explicit length keeps the embedded NULs, giving 9 characters (18 bytes).
  const std::u16string multi(u"one\0two\0\0", 9);
  struct Case {
    const char16_t *name;
    DWORD type;
    std::string bytes;
  };
  // Each value must come back with exactly its bytes and type. That includes a string with no
  // terminator, a lone surrogate, an empty binary, the unnamed default value and a type number the
  // platform does not define.
  const Case cases[] = {
      {u"_MELVDirectory", REG_SZ, sz(u"D:\\_melv")},
      {u"Quoted", REG_SZ, sz(u"a \"b\" \\ c\nd\te\u00e9\U0001F600")},
      {u"Lone surrogate", REG_SZ, sz(std::u16string(1, char16_t(0xD800)) + u"x")},
      {u"No terminator", REG_SZ, std::string("a\0b", 3)},
      {u"Expand", REG_EXPAND_SZ, sz(u"%SYSTEMROOT%\\x")},
      {u"Multi", REG_MULTI_SZ, std::string(reinterpret_cast<const char *>(multi.data()), multi.size() * 2)},
      {u"INSTALL_COUNT", REG_DWORD, dword(3)},
      {u"Blob", REG_BINARY, std::string("\x00\xff\x10\n\r\"", 6)},
      {u"Empty", REG_BINARY, std::string()},
      {u"", REG_SZ, sz(u"default value")},
      {u"name with \"quotes\" and \\ and\nbreak", 0x12345678, std::string("\x01", 1)},
  };
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    HKEY key = create(root, kDriverKey);
    ASSERT_NE(key, nullptr);
    for (const Case &c : cases) ASSERT_EQ(set(key, c.name, c.type, c.bytes), ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // PlatTestReset drops cached state, and the identity is written again before the hive is
    // reopened.
    PlatTestReset();  // nothing cached: the values come from the file
    set_identity(true);
    // The path is opened in lower case, so key names match without case after a reload.
    ASSERT_EQ(RegOpenKeyExW(root, u"software\\norve\\melvdrv", 0, KEY_READ, &key), ERROR_SUCCESS);
    for (const Case &c : cases) {
      DWORD type = 0;
      EXPECT_EQ(query(key, c.name, &type), c.bytes) << melv::test::narrow(c.name);
      EXPECT_EQ(type, c.type);
    }
    RegCloseKey(key);
  }
  // Every key opened in the loop was closed, so no handle is left.
  EXPECT_EQ(PlatHandleCount(), 0);
}

TEST_F(Registry, QueriesReportSizesAsThePlatformDoes) {
  HKEY key = create(HKEY_LOCAL_MACHINE, kDriverKey);
  ASSERT_EQ(set(key, u"SpoolDirectory", REG_SZ, sz(u"C:\\spool")), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"spooldirectory", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  // 8 characters plus the terminator, 2 bytes each, make 18.
  EXPECT_EQ(size, 18u);
  EXPECT_EQ(type, REG_SZ);
  BYTE small[10];
  size = sizeof small;
  // A buffer too small gets ERROR_MORE_DATA, and size is set to the 18 bytes needed.
  EXPECT_EQ(RegQueryValueExW(key, u"SpoolDirectory", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 18u);
  // Null data and null size just check that the value exists.
  EXPECT_EQ(RegQueryValueExW(key, u"SpoolDirectory", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  // Data without a size to bound it is refused.
  EXPECT_EQ(RegQueryValueExW(key, u"SpoolDirectory", nullptr, nullptr, small, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  HKEY other = nullptr;
  // A failed open leaves the out-handle null.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\NORVE\\Nothing", 0, KEY_READ, &other), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(other, nullptr);
  // Value names match without case, and a second delete finds nothing.
  EXPECT_EQ(RegDeleteValueW(key, u"SPOOLDIRECTORY"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(key, u"SpoolDirectory"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(query(key, u"SpoolDirectory"), "<error 2>");
  RegCloseKey(key);
}

TEST_F(Registry, StandardUsersOnlyReadTheMachineHive) {
  HKEY key = create(HKEY_LOCAL_MACHINE, kDriverKey);
  ASSERT_EQ(set(key, u"v", REG_DWORD, dword(1)), ERROR_SUCCESS);
  RegCloseKey(key);
  // From here on the user is not an administrator.
  set_identity(false);
  struct Case {
    REGSAM access;
    LONG open;
  };
  // Read-only rights open and create an existing machine key. Any write right makes both calls
  // fail with ERROR_ACCESS_DENIED.
  for (const Case &c : {Case{KEY_READ, ERROR_SUCCESS}, Case{KEY_QUERY_VALUE, ERROR_SUCCESS},
                        Case{KEY_ALL_ACCESS, ERROR_ACCESS_DENIED}, Case{KEY_WRITE, ERROR_ACCESS_DENIED},
                        Case{KEY_SET_VALUE, ERROR_ACCESS_DENIED}, Case{GENERIC_ALL, ERROR_ACCESS_DENIED}}) {
    HKEY opened = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDriverKey, 0, c.access, &opened), c.open) << std::hex << c.access;
    LONG created = 0;
    HKEY made = create(HKEY_LOCAL_MACHINE, kDriverKey, c.access, &created);
    EXPECT_EQ(created, c.open);
    if (opened != nullptr) {
      EXPECT_EQ(query(opened, u"v"), dword(1));
      // A key opened with read rights refuses writes and deletes even where the open succeeded.
      EXPECT_EQ(set(opened, u"v", REG_DWORD, dword(2)), ERROR_ACCESS_DENIED);
      EXPECT_EQ(RegDeleteValueW(opened, u"v"), ERROR_ACCESS_DENIED);
      RegCloseKey(opened);
    }
    if (made != nullptr) RegCloseKey(made);
  }
  EXPECT_EQ(create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\New", KEY_READ), nullptr);  // creating needs a write right
  // The standard user also cannot delete a machine key or set a value on the machine root.
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, kDriverKey), ERROR_ACCESS_DENIED);
  EXPECT_EQ(set(HKEY_LOCAL_MACHINE, u"top", REG_DWORD, dword(1)), ERROR_ACCESS_DENIED);
  // The user's own hive is writable.
  key = create(HKEY_CURRENT_USER, kDriverKey);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(set(key, u"v", REG_DWORD, dword(7)), ERROR_SUCCESS);
  RegCloseKey(key);
  // Back as administrator, the machine value is still 1: the write of 7 went to the user hive.
  set_identity(true);
  key = create(HKEY_LOCAL_MACHINE, kDriverKey);
  EXPECT_EQ(query(key, u"v"), dword(1));
  RegCloseKey(key);
}

TEST_F(Registry, EnumerationAndKeyInformation) {
  HKEY plugins = create(HKEY_LOCAL_MACHINE, u"Software\\NORVE\\MelvPlugins\\UIControl");
  ASSERT_NE(plugins, nullptr);
  // The third path creates "com.kestro.c" and its child, so plugins has three direct subkeys.
  for (const char16_t *id : {u"com.kestro.b", u"COM.kestro.a", u"com.kestro.c\\deeper"}) {
    HKEY sub = create(plugins, id);
    ASSERT_NE(sub, nullptr);
    RegCloseKey(sub);
  }
  ASSERT_EQ(set(plugins, u"zeta", REG_DWORD, dword(1)), ERROR_SUCCESS);
  ASSERT_EQ(set(plugins, u"Alpha-long-name", REG_BINARY, std::string(40, 'x')), ERROR_SUCCESS);
  DWORD subkeys = 0, longest_key = 0, values = 0, longest_name = 0, longest_data = 0;
  ASSERT_EQ(RegQueryInfoKeyW(plugins, nullptr, nullptr, nullptr, &subkeys, &longest_key, nullptr, &values,
                             &longest_name, &longest_data, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subkeys, 3u);
  // The longest subkey name counts characters without the terminator: "com.kestro.b" is 12.
  EXPECT_EQ(longest_key, 12u);
  EXPECT_EQ(values, 2u);
  // "Alpha-long-name" is 15 characters, and its 40-byte data is the largest.
  EXPECT_EQ(longest_name, 15u);
  EXPECT_EQ(longest_data, 40u);

  std::vector<std::u16string> names;
  for (DWORD i = 0;; ++i) {
    WCHAR name[64];
    DWORD size = 64;
    // size goes in as the buffer length and comes back as the name length without the terminator.
    const LONG r = RegEnumKeyExW(plugins, i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(r, ERROR_SUCCESS);
    names.emplace_back(name, size);
  }
  // The subkeys come back in name order, not in the order they were created.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"COM.kestro.a", u"com.kestro.b", u"com.kestro.c"}));
  WCHAR small[12];
  DWORD size = 12;  // one short of "com.kestro.b" and its terminator
  // Twelve WCHARs cannot hold 12 characters plus NUL, so the call fails and size comes back
  // unchanged.
  EXPECT_EQ(RegEnumKeyExW(plugins, 1, small, &size, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  EXPECT_EQ(size, 12u);

  WCHAR value_name[32];
  DWORD name_size = 32, type = 0, data_size = 4;
  BYTE data[4];
  // Index 0 is "zeta", the first value set, although "Alpha-long-name" sorts before it.
  EXPECT_EQ(RegEnumValueW(plugins, 0, value_name, &name_size, nullptr, &type, data, &data_size), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(value_name, name_size), u"zeta");
  name_size = 32;
  data_size = 4;
  // A 4-byte buffer cannot hold 40 bytes, so the call reports MORE_DATA and sets data_size to 40.
  EXPECT_EQ(RegEnumValueW(plugins, 1, value_name, &name_size, nullptr, &type, data, &data_size), ERROR_MORE_DATA);
  EXPECT_EQ(data_size, 40u);
  name_size = 32;
  EXPECT_EQ(RegEnumValueW(plugins, 2, value_name, &name_size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(plugins);
}

TEST_F(Registry, DeletingKeys) {
  HKEY parent = create(HKEY_LOCAL_MACHINE, u"Software\\NORVE\\JOBCODE");
  HKEY child = create(parent, u"Printer A");
  ASSERT_NE(child, nullptr);
  // A key with a subkey cannot be deleted, and the refusal is ERROR_ACCESS_DENIED.
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\NORVE\\JOBCODE"), ERROR_ACCESS_DENIED);  // has a subkey
  // The child is deleted by a name in another case while its handle is still open.
  EXPECT_EQ(RegDeleteKeyW(parent, u"printer a"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(parent, u"Printer A"), ERROR_FILE_NOT_FOUND);
  // The open handle now refers to a deleted key, so writes and reads through it give
  // ERROR_KEY_DELETED (1018).
  EXPECT_EQ(set(child, u"v", REG_DWORD, dword(1)), ERROR_KEY_DELETED);
  EXPECT_EQ(query(child, u"v"), "<error 1018>");
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\NORVE\\JOBCODE"), ERROR_SUCCESS);
  // An empty path names the root itself, which cannot be deleted, and a null path is refused as a
  // parameter.
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u""), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, nullptr), ERROR_INVALID_PARAMETER);
  // Handles to deleted keys still close successfully, but closing one twice is an invalid handle.
  for (HKEY k : {parent, child}) EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(child), ERROR_INVALID_HANDLE);
  // Closing a predefined root is accepted.
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
}

TEST_F(Registry, EachUserHasAHiveOfTheirOwn) {
  HKEY key = create(HKEY_CURRENT_USER, u"Software\\NORVE\\PrintLog");
  ASSERT_EQ(set(key, u"who", REG_SZ, sz(u"alice")), ERROR_SUCCESS);
  RegCloseKey(key);
  // Switching to alice opens another hive, so the value written for "user" is not there.
  set_identity(true, "alice");
  key = create(HKEY_CURRENT_USER, u"Software\\NORVE\\PrintLog");
  EXPECT_EQ(query(key, u"who"), "<error 2>");
  ASSERT_EQ(set(key, u"who", REG_SZ, sz(u"alice's own")), ERROR_SUCCESS);
  RegCloseKey(key);
  set_identity(true, "ALICE");  // user names compare without case
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\NORVE\\PrintLog", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(query(key, u"who"), sz(u"alice's own"));
  RegCloseKey(key);
  // One hive file each for "user" and alice, since "ALICE" found alice's.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(melv::test::root() / "registry/users"),
                          std::filesystem::directory_iterator()),
            2);
}

TEST_F(Registry, BadPathsHandlesAndArguments) {
  HKEY key = nullptr;
  struct Case {
    std::u16string path;
    LONG result;
  };
  // A leading backslash or an empty part of the path is a bad path, and a 256-character part is
  // refused. A trailing backslash is accepted.
  const Case cases[] = {
      {u"\\Software", ERROR_BAD_PATHNAME},
      {u"Software\\\\NORVE", ERROR_BAD_PATHNAME},
      {std::u16string(256, u'k'), ERROR_INVALID_PARAMETER},
      {u"Software\\", ERROR_SUCCESS},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, c.path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              c.result)
        << melv::test::narrow(c.path);
    if (key != nullptr) RegCloseKey(key);
  }
  // Only the machine and current-user roots are served: the classes and users roots give
  // ERROR_INVALID_HANDLE.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"x", 0, KEY_READ, &key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyExW(HKEY_USERS, u"x", 0, KEY_READ, &key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"x", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
  // A handle value never returned by an open is refused.
  EXPECT_EQ(set(reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x1234560)), u"v", REG_DWORD, dword(1)), ERROR_INVALID_HANDLE);
  // A data size with null data is refused.
  EXPECT_EQ(RegSetValueExW(HKEY_LOCAL_MACHINE, u"v", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
  SetLastError(1234);
  EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x1234560))), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GetLastError(), 1234u);  // the registry reports by its result only
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, nullptr, 0, KEY_READ, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  // Opening an existing key through the create call reports that it was opened.
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  EXPECT_EQ(set(key, u"v", REG_DWORD, dword(1)), ERROR_ACCESS_DENIED);  // opened for reading only
  RegCloseKey(key);
}

// A hive file that is not one (cut, changed, a FIFO or a folder in its
// place) would fail every call on it for good: the first call that meets
// it sets it aside whole, never deleted, and the hive starts anew, so the
// next write lands; the first form of the store, written before files
// carried a check, is read as it is.
TEST_F(Registry, AHiveFileThatIsNotOneIsSetAsideAndTheHiveMadeAnew) {
  namespace fs = std::filesystem;
  HKEY key = create(HKEY_LOCAL_MACHINE, kDriverKey);
  ASSERT_EQ(set(key, u"v", REG_DWORD, dword(1)), ERROR_SUCCESS);
  RegCloseKey(key);
  // The machine hive's host file and the name a damaged one is moved to.
  const fs::path file = melv::test::root() / "registry/machine.hive";
  const fs::path aside = melv::test::root() / "registry/machine.hive.damaged";
  const std::string whole = melv::test::read_file(file);
  // The DWORD 1 appears in the file as the quoted hex "01000000"; its offset is used below to
  // change one digit.
  const size_t value = whole.find("\"01000000\"");
  ASSERT_NE(value, std::string::npos);
  // The unchecked form puts "melv-store 1" in place of the first line and keeps the rest up to the
  // last "check " line, which it drops.
  std::string unchecked = "melv-store 1" + whole.substr(whole.find('\n'), whole.rfind("check ") - whole.find('\n'));
  // The key is opened before the file is swapped, so the reads below see the file as it now is.
  key = create(HKEY_LOCAL_MACHINE, kDriverKey);
  melv::test::write_file("registry/machine.hive", unchecked);
  // The unchecked form is read as it is, and the value is still 1.
  EXPECT_EQ(query(key, u"v"), std::string("\x01\0\0\0", 4));
  // Two characters past the opening quote is the digit '1' of "01000000"; it becomes "02000000",
  // which is the DWORD 2.
  unchecked.replace(unchecked.find("\"01000000\"") + 2, 1, "2");
  melv::test::write_file("registry/machine.hive", unchecked);
  // With no check line to match, the edited unchecked file is accepted, and the changed value is
  // read.
  EXPECT_EQ(query(key, u"v"), std::string("\x02\0\0\0", 4));
  RegCloseKey(key);
  // Garbage, lines appended after the check, a changed digit under the check, a file cut before
  // its check and a bad line in the unchecked form, followed by a FIFO and a folder in the file's
  // place.
  const std::string broken[] = {
      "not a hive\n", whole + "value \"x\" 4 hex \"0\"\n", whole + "key \"Software\" 1\n",
      whole + "value \"x\" 4 dword 1\n", std::string(whole).replace(value + 2, 1, "2"),
      whole.substr(0, whole.rfind("check ")), unchecked + "value \"x\" 4 hex \"0\"\n", "<a FIFO>", "<a folder>"};
  for (const std::string &bytes : broken) {
    SCOPED_TRACE(bytes.substr(0, 20));
    // Each damaged file is met once by a write and once by a read as the first call.
    for (const bool writes_first : {false, true}) {
      key = create(HKEY_LOCAL_MACHINE, kDriverKey);
      ASSERT_NE(key, nullptr);
      // The handle is opened on a sound hive before the file is replaced, so it belongs to the key
      // that goes aside.
      fs::remove(file);
      if (bytes == "<a FIFO>") {
        ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
      } else if (bytes == "<a folder>") {
        fs::create_directory(file);
      } else {
        melv::test::write_file("registry/machine.hive", bytes);
      }
      // A handle opened before: its key went with the damaged file.
      if (writes_first) {
        EXPECT_EQ(set(key, u"w", REG_DWORD, dword(2)), ERROR_KEY_DELETED);
      } else {
        EXPECT_EQ(query(key, u"v"), "<error " + std::to_string(ERROR_KEY_DELETED) + ">");
      }
      RegCloseKey(key);
      struct stat st {};
      // lstat reports what the aside entry itself is, so the FIFO and the folder are seen as such.
      ASSERT_EQ(::lstat(aside.c_str(), &st), 0);
      if (bytes == "<a FIFO>") {
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
      } else if (bytes == "<a folder>") {
        EXPECT_TRUE(S_ISDIR(st.st_mode));
      } else {
        // The damaged bytes are kept whole, not deleted or rewritten.
        EXPECT_EQ(melv::test::read_file(aside), bytes);
      }
      // The aside copy is removed so that the next round's check finds that round's file.
      fs::remove(aside);
      key = create(HKEY_LOCAL_MACHINE, kDriverKey);
      ASSERT_NE(key, nullptr);
      // The hive made anew takes a write, which is then read back.
      EXPECT_EQ(set(key, u"w", REG_DWORD, dword(3)), ERROR_SUCCESS);
      EXPECT_EQ(query(key, u"w"), dword(3));
      RegCloseKey(key);
    }
  }
}

}  // namespace
