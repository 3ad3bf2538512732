// Descriptors of files and folders: the record store beside the state
// root's files, the checks the file calls make, and SetFileSecurityW,
// GetFileSecurityW and the descriptor readers.
#include "file_security.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "access_lists.hpp"
#include "files/host_files.hpp"
#include "plat/errors.h"
#include "plat/files.h"
#include "stores/platform_ini.hpp"
#include "system/test_controls.hpp"
#include "tokens.hpp"
#include "text/unicode.hpp"

namespace plat {

// Used here only to test whether the store folder exists.
bool uncounted_exists(const char *path);  // fs_calls.cpp

namespace {

// The record file inside each object's folder. forget_security unlinks files of this name and
// descends into every other entry.
constexpr char kRecordName[] = "@sd";  // never a folded (upper-case) part
// The first word of every record; parse_record treats bytes that start otherwise as no record.
constexpr uint32_t kMagic = 0x3144534Du;  // "MSD1"
constexpr uint32_t kHasOwner = 0x1;
// kDaclPresent alone means the dacl bytes are the list. With kDaclNull as well it means a NULL
// DACL, which grants everything and keeps no bytes.
constexpr uint32_t kDaclPresent = 0x2;
constexpr uint32_t kDaclNull = 0x4;
// Only these attribute bits are stored and returned; keep_attributes drops any others.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

GENERIC_MAPPING file_mapping() {
  // The platform's file rights behind the generic ones.
  return GENERIC_MAPPING{0x120089u, 0x120116u, 0x1200A0u, FILE_ALL_ACCESS};
}

// One object's stored security: k* flags, kept attributes, owner SID bytes and DACL bytes.
// serialize_record writes them in this order.
struct Record {
  uint32_t flags = 0;
  DWORD attributes = 0;
  std::vector<BYTE> owner;
  std::vector<BYTE> dacl;
};

// The store follows state_root(), so a different root means a different store, which store_present
// checks afresh.
std::string store_root() { return state_root() + "/security"; }

// A store, once made, stays for the root's life: the last root seen with
// one needs no look. (A root removed with its store only makes the record
// reads find nothing.)
thread_local std::string root_with_store;

// Every check and record read starts here: with no store folder, no object has a record and all
// checks allow. Only a positive answer is cached, so a store made later is seen on the next call.
bool store_present() {
  std::string root = store_root();
  if (root == root_with_store) return true;
  if (!uncounted_exists(root.c_str())) return false;
  root_with_store = std::move(root);
  return true;
}

// Record folders are keyed by drive letter, or by folded server and share, then by each part in
// upper case, so names differing only in case share one record. Example: parts "a","b" end in
// /A/B.
std::string record_folder(const PlatformPath &path) {
  std::string out = store_root();
  if (path.kind == PlatformPath::Kind::Drive) {
    out += "/drives/";
    out += static_cast<char>(path.drive);
  } else {
    out += "/unc/";
    out += utf16_to_utf8(fold_upper(path.server));
    out += '/';
    out += utf16_to_utf8(fold_upper(path.share));
  }
  for (const auto &part : path.parts) {
    out += '/';
    out += utf16_to_utf8(fold_upper(part));
  }
  return out;
}

// Writes the value's bytes in host byte order, the order take32 reads them back in.
void put32(std::string &out, uint32_t v) { out.append(reinterpret_cast<const char *>(&v), sizeof v); }

bool take32(const std::string &in, size_t &at, uint32_t &v) {
  // Fails when fewer than 4 bytes remain. The second test catches an `at` past the end, where the
  // unsigned subtraction would wrap.
  if (in.size() - at < sizeof v || at > in.size()) return false;
  std::memcpy(&v, in.data() + at, sizeof v);
  at += sizeof v;
  return true;
}

// A length-prefixed field: a 32-bit count, then that many bytes. A count longer than what remains
// fails the whole parse.
bool take_bytes(const std::string &in, size_t &at, std::vector<BYTE> &out) {
  uint32_t n = 0;
  if (!take32(in, at, n) || in.size() - at < n) return false;
  out.assign(in.begin() + static_cast<std::ptrdiff_t>(at), in.begin() + static_cast<std::ptrdiff_t>(at + n));
  at += n;
  return true;
}

// A record's bytes as kept; nullopt for bytes that do not hold what they
// say (counted as no record).
std::optional<Record> parse_record(const std::string &bytes) {
  // Owner and DACL bytes are validated only when their flags say they are in use.
  Record r;
  size_t at = 0;
  uint32_t magic = 0, attributes = 0;
  if (!take32(bytes, at, magic) || magic != kMagic || !take32(bytes, at, r.flags) || !take32(bytes, at, attributes) ||
      !take_bytes(bytes, at, r.owner) || !take_bytes(bytes, at, r.dacl))
    return std::nullopt;
  r.attributes = attributes;
  if ((r.flags & kHasOwner) && sid_size(r.owner.data(), r.owner.size()) == 0) return std::nullopt;
  // The size test comes first so that read_acl never reads an ACL header from fewer bytes than a
  // header takes.
  if ((r.flags & kDaclPresent) && !(r.flags & kDaclNull) &&
      (r.dacl.size() < sizeof(ACL) || !read_acl(reinterpret_cast<const ACL *>(r.dacl.data()), nullptr, nullptr)))
    return std::nullopt;
  return r;
}

std::string serialize_record(const Record &r) {
  std::string bytes;
  put32(bytes, kMagic);
  put32(bytes, r.flags);
  put32(bytes, r.attributes);
  put32(bytes, static_cast<uint32_t>(r.owner.size()));
  bytes.append(r.owner.begin(), r.owner.end());
  put32(bytes, static_cast<uint32_t>(r.dacl.size()));
  bytes.append(r.dacl.begin(), r.dacl.end());
  return bytes;
}

// A file that cannot be opened or read, or whose bytes fail to parse, reads as no record; callers
// cannot tell a missing record from a damaged one.
std::optional<Record> read_record(const PlatformPath &path) {
  const std::string file = record_folder(path) + "/" + kRecordName;
  DWORD ignored = 0;
  const int fd = open_for_reading(file, ERROR_FILE_NOT_FOUND, ignored);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  const bool read = read_whole(fd, bytes);
  ::close(fd);
  return read ? parse_record(bytes) : std::nullopt;
}

// Reads the object's record (none: an empty one), lets `edit` change it and
// writes it back in place, only when it changed: emptying a file and
// writing it again makes the host flush it at the close, which would make
// securing a folder of many files wait on the disk. A record that is not
// its own single-named file (a link, a second name, a FIFO in its place)
// is replaced whole instead, never written through.
template <typename Edit>
bool update_record(const PlatformPath &path, Edit edit) {
  const std::string folder = record_folder(path);
  const std::string file = folder + "/" + kRecordName;
  // O_NOFOLLOW makes a symlink fail rather than be followed, O_NONBLOCK keeps a FIFO from holding
  // up the open, and O_CREAT makes a missing record.
  constexpr int kFlags = O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  int fd = ::open(file.c_str(), kFlags, kOwnerFileMode);
  // A missing folder chain is created once and the open retried; other failures are sorted out
  // below.
  if (fd < 0 && errno == ENOENT) {
    make_host_folders(folder);
    fd = ::open(file.c_str(), kFlags, kOwnerFileMode);
  }
  struct stat st {};
  // A file that is not regular or has a second link goes to the replace path, as does an open
  // refused for a link, folder or special file. Any other open failure ends the update with false.
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink > 1)) {
    ::close(fd);
    fd = -1;
  } else if (fd < 0 && errno != ELOOP && errno != EISDIR && errno != ENXIO) {
    return false;
  }
  std::string old;
  // On the replace path the old bytes only seed the edit; if they cannot be read, the edit starts
  // from an empty record.
  if (fd < 0) {
    DWORD ignored = 0;
    if (const int read_fd = open_for_reading(file, ERROR_FILE_NOT_FOUND, ignored); read_fd >= 0) {
      if (!read_whole(read_fd, old)) old.clear();
      ::close(read_fd);
    }
  } else {
    set_owner_file_mode(fd);
    if (!read_whole(fd, old)) {
      ::close(fd);
      return false;
    }
  }
  // Bytes that do not parse count as no record, so the edit starts empty and the write replaces
  // them.
  Record r = parse_record(old).value_or(Record{});
  edit(r);
  const std::string bytes = serialize_record(r);
  bool ok = true;
  if (fd < 0) {
    DWORD error = 0;
    ok = replace_file(
        file, [&bytes](int out, DWORD &) { return write_all(out, bytes.data(), bytes.size()); }, error, nullptr,
        false);
  } else if (bytes != old) {
    ok = ::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
    // The new bytes go over the start, then the file is cut if it shrank, so no tail of the older
    // record remains. Example: old 40 bytes, new 32: write 32 at offset 0, then truncate to 32.
    if (ok && old.size() > bytes.size()) ok = ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
  }
  if (fd >= 0) ::close(fd);
  return ok;
}

// The entries that decide for an object: its own DACL, else the inheritable
// entries of the nearest folder above that has one. nullopt: everything is
// granted (no DACL up the tree, or a NULL one).
struct Effective {
  Record holder;  // keeps the bytes the views point into
  std::vector<AceView> entries;
};

// The object's own DACL wins outright. Otherwise folders above are read nearest first, and the
// first with a DACL decides. If none of its entries are inheritable, the list is empty and nothing
// is granted.
std::optional<Effective> effective_dacl(const PlatformPath &path, bool folder) {
  if (auto own = read_record(path); own && (own->flags & kDaclPresent)) {
    if (own->flags & kDaclNull) return std::nullopt;
    Effective e{std::move(*own), {}};
    // parse_record already validated this list, so read_acl's result is not checked.
    read_acl(reinterpret_cast<const ACL *>(e.holder.dacl.data()), &e.entries, nullptr);
    return e;
  }
  PlatformPath above = path;
  // depth counts levels up from the object: 1 is the direct parent.
  for (size_t depth = 1; !above.parts.empty(); ++depth) {
    above.parts.pop_back();
    auto record = read_record(above);
    if (!record || !(record->flags & kDaclPresent)) continue;
    if (record->flags & kDaclNull) return std::nullopt;
    Effective e{std::move(*record), {}};
    std::vector<AceView> all;
    read_acl(reinterpret_cast<const ACL *>(e.holder.dacl.data()), &all, nullptr);
    // Files take entries marked for objects; folders take those marked for containers.
    const BYTE inherits = folder ? CONTAINER_INHERIT_ACE : OBJECT_INHERIT_ACE;
    for (AceView entry : all) {
      if ((entry.flags & inherits) == 0) continue;
      // A no-propagate entry reaches only direct children and is dropped from depth 2 on.
      if ((entry.flags & NO_PROPAGATE_INHERIT_ACE) != 0 && depth > 1) continue;
      // Inherit-only is cleared because the entry applies to the object it is passed to, and
      // granted_by skips inherit-only entries.
      entry.flags = static_cast<BYTE>(entry.flags & ~INHERIT_ONLY_ACE);
      e.entries.push_back(entry);
    }
    return e;
  }
  return std::nullopt;
}

bool deny(DWORD &error) {
  error = ERROR_ACCESS_DENIED;
  return false;
}

bool folder_of_path(const PlatformPath &path, PlatformPath &out) {
  if (path.parts.empty()) return false;
  out = path;
  out.parts.pop_back();
  return true;
}

}  // namespace

// Returns true to allow; a refusal sets ERROR_ACCESS_DENIED. An empty request, no store or no
// effective DACL each allow. Otherwise every wanted bit must be granted by the early-stopping
// walk.
bool may_access(const PlatformPath &path, bool folder, ACCESS_MASK wanted, DWORD &error) {
  if (wanted == 0 || !store_present()) return true;
  const Identity who = thread_identity();
  // Administrators may always change descriptors, so none locks them out.
  if (who.administrator) wanted &= ~(WRITE_DAC | WRITE_OWNER | READ_CONTROL);
  if (wanted == 0) return true;
  const auto effective = effective_dacl(path, folder);
  if (!effective) return true;
  GENERIC_MAPPING mapping = file_mapping();
  const ACCESS_MASK granted = granted_by(effective->entries, who.administrator, wanted, false, &mapping);
  return (wanted & ~granted) == 0 ? true : deny(error);
}

// Creating needs the add-file or add-subfolder right on the holding folder, checked as that
// folder's own access. A path with no parts has no holding folder and is allowed.
bool may_create(const PlatformPath &path, bool folder, DWORD &error) {
  PlatformPath holder;
  if (!store_present() || !folder_of_path(path, holder)) return true;
  return may_access(holder, true, folder ? FILE_ADD_SUBDIRECTORY : FILE_ADD_FILE, error);
}

// DELETE on the object or delete-child on its folder is enough. Both checks' own errors are
// discarded, and error is set only when both refuse.
bool may_delete(const PlatformPath &path, bool folder, DWORD &error) {
  if (!store_present()) return true;
  DWORD ignored = 0;
  if (may_access(path, folder, DELETE, ignored)) return true;
  PlatformPath holder;
  if (folder_of_path(path, holder) && may_access(holder, true, FILE_DELETE_CHILD, ignored)) return true;
  return deny(error);
}

// Moves the whole record folder, with the records of everything below it, after clearing records
// at the target. A source without records does nothing. The rename's result is ignored, so a
// failed move leaves the target with none.
void move_security(const PlatformPath &from, const PlatformPath &to) {
  if (!store_present()) return;
  const std::string source = record_folder(from), target = record_folder(to);
  if (source == target) return;
  forget_security(to);
  struct stat st {};
  if (::stat(source.c_str(), &st) != 0) return;
  // Only the target's parent chain is made; rename creates the last part.
  make_host_folders(target.substr(0, target.rfind('/')));
  (void)::rename(source.c_str(), target.c_str());
}

void forget_security(const PlatformPath &path) {
  if (!store_present()) return;
  const std::string folder = record_folder(path);
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return;
  // Records of what lay below go too: the objects are gone.
  std::vector<std::string> pending{folder}, order;
  // Depth-first: each folder is listed, its record file unlinked and other entries queued. `order`
  // holds parents before children.
  while (!pending.empty()) {
    std::string at = pending.back();
    pending.pop_back();
    order.push_back(at);
    if (DIR *d = ::opendir(at.c_str())) {
      while (const dirent *e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (name == kRecordName) {
          ::unlink((at + "/" + name).c_str());
        } else {
          pending.push_back(at + "/" + name);
        }
      }
      ::closedir(d);
    }
  }
  // Removing in reverse order lets each rmdir see its subfolders already gone; results are
  // ignored.
  for (auto it = order.rbegin(); it != order.rend(); ++it) ::rmdir(it->c_str());
}

// Runs as an object is created. A null or invalid descriptor leaves no own record, so folders
// above decide through inheritance.
void apply_creation_security(const PlatformPath &path, const SECURITY_ATTRIBUTES *attributes) {
  forget_security(path);  // a record left by an object of the same name
  if (attributes == nullptr || attributes->lpSecurityDescriptor == nullptr) return;
  DescriptorView view;
  if (!read_descriptor(attributes->lpSecurityDescriptor, view)) return;
  Record r;
  if (view.owner != nullptr) {
    const size_t n = sid_size(view.owner);
    r.owner.assign(static_cast<const BYTE *>(view.owner), static_cast<const BYTE *>(view.owner) + n);
    r.flags |= kHasOwner;
  }
  if (view.dacl_present) {
    r.flags |= kDaclPresent;
    if (view.dacl == nullptr) {
      r.flags |= kDaclNull;
    } else {
      const auto *bytes = reinterpret_cast<const BYTE *>(view.dacl);
      // The list is copied up to its declared AclSize, including any unused space after the last
      // entry.
      r.dacl.assign(bytes, bytes + view.dacl->AclSize);
    }
  }
  // A descriptor with neither owner nor present DACL writes no record; the write's result is
  // ignored.
  if (r.flags != 0) update_record(path, [&r](Record &kept) { kept = r; });
}

// No store or no record means no kept attributes: 0.
DWORD kept_attributes(const PlatformPath &path) {
  if (!store_present()) return 0;
  const auto r = read_record(path);
  return r ? (r->attributes & kKeptAttributes) : 0;
}

void keep_attributes(const PlatformPath &path, DWORD attributes) {
  attributes &= kKeptAttributes;
  // Clearing attributes on an object with no record does nothing, so a zero value creates no
  // record.
  if (attributes == 0 && !read_record(path)) return;
  update_record(path, [attributes](Record &r) { r.attributes = attributes; });
}

}  // namespace plat

namespace {

BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

BOOL done() {
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// An existing object's path and whether it is a folder.
bool map_object(LPCWSTR name, plat::PlatformPath &path, bool &folder, DWORD &error) {
  plat::HostPath host;
  if (!plat::map_path(name, path, host, error)) return false;
  // A stat is made when map_path found the object without filling its status, because the folder
  // test needs the mode.
  if (host.exists && !host.have_stat) host.have_stat = ::stat(host.host.c_str(), &host.st) == 0;
  if (!host.exists || !host.have_stat) {
    error = host.missing_error();
    return false;
  }
  folder = S_ISDIR(host.st.st_mode);
  return true;
}

// The control word sits at offset 2 in both absolute and self-relative forms, so the defaulted
// flags are read without knowing the form.
WORD control_of(const void *descriptor) {
  WORD control = 0;
  std::memcpy(&control, static_cast<const BYTE *>(descriptor) + 2, sizeof control);
  return control;
}

}  // namespace

extern "C" {

// Accepts owner and DACL information only; the descriptor's group is never stored. WRITE_OWNER or
// WRITE_DAC is checked through may_access before anything is written.
PLATAPI BOOL WINAPI SetFileSecurityW(LPCWSTR lpFileName, SECURITY_INFORMATION SecurityInformation,
                                     PSECURITY_DESCRIPTOR pSecurityDescriptor) {
  // When this fault control is set, the call fails with ERROR_ACCESS_DENIED before any other
  // check.
  if (plat::fault(PLAT_FAULT_FILE_SECURITY) != 0) return fail(ERROR_ACCESS_DENIED);
  constexpr SECURITY_INFORMATION kKnown = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  if ((SecurityInformation & ~kKnown) != 0 || SecurityInformation == 0) return fail(ERROR_INVALID_PARAMETER);
  plat::DescriptorView view;
  if (pSecurityDescriptor == nullptr || !plat::read_descriptor(pSecurityDescriptor, view))
    return fail(ERROR_INVALID_SECURITY_DESCR);
  const bool owner = (SecurityInformation & OWNER_SECURITY_INFORMATION) != 0;
  const bool dacl = (SecurityInformation & DACL_SECURITY_INFORMATION) != 0;
  // Setting the owner needs an owner in the descriptor. A DACL request accepts any descriptor, and
  // an absent DACL removes the stored one.
  if (owner && view.owner == nullptr) return fail(ERROR_INVALID_OWNER);
  plat::PlatformPath path;
  bool folder = false;
  DWORD error = 0;
  if (!map_object(lpFileName, path, folder, error)) return fail(error);
  const ACCESS_MASK wanted = (owner ? WRITE_OWNER : 0) | (dacl ? WRITE_DAC : 0);
  if (!plat::may_access(path, folder, wanted, error)) return fail(error);
  // Owner and DACL are replaced independently; the parts not requested, and the kept attributes,
  // stay as stored.
  const bool written = plat::update_record(path, [&](plat::Record &r) {
    if (owner) {
      const size_t n = plat::sid_size(view.owner);
      r.owner.assign(static_cast<const BYTE *>(view.owner), static_cast<const BYTE *>(view.owner) + n);
      r.flags |= plat::kHasOwner;
    }
    if (!dacl) return;
    // DACL state is cleared first, so a descriptor without SE_DACL_PRESENT leaves no own DACL and
    // inheritance applies again.
    r.flags &= ~(plat::kDaclPresent | plat::kDaclNull);
    r.dacl.clear();
    if (!view.dacl_present) return;
    r.flags |= plat::kDaclPresent;
    if (view.dacl == nullptr) {
      r.flags |= plat::kDaclNull;
    } else {
      const auto *bytes = reinterpret_cast<const BYTE *>(view.dacl);
      r.dacl.assign(bytes, bytes + view.dacl->AclSize);
    }
  });
  // A failed store write is reported as access denied.
  if (!written) return fail(ERROR_ACCESS_DENIED);
  return done();
}

// Builds a self-relative descriptor: header, then owner, then DACL at a 4-byte aligned offset.
// Parts not requested or not recorded are absent, and no group is ever returned.
PLATAPI BOOL WINAPI GetFileSecurityW(LPCWSTR lpFileName, SECURITY_INFORMATION RequestedInformation,
                                     PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD nLength,
                                     LPDWORD lpnLengthNeeded) {
  if (lpnLengthNeeded == nullptr) return fail(ERROR_INVALID_PARAMETER);
  plat::PlatformPath path;
  bool folder = false;
  DWORD error = 0;
  if (!map_object(lpFileName, path, folder, error)) return fail(error);
  const auto kept = plat::store_present() ? plat::read_record(path) : std::nullopt;
  const plat::Record r = kept ? *kept : plat::Record{};
  const bool owner = (RequestedInformation & OWNER_SECURITY_INFORMATION) != 0 && (r.flags & plat::kHasOwner);
  const bool dacl = (RequestedInformation & DACL_SECURITY_INFORMATION) != 0 && (r.flags & plat::kDaclPresent);
  SECURITY_DESCRIPTOR_RELATIVE header{};
  header.Revision = SECURITY_DESCRIPTOR_REVISION;
  header.Control = SE_SELF_RELATIVE | (dacl ? SE_DACL_PRESENT : 0);
  DWORD size = sizeof header;
  if (owner) {
    header.Owner = size;
    size += static_cast<DWORD>(r.owner.size());
  }
  // A NULL DACL sets SE_DACL_PRESENT with a zero Dacl offset, which read_descriptor reads back as
  // present with no list.
  const bool dacl_bytes = dacl && !(r.flags & plat::kDaclNull);
  if (dacl_bytes) {
    // Example: a 20-byte header and a 12-byte owner give 32, already aligned, so the DACL starts
    // at 32.
    size = (size + 3u) & ~3u;
    header.Dacl = size;
    size += static_cast<DWORD>(r.dacl.size());
  }
  *lpnLengthNeeded = size;
  // The needed length is reported before the size test, so a call with a null buffer learns the
  // size.
  if (pSecurityDescriptor == nullptr || nLength < size) return fail(ERROR_INSUFFICIENT_BUFFER);
  auto *out = static_cast<BYTE *>(pSecurityDescriptor);
  // Alignment padding is zeroed along with everything else.
  std::memset(out, 0, size);
  std::memcpy(out, &header, sizeof header);
  if (owner) std::memcpy(out + header.Owner, r.owner.data(), r.owner.size());
  if (dacl_bytes) std::memcpy(out + header.Dacl, r.dacl.data(), r.dacl.size());
  return done();
}

// Returns a pointer into the caller's descriptor, not a copy; the pointer is null when the
// descriptor has no owner.
PLATAPI BOOL WINAPI GetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSID *pOwner,
                                               LPBOOL lpbOwnerDefaulted) {
  plat::DescriptorView view;
  if (pOwner == nullptr || lpbOwnerDefaulted == nullptr) return fail(ERROR_INVALID_PARAMETER);
  if (pSecurityDescriptor == nullptr || !plat::read_descriptor(pSecurityDescriptor, view))
    return fail(ERROR_INVALID_SECURITY_DESCR);
  *pOwner = const_cast<PSID>(view.owner);
  *lpbOwnerDefaulted = (control_of(pSecurityDescriptor) & SE_OWNER_DEFAULTED) ? TRUE : FALSE;
  return done();
}

// A present but NULL DACL gives TRUE with a null list pointer, as in read_descriptor's view.
PLATAPI BOOL WINAPI GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, LPBOOL lpbDaclPresent,
                                              PACL *pDacl, LPBOOL lpbDaclDefaulted) {
  plat::DescriptorView view;
  if (lpbDaclPresent == nullptr || pDacl == nullptr || lpbDaclDefaulted == nullptr)
    return fail(ERROR_INVALID_PARAMETER);
  if (pSecurityDescriptor == nullptr || !plat::read_descriptor(pSecurityDescriptor, view))
    return fail(ERROR_INVALID_SECURITY_DESCR);
  *lpbDaclPresent = view.dacl_present ? TRUE : FALSE;
  *pDacl = view.dacl_present ? const_cast<PACL>(view.dacl) : nullptr;
  *lpbDaclDefaulted = (control_of(pSecurityDescriptor) & SE_DACL_DEFAULTED) ? TRUE : FALSE;
  return done();
}

// The list is validated whole first, so stepping by each entry's size stays inside it; the result
// points into the caller's list.
PLATAPI BOOL WINAPI GetAce(PACL pAcl, DWORD dwAceIndex, LPVOID *pAce) {
  if (pAce == nullptr) return fail(ERROR_INVALID_PARAMETER);
  if (pAcl == nullptr || !plat::read_acl(pAcl, nullptr, nullptr)) return fail(ERROR_INVALID_ACL);
  if (dwAceIndex >= pAcl->AceCount) return fail(ERROR_INVALID_PARAMETER);
  auto *at = reinterpret_cast<BYTE *>(pAcl) + sizeof(ACL);
  for (DWORD i = 0; i < dwAceIndex; ++i) {
    WORD size = 0;
    std::memcpy(&size, at + 2, sizeof size);
    at += size;
  }
  *pAce = at;
  return done();
}

}  // extern "C"
