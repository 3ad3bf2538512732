// The watermark list of the command-string interface: each stored
// watermark of the asked kind as a block of command lines written through
// the watermark items' description nodes.
#include <cstring>

#include "command/command_text.hpp"
#include "core/description/node_queries.hpp"
#include "core/description/records.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"
#include "core/user_lists.hpp"

namespace {

namespace item = melv::item;

// Rows with bit 0x10 are written for every key; a kind other than 0 or 1 asks key 0x10 and so gets
// only these shared rows.
constexpr uint32_t kKeyText = 0;      // rows of text watermarks
constexpr uint32_t kKeyImage = 1;     // rows of image watermarks
constexpr uint32_t kKeyShared = 0x10; // rows of both
// AppendLine writes a row of this kind from kFixedWords, with no node lookup.
constexpr uint32_t kFixedLine = 256;
// Values of item kdmWmKind: list kind 0 selects stamps holding 1, any other kind stamps holding 2.
constexpr uint32_t kTextWatermark = 1;
constexpr uint32_t kImageWatermark = 2;

struct WatermarkLine {
  uint32_t key;
  uint32_t skip;  // rows skipped after a written line (unless the page setting is on)
  uint32_t kind;
  uint16_t item;
};

// Rows are in output order, and skips count table positions. Example: when the page row (index 2)
// is written with its option 0, i becomes 4, then ++i makes 5, so the start and end page rows are
// passed over.
constexpr WatermarkLine kLines[] = {
    {kKeyText, 0, kValueText, item::wdmWmChar},
    {kKeyImage, 0, kValueText, item::wdmWmImage},
    {kKeyShared, 2, kValueOnOff, item::wdmWmPage},
    {kKeyShared, 0, kValueNumber, item::wdmWmStartPage},
    {kKeyShared, 0, kValueNumber, item::wdmWmEndPage},
    {kKeyShared, 0, kFixedLine, 0},
    {kKeyShared, 0, kValueList, item::wdmWmPosi},
    {kKeyShared, 0, kValueOnOff, item::wdmWmOpaque},
    {kKeyText, 0, kValueNumber, item::wdmWmDensity},
    {kKeyImage, 0, kValueNumber, item::wdmWmFontScale},
    {kKeyText, 0, kValueList, item::wdmWmEffect},
    {kKeyText, 0, kValueNumber, item::wdmWmAngle},
    {kKeyText, 0, kValueText, item::wdmWmFontName},
    {kKeyText, 0, kValueNumber, item::wdmWmFontPoint},
    {kKeyText, 0, kValueList, item::wdmWmFontStyle},
    {kKeyText, 0, kValueNumber, item::wdmWmColorR},
    {kKeyText, 0, kValueNumber, item::wdmWmColorG},
    {kKeyText, 0, kValueNumber, item::wdmWmColorB},
};
constexpr const char *kFixedWords[] = {"WMKORDER", "PAPER"};

// A node text without the quote that the value brings itself.
void AppendTrimmed(ExcText &out, const char *text, bool trailing) {
  if (!text) return;
  size_t n = std::strlen(text);
  const char *start = text;
  // Only one end is trimmed per call: the final quote with trailing set, otherwise the first.
  if (trailing && n && text[n - 1] == '"') --n;
  if (!trailing && n && text[0] == '"') ++start, --n;
  char piece[kExcTokenBytes * 2] = {};
  // Longer text is cut to sizeof piece - 1 bytes, so the zero fill always leaves a closing NUL.
  if (n >= sizeof piece) n = sizeof piece - 1;
  std::memcpy(piece, start, n);
  ExcTextAppend(out, piece);
}

// One row's line → whether it was written.
bool AppendLine(SettingsContext *context, const WatermarkLine &line, ExcText &out) {
  if (line.kind == kFixedLine) return ExcTextAppendLine(out, kFixedWords[0], kFixedWords[1]);
  const DescriptionNode *node = RulFindItemNode(line.item, context);
  // With no node the row writes nothing and answers false, so its skip is not applied.
  if (!node) return false;
  // Lets a failed value take back the command text appended before it; the NUL written below keeps
  // the text ended at the cut.
  const uint32_t mark = out.length;
  AppendTrimmed(out, node->optionCommand ? node->optionCommand->firstText : nullptr, true);
  ExcCommand row{};
  row.id = line.item;
  row.kind = line.kind;
  row.flags = kRowFromNode;
  if (!ExcAppendNodeValue(context, row, line.kind, out, false)) {
    out.length = mark;
    if (out.bytes) out.bytes[mark] = 0;
    return false;
  }
  AppendTrimmed(out, node->optionCommand ? node->optionCommand->secondText : nullptr, false);
  return true;
}

void AppendWatermark(SettingsContext *context, uint32_t key, ExcText &out) {
  constexpr size_t count = sizeof kLines / sizeof kLines[0];
  for (size_t i = 0; i < count; ++i) {
    const WatermarkLine &line = kLines[i];
    if (line.key != key && !(line.key & kKeyShared)) continue;
    // A skip applies only after a row that was written.
    if (!AppendLine(context, line, out) || line.skip == 0) continue;
    if (line.item == item::wdmWmPage && CfgGetItemOption(context, line.item) != 0) continue;
    i += line.skip;
  }
  ExcTextAppendEnd(out);
}

}  // namespace

int32_t CmdGetWaterMarkList(void *raw, int32_t kind, int32_t size, char *buffer, int32_t *needed) {
  ExcHandle *handle = ExcCheckHandle(raw);
  if (!handle || !handle->context || !handle->context->buffer) return -1;
  // From here on, a failed call leaves needed at 0.
  if (needed) *needed = 0;
  SettingsContext *context = handle->context;
  // Each CfgLoadStamp overwrites the settings buffer, so the whole image is saved first and copied
  // back after the loop.
  const uint32_t devmodeSize = CfgGetDevmodeSize();
  auto *saved = static_cast<uint8_t *>(CfgAlloc(devmodeSize));
  ExcText text;
  if (!saved || !ExcTextInit(text)) {
    CfgFree(saved);
    return -1;
  }
  std::memcpy(saved, context->buffer, devmodeSize);
  // Kind 0 lists text watermarks with the text rows, kind 1 image ones with the image rows, and
  // other kinds image ones with the shared rows only.
  const uint32_t wanted = kind == 0 ? kTextWatermark : kImageWatermark;
  const uint32_t key = kind == 0 ? kKeyText : kind == 1 ? kKeyImage : kKeyShared;
  const int count = CfgGetStampCount(context);
  for (int n = 0; n < count; ++n) {
    CfgLoadStamp(context, n);
    if (CfgGetItemValue(context, item::kdmWmKind) == wanted) AppendWatermark(context, key, text);
  }
  std::memcpy(context->buffer, saved, devmodeSize);
  CfgFree(saved);
  int32_t result = -1;
  // A failed append at any point answers -1.
  if (!text.failed) {
    // With no matching stamp the text stays empty and gets no final end; otherwise one more end
    // follows the last block's own.
    if (text.length) ExcTextAppendEnd(text);
    result = text.failed ? -1 : ExcHandOut(text.bytes, text.length, size, buffer, needed);
  }
  ExcTextFree(text);
  return result;
}
