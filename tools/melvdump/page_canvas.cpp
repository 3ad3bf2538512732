// The canvas's state records, clip and painting under a ROP (see
// page_canvas.hpp); the drawing records are read in canvas_records.cpp.
#include "page_canvas.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>

#include "bytes.hpp"
#include "cairo_memory.hpp"
#include "canvas_state.hpp"

namespace melv::dump {

namespace {

// How a two-operand ROP is painted: the page inverted first, the source
// painted by a cairo operator (none, or white or black all over), the page
// inverted after. Per channel, AND is the darker and OR the lighter of
// source and page, XOR their difference: exact on black and white, and a
// blend on the grey of a shape's edges.
struct RopSteps {
  bool invert_before;
  enum Paint : std::uint8_t { none, copy, darken, lighten, difference, black, white } paint;
  bool invert_after;
};

// By the table's four bits (bit 2s + d: the result for source s, page d).
constexpr RopSteps kRopSteps[16] = {
    {false, RopSteps::black, false},       // 0000 0
    {false, RopSteps::lighten, true},      // 0001 NOT (S OR D)
    {true, RopSteps::lighten, true},       // 0010 NOT S AND D
    {false, RopSteps::copy, true},         // 0011 NOT S
    {true, RopSteps::darken, false},       // 0100 S AND NOT D
    {true, RopSteps::none, false},         // 0101 NOT D
    {false, RopSteps::difference, false},  // 0110 S XOR D
    {false, RopSteps::darken, true},       // 0111 NOT (S AND D)
    {false, RopSteps::darken, false},      // 1000 S AND D
    {false, RopSteps::difference, true},   // 1001 NOT (S XOR D)
    {false, RopSteps::none, false},        // 1010 D
    {true, RopSteps::darken, true},        // 1011 NOT S OR D
    {false, RopSteps::copy, false},        // 1100 S
    {true, RopSteps::lighten, false},      // 1101 S OR NOT D
    {false, RopSteps::lighten, false},     // 1110 S OR D
    {false, RopSteps::white, false},       // 1111 1
};

bool Grey(std::uint32_t rgb) { return ((rgb ^ (rgb >> 8)) & 0xFFFF) == 0; }

// Each channel 0 or 255 (black, white, the primaries and their mixes).
bool Saturated(std::uint32_t rgb) {
  for (int shift = 0; shift < 24; shift += 8)
    if (const std::uint32_t c = (rgb >> shift) & 0xFF; c != 0 && c != 0xFF) return false;
  return true;
}

// Whether the `n` bytes (at least 1) at `p` are all 255, and a copy of `n`
// bytes, each in a few words that may overlap (a glyph's rows are short).
template <typename Word>
bool WordsWhite(const std::uint8_t *p, std::int64_t n) {
  Word a, b;
  std::memcpy(&a, p, sizeof a);
  std::memcpy(&b, p + n - static_cast<std::int64_t>(sizeof b), sizeof b);
  return static_cast<Word>(a & b) == static_cast<Word>(~Word{0});
}
bool AllWhite(const std::uint8_t *p, std::int64_t n) {
  if (n >= 8) {
    for (std::int64_t k = 0; k + 8 < n; k += 8)
      if (!WordsWhite<std::uint64_t>(p + k, 8)) return false;
    return WordsWhite<std::uint64_t>(p + n - 8, 8);
  }
  if (n >= 4) return WordsWhite<std::uint32_t>(p, n);
  if (n >= 2) return WordsWhite<std::uint16_t>(p, n);
  return p[0] == 255;
}
template <typename Word>
void CopyWords(std::uint8_t *to, const std::uint8_t *from, std::int64_t n) {
  Word a, b;
  std::memcpy(&a, from, sizeof a);
  std::memcpy(&b, from + n - static_cast<std::int64_t>(sizeof b), sizeof b);
  std::memcpy(to, &a, sizeof a);
  std::memcpy(to + n - static_cast<std::int64_t>(sizeof b), &b, sizeof b);
}
void CopyBytes(std::uint8_t *to, const std::uint8_t *from, std::int64_t n) {
  if (n >= 8) {
    for (std::int64_t k = 0; k + 8 < n; k += 8) std::memcpy(to + k, from + k, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    CopyWords<std::uint32_t>(to, from, n);
  } else if (n >= 2) {
    CopyWords<std::uint16_t>(to, from, n);
  } else {
    to[0] = from[0];
  }
}

// A grey level d moved towards the level c by coverage a, as blend() works a
// grey over a grey out: d + (c - d) x a / 255 rounded away from d, the
// division by 255 exact as (n + 1 + n / 256) / 256 for every n below 65,535.
std::uint8_t MixedGrey(unsigned d, unsigned c, unsigned a) {
  const bool up = c >= d;
  const unsigned n = (up ? c - d : d - c) * a + 127;
  const unsigned q = (n + 1 + (n >> 8)) >> 8;
  return static_cast<std::uint8_t>(up ? d + q : d - q);
}

// The surface pixel over page pixel i: floor(i x across / page_across).
std::int64_t Under(std::int64_t i, std::int64_t across, std::int64_t page_across) {
  const std::int64_t product = i * across;
  return product >= 0 ? product / page_across : -((-product + page_across - 1) / page_across);
}

}  // namespace

namespace {

std::atomic<bool (*)()> g_drawingStop{nullptr};

}  // namespace

void SetDrawingStop(bool (*stop)()) { g_drawingStop.store(stop); }

bool DrawingStops() {
  bool (*const stop)() = g_drawingStop.load(std::memory_order_relaxed);
  return stop != nullptr && stop();
}

std::int64_t BoxLine(std::int64_t width, std::int64_t height, std::int64_t resolution) {
  constexpr std::int64_t kBoxLineDpi = 150;
  return std::max<std::int64_t>(1, std::min({width / 8, height / 8, resolution / kBoxLineDpi}));
}

cairo_surface_t *GlyphMask(const std::uint8_t *bits, std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0 || width > 32767 || height > 32767) return nullptr;
  cairo_surface_t *mask = cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(width), static_cast<int>(height));
  if (const cairo_status_t status = cairo_surface_status(mask); status != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(mask);
    ThrowIfNoMemory(status);
    return nullptr;
  }
  cairo_surface_flush(mask);
  std::uint8_t *data = cairo_image_surface_get_data(mask);
  const int stride = cairo_image_surface_get_stride(mask);
  const std::size_t row_bytes = (std::size_t{width} + 7) / 8;
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t *row = bits + y * row_bytes;
    std::uint8_t *out = data + static_cast<std::ptrdiff_t>(y) * stride;
    for (std::uint32_t x = 0; x < width; ++x) out[x] = (row[x / 8] >> (7 - x % 8)) & 1 ? 0xFF : 0x00;
  }
  cairo_surface_mark_dirty(mask);
  return mask;
}

std::unique_ptr<PageCanvas::Glyphs, void (*)(PageCanvas::Glyphs *)> PageCanvas::MakeGlyphs() {
  return {new Glyphs, [](Glyphs *glyphs) { delete glyphs; }};
}

PageCanvas::PageCanvas(const CanvasFrame &frame, std::int64_t width, std::int64_t height, std::int64_t resolution,
                       Undrawn &undrawn, Glyphs &glyphs)
    : frame_(frame), width_(width), height_(height), resolution_(resolution),
      surface_width_(cairo_image_surface_get_width(frame.surface)),
      surface_height_(cairo_image_surface_get_height(frame.surface)), undrawn_(undrawn),
      state_(std::make_unique<State>()), glyphs_(&glyphs) {
  // The printer's glyph cache is a page's; the outlines' averaged masks
  // serve the next page drawn at the same scale (a job's pages are).
  const auto scale = std::make_tuple(frame_.across, frame_.page_across, frame_.down, frame_.page_down);
  if (scale != glyphs_->placed_scale) glyphs_->drop_placed();
  else glyphs_->drop_placed_of_kept();
  glyphs_->placed_scale = scale;
  for (auto &[key, mask] : glyphs_->kept) cairo_surface_destroy(mask);
  glyphs_->kept.clear();
  glyphs_->bytes = 0;
  cr_ = cairo_create(frame_.surface);
  if (const cairo_status_t status = cairo_status(cr_); status == CAIRO_STATUS_NO_MEMORY) {
    cairo_destroy(cr_);
    throw std::bad_alloc();
  }
  // Page pixels are the user space; the clip's save level is the only one.
  cairo_scale(cr_, frame_.scale_x, frame_.scale_y);
  cairo_translate(cr_, -frame_.origin_x, -frame_.origin_y);
  // Nothing shows beyond the page, whatever a clip record says.
  cairo_rectangle(cr_, 0, 0, static_cast<double>(width), static_cast<double>(height));
  CairoDraw([&] { cairo_clip(cr_); });
  cairo_save(cr_);
}

PageCanvas::~PageCanvas() {
  if (state_->clip_path != nullptr) cairo_path_destroy(state_->clip_path);
  cairo_destroy(cr_);
}

void PageCanvas::set_rop(std::uint8_t rop) { state_->rop = rop; }

void PageCanvas::finish() { cairo_surface_flush(frame_.surface); }

void PageCanvas::draw(const Record &record) {
  // cairo stops drawing for good after an error (none is expected: sizes
  // are bounded before they reach it); what follows is then listed.
  if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
    note(std::string("record after the canvas failed: ") + record.name);
    return;
  }
  // Memory that ran out leaves no picture short of what the page shows:
  // each drawing call says so (CairoDraw), and so does cairo's status.
  on_record(record);
  ThrowIfNoMemory(cairo_status(cr_));
}

void PageCanvas::on_record(const Record &record) {
  switch (record.opcode) {
    case op::kRectangle: return on_rectangle(record);
    case op::kBezierPath:
    case op::kLinePath: return on_path(record);
    case op::kSpans: return on_spans(record);
    case op::kImage: return on_image(record);
    case op::kDeviceChar: return on_device_char(record);
    case op::kGlyphRun: return on_glyph_run(record);
    case op::kGlyphKept:
    case op::kGlyphBitmap: return on_glyph_bitmap(record);
    case op::kGlyphData: return on_glyph_data(record);
    case op::kGlyphString: return on_glyph_string(record);
    default: return on_state(record);
  }
}

void PageCanvas::on_state(const Record &record) {
  const Bytes r = record.bytes;
  State &s = *state_;
  switch (record.opcode) {
    case op::kColour: {
      const std::uint8_t flags = u8_at(r, 2);
      std::size_t at = 4;
      const auto colour = [&] {
        const std::uint32_t c = std::uint32_t{u8_at(r, at)} << 16 | std::uint32_t{u8_at(r, at + 1)} << 8 | u8_at(r, at + 2);
        at += 3;
        return c;
      };
      s.first = colour();
      if (flags & 0x08) s.second = colour();
      if (flags & 0x10) s.extra = colour();
      return;
    }
    case op::kRop: s.rop = u8_at(r, 1); return;
    case op::kBackground: s.opaque = u8_at(r, 1) == 2; return;
    case op::kLineWidth:
      s.dash_unit = std::max<double>(1, u8_at(r, 1));
      s.width = std::max<double>(1, u16_at(r, 2));
      s.dash_mask = u32_at(r, 4);
      return;
    case op::kDashPhase: s.dash_phase = u8_at(r, 1) % 32u; return;
    case op::kLineCap: {
      const std::uint8_t cap = u8_at(r, 1);
      s.cap = cap == 1 ? CAIRO_LINE_CAP_BUTT : cap == 2 ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_ROUND;
      return;
    }
    case op::kLineJoin: {
      const std::uint8_t join = u8_at(r, 1);
      s.join = join == 1 ? CAIRO_LINE_JOIN_BEVEL : join == 2 ? CAIRO_LINE_JOIN_MITER : CAIRO_LINE_JOIN_ROUND;
      s.miter_limit = std::clamp(u32_at(r, 4) / 256.0, 1.0, 32767.0);
      return;
    }
    case op::kClipReset: set_clip_none(); return;
    case op::kPattern: {
      const std::uint8_t flags = u8_at(r, 1), size = u8_at(r, 2);
      const std::uint16_t count = u16_at(r, 4);
      s.pattern_size = 0;
      s.pattern.clear();
      if (!(flags & 0x80)) return;  // a solid brush
      const bool colour = flags & 0x01;
      const std::size_t need = colour ? std::size_t{size} * size * 3 : std::size_t{size} * size / 8;
      // A pattern of no size the record names, or short of its bits, is
      // drawn solid: the checker reports it.
      if (size == 0 || count < need || r.size() < 6 + need) {
        note("pattern brush drawn solid");
        return;
      }
      s.pattern_size = size;
      s.pattern_colour = colour;
      s.pattern.assign(r.begin() + 6, r.begin() + 6 + static_cast<std::ptrdiff_t>(need));
      return;
    }
    case op::kFont:
    case op::kDownloadFont:
      s.font.assign(r.begin(), r.end());
      s.em_width = u16_at(r, 10);
      s.em_height = u16_at(r, 12);
      return;
    default: return;  // page start and end, and what the checker reports
  }
}

void PageCanvas::set_clip_none() {
  // The clip is the one save level over the page's: its restore drops it.
  cairo_restore(cr_);
  cairo_save(cr_);
  if (state_->clip_path != nullptr) cairo_path_destroy(state_->clip_path);
  state_->clip_path = nullptr;
  state_->clip_is_rect = false;
  state_->clip_edges.reset();
}

void PageCanvas::set_clip_path() {
  // The current path, made in page pixels, becomes the clip (not within
  // the last: each clip record replaces the clip).
  cairo_path_t *path = cairo_copy_path(cr_);
  set_clip_none();
  cairo_append_path(cr_, path);
  cairo_path_t *flat = cairo_copy_path_flat(cr_);
  if (flat->status == CAIRO_STATUS_SUCCESS) state_->clip_edges = std::make_unique<ClipEdges>(*flat);
  cairo_path_destroy(flat);
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
  CairoDraw([&] { cairo_clip(cr_); });
  state_->clip_path = path;
}

cairo_pattern_t *PageCanvas::colour_pattern(std::uint32_t rgb) {
  return cairo_pattern_create_rgb(((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

cairo_pattern_t *PageCanvas::brush_pattern() {
  const State &s = *state_;
  if (s.pattern_size == 0) return colour_pattern(s.first);
  const int size = s.pattern_size;
  cairo_surface_t *cell = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  if (const cairo_status_t status = cairo_surface_status(cell); status != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(cell);
    ThrowIfNoMemory(status);
    return colour_pattern(s.first);
  }
  cairo_surface_flush(cell);
  std::uint8_t *data = cairo_image_surface_get_data(cell);
  const int stride = cairo_image_surface_get_stride(cell);
  // Premultiplied: a 0 bit of a transparent brush is all 0.
  const std::uint32_t fore = 0xFF000000u | s.first, back = s.opaque ? 0xFF000000u | s.second : 0;
  for (int y = 0; y < size; ++y) {
    auto *out = reinterpret_cast<std::uint32_t *>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < size; ++x) {
      if (s.pattern_colour) {
        const std::uint8_t *p = s.pattern.data() + (static_cast<std::size_t>(y) * size + x) * 3;  // B, G, R
        out[x] = 0xFF000000u | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
      } else {
        const std::uint8_t byte = s.pattern[static_cast<std::size_t>(y) * (size / 8) + x / 8];
        out[x] = (byte >> (7 - x % 8)) & 1 ? fore : back;
      }
    }
  }
  cairo_surface_mark_dirty(cell);
  cairo_pattern_t *pattern = cairo_pattern_create_for_surface(cell);
  cairo_surface_destroy(cell);
  // Cells tile the page from its origin, a pattern pixel a page pixel.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(pattern, frame_.scale_x < 1 ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
  return pattern;
}

void PageCanvas::paint(const Shape &shape, Source source) {
  const State &s = *state_;
  // The brush is both the brush and the source operand: ROP bit (s, s, d).
  unsigned table = 0;
  for (unsigned bit = 0; bit < 4; ++bit) {
    const unsigned src = bit >> 1, page = bit & 1;
    table |= ((s.rop >> (src << 2 | src << 1 | page)) & 1u) << bit;
  }
  if (frame_.colour != nullptr && !*frame_.colour) {
    const std::uint32_t rgb = source == Source::pen ? s.first : source == Source::extra ? s.extra : s.first;
    *frame_.colour = !Grey(rgb) || (source == Source::brush && s.pattern_size != 0 &&
                                    (s.pattern_colour || (s.opaque && !Grey(s.second))));
  }
  cairo_pattern_t *pattern = source == Source::brush  ? brush_pattern()
                             : source == Source::pen ? colour_pattern(s.first)
                                                     : colour_pattern(s.extra);
  paint_table(shape, pattern, table);
  cairo_pattern_destroy(pattern);
}

ClipEdges::Reach PageCanvas::clip_reach(const Shape &shape) const {
  const State &s = *state_;
  if (s.clip_edges == nullptr || shape.mask != nullptr) return ClipEdges::Reach::across;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  cairo_path_extents(cr_, &x0, &y0, &x1, &y1);
  // What the shape may touch: a pen's reach beyond its path (a miter's
  // point, a square cap's corner), and a surface pixel all round for the
  // pixels it covers in part.
  double grow = 0;
  if (shape.stroke) grow = s.width / 2 * (s.join == CAIRO_LINE_JOIN_MITER ? std::max(s.miter_limit, 1.5) : 1.5);
  double px = 1, py = 1;
  cairo_device_to_user_distance(cr_, &px, &py);
  const double gx = grow + std::fabs(px) + 1e-6, gy = grow + std::fabs(py) + 1e-6;
  const ClipEdges::Reach reach = s.clip_edges->reach(x0 - gx, y0 - gy, x1 + gx, y1 + gy);
  // Within the clip, the page's bounds (the clip beneath it) must hold it
  // too for the clip to be left out.
  if (reach == ClipEdges::Reach::inside &&
      !(x0 - gx >= 0 && y0 - gy >= 0 && x1 + gx <= static_cast<double>(width_) &&
        y1 + gy <= static_cast<double>(height_)))
    return ClipEdges::Reach::across;
  return reach;
}

void PageCanvas::paint_table(const Shape &shape, cairo_pattern_t *source, unsigned table) {
  to_surface();
  const RopSteps &steps = kRopSteps[table & 15];
  // A shape the clip's edge does not reach is drawn without it, or not at
  // all: the pixels are the same, and cairo's clip walks every edge of it.
  const ClipEdges::Reach reach = clip_reach(shape);
  if (reach == ClipEdges::Reach::outside) {
    cairo_new_path(cr_);
    return;
  }
  if (reach == ClipEdges::Reach::inside) {
    cairo_save(cr_);
    cairo_reset_clip(cr_);
  }
  const auto draw = [&](cairo_pattern_t *with, cairo_operator_t how) {
    cairo_set_source(cr_, with);
    cairo_set_operator(cr_, how);
    if (shape.mask != nullptr) {
      // Mask pixels are page pixels (or a picture's, averaged already).
      cairo_pattern_t *mask = cairo_pattern_create_for_surface(shape.mask);
      cairo_matrix_t at;
      cairo_matrix_init_translate(&at, -shape.left, -shape.top);
      cairo_pattern_set_matrix(mask, &at);
      cairo_pattern_set_filter(mask, CAIRO_FILTER_NEAREST);
      if (state_->clip_path != nullptr && !state_->clip_is_rect) {
        // cairo masks under a clip of many rows thinner than a pixel (the
        // engine's regions as the stream carries them) by the coverage of
        // one row, not of them all: the masked source is made apart, over
        // the mask's own box, and painted through the clip.
        cairo_save(cr_);
        cairo_reset_clip(cr_);
        cairo_rectangle(cr_, shape.left, shape.top, cairo_image_surface_get_width(shape.mask),
                        cairo_image_surface_get_height(shape.mask));
        CairoDraw([&] { cairo_clip(cr_); });
        cairo_push_group(cr_);
        cairo_set_source(cr_, with);
        CairoDraw([&] { cairo_mask(cr_, mask); });
        cairo_pattern_t *masked = cairo_pop_group(cr_);
        cairo_restore(cr_);
        cairo_set_source(cr_, masked);
        cairo_set_operator(cr_, how);
        CairoDraw([&] { cairo_paint(cr_); });
        cairo_pattern_destroy(masked);
      } else {
        CairoDraw([&] { cairo_mask(cr_, mask); });
      }
      cairo_pattern_destroy(mask);
    }
    else if (shape.stroke) CairoDraw([&] { cairo_stroke_preserve(cr_); });
    else CairoDraw([&] { cairo_fill_preserve(cr_); });
  };
  cairo_pattern_t *white = cairo_pattern_create_rgb(1, 1, 1);
  if (steps.invert_before) draw(white, CAIRO_OPERATOR_DIFFERENCE);
  switch (steps.paint) {
    case RopSteps::none: break;
    case RopSteps::copy: draw(source, CAIRO_OPERATOR_OVER); break;
    case RopSteps::darken: draw(source, CAIRO_OPERATOR_DARKEN); break;
    case RopSteps::lighten: draw(source, CAIRO_OPERATOR_LIGHTEN); break;
    case RopSteps::difference: draw(source, CAIRO_OPERATOR_DIFFERENCE); break;
    case RopSteps::white: draw(white, CAIRO_OPERATOR_OVER); break;
    case RopSteps::black: {
      cairo_pattern_t *black = cairo_pattern_create_rgb(0, 0, 0);
      draw(black, CAIRO_OPERATOR_OVER);
      cairo_pattern_destroy(black);
      break;
    }
  }
  if (steps.invert_after) draw(white, CAIRO_OPERATOR_DIFFERENCE);
  cairo_pattern_destroy(white);
  if (reach == ClipEdges::Reach::inside) cairo_restore(cr_);
  cairo_new_path(cr_);
}

void PageCanvas::box(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
  if (right <= left || bottom <= top) return;
  ++undrawn_.font_boxes;
  to_surface();
  const std::int64_t line = BoxLine(right - left, bottom - top, resolution_);
  // The four lines as one black shape: the box stands for the character, not
  // for how it would be painted.
  cairo_new_path(cr_);
  const auto rect = [&](std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
    if (x1 > x0 && y1 > y0)
      cairo_rectangle(cr_, static_cast<double>(x0), static_cast<double>(y0), static_cast<double>(x1 - x0),
                      static_cast<double>(y1 - y0));
  };
  rect(left, top, right, top + line);
  rect(left, bottom - line, right, bottom);
  rect(left, top + line, left + line, bottom - line);
  rect(right - line, top + line, right, bottom - line);
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
  cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
  cairo_set_source_rgb(cr_, 0, 0, 0);
  CairoDraw([&] { cairo_fill(cr_); });
}

void PageCanvas::glyph(cairo_surface_t *mask, std::int64_t left, std::int64_t top, bool kept, Outline *outline) {
  Shape shape;
  if (frame_.page_across <= frame_.across && frame_.page_down <= frame_.down) {
    // At or above the page's resolution each dot grows into a block.
    shape.mask = mask;
    shape.left = static_cast<double>(left);
    shape.top = static_cast<double>(top);
    return paint(shape, Source::brush);
  }
  const std::int64_t right = left + cairo_image_surface_get_width(mask);
  const std::int64_t bottom = top + cairo_image_surface_get_height(mask);
  // Below it, each picture pixel shows the share of its dots the glyph
  // sets, as a picture of printed dots does: the glyph's mask averaged by
  // area at its place (one for each place within a picture pixel).
  const std::int64_t phase_x = (left - static_cast<std::int64_t>(frame_.origin_x)) * frame_.across % frame_.page_across;
  const std::int64_t phase_y = (top - static_cast<std::int64_t>(frame_.origin_y)) * frame_.down % frame_.page_down;
  const Glyphs::Placed key{mask, (phase_x + frame_.page_across) % frame_.page_across,
                           (phase_y + frame_.page_down) % frame_.page_down};
  Averaged *averaged = nullptr;
  if (outline != nullptr) {
    for (auto &[x, y, at] : outline->placed)
      if (x == std::get<1>(key) && y == std::get<2>(key)) {
        averaged = &at;
        break;
      }
  } else if (kept) {
    const auto found = glyphs_->placed.find(key);
    if (found != glyphs_->placed.end()) averaged = &found->second;
  }
  if (averaged == nullptr) {
    cairo_surface_t *made = AverageMask(mask, left - static_cast<std::int64_t>(frame_.origin_x),
                                        top - static_cast<std::int64_t>(frame_.origin_y), frame_);
    if (made == nullptr) return;
    if (!kept) {
      Averaged once(made);
      paint_averaged(once, left, top, right, bottom);
      cairo_surface_destroy(made);
      return;
    }
    averaged = outline != nullptr
                   ? &std::get<2>(outline->placed.emplace_back(std::get<1>(key), std::get<2>(key), Averaged(made)))
                   : &glyphs_->placed.emplace(key, Averaged(made)).first->second;
  }
  paint_averaged(*averaged, left, top, right, bottom);
}

void PageCanvas::paint_averaged(Averaged &averaged, std::int64_t left, std::int64_t top, std::int64_t right,
                                std::int64_t bottom) {
  // Its first pixel is the picture pixel over the glyph's first dot.
  const std::int64_t x0 = Under(left - static_cast<std::int64_t>(frame_.origin_x), frame_.across, frame_.page_across);
  const std::int64_t y0 = Under(top - static_cast<std::int64_t>(frame_.origin_y), frame_.down, frame_.page_down);
  const State &s = *state_;
  const bool inside = s.clip_path == nullptr ||
                     (s.clip_is_rect && static_cast<double>(left) >= s.clip_rect[0] &&
                      static_cast<double>(top) >= s.clip_rect[1] && static_cast<double>(right) <= s.clip_rect[2] &&
                      static_cast<double>(bottom) <= s.clip_rect[3]);
  // A glyph the clip cuts between surface pixels (text running off the
  // page) is blended as well where that is exactly what cairo makes: cairo
  // rounds the colour's share and the page's apart, which comes to the
  // same only when each channel is 0 or 255.
  SurfaceRect within{0, 0, surface_width_, surface_height_};
  if (s.rop == 0xCC && s.pattern_size == 0 &&
      (inside || (s.clip_is_rect && Saturated(s.first) && clip_between_pixels(averaged, x0, y0, within)))) {
    // Text in a solid colour within the clip (most of a page's glyphs): each
    // pixel moved towards the colour by the share of it the glyph covers.
    if (frame_.colour != nullptr && !Grey(s.first)) *frame_.colour = true;
    if (frame_.grey != nullptr && frame_.grey->active && Grey(s.first))
      return blend_grey(averaged, x0, y0, static_cast<std::uint8_t>(s.first & 0xFF), within);
    blend(averaged.mask, x0, y0, s.first, within);
    return;
  }
  Shape shape;
  shape.mask = averaged.mask;
  shape.left = static_cast<double>(x0);
  shape.top = static_cast<double>(y0);
  cairo_save(cr_);
  cairo_identity_matrix(cr_);
  paint(shape, Source::brush);
  cairo_restore(cr_);
}

bool PageCanvas::clip_between_pixels(const Averaged &averaged, std::int64_t x0, std::int64_t y0,
                                     SurfaceRect &within) const {
  // The clip within the page (the canvas clips to the page beneath it).
  const double *clip = state_->clip_rect;
  const std::int64_t sides[4] = {
      static_cast<std::int64_t>(std::max(clip[0], 0.0)), static_cast<std::int64_t>(std::max(clip[1], 0.0)),
      static_cast<std::int64_t>(std::min(clip[2], static_cast<double>(width_))),
      static_cast<std::int64_t>(std::min(clip[3], static_cast<double>(height_)))};
  const std::int64_t box[4] = {x0, y0, x0 + averaged.width, y0 + averaged.height};
  std::int64_t *limits[4] = {&within.left, &within.top, &within.right, &within.bottom};
  for (int k = 0; k < 4; ++k) {
    const bool across = k % 2 == 0, lower = k < 2;
    const std::int64_t origin = static_cast<std::int64_t>(across ? frame_.origin_x : frame_.origin_y);
    const std::int64_t to = across ? frame_.across : frame_.down, from = across ? frame_.page_across : frame_.page_down;
    // The side on the surface, times `from`.
    const std::int64_t side = (sides[k] - origin) * to;
    if (lower ? box[k] * from >= side : box[k] * from <= side) continue;  // the mask lies inside it
    if (side % from != 0) return false;  // within a pixel: cairo covers that pixel in part
    *limits[k] = side / from;
  }
  return true;
}

void PageCanvas::to_surface() {
  GreyPlane *plane = frame_.grey;
  if (plane == nullptr || !plane->active) return;
  plane->active = false;
  // Every pixel: the surface holds whatever the last page left.
  cairo_surface_flush(frame_.surface);
  std::uint8_t *data = cairo_image_surface_get_data(frame_.surface);
  const int stride = cairo_image_surface_get_stride(frame_.surface);
  const std::int64_t width = cairo_image_surface_get_width(frame_.surface);
  const std::int64_t height = cairo_image_surface_get_height(frame_.surface);
  for (std::int64_t y = 0; y < height; ++y) {
    auto *out = reinterpret_cast<std::uint32_t *>(data + y * stride);
    const std::uint8_t *levels = plane->pixels + y * plane->stride;
    for (std::int64_t x = 0; x < width; ++x) out[x] = levels[x] * 0x010101u;
  }
  cairo_surface_mark_dirty(frame_.surface);
}

void PageCanvas::blend_grey(Averaged &averaged, std::int64_t x0, std::int64_t y0, std::uint8_t level,
                            const SurfaceRect &within) {
  GreyPlane &plane = *frame_.grey;
  const std::int64_t width = std::min(surface_width_, within.right);
  const std::int64_t height = std::min(surface_height_, within.bottom);
  const std::int64_t mw = averaged.width, mh = averaged.height;
  const std::int64_t y_from = std::max<std::int64_t>({0, -y0, within.top - y0}), y_to = std::min(mh, height - y0);
  const std::int64_t x_from = std::max<std::int64_t>({0, -x0, within.left - x0}), x_to = std::min(mw, width - x0);
  if (y_from >= y_to || x_from >= x_to) return;
  const bool none = plane.first_row >= plane.last_row;
  plane.first_row = none ? y0 + y_from : std::min(plane.first_row, y0 + y_from);
  plane.last_row = none ? y0 + y_to : std::max(plane.last_row, y0 + y_to);
  // Glyphs fall mostly on white, where the mask makes the same pixels
  // wherever it is blended: made once a level, then copied.
  if (averaged.level != level) {
    for (std::int64_t y = 0; y < mh; ++y) {
      std::uint8_t *row = averaged.rows.data() + 2 * mw * y;
      for (std::int64_t x = 0; x < mw; ++x) row[mw + x] = MixedGrey(255, level, row[x]);
    }
    averaged.level = level;
  }
  for (std::int64_t y = y_from; y < y_to; ++y) {
    std::uint8_t *out = plane.pixels + (y0 + y) * plane.stride + x0;
    const std::uint8_t *row = averaged.rows.data() + 2 * mw * y, *white = row + mw;
    // A row on white (nearly all: a page's glyphs seldom touch) is copied
    // whole.
    if (AllWhite(out + x_from, x_to - x_from)) {
      CopyBytes(out + x_from, white + x_from, x_to - x_from);
      continue;
    }
    for (std::int64_t x = x_from; x < x_to; ++x) out[x] = out[x] == 255 ? white[x] : MixedGrey(out[x], level, row[x]);
  }
}

void PageCanvas::blend(cairo_surface_t *averaged, std::int64_t x0, std::int64_t y0, std::uint32_t rgb,
                       const SurfaceRect &within) {
  to_surface();
  cairo_surface_flush(frame_.surface);
  std::uint8_t *data = cairo_image_surface_get_data(frame_.surface);
  const int stride = cairo_image_surface_get_stride(frame_.surface);
  const std::int64_t width = std::min<std::int64_t>(cairo_image_surface_get_width(frame_.surface), within.right);
  const std::int64_t height = std::min<std::int64_t>(cairo_image_surface_get_height(frame_.surface), within.bottom);
  const std::uint8_t *cover = cairo_image_surface_get_data(averaged);
  const int cover_stride = cairo_image_surface_get_stride(averaged);
  const std::int64_t mw = cairo_image_surface_get_width(averaged), mh = cairo_image_surface_get_height(averaged);
  const int colour[3] = {static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                         static_cast<int>(rgb & 0xFF)};
  const bool grey = Grey(rgb);
  // d + (colour - d) x a / 255, rounded away from d.
  const auto mixed = [](int d, int c, int a) { return d + ((c - d) * a + (c >= d ? 127 : -127)) / 255; };
  for (std::int64_t y = std::max<std::int64_t>({0, -y0, within.top - y0}); y < mh && y0 + y < height; ++y) {
    auto *out = reinterpret_cast<std::uint32_t *>(data + (y0 + y) * stride);
    const std::uint8_t *row = cover + y * cover_stride;
    for (std::int64_t x = std::max<std::int64_t>({0, -x0, within.left - x0}); x < mw && x0 + x < width; ++x) {
      const int a = row[x];
      if (a == 0) continue;
      std::uint32_t &pixel = out[x0 + x];
      // Wholly covered: the colour itself. A grey over a grey: one channel
      // worked out for all three.
      if (a == 255) {
        pixel = rgb & 0xFFFFFFu;
        continue;
      }
      if (grey && Grey(pixel)) {
        const auto v = static_cast<std::uint32_t>(mixed(static_cast<int>(pixel & 0xFF), colour[2], a));
        pixel = v << 16 | v << 8 | v;
        continue;
      }
      std::uint32_t blended = 0;
      for (int c = 0; c < 3; ++c) {
        const int shift = 16 - 8 * c;
        const int v = mixed(static_cast<int>((pixel >> shift) & 0xFF), colour[c], a);
        blended |= static_cast<std::uint32_t>(v) << shift;
      }
      pixel = blended;
    }
  }
  cairo_surface_mark_dirty(frame_.surface);
}

cairo_surface_t *AverageMask(cairo_surface_t *mask, std::int64_t left, std::int64_t top, const CanvasFrame &frame) {
  // A picture pixel's area is the count of dots under it.
  const auto under = Under;
  const auto start = [](std::int64_t p, std::int64_t across, std::int64_t page_across) {
    // The first dot under picture pixel p: ceil(p x page_across / across).
    const std::int64_t product = p * page_across;
    return product >= 0 ? (product + across - 1) / across : -(-product / across);
  };
  const int mw = cairo_image_surface_get_width(mask), mh = cairo_image_surface_get_height(mask);
  if (mw == 0 || mh == 0) return nullptr;
  const std::int64_t px0 = under(left, frame.across, frame.page_across);
  const std::int64_t py0 = under(top, frame.down, frame.page_down);
  const int pw = static_cast<int>(under(left + mw - 1, frame.across, frame.page_across) - px0 + 1);
  const int ph = static_cast<int>(under(top + mh - 1, frame.down, frame.page_down) - py0 + 1);
  std::vector<std::uint32_t> sums(static_cast<std::size_t>(pw) * static_cast<std::size_t>(ph), 0);
  cairo_surface_flush(mask);
  const std::uint8_t *bits = cairo_image_surface_get_data(mask);
  const int stride = cairo_image_surface_get_stride(mask);
  std::vector<int> column(static_cast<std::size_t>(mw));
  for (int x = 0; x < mw; ++x) column[static_cast<std::size_t>(x)] = static_cast<int>(under(left + x, frame.across, frame.page_across) - px0);
  for (int y = 0; y < mh; ++y) {
    std::uint32_t *line = sums.data() + static_cast<std::size_t>(under(top + y, frame.down, frame.page_down) - py0) * static_cast<std::size_t>(pw);
    const std::uint8_t *row = bits + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < mw; ++x) line[column[static_cast<std::size_t>(x)]] += row[x];
  }
  cairo_surface_t *averaged = cairo_image_surface_create(CAIRO_FORMAT_A8, pw, ph);
  if (const cairo_status_t status = cairo_surface_status(averaged); status != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(averaged);
    ThrowIfNoMemory(status);
    return nullptr;
  }
  cairo_surface_flush(averaged);
  std::uint8_t *out = cairo_image_surface_get_data(averaged);
  const int out_stride = cairo_image_surface_get_stride(averaged);
  for (int y = 0; y < ph; ++y) {
    const std::int64_t area_y = start(py0 + y + 1, frame.down, frame.page_down) - start(py0 + y, frame.down, frame.page_down);
    for (int x = 0; x < pw; ++x) {
      const std::int64_t area_x =
          start(px0 + x + 1, frame.across, frame.page_across) - start(px0 + x, frame.across, frame.page_across);
      const std::int64_t area = std::max<std::int64_t>(1, area_x * area_y);
      out[static_cast<std::ptrdiff_t>(y) * out_stride + x] =
          static_cast<std::uint8_t>(std::min<std::int64_t>(255, sums[static_cast<std::size_t>(y) * pw + x] / area));
    }
  }
  cairo_surface_mark_dirty(averaged);
  return averaged;
}

}  // namespace melv::dump
