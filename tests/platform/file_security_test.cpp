// Descriptors of files and folders: read back as set, enforced for the
// calling identity (own list, else the inheritable entries above), carried
// by renames and dropped with deletes; links removed as themselves; the
// built-in shell32 and ole32 known-folder calls.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "file_helpers.hpp"
#include "fresh_root.hpp"
#include "plat/errors.h"
#include "plat/fault_names.h"
#include "plat/files.h"
#include "plat/memory.h"
#include "plat/module.h"
#include "plat/profile.h"
#include "plat/security.h"
#include "plat/shell.h"
#include "plat/testing.h"

namespace {
namespace file_security_test {

using melv::test::get_file;
using melv::test::put_file;

// The tests switch identity between steps by rewriting the settings, and expect the next platform
// call to act as that identity.
void set_identity(bool administrator) {
  melv::test::write_platform_ini(administrator ? "[identity]\nuser_name = alice\nadministrator = 1\n"
                                               : "[identity]\nuser_name = alice\nadministrator = 0\n");
}

// The two groups a descriptor can grant access to. sid_of gives each its own bytes.
enum class Who { Everyone, Administrators };

// A well-known SID in caller memory.
std::vector<BYTE> sid_of(Who who) {
  // Each call returns a fresh vector, so callers own the bytes; a pointer from data() stays valid
  // only while that vector lives.
  if (who == Who::Everyone) return {1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
  return {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 0x02, 0, 0};
}

// A descriptor whose DACL allows one group everything, with the given
// inheritance flags, and whose owner is optional.
struct Descriptor {
  // sd points into owner, trustee and acl_bytes, so a Descriptor must be used where it was built
  // and must outlive every call given &sd.
  std::vector<BYTE> owner;
  std::vector<BYTE> trustee;
  // 64 bytes hold the 8-byte ACL header plus one allow entry of 8 bytes and a SID of at most 16
  // bytes (32 in all), with room to spare.
  std::vector<BYTE> acl_bytes = std::vector<BYTE>(64);
  SECURITY_DESCRIPTOR sd{};

  // Builds one allow entry granting FILE_ALL_ACCESS to the chosen group, with the given
  // inheritance flags. It then sets the list as present and not defaulted. When asked, the owner
  // is the Administrators SID, not defaulted, which the read-back test checks.
  Descriptor(Who who, DWORD flags, bool with_owner = false) : trustee(sid_of(who)) {
    auto *acl = reinterpret_cast<PACL>(acl_bytes.data());
    EXPECT_TRUE(InitializeAcl(acl, static_cast<DWORD>(acl_bytes.size()), ACL_REVISION));
    EXPECT_TRUE(AddAccessAllowedAceEx(acl, ACL_REVISION, flags, FILE_ALL_ACCESS, trustee.data()));
    EXPECT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
    EXPECT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE));
    if (with_owner) {
      owner = sid_of(Who::Administrators);
      EXPECT_TRUE(SetSecurityDescriptorOwner(&sd, owner.data(), FALSE));
    }
  }
};

// Both inheritance flags together, so the entry reaches files and folders below.
constexpr DWORD kInheritAll = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;

// Turns a BOOL result into one error code so a case table can compare a single DWORD;
// ERROR_SUCCESS stands for success.
DWORD error_of(BOOL ok) { return ok ? ERROR_SUCCESS : GetLastError(); }

// CREATE_ALWAYS both creates a missing file and truncates an existing one, so one helper tests the
// right to create and the right to write. A granted call empties the file.
DWORD create_error(const char16_t *path) {
  HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError();
  CloseHandle(h);
  return ERROR_SUCCESS;
}

class FileSecurity : public ::testing::Test {
 protected:
  // Setup runs as administrator so it can make C:\Windows and seed win.ini even if an earlier step
  // left a restrictive list there; an existing folder is accepted.
  void SetUp() override {
    set_identity(true);
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Windows", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(put_file(u"C:\\Windows\\win.ini", "[a]\nk=1\n"));
  }
};

TEST_F(FileSecurity, OwnerAndListAreReadBackAsSet) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\_melv", nullptr));
  Descriptor everyone(Who::Everyone, kInheritAll, true);
  ASSERT_TRUE(SetFileSecurityW(u"C:\\_melv", OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &everyone.sd));

  DWORD needed = 0;
  // A null buffer of size 0 is the size query: it fails with ERROR_INSUFFICIENT_BUFFER and fills
  // needed. The upper-case path shows that records are found regardless of case.
  EXPECT_FALSE(GetFileSecurityW(u"C:\\_MELV", OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr, 0,
                                &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // A self-relative descriptor header alone is 20 bytes, so anything larger means owner and list
  // data follow it.
  ASSERT_GT(needed, 20u);
  std::vector<BYTE> back(needed);
  ASSERT_TRUE(GetFileSecurityW(u"c:\\_melv", OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, back.data(),
                               needed, &needed));
  PSID owner = nullptr;
  BOOL defaulted = TRUE, present = FALSE;
  ASSERT_TRUE(GetSecurityDescriptorOwner(back.data(), &owner, &defaulted));
  EXPECT_TRUE(EqualSid(owner, sid_of(Who::Administrators).data()));
  EXPECT_FALSE(defaulted);
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(back.data(), &present, &dacl, &defaulted));
  ASSERT_TRUE(present);
  ASSERT_NE(dacl, nullptr);
  // Exactly the one entry that was set comes back, with its type, flags, mask and group unchanged.
  ASSERT_EQ(dacl->AceCount, 1);
  void *entry = nullptr;
  ASSERT_TRUE(GetAce(dacl, 0, &entry));
  const auto *allowed = static_cast<const ACCESS_ALLOWED_ACE *>(entry);
  EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
  EXPECT_EQ(allowed->Header.AceFlags, kInheritAll);
  EXPECT_EQ(allowed->Mask, FILE_ALL_ACCESS);
  // SidStart is the first DWORD of the SID stored inside the entry, so its address is the SID. The
  // const_cast is there only because EqualSid takes a non-const pointer.
  EXPECT_TRUE(EqualSid(const_cast<DWORD *>(&allowed->SidStart), sid_of(Who::Everyone).data()));
  // Index 1 is past the single entry, so GetAce fails.
  EXPECT_FALSE(GetAce(dacl, 1, &entry));

  // Only the asked parts come back; an object without a record has none.
  ASSERT_TRUE(GetFileSecurityW(u"C:\\Windows", OWNER_SECURITY_INFORMATION, back.data(), needed, &needed));
  // C:\Windows has never had a descriptor set, so the owner asked for comes back null.
  ASSERT_TRUE(GetSecurityDescriptorOwner(back.data(), &owner, &defaulted));
  EXPECT_EQ(owner, nullptr);
  // A missing path reports ERROR_FILE_NOT_FOUND rather than an empty descriptor.
  EXPECT_FALSE(GetFileSecurityW(u"C:\\nothing", DACL_SECURITY_INFORMATION, back.data(), needed, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// With the Windows folder administrators-only, every change there is the
// administrator's; a folder below with its own list lets everyone write.
TEST_F(FileSecurity, AnAdministratorsOnlyFolderRefusesAStandardUsersChanges) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Windows\\open", nullptr));
  Descriptor admins(Who::Administrators, kInheritAll);
  Descriptor everyone(Who::Everyone, kInheritAll);
  // The Windows folder and everything it inherits to become administrators-only, while the open
  // folder's own list overrides that for itself and its contents.
  ASSERT_TRUE(SetFileSecurityW(u"C:\\Windows", DACL_SECURITY_INFORMATION, &admins.sd));
  ASSERT_TRUE(SetFileSecurityW(u"C:\\Windows\\open", DACL_SECURITY_INFORMATION, &everyone.sd));

  // A case holds a captureless lambda, stored as a plain function pointer, that tries one change
  // and returns its error code.
  struct Case {
    const char *change;
    DWORD (*run)();
  };
  const Case cases[] = {
      {"create a file", [] { return create_error(u"C:\\Windows\\new.ini"); }},
      {"write a file", [] { return create_error(u"C:\\Windows\\win.ini"); }},
      {"write an ini value", [] { return error_of(WritePrivateProfileStringW(u"a", u"k", u"2", u"C:\\Windows\\win.ini")); }},
      {"delete a file", [] { return error_of(DeleteFileW(u"C:\\Windows\\win.ini")); }},
      {"rename a file", [] { return error_of(MoveFileExW(u"C:\\Windows\\win.ini", u"C:\\Windows\\x.ini", 0)); }},
      {"move a file in", [] { return error_of(MoveFileExW(u"C:\\Windows\\open\\o.ini", u"C:\\Windows\\o.ini", 0)); }},
      {"make a folder", [] { return error_of(CreateDirectoryW(u"C:\\Windows\\sub", nullptr)); }},
      {"change attributes", [] { return error_of(SetFileAttributesW(u"C:\\Windows\\win.ini", FILE_ATTRIBUTE_HIDDEN)); }},
      {"change the list", [] {
         // No inheritance flags, so this would be win.ini's own list.
         Descriptor mine(Who::Everyone, 0);
         return error_of(SetFileSecurityW(u"C:\\Windows\\win.ini", DACL_SECURITY_INFORMATION, &mine.sd));
       }},
  };
  // The standard-user pass runs first and every change must fail. The administrator pass then
  // succeeds, deleting and renaming files, so each case is set up again first.
  for (const bool administrator : {false, true}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.change) + (administrator ? ", administrator" : ", standard user"));
      // Setup is done as administrator: win.ini and o.ini are rewritten, and o.ini is removed from
      // its move-in target, so each case starts from the same files.
      set_identity(true);
      ASSERT_TRUE(put_file(u"C:\\Windows\\win.ini", "[a]\nk=1\n"));
      ASSERT_TRUE(put_file(u"C:\\Windows\\open\\o.ini", "x"));
      // The result is ignored because the file is usually absent.
      DeleteFileW(u"C:\\Windows\\o.ini");
      set_identity(administrator);
      // ERROR_SUCCESS for the administrator and ERROR_ACCESS_DENIED for the standard user, for
      // every change in the table.
      EXPECT_EQ(c.run(), administrator ? static_cast<DWORD>(ERROR_SUCCESS) : static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
  }
  set_identity(false);
  EXPECT_EQ(get_file(u"C:\\Windows\\win.ini"), "[a]\nk=1\n") << "reading stays open to everyone";
  // The open folder's own list wins over the administrators-only entries inherited from
  // C:\Windows.
  EXPECT_EQ(create_error(u"C:\\Windows\\open\\mine.ini"), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(WritePrivateProfileStringW(u"a", u"k", u"3", u"C:\\Windows\\open\\mine.ini"));
  EXPECT_TRUE(CreateDirectoryW(u"C:\\Windows\\open\\deeper", nullptr));
  EXPECT_EQ(create_error(u"C:\\Windows\\open\\deeper\\inherited.ini"), static_cast<DWORD>(ERROR_SUCCESS))
      << "the open folder's entries are inherited below it";
  // Neither the file nor any folder above it has a list, so the change is allowed.
  EXPECT_EQ(create_error(u"C:\\elsewhere.ini"), static_cast<DWORD>(ERROR_SUCCESS)) << "no list up the tree";
}

// Inheritance by kind and depth: a folder takes the container entries, a
// file the object entries, and a no-propagate entry reaches one level only.
TEST_F(FileSecurity, InheritanceFollowsTheEntrysFlags) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Windows\\sub", nullptr));
  ASSERT_TRUE(put_file(u"C:\\Windows\\sub\\old.ini", "x"));
  constexpr DWORD kOk = ERROR_SUCCESS;
  constexpr DWORD kNo = ERROR_ACCESS_DENIED;
  struct Case {
    const char *name;
    DWORD flags;
    // Each expectation is ERROR_SUCCESS or ERROR_ACCESS_DENIED for a standard user writing with
    // create_error.
    DWORD create_in_sub;  // adding to the folder below
    DWORD write_in_sub;   // a file two levels below
    DWORD write_in_top;   // a file one level below
  };
  const Case cases[] = {
      {"no inheritance", 0, kNo, kNo, kNo},
      {"files only", OBJECT_INHERIT_ACE, kNo, kOk, kOk},
      {"folders only", CONTAINER_INHERIT_ACE, kOk, kNo, kNo},
      {"one level", kInheritAll | NO_PROPAGATE_INHERIT_ACE, kOk, kNo, kOk},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    set_identity(true);
    // Removing new.ini makes create_in_sub test a real creation, not a rewrite. The result is
    // ignored because the file may be absent.
    DeleteFileW(u"C:\\Windows\\sub\\new.ini");
    Descriptor everyone(Who::Everyone, c.flags);
    // The list is set as administrator, then the checks run as a standard user, so only the
    // inherited entries can grant access.
    ASSERT_TRUE(SetFileSecurityW(u"C:\\Windows", DACL_SECURITY_INFORMATION, &everyone.sd));
    set_identity(false);
    EXPECT_EQ(create_error(u"C:\\Windows\\sub\\new.ini"), c.create_in_sub);
    EXPECT_EQ(create_error(u"C:\\Windows\\sub\\old.ini"), c.write_in_sub);
    EXPECT_EQ(create_error(u"C:\\Windows\\win.ini"), c.write_in_top);
  }
}

TEST_F(FileSecurity, RecordsFollowRenamesAndGoWithDeletes) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\data", nullptr));
  ASSERT_TRUE(put_file(u"C:\\data\\a.ini", "a"));
  // The hidden mark is set alongside the list to show that renames carry attributes as well as
  // descriptors.
  ASSERT_TRUE(SetFileAttributesW(u"C:\\data\\a.ini", FILE_ATTRIBUTE_HIDDEN));
  Descriptor admins(Who::Administrators, 0);
  // Flags 0 keep this list on the file alone.
  ASSERT_TRUE(SetFileSecurityW(u"C:\\data\\a.ini", DACL_SECURITY_INFORMATION, &admins.sd));
  EXPECT_NE(GetFileAttributesW(u"C:\\data\\a.ini") & FILE_ATTRIBUTE_HIDDEN, 0u);

  ASSERT_TRUE(MoveFileExW(u"C:\\data\\a.ini", u"C:\\data\\b.ini", 0));
  EXPECT_NE(GetFileAttributesW(u"C:\\data\\b.ini") & FILE_ATTRIBUTE_HIDDEN, 0u);
  set_identity(false);
  EXPECT_EQ(create_error(u"C:\\data\\b.ini"), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << "the list moved along";
  // The list left with the rename, so a new file under the old name has none and may be written.
  EXPECT_EQ(create_error(u"C:\\data\\a.ini"), static_cast<DWORD>(ERROR_SUCCESS)) << "a new file of the old name";
  EXPECT_EQ(GetFileAttributesW(u"C:\\data\\a.ini") & FILE_ATTRIBUTE_HIDDEN, 0u);

  // A renamed folder takes the records of everything in it.
  set_identity(true);
  // Renaming the folder moves the record that b.ini took with it in the first rename.
  ASSERT_TRUE(MoveFileExW(u"C:\\data", u"C:\\moved", 0));
  set_identity(false);
  EXPECT_EQ(create_error(u"C:\\moved\\b.ini"), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  set_identity(true);
  ASSERT_TRUE(DeleteFileW(u"C:\\moved\\b.ini"));
  set_identity(false);
  // Deleting the file dropped its record, so a new file of the same name has neither the list nor
  // the hidden mark.
  EXPECT_EQ(create_error(u"C:\\moved\\b.ini"), static_cast<DWORD>(ERROR_SUCCESS)) << "the deleted file's list went";
  EXPECT_EQ(GetFileAttributesW(u"C:\\moved\\b.ini") & FILE_ATTRIBUTE_HIDDEN, 0u);
}

TEST_F(FileSecurity, DescriptorsGivenAtCreationApply) {
  Descriptor admins(Who::Administrators, kInheritAll);
  // lpSecurityDescriptor applies the descriptor at creation. Both objects are made under the
  // administrator identity from SetUp.
  SECURITY_ATTRIBUTES attributes{sizeof attributes, &admins.sd, FALSE};
  ASSERT_TRUE(CreateDirectoryW(u"C:\\locked", &attributes));
  HANDLE h = CreateFileW(u"C:\\lockedfile.ini", GENERIC_WRITE, 0, &attributes, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  set_identity(false);
  // The folder's entries inherit to files created inside it, so a standard user cannot create
  // x.ini there.
  EXPECT_EQ(create_error(u"C:\\locked\\x.ini"), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(create_error(u"C:\\lockedfile.ini"), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(FileSecurity, TheFaultRefusesTheChange) {
  Descriptor admins(Who::Administrators, kInheritAll);
  // Setting the fault to 1 makes SetFileSecurityW refuse; 0 turns it off again.
  PlatTestSetFault(PLAT_FAULT_FILE_SECURITY, 1);
  EXPECT_FALSE(SetFileSecurityW(u"C:\\Windows", DACL_SECURITY_INFORMATION, &admins.sd));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  PlatTestSetFault(PLAT_FAULT_FILE_SECURITY, 0);
  set_identity(false);
  // A standard user can still create a file, so the refused call stored no administrators-only
  // list.
  EXPECT_EQ(create_error(u"C:\\Windows\\x.ini"), static_cast<DWORD>(ERROR_SUCCESS)) << "nothing changed";
}

// A record with a second name (a hard link) or a link in its place is
// replaced whole by the next change, never written through: what it
// reaches lies out of the root.
TEST_F(FileSecurity, ARecordThatIsALinkIsReplacedNotWrittenThrough) {
  namespace fs = std::filesystem;
  // Each case puts a different kind of host link at the record's place, pointing at a copy of the
  // record outside the record tree.
  const struct {
    const char *what;
    void (*link)(const fs::path &to, const fs::path &at);
  } cases[] = {
      {"a hard link", [](const fs::path &to, const fs::path &at) { fs::create_hard_link(to, at); }},
      {"a link", [](const fs::path &to, const fs::path &at) { fs::create_symlink(to, at); }},
  };
  ASSERT_TRUE(CreateDirectoryW(u"C:\\_melv", nullptr));
  Descriptor everyone(Who::Everyone, kInheritAll, true);
  Descriptor admins(Who::Administrators, kInheritAll, true);
  // The record for C:\_melv sits under the root's security tree, at the upper-cased path.
  const fs::path record = melv::test::root() / "security/drives/C/_MELV/@sd";
  const fs::path outside = melv::test::root() / "outside-record";
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Setting the everyone list writes the record, and its bytes are kept for comparison.
    ASSERT_TRUE(SetFileSecurityW(u"C:\\_melv", DACL_SECURITY_INFORMATION, &everyone.sd));
    const std::string kept = melv::test::read_file(record);
    ASSERT_FALSE(kept.empty());
    fs::remove(outside);
    // write_file takes a path relative to the root, the same place as outside.
    melv::test::write_file("outside-record", kept);
    fs::remove(record);
    c.link(outside, record);
    // This change must replace the link itself rather than write through to the file the link
    // reaches.
    ASSERT_TRUE(SetFileSecurityW(u"C:\\_melv", DACL_SECURITY_INFORMATION, &admins.sd));
    // The outside copy still holds the earlier record, so nothing was written through the link.
    EXPECT_EQ(melv::test::read_file(outside), kept);
    struct stat st {};
    // lstat does not follow links, so it reports the record itself: a regular file with one name.
    ASSERT_EQ(::lstat(record.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_nlink, 1u);
    // The record now holds the administrators-only descriptor, not the kept bytes.
    EXPECT_NE(melv::test::read_file(record), kept);
  }
}

TEST_F(FileSecurity, AFolderLinkIsRemovedAsItself) {
  namespace fs = std::filesystem;
  ASSERT_TRUE(CreateDirectoryW(u"C:\\target", nullptr));
  ASSERT_TRUE(put_file(u"C:\\target\\keep.txt", "keep"));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\tree", nullptr));
  // A host directory link made inside the tree, reached through host_path, which maps a drive path
  // to a host path.
  fs::create_directory_symlink(melv::test::host_path(u"C:\\target"), melv::test::host_path(u"C:\\tree") / "link");
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW(u"C:\\tree\\link", &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  FindClose(find);
  // The layer reports the link as a folder that is also a reparse point.
  EXPECT_EQ(found.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY),
            FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY);
  // Only the link goes; the folder it reaches and its file are left in place.
  EXPECT_TRUE(RemoveDirectoryW(u"C:\\tree\\link"));
  EXPECT_EQ(GetFileAttributesW(u"C:\\tree\\link"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(get_file(u"C:\\target\\keep.txt"), "keep");
}

// ---- shell32 and ole32 ------------------------------------------------------

struct KnownFolder {
  // Both modules are loaded through the layer as the members are built, before the constructor
  // body looks up their functions.
  HMODULE shell = LoadLibraryW(u"shell32.dll");
  HMODULE ole = LoadLibraryW(u"ole32.dll");
  PFN_SHGetKnownFolderPath get = nullptr;
  PFN_CoTaskMemFree release = nullptr;
  KnownFolder() {
    get = reinterpret_cast<PFN_SHGetKnownFolderPath>(GetProcAddress(shell, "SHGetKnownFolderPath"));
    release = reinterpret_cast<PFN_CoTaskMemFree>(GetProcAddress(ole, "CoTaskMemFree"));
  }
  // Frees the modules in the reverse order of loading.
  ~KnownFolder() {
    FreeLibrary(ole);
    FreeLibrary(shell);
  }
};

TEST(KnownFolders, LocalAppDataLowOfTheUserInABlockCoTaskMemFreeFrees) {
  // A standard user, whose configured user name appears in the folder path.
  set_identity(false);
  KnownFolder k;
  ASSERT_NE(k.get, nullptr);
  ASSERT_NE(k.release, nullptr);
  // The number of blocks still allocated is compared after the free, to show that CoTaskMemFree
  // released the path the call returned.
  const LONG blocks = PlatTestLiveBlocks();
  LPWSTR path = nullptr;
  ASSERT_EQ(k.get(&FOLDERID_LocalAppDataLow, 0, nullptr, &path), S_OK);
  EXPECT_EQ(std::u16string(path), u"C:\\Users\\alice\\AppData\\LocalLow");
  k.release(path);
  // Freeing null must be harmless and must leave the block count unchanged.
  k.release(nullptr);
  EXPECT_EQ(PlatTestLiveBlocks(), blocks);

  // An ID that matches no folder the layer knows.
  const KNOWNFOLDERID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  struct Case {
    const char *name;
    REFKNOWNFOLDERID id;
    DWORD flags;
    HANDLE token;
    HRESULT answer;
  };
  const Case cases[] = {
      {"unknown folder", &other, 0, nullptr, E_INVALIDARG},
      {"flags", &FOLDERID_LocalAppDataLow, 0x8000, nullptr, E_INVALIDARG},
      {"no token", &FOLDERID_LocalAppDataLow, 0, reinterpret_cast<HANDLE>(0x1234), E_HANDLE},
  };
  for (const Case &c : cases) {
    // path is pointed at itself so it is non-null, and the check below shows that every failing
    // call sets it to null.
    path = reinterpret_cast<LPWSTR>(&path);
    EXPECT_EQ(k.get(c.id, c.flags, c.token, &path), c.answer) << c.name;
    EXPECT_EQ(path, nullptr) << c.name;
  }
  // The fault's value is the HRESULT the call then returns.
  PlatTestSetFault(PLAT_FAULT_SHELL_KNOWN_FOLDER, static_cast<LONG>(E_FAIL));
  EXPECT_EQ(k.get(&FOLDERID_LocalAppDataLow, 0, nullptr, &path), E_FAIL);
  EXPECT_EQ(path, nullptr);
}

}  // namespace file_security_test
}  // namespace
