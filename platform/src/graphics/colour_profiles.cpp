// Colour profiles: OpenColorProfileW and CloseColorProfile, the checks an
// outside profile must pass, and the standard sRGB profile.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "colour.hpp"
#include "files/host_files.hpp"
#include "files/paths.hpp"
#include "plat/errors.h"
#include "plat/files.h"
#include "plat/handles.h"
#include "stores/platform_ini.hpp"
#include "text/unicode.hpp"

namespace plat::colour {

namespace {

// Upper bound of a profile's size, 32 MiB. File reads and the whole-profile check both use it, and
// OpenColorProfileW checks memory buffers against the same value.
constexpr size_t kMaxProfile = 32u << 20;
constexpr size_t kHeaderSize = 132;  // the header and the tag count
constexpr const char *kDefaultSrgb = "/usr/share/color/icc/sRGB.icc";

// Log handler installed on the context, so LittleCMS errors are never printed and show only as
// null results.
void silent(cmsContext, cmsUInt32Number, const char *) {}

HANDLE fail_handle(DWORD error) {
  SetLastError(error);
  return nullptr;
}

// Reads four bytes at an offset as a big-endian number, the byte order of ICC header fields; e.g.
// 00 00 01 F4 gives 500. The caller must keep at + 4 within the bytes.
uint32_t big_endian32(const std::string &bytes, size_t at) {
  const auto *p = reinterpret_cast<const unsigned char *>(bytes.data() + at);
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Reads a host file whole. The open call's wrong-type and too-large errors become
// ERROR_INVALID_PROFILE, so the caller sees a profile error instead of a file error.
bool read_host(const std::string &host, std::string &bytes, DWORD &error) {
  const int fd = open_for_reading(host, ERROR_FILE_NOT_FOUND, error);
  if (fd < 0) {
    if (error == ERROR_BAD_FILE_TYPE || error == ERROR_FILE_TOO_LARGE) error = ERROR_INVALID_PROFILE;
    return false;
  }
  struct stat st {};
  // A file whose size cannot be read is treated as too large.
  const bool small = ::fstat(fd, &st) == 0 && static_cast<size_t>(st.st_size) <= kMaxProfile;
  const bool read = small && read_whole(fd, bytes);
  ::close(fd);
  // Only a failed read of a file of allowed size is a read fault.
  if (!read) error = small ? ERROR_READ_FAULT : ERROR_INVALID_PROFILE;
  return read;
}

// The header and the tag table of a whole profile: its size within the
// bytes, the signature, every tag inside the profile.
bool well_formed(const std::string &bytes) {
  if (bytes.size() < kHeaderSize || bytes.size() > kMaxProfile) return false;
  // The declared size may be smaller than the bytes held; only that many are later given to
  // LittleCMS.
  const uint64_t size = big_endian32(bytes, 0);
  // Byte 36 of an ICC header holds the 'acsp' signature.
  if (size > bytes.size() || size < kHeaderSize || std::memcmp(bytes.data() + 36, "acsp", 4) != 0) return false;
  // Values are kept in 64 bits so that sums cannot wrap; e.g. offset 0xFFFFFFF0 plus length 0x20
  // is 0x100000010, above any allowed size.
  const uint64_t tags = big_endian32(bytes, 128);
  // Each tag table entry is 12 bytes. With 10 tags the table ends at 132 + 120 = 252, which must
  // not pass the declared size.
  if (kHeaderSize + tags * 12 > size) return false;
  for (uint64_t i = 0; i < tags; ++i) {
    // The tag's offset is at byte 4 of its entry, and its length is at byte 8.
    const uint64_t offset = big_endian32(bytes, kHeaderSize + i * 12 + 4);
    const uint64_t length = big_endian32(bytes, kHeaderSize + i * 12 + 8);
    if (offset < kHeaderSize || offset + length > size) return false;
  }
  return true;
}

}  // namespace

// Made once, on first use, by the static initialiser and never deleted; every THR call of the
// layer passes it.
cmsContext context() {
  static const cmsContext made = [] {
    cmsContext c = cmsCreateContext(nullptr, nullptr);
    cmsSetLogErrorHandlerTHR(c, silent);
    return c;
  }();
  return made;
}

std::mutex &lock() {
  static std::mutex m;
  return m;
}

// A null profile gives an empty pointer, so a failed open can be wrapped directly. The deleter
// takes the lock, so the last owner must not be released while the lock is held.
ProfilePtr own_profile(cmsHPROFILE profile) {
  if (profile == nullptr) return nullptr;
  return ProfilePtr(profile, [](void *p) {
    std::lock_guard<std::mutex> guard(lock());
    cmsCloseProfile(p);
  });
}

// Returns 0 for any space but gray, RGB or CMYK. profile_from_bytes rejects those, so every
// profile it returns has a nonzero format.
cmsUInt32Number format16(cmsHPROFILE profile) {
  switch (cmsGetColorSpace(profile)) {
    case cmsSigGrayData:
      return TYPE_GRAY_16;
    case cmsSigRgbData:
      return TYPE_RGB_16;
    case cmsSigCmykData:
      return TYPE_CMYK_16;
    default:
      return 0;
  }
}

// The error is set first, so every null return carries ERROR_INVALID_PROFILE; it stays set on
// success too.
ProfilePtr profile_from_bytes(const std::string &bytes) {
  SetLastError(ERROR_INVALID_PROFILE);
  if (!well_formed(bytes)) return nullptr;
  cmsHPROFILE profile = nullptr;
  {
    std::lock_guard<std::mutex> guard(lock());
    profile = cmsOpenProfileFromMemTHR(context(), bytes.data(), static_cast<cmsUInt32Number>(big_endian32(bytes, 0)));
    if (profile == nullptr) return nullptr;
    if (format16(profile) == 0) {
      cmsCloseProfile(profile);
      return nullptr;
    }
  }
  // Wrapped after the lock is released. If the shared_ptr allocation throws, the deleter runs and
  // takes the same lock.
  return own_profile(profile);
}

bool read_profile_file(const char16_t *name, std::string &bytes, DWORD &error) {
  std::u16string path(wide_view(name));
  // A name with no backslash, e.g. sRGB.icc, becomes the system folder plus
  // \spool\drivers\color\sRGB.icc; anything with a backslash is used as given.
  if (path.find(u'\\') == std::u16string::npos) path = settings()->system_folder() + u"\\spool\\drivers\\color\\" + path;
  PlatformPath parsed;
  HostPath host;
  if (!map_path(path.c_str(), parsed, host, error)) return false;
  if (!host.exists) {
    error = host.missing_error();
    return false;
  }
  return read_host(host.host, bytes, error);
}

// Tries the configured or default sRGB file first, then LittleCMS's built-in profile; file errors
// are dropped.
ProfilePtr standard_srgb() {
  const auto configured = settings()->text("colour", "srgb_profile");
  std::string bytes;
  DWORD ignored = 0;
  if (read_host(configured.value_or(kDefaultSrgb), bytes, ignored)) {
    // profile_from_bytes sets ERROR_INVALID_PROFILE even on success, so the caller's last error is
    // saved and restored.
    const DWORD saved = GetLastError();
    ProfilePtr profile = profile_from_bytes(bytes);
    SetLastError(saved);
    if (profile != nullptr && cmsGetColorSpace(profile.get()) == cmsSigRgbData) return profile;
  }
  // LittleCMS's own, through its saved bytes as every other profile.
  bytes.clear();
  {
    std::lock_guard<std::mutex> guard(lock());
    cmsHPROFILE built_in = cmsCreate_sRGBProfileTHR(context());
    cmsUInt32Number size = 0;
    // The first call, with a null buffer, only reports the size; the second writes the bytes.
    if (built_in != nullptr && cmsSaveProfileToMem(built_in, nullptr, &size)) {
      bytes.resize(size);
      cmsSaveProfileToMem(built_in, bytes.data(), &size);
    }
    if (built_in != nullptr) cmsCloseProfile(built_in);
  }
  // If saving failed, the empty bytes fail the size check, and the result is null with
  // ERROR_INVALID_PROFILE.
  return profile_from_bytes(bytes);
}

HANDLE new_colour_handle(std::unique_ptr<Object> object) {
  // The table owns the object only once a handle exists; otherwise the unique_ptr still deletes it
  // on return.
  HANDLE handle = PlatHandleCreate(PLAT_HANDLE_COLOR, object.get(), [](void *p) { delete static_cast<Object *>(p); });
  if (handle != nullptr) object.release();
  return handle;
}

// The lock is released when the body ends, before the members are destroyed, and the two profile
// deleters then each take it in turn.
Transform::~Transform() {
  std::lock_guard<std::mutex> guard(lock());
  if (rgb16 != nullptr) cmsDeleteTransform(rgb16);
}

}  // namespace plat::colour

extern "C" {

PLATAPI HPROFILE WINAPI OpenColorProfileW(PPROFILE pProfile, DWORD dwDesiredAccess, DWORD dwShareMode,
                                          DWORD dwCreationMode) {
  (void)dwShareMode;  // every share mode will do: nothing writes to a profile
  using plat::colour::fail_handle;
  if (pProfile == nullptr || pProfile->pProfileData == nullptr ||
      (dwDesiredAccess != PROFILE_READ && dwDesiredAccess != PROFILE_READWRITE))
    return fail_handle(ERROR_INVALID_PARAMETER);
  if (dwCreationMode != OPEN_EXISTING) return fail_handle(ERROR_NOT_SUPPORTED);
  auto object = std::make_unique<plat::colour::Profile>();
  DWORD error = 0;
  if (pProfile->dwType == PROFILE_MEMBUFFER) {
    if (pProfile->cbDataSize == 0) return fail_handle(ERROR_INVALID_PARAMETER);
    // The same 32 MiB limit as kMaxProfile, checked before the caller's buffer is copied.
    if (pProfile->cbDataSize > (32u << 20)) return fail_handle(ERROR_INVALID_PROFILE);
    object->bytes.assign(static_cast<const char *>(pProfile->pProfileData), pProfile->cbDataSize);
  } else if (pProfile->dwType == PROFILE_FILENAME) {
    if (!plat::colour::read_profile_file(static_cast<const char16_t *>(pProfile->pProfileData), object->bytes, error))
      return fail_handle(error);
  } else {
    return fail_handle(ERROR_INVALID_PARAMETER);
  }
  object->profile = plat::colour::profile_from_bytes(object->bytes);
  // profile_from_bytes has already set ERROR_INVALID_PROFILE.
  if (object->profile == nullptr) return nullptr;
  HANDLE handle = plat::colour::new_colour_handle(std::move(object));
  return handle == nullptr ? fail_handle(ERROR_NOT_ENOUGH_MEMORY) : handle;
}

PLATAPI BOOL WINAPI CloseColorProfile(HPROFILE hProfile) {
  // object_of rejects transform handles with ERROR_INVALID_HANDLE before anything is closed.
  if (plat::colour::object_of<plat::colour::Profile>(hProfile) == nullptr) return FALSE;
  return PlatHandleClose(hProfile, PLAT_HANDLE_COLOR);
}

}  // extern "C"
