// Layer lists of the status pictures.
#include "picture_layers.hpp"

#include <cstring>

#include "blocks.hpp"
#include "info_record.hpp"
#include "plat/errors.h"
#include "status_select.hpp"

namespace {

// This is the growth step counted in elements, not bytes.
constexpr uint32_t kLayerGrowth = 20;  // 960 bytes
// The name field includes its terminator, so a stored name is at most kNameSize - 1 characters
// long.
constexpr size_t kNameSize = sizeof(PictureLayer{}.szName);
// sizeof counts the terminator. An even layer's name therefore needs strlen + 3 bytes to take the
// suffix.
constexpr char kMaskSuffix[] = "_B";
constexpr int32_t kBodyLayer = 1;
constexpr int32_t kDuplexUnitLayer = 50;
constexpr int32_t kMarkLayer = 248;  // the alternate view's marks
// For status 40100 one of these two is removed: 130 when option 1 is installed, else 132.
constexpr int32_t kRearCoverPointer = 130;
constexpr int32_t kDuplexPointer = 132;
constexpr uint16_t kDuplexUnitOption = 1;
constexpr int32_t kDuplexCoverStatus = 40100;
// Statuses whose place is seen from the back.
constexpr int32_t kBackViewStatuses[] = {40100, 40204, 40261, 42009};
// Layers that belong to the other model type.
constexpr int32_t kType2Layers[] = {30, 40, 32, 42, 120, 122, 124};
// These are removed for model type 2. kType2Layers are removed for any other type.
constexpr int32_t kType1Layers[] = {10, 20, 12, 22, 112, 114};

// Layer numbers are compared by their low 8 bits only, so 257 and 1 name the same layer.
int32_t low_byte(int32_t number) { return number & 0xFF; }

// dwRop is not compared, so two layers that differ only there count as duplicates.
bool same_layer(const PictureLayer &a, const PictureLayer &b) {
  return std::strcmp(a.szName, b.szName) == 0 && a.x == b.x && a.y == b.y && a.lLayer == b.lLayer;
}

PictureLayer *layer_at(const PatArray *list, uint32_t index) {
  return static_cast<PictureLayer *>(PatArrayGet(list, index));
}

// Adds the rows of one code text from the body and the installed units.
uint32_t collect_code(PatArray *list, const PrnInfoEx &record, const char *code_text, bool by_pattern) {
  // The body row comes first, so body layers come before unit layers. A failure other than memory
  // only cuts short that row.
  uint32_t error = PatAddRowLayers(list, PatFindLayerRow(*PatGetLayerTable(kPatBodyUnit), code_text, by_pattern));
  if (error == ERROR_NOT_ENOUGH_MEMORY) return error;
  // pDeviceInfo is walked as a linked list of PatNode. Each installed unit that has a table adds
  // its row.
  for (const PatNode *node = reinterpret_cast<const PatNode *>(record.pDeviceInfo); node != nullptr;
       node = node->pNext) {
    // The body's key is no option: a node with it adds nothing.
    const PatPictureTable *table = node->wId == kPatBodyUnit ? nullptr : PatGetLayerTable(node->wId);
    if (table == nullptr) continue;
    error = PatAddRowLayers(list, PatFindLayerRow(*table, code_text, by_pattern));
    if (error == ERROR_NOT_ENOUGH_MEMORY) return error;
  }
  return 0;
}

// Puts `name` in place of the body layer. Only a memory failure counts: a
// name too long is passed over, as everywhere in a picture.
uint32_t replace_body(PatArray *list, const char *name) {
  // The old body goes first, so the new one does not sit beside it on layer 1.
  PatRemoveLayersByNumber(list, kBodyLayer);
  const uint32_t error = PatAddLayer(list, name, 0, 0, kBodyLayer);
  return error == ERROR_NOT_ENOUGH_MEMORY ? error : 0;
}

// True only for the four codes in kBackViewStatuses.
bool back_view(int32_t first_code) {
  for (int32_t code : kBackViewStatuses)
    if (code == first_code) return true;
  return false;
}

}  // namespace

PatArray *PatCreateLayerList() { return PatCreateArray(sizeof(PictureLayer), kLayerGrowth, 1); }

uint32_t PatAddLayer(PatArray *list, const char *name, int32_t x, int32_t y, int32_t number) {
  // A name that is too long is refused before anything is copied.
  if (std::strlen(name) >= kNameSize) return PAT_ERROR_MISSING;
  PictureLayer layer{};
  // The layer is zero-initialised, so copying the characters without their terminator still leaves
  // the name terminated and dwRop at 0.
  std::memcpy(layer.szName, name, std::strlen(name));
  layer.x = x;
  layer.y = y;
  layer.lLayer = number;
  return PatAddLayerUnique(list, layer);
}

uint32_t PatAddLayerUnique(PatArray *list, const PictureLayer &layer) {
  // The array is indexed from 1. Checking for duplicates is linear, so building a list of n layers
  // takes on the order of n² comparisons.
  for (uint32_t i = 1; i <= PatArrayCount(list); ++i)
    if (same_layer(*layer_at(list, i), layer)) return 0;
  return PatArrayAppend(list, &layer) ? 0 : ERROR_NOT_ENOUGH_MEMORY;
}

uint32_t PatAddRowLayers(PatArray *list, const PatPictureRow *row) {
  if (row == nullptr) return 0;
  for (const PatTableLayer &layer : row->layers) {
    // Slots a row leaves out are zeroed, and their null name ends the row. A row that fills all 12
    // slots has no such end.
    if (layer.name == nullptr) break;
    const uint32_t error = PatAddLayer(list, layer.name, layer.x, layer.y, layer.number);
    // The first error, including a name that is too long, skips the rest of the row.
    if (error != 0) return error;
  }
  return 0;
}

void PatRemoveLayersByNumber(PatArray *list, int32_t number) {
  // Walking from the end means a removal never shifts the elements still to be visited. The
  // unsigned index stops when it reaches 0, which includes an empty list.
  for (uint32_t i = PatArrayCount(list); i >= 1; --i) {
    if (low_byte(layer_at(list, i)->lLayer) != low_byte(number)) continue;
    // Indices start at 1, so element i starts at (i-1) * element_size. The buffer is seeked there
    // and one element is cut out.
    PatBufferSeek(list->buffer, int64_t{i - 1} * list->element_size, kPatSeekSet);
    PatBufferRemove(list->buffer, list->element_size);
  }
}

uint32_t PatCollectStatusLayers(PatArray *list, const PatPictureRequest &request, const PatArray *codes) {
  const uint32_t count = PatArrayCount(codes);
  // With no chosen code, the default row of the body and of each installed unit is used, matched
  // exactly.
  if (count == 0) return collect_code(list, *request.record, kPatDefaultPicture, false);
  for (uint32_t i = 1; i <= count; ++i) {
    uint32_t code = 0;
    PatArrayCopyAt(codes, i, &code);
    char text[kPatCodeTextSize];
    PatCodeText(static_cast<int32_t>(code), text);
    // A code that has an exact row in some table is matched exactly. Any other code is matched
    // against the rows as a pattern, and if no row matches, the default row is taken.
    const uint32_t error = collect_code(list, *request.record, text, PatIsCodeInPictureTables(text) == 0);
    if (error != 0) return error;
  }
  return 0;
}

uint32_t PatBuildPictureLayers(PatArray *list, const PatPictureRequest &request, const PatArray *codes) {
  uint32_t error = PatCollectStatusLayers(list, request, codes);
  if (error != 0) return error;
  // Model type 2 gets the type-2 body and loses the type-1 layers. Any other type keeps BM_BASE_1
  // and loses the type-2 layers.
  const bool type2 = request.model_type == 2;
  if (type2 && (error = replace_body(list, "BM_BASE_2")) != 0) return error;
  if (type2)
    for (int32_t number : kType1Layers) PatRemoveLayersByNumber(list, number);
  else
    for (int32_t number : kType2Layers) PatRemoveLayersByNumber(list, number);
  // Without any status the front view is shown, as for any status not seen
  // from the back.
  uint32_t first = 0;
  // Element 1 is the first chosen code. With an empty codes array the copy fails, and the front
  // view is kept.
  const bool has_first = PatArrayCopyAt(codes, 1, &first) != 0;
  if (has_first && back_view(static_cast<int32_t>(first))) {
    if ((error = replace_body(list, type2 ? "BM_B_BASE_2" : "BM_B_BASE_1")) != 0) return error;
    if (static_cast<int32_t>(first) == kDuplexCoverStatus)
      PatRemoveLayersByNumber(list, PatHasDeviceOption(request.record, kDuplexUnitOption) ? kRearCoverPointer
                                                                                          : kDuplexPointer);
  } else {
    // Layer 50 is the duplex unit, which is drawn only in the back view.
    PatRemoveLayersByNumber(list, kDuplexUnitLayer);
  }
  // Layer 248 is kept only when device_type has the PAT_ALTERNATE_VIEW bit set.
  if ((request.device_type & PAT_ALTERNATE_VIEW) == 0) PatRemoveLayersByNumber(list, kMarkLayer);
  return 0;
}

uint32_t PatSortLayers(const PatArray *list, PictureLayer **layers, uint32_t *count) {
  *layers = nullptr;
  *count = 0;
  // The first pass counts output slots and checks names. Layers numbered 0 or 255 are never drawn.
  const uint32_t listed = PatArrayCount(list);
  uint32_t total = 0;
  for (uint32_t i = 1; i <= listed; ++i) {
    const int32_t number = low_byte(layer_at(list, i)->lLayer);
    if (number == 0 || number == 255) continue;
    // With a 32-byte name field, a 30-character even-numbered name needs 30 + 3 = 33 bytes, so the
    // whole sort fails with 8.
    if (number % 2 == 0 && std::strlen(layer_at(list, i)->szName) + sizeof kMaskSuffix > kNameSize)
      return ERROR_NOT_ENOUGH_MEMORY;
    // An odd layer takes one slot. An even layer takes two: its mask and the layer itself.
    total += number % 2 == 0 ? 2 : 1;
  }
  // When nothing is drawable the result is success, with *layers null and *count 0.
  if (total == 0) return 0;
  auto *out = static_cast<PictureLayer *>(PatAllocBlock(total * sizeof(PictureLayer)));
  if (out == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  uint32_t at = 0;
  // The whole list is rescanned for each number from 1 to 254, so equal numbers keep list order.
  // Both passes use the same filter, so at never passes total.
  for (int32_t number = 1; number <= 254; ++number) {
    for (uint32_t i = 1; i <= listed; ++i) {
      const PictureLayer &layer = *layer_at(list, i);
      if (low_byte(layer.lLayer) != number) continue;
      if (number % 2 != 0) {
        out[at] = layer;
        out[at++].dwRop = PAT_ROP_COPY;
        continue;
      }
      // The first copy gets the "_B" name and AND, and the second keeps the plain name and gets
      // OR.
      out[at] = layer;
      std::strcat(out[at].szName, kMaskSuffix);
      out[at++].dwRop = PAT_ROP_AND;
      out[at] = layer;
      out[at++].dwRop = PAT_ROP_OR;
    }
  }
  *layers = out;
  *count = total;
  return 0;
}
