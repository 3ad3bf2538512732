// Picture sets: a header, its picture array and each picture's layers, all
// separate fixed global blocks.
#include "picture_set.hpp"

#include "blocks.hpp"
#include "model_table.hpp"
#include "picture_layers.hpp"
#include "plat/errors.h"
#include "plat/text.h"
#include "status_select.hpp"

namespace {

// The picture's layers in drawing order, in *layers / *count.
uint32_t choose_layers(uint32_t device_type, const PrnInfoEx &record, PictureLayer **layers, uint32_t *count) {
  PatArray *list = PatCreateLayerList();
  // Holds the chosen status codes as uint32_t elements.
  PatArray *codes = PatCreateArray(sizeof(uint32_t), 8, 1);
  // If either array is missing, the result is 8 and no status is chosen.
  uint32_t error = list == nullptr || codes == nullptr ? ERROR_NOT_ENOUGH_MEMORY : 0;
  if (error == 0) {
    // A type without priorities has no status choice: the picture stays
    // empty rather than failing.
    const uint32_t chosen = PatSelectStatus(PatStatusRequest{device_type, &record, CP_ACP}, codes);
    if (chosen == ERROR_NOT_ENOUGH_MEMORY) error = chosen;
    // A selection result other than 0 or 8 leaves error at 0 and builds nothing. The sort then
    // gives a picture with no layers.
    if (chosen == 0) error = PatBuildPictureLayers(list, {device_type, &record, PatModelType(&record)}, codes);
  }
  // This also runs on an empty list, giving null layers and a count of 0.
  if (error == 0) error = PatSortLayers(list, layers, count);
  PatFreeArray(codes);
  PatFreeArray(list);
  return error;
}

void free_picture_layers(const BitmapInfo &picture) { PatFreeBlock(picture.pLayers); }

}  // namespace

uint32_t PatCreatePictureSet(uint32_t device_type, const PrnInfoEx &record, BitmapInfoSet **set) {
  *set = nullptr;
  PictureLayer *layers = nullptr;
  uint32_t count = 0;
  const uint32_t error = choose_layers(device_type, record, &layers, &count);
  if (error != 0) return error;
  auto *picture = static_cast<BitmapInfo *>(PatAllocBlock(sizeof(BitmapInfo)));
  auto *header = static_cast<BitmapInfoSet *>(PatAllocBlock(sizeof(BitmapInfoSet)));
  // Both blocks and the layers are released together, so nothing from this call is kept on
  // failure.
  if (picture == nullptr || header == nullptr) {
    PatFreeBlock(header);
    PatFreeBlock(picture);
    PatFreeBlock(layers);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  *picture = BitmapInfo{PAT_KIND_PICTURE, {}, count, sizeof(PictureLayer), 0, layers};
  *header = BitmapInfoSet{PAT_KIND_PICTURE_SET, {}, 1, sizeof(BitmapInfo), 0, picture};
  *set = header;
  return 0;
}

uint32_t PatDisposePictureBlock(void *block) {
  // Both kinds of block start with their one-byte kind, which is read before the block's type is
  // known.
  const uint8_t kind = *static_cast<const uint8_t *>(block);
  if (kind == PAT_KIND_PICTURE) {
    free_picture_layers(*static_cast<BitmapInfo *>(block));
    PatFreeBlock(block);
    return 0;
  }
  if (kind != PAT_KIND_PICTURE_SET) return ERROR_INVALID_PARAMETER;
  auto *set = static_cast<BitmapInfoSet *>(block);
  // A set must hold pictures of BitmapInfo size, and must have a picture array whenever its count
  // is not zero.
  if (set->cbPicture != sizeof(BitmapInfo) || (set->cPictures != 0 && set->pPictures == nullptr))
    return ERROR_INVALID_PARAMETER;
  // Every picture is checked before any is freed, so a set that fails the check is left whole.
  for (uint32_t i = 0; i < set->cPictures; ++i)
    if (set->pPictures[i].bKind != PAT_KIND_PICTURE) return ERROR_INVALID_PARAMETER;
  // Each picture's layer block is freed first, then the shared picture array, then the header.
  for (uint32_t i = 0; i < set->cPictures; ++i) free_picture_layers(set->pPictures[i]);
  PatFreeBlock(set->pPictures);
  PatFreeBlock(set);
  return 0;
}
