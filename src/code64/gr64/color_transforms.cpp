// DrvIcmCreateColorTransform and DrvIcmDeleteColorTransform over the
// platform's colour management ("mscms.dll").
//
// A second creation used to replace the kept pair without releasing it, and
// a delete released the kept pair whatever handle it was given: each pair
// is kept now, and a delete releases the one its handle names.
#include "gr64/color_transforms.hpp"

#include "gr64/allocation_pool.hpp"
#include "gr64/ddi_entries.hpp"
#include "gr64/driver_pdev.hpp"
#include "plat/files.h"
#include "plat/icm.h"

namespace {

constexpr DWORD kTransformFlags = BEST_MODE;

void Release(const ColorTransformPair &pair) {
  if (pair.transform != nullptr) DeleteColorTransform(pair.transform);
  if (pair.profile != nullptr) CloseColorProfile(pair.profile);
}

}  // namespace

HANDLE APIENTRY DrvIcmCreateColorTransform(DHPDEV handle, PVOID logColorSpace, PVOID, ULONG, PVOID destinationProfile,
                                           ULONG destinationSize, PVOID, ULONG, DWORD) {
  DriverPdev *device = GrCheckedPdev(handle);
  if (device == nullptr) return nullptr;
  PROFILE memory{PROFILE_MEMBUFFER, destinationProfile, destinationSize};
  HPROFILE profile = OpenColorProfileW(&memory, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
  if (profile == nullptr) return nullptr;
  auto *pair = static_cast<ColorTransformPair *>(GrPoolAlloc(device->state.pool, sizeof(ColorTransformPair)));
  HTRANSFORM transform = pair != nullptr ? CreateColorTransformW(static_cast<LPLOGCOLORSPACEW>(logColorSpace), profile,
                                                                 nullptr, kTransformFlags)
                                         : nullptr;
  if (transform == nullptr) {
    CloseColorProfile(profile);
    GrPoolFree(device->state.pool, pair);
    return nullptr;
  }
  *pair = ColorTransformPair{device->colorTransforms, transform, profile};
  device->colorTransforms = pair;
  return transform;
}

BOOL APIENTRY DrvIcmDeleteColorTransform(DHPDEV handle, HANDLE transform) {
  DriverPdev *device = GrCheckedPdev(handle);
  if (device == nullptr) return FALSE;
  for (ColorTransformPair **link = &device->colorTransforms; *link != nullptr; link = &(*link)->next) {
    ColorTransformPair *pair = *link;
    if (pair->transform != transform) continue;
    *link = pair->next;
    Release(*pair);
    GrPoolFree(device->state.pool, pair);
    return TRUE;
  }
  // A handle the device never gave (or gave back already) releases nothing.
  return TRUE;
}

void GrReleaseColorTransforms(DriverPdev *device) {
  while (device->colorTransforms != nullptr) {
    ColorTransformPair *pair = device->colorTransforms;
    device->colorTransforms = pair->next;
    Release(*pair);
    GrPoolFree(device->state.pool, pair);
  }
}

bool GrMoveColorTransforms(DriverPdev *from, DriverPdev *to) {
  ColorTransformPair *moved = nullptr;
  for (const ColorTransformPair *pair = from->colorTransforms; pair != nullptr; pair = pair->next) {
    auto *copy = static_cast<ColorTransformPair *>(GrPoolAlloc(to->state.pool, sizeof(ColorTransformPair)));
    if (copy == nullptr) {
      while (moved != nullptr) {
        ColorTransformPair *next = moved->next;
        GrPoolFree(to->state.pool, moved);
        moved = next;
      }
      return false;
    }
    *copy = ColorTransformPair{moved, pair->transform, pair->profile};
    moved = copy;
  }
  while (from->colorTransforms != nullptr) {
    ColorTransformPair *pair = from->colorTransforms;
    from->colorTransforms = pair->next;
    GrPoolFree(from->state.pool, pair);
  }
  // The new device's own pairs stay after the moved ones.
  ColorTransformPair **tail = &moved;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = to->colorTransforms;
  to->colorTransforms = moved;
  return true;
}
