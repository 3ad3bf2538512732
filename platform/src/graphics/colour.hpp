// Colour management over LittleCMS (plat/icm.h): the objects behind profile
// and transform handles, the one LittleCMS context of the layer and the lock
// that every LittleCMS call but the transform itself takes.
#pragma once

#include <lcms2.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "plat/errors.h"
#include "plat/handles.h"
#include "plat/icm.h"

namespace plat::colour {

// The layer's LittleCMS context (errors are not printed) and the lock of
// profile and transform making.
cmsContext context();
std::mutex &lock();

// A LittleCMS profile, closed with its last owner.
using ProfilePtr = std::shared_ptr<void>;
ProfilePtr own_profile(cmsHPROFILE profile);

struct Object {
  virtual ~Object() = default;
};

struct Profile : Object {
  std::string bytes;  // the whole profile
  ProfilePtr profile;
};

struct Transform : Object {
  ProfilePtr source, destination;
  cmsUInt32Number intent = INTENT_PERCEPTUAL;
  cmsUInt32Number flags = cmsFLAGS_NOCACHE;
  cmsUInt32Number output_format = 0;  // TYPE_GRAY_16, TYPE_RGB_16 or TYPE_CMYK_16
  cmsHTRANSFORM rgb16 = nullptr;      // TYPE_RGB_16 into output_format
  ~Transform() override;
};

// A handle for a new object; null when the table cannot grow.
HANDLE new_colour_handle(std::unique_ptr<Object> object);

// The object of a handle of that kind, or null with ERROR_INVALID_HANDLE.
template <typename T>
T *object_of(HANDLE handle) {
  T *object = dynamic_cast<T *>(static_cast<Object *>(PlatHandleObject(handle, PLAT_HANDLE_COLOR)));
  if (object == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

// A profile from its bytes: the checks of plat/icm.h; null with
// ERROR_INVALID_PROFILE.
ProfilePtr profile_from_bytes(const std::string &bytes);
// The bytes of a profile file (a platform path, or a bare name in the colour
// folder); false with the file calls' error.
bool read_profile_file(const char16_t *name, std::string &bytes, DWORD &error);
// The standard sRGB profile.
ProfilePtr standard_srgb();
// The 16-bit LittleCMS format of a profile's colour space (0 for none the
// layer takes).
cmsUInt32Number format16(cmsHPROFILE profile);

}  // namespace plat::colour
