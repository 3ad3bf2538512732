// Pictures made ready for drawing: the bitmap of a resource, a file, a
// named bitmap or the pending one; the colour balance applied to a
// resource's colour table; the mask of its transparent colour.
#include "ui64/resources/picture_sources.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "plat/module.h"
#include "ui64/resources/dib_file.hpp"
#include "ui64/resources/picture_colour.hpp"

namespace {

// RGB packs red into the low byte, and RGBQUAD stores blue, green, red, reserved, so EntryOf
// undoes ColourOf: red 0x12, green 0x34, blue 0x56 give 0x563412 and back.
uint32_t ColourOf(const RGBQUAD &entry) { return RGB(entry.rgbRed, entry.rgbGreen, entry.rgbBlue); }
RGBQUAD EntryOf(uint32_t colour) { return {GetBValue(colour), GetGValue(colour), GetRValue(colour), 0}; }

// A bitmap of the resource's pixels with another colour table.
HBITMAP WithTable(const PictureResource &resource, const std::vector<RGBQUAD> &table) {
  // The header is copied as it stands, so the new table must have the resource's colourCount
  // entries, as every caller here passes.
  std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + table.size() * sizeof(RGBQUAD));
  std::memcpy(info.data(), &resource.info->bmiHeader, sizeof(BITMAPINFOHEADER));
  std::memcpy(info.data() + sizeof(BITMAPINFOHEADER), table.data(), table.size() * sizeof(RGBQUAD));
  const auto *header = reinterpret_cast<const BITMAPINFO *>(info.data());
  // No device context: a colour bitmap (a fresh memory context would make
  // it monochrome).
  return CreateDIBitmap(nullptr, &header->bmiHeader, CBM_INIT, resource.bits, header, DIB_RGB_COLORS);
}

std::vector<RGBQUAD> TableOf(const PictureResource &resource) {
  // Copies exactly colourCount entries; callers check for a count of zero before building on this.
  return {resource.info->bmiColors, resource.info->bmiColors + resource.colourCount};
}

bool SizeOf(HBITMAP bitmap, int32_t &width, int32_t &height) {
  BITMAP facts{};
  // False for a null handle or a failed query, so each caller can pass a load result straight in
  // and report it.
  if (!bitmap || GetObjectW(bitmap, sizeof facts, &facts) != sizeof facts) return false;
  width = facts.bmWidth;
  height = facts.bmHeight;
  return true;
}

// A paletted resource picture made up for one colour balance and grey.
struct PreparedPicture {
  uint32_t id = 0;
  bool grey = false;
  // The six balance values the table was adjusted with; a lookup matches all six against the
  // context's current ones.
  int32_t balance[6] = {};
  HBITMAP plain = nullptr;
  HBITMAP masked = nullptr;
  HBITMAP mask = nullptr;
  int32_t width = 0, height = 0;
  PictureResource resource{};
};

// The pictures a context keeps, newest first.
struct PreparedPictures {
  std::vector<PreparedPicture> entries;
};
// At most this many prepared pictures are kept; a new one past the limit drops the oldest.
constexpr size_t kKeptPictures = 24;

void FreePrepared(PreparedPicture &entry) {
  // Any of the three handles may be null after a failed Prepare, so each is checked on its own.
  for (HBITMAP bitmap : {entry.plain, entry.masked, entry.mask}) {
    if (bitmap) DeleteObject(bitmap);
  }
}

void ReleasePrepared(PictureState *state) {
  auto *kept = static_cast<PreparedPictures *>(state->prepared);
  if (kept) {
    for (PreparedPicture &entry : kept->entries) FreePrepared(entry);
    delete kept;
  }
  // Cleared even when nothing was kept, so a later KeptPicture starts a new list.
  state->prepared = nullptr;
}

// The picture with its transparent colour made black (ANDed with its mask).
HBITMAP MaskedCopy(const PictureResource &resource, const std::vector<RGBQUAD> &adjusted) {
  const uint32_t transparent = UiPictureTransparentColour(resource);
  std::vector<RGBQUAD> table = adjusted;
  for (uint32_t i = 0; i < resource.colourCount; ++i) {
    // The test uses the unadjusted colour, so the colour balance never changes which entries
    // become black.
    if (ColourOf(resource.info->bmiColors[i]) == transparent) table[i] = RGBQUAD{0, 0, 0, 0};
  }
  return WithTable(resource, table);
}

bool Prepare(SettingsContext *context, uint32_t id, bool grey, PreparedPicture &entry) {
  // A resource without a colour table is never kept, and OpenResourcePicture then loads it as a
  // plain bitmap.
  if (!UiFindPictureResource(context, id, &entry.resource) || entry.resource.colourCount == 0) return false;
  std::vector<RGBQUAD> table = TableOf(entry.resource);
  for (RGBQUAD &q : table) q = EntryOf(UiAdjustPictureColor(context, ColourOf(q), grey ? 1 : 0));
  entry.id = id;
  entry.grey = grey;
  std::copy(context->work->pictures.balance, context->work->pictures.balance + 6, entry.balance);
  entry.plain = WithTable(entry.resource, table);
  entry.masked = MaskedCopy(entry.resource, table);
  entry.mask = UiMakePictureMask(entry.resource);
  // If any bitmap or the size is missing, all made handles are freed, so a false result leaves
  // nothing to release.
  if (!entry.plain || !entry.masked || !entry.mask || !SizeOf(entry.plain, entry.width, entry.height)) {
    FreePrepared(entry);
    return false;
  }
  return true;
}

// The kept picture of the id for the context's balance and grey, made now
// when there is none.
const PreparedPicture *KeptPicture(SettingsContext *context, uint32_t id, bool grey) {
  PictureState &state = context->work->pictures;
  auto *kept = static_cast<PreparedPictures *>(state.prepared);
  if (kept) {
    for (const PreparedPicture &entry : kept->entries) {
      // A hit needs the same id, grey flag and all six balance values; after a balance change new
      // entries are made and the old ones age out.
      if (entry.id == id && entry.grey == grey && std::equal(entry.balance, entry.balance + 6, state.balance))
        return &entry;
    }
  }
  PreparedPicture made;
  if (!Prepare(context, id, grey, made)) return nullptr;
  if (!kept) {
    kept = new (std::nothrow) PreparedPictures;
    if (!kept) {
      FreePrepared(made);
      return nullptr;
    }
    state.prepared = kept;
    // Gives the picture state the means to free the whole list together with its bitmaps.
    state.release = ReleasePrepared;
  }
  // A hit never moves an entry, so the oldest by insertion is dropped, not the least used.
  if (kept->entries.size() >= kKeptPictures) {
    FreePrepared(kept->entries.back());
    kept->entries.pop_back();
  }
  kept->entries.insert(kept->entries.begin(), made);
  // The pointer goes into the vector, which a later insertion may move, so OpenResourcePicture
  // copies its fields at once.
  return &kept->entries.front();
}

bool OpenResourcePicture(SettingsContext *context, uint32_t id, bool grey, PictureSource &out) {
  if (const PreparedPicture *kept = KeptPicture(context, id, grey)) {
    out.bitmap = kept->plain;
    out.masked = kept->masked;
    out.mask = kept->mask;
    // Not owned, so the source's destructor leaves the kept bitmaps for the list to free.
    out.owned = false;
    out.paletted = true;
    out.resource = kept->resource;
    out.width = kept->width;
    out.height = kept->height;
    return true;
  }
  // Without a kept picture, owned stays true and paletted false, so the loaded bitmap is deleted
  // with the source and no palette is registered.
  out.bitmap = UiLoadPictureBitmap(context, id);
  return SizeOf(out.bitmap, out.width, out.height);
}

}  // namespace

PictureSource::~PictureSource() {
  // Only bitmap is deleted; masked and mask are set only for kept pictures, whose list owns them.
  if (owned && bitmap) DeleteObject(bitmap);
}

bool UiOpenPictureSource(SettingsContext *context, const char16_t *picture, bool grey, PictureSource &out) {
  if (!context || !context->work) return false;
  if (IS_INTRESOURCE(picture)) {
    // An id below 0x10000 travels in the pointer value itself.
    const auto id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(picture));
    if (id != 0) return OpenResourcePicture(context, id, grey, out);
    PictureState &state = context->work->pictures;
    out.bitmap = static_cast<HBITMAP>(state.pendingBitmap);
    // Cleared at once, so the pending bitmap is handed over once; the source owns it from here.
    state.pendingBitmap = nullptr;
    out.fromPending = true;
    return SizeOf(out.bitmap, out.width, out.height);
  }
  // The first test stops an empty text before its second character is read; u"C:\\a.bmp" is taken
  // as a file.
  if (picture[0] && picture[1] == u':') {
    out.fromFile = true;
    out.bitmap = UiLoadDibFile(picture, &out.width, &out.height);
    return out.bitmap != nullptr;
  }
  out.bitmap = UiLoadNamedBitmap(context, picture);
  return SizeOf(out.bitmap, out.width, out.height);
}

uint32_t UiPictureTransparentColour(const PictureResource &resource) {
  const BITMAPINFOHEADER &h = resource.info->bmiHeader;
  // A 4-bit picture names its own: the colour of its first stored pixel.
  if (h.biBitCount == 4 && h.biCompression == BI_RGB && resource.bitsSize > 0) {
    // The high nibble of the first byte is the first pixel: a first byte of 0x3A gives entry 3.
    const uint32_t index = resource.bits[0] >> 4;
    if (index < resource.colourCount) return ColourOf(resource.info->bmiColors[index]);
  }
  return kDefaultTransparentColour;
}

HBITMAP UiMakePictureMask(const PictureResource &resource) {
  if (!resource.info || resource.colourCount == 0) return nullptr;
  const uint32_t transparent = UiPictureTransparentColour(resource);
  std::vector<RGBQUAD> table = TableOf(resource);
  // Compared on unadjusted entries, the same test as MaskedCopy, so mask and masked copy mark the
  // same pixels.
  for (RGBQUAD &entry : table) entry = ColourOf(entry) == transparent ? RGBQUAD{0, 0, 0, 0} : RGBQUAD{255, 255, 255, 0};
  return WithTable(resource, table);
}

void UiRegisterPicturePalette(SettingsContext *context, const PictureSource &source, bool grey, HDC dc) {
  if (!source.paletted || !dc) return;
  for (uint32_t i = 0; i < source.resource.colourCount; ++i) {
    const RGBQUAD &entry = source.resource.info->bmiColors[i];
    // Entry i goes to palette slot i with the same balance and grey the drawn bitmap used.
    UiGetDisplayPalette(dc, static_cast<int>(i), UiAdjustPictureColor(context, ColourOf(entry), grey ? 1 : 0));
  }
}
