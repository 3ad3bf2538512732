// Walking a command template: blocks, element lists and item elements, and
// the three template callbacks of the block writer.
#include <cstring>

#include "core/description/rule_evaluation.hpp"
#include "core/graphics_build.hpp"
#include "core/items.hpp"
#include "core/settings_context.hpp"
#include "gr64/writer/blocks.hpp"
#include "gr64/writer/pjl_text.hpp"

namespace {

// The selector 0 picks the job-start template, 1 the page-start one, and any other value the
// page-end one. A null context or description gives a null block, which OutExpandCondition expands
// as an empty text with result 0.
const CommandBlock *TemplateOf(SettingsContext *context, int which) {
  if (context == nullptr || context->description == nullptr) return nullptr;
  const CompiledDescription *d = context->description;
  return which == 0 ? d->jobStart : which == 1 ? d->pageStart : d->pageEnd;
}

}  // namespace

// The then-list is taken when the block has no condition (0) or the rule judges it non-zero, else
// the else-list. A missing list writes nothing and gives 0.
int OutExpandCondition(SettingsContext *context, const CommandBlock *block, PjlText *out) {
  if (block == nullptr) return 0;
  const bool holds = block->condition == 0 || RulEvalJudge(block->condition, context) != 0;
  const CommandElement *list = holds ? block->thenList : block->elseList;
  return list == nullptr ? 0 : OutExpandNodeList(context, list, out);
}

// The result is that of the last item, block or font element, because strings leave it as it was.
// An unknown kind or any -1 stops the walk with -1, and text appended before that stays in out.
int OutExpandNodeList(SettingsContext *context, const CommandElement *first, PjlText *out) {
  int result = 0;
  for (const CommandElement *element = first; element != nullptr; element = element->next) {
    switch (element->kind) {
      case kElementItemCommand:
        result = OutExpandItemNode(context, reinterpret_cast<const ItemCommandElement *>(element), out);
        break;
      case kElementString: {
        const auto *string = reinterpret_cast<const StringCommandElement *>(element);
        if (string->text != nullptr && string->length > 1) {
          // The image's length is trusted only as far as the text's own
          // terminator: a damaged length never reads past it.
          const void *end = std::memchr(string->text, '\0', string->length - 1);
          // The stored length counts a terminator, so at most length - 1 bytes are scanned. With
          // length 6 and a zero at index 3, n is 3; with no zero in those 5 bytes, n is 5.
          const size_t n = end != nullptr ? static_cast<size_t>(static_cast<const char *>(end) - string->text)
                                          : static_cast<size_t>(string->length - 1);
          OutAppendBytes(out, string->text, n);
        }
        break;
      }
      case kElementBlock:
        result = OutExpandCondition(context, reinterpret_cast<const BlockCommandElement *>(element)->block, out);
        break;
      case kElementDeviceFonts:
        // The device-font line has no failure result, so it resets the list's result to 0.
        OutWriteDeviceFontLine(context, out);
        result = 0;
        break;
      default:
        return -1;
    }
    if (result == -1) return -1;
  }
  return result;
}

int OutExpandItemNode(SettingsContext *context, const ItemCommandElement *element, PjlText *out) {
  ItemDescriptor *descriptor = CfgFindDescriptorByNameIndex(context, static_cast<int16_t>(element->keywordId));
  DescriptionNode *node = GrFindNodeByIdAndKey(element->keywordId, static_cast<uint16_t>(element->variant), context);
  // An item whose descriptor or node is not found fails the whole template, not just this element.
  if (descriptor == nullptr || node == nullptr) return -1;
  const uint16_t base = RulBaseKind(node->kind);
  const uint32_t value = CfgReadItemOption(context, descriptor);
  // A special writer that handled the item ends the element with 0, even when it wrote nothing, so
  // the formatter table is not consulted.
  if (OutWriteSpecialItem(context, value, node, descriptor, out) != 0) return 0;
  if ((node->kind & kKindTypeUnknown) != 0) return 0;
  const int result = OutFormatNodeValue(context, value, node, descriptor, out);
  // The SUBFONTTABLE line follows a FontTbl value whatever the formatter answered.
  if (base == kKindFontTbl) OutWriteSubFontLine(context, node, value, out);
  return result;
}

int OutExpandTemplate(SettingsContext *context, const CommandBlock *block, int textPass, char *buffer,
                      uint32_t *length) {
  const bool writing = textPass != 0 && buffer != nullptr;
  // In the counting pass the buffer is null and the capacity 0, so appends only add to length.
  PjlText out{writing ? buffer : nullptr, writing ? *length : 0, 0};
  int result = OutExpandCondition(context, block, &out);
  if (result >= 0 && out.length > UINT32_MAX - 16) result = -1;  // no block carries that much
  if (writing) {
    // A text longer than the capacity fails the pass. The terminator then goes at index 0, leaving
    // an empty text; otherwise it lands at most at index capacity.
    if (out.length > out.capacity) result = -1;
    buffer[result < 0 ? 0 : out.length] = '\0';
  }
  *length = result < 0 ? 0 : static_cast<uint32_t>(out.length);
  // Only the counting pass maps "0 with text" to 1; the text pass passes the walk's result through
  // unchanged.
  if (!writing && result == 0 && out.length > 0) return 1;
  return result;
}

// The three callbacks differ only in the template selector handed to TemplateOf.
int OutJobStartText(SettingsContext *context, int textPass, char *buffer, uint32_t *length) {
  return OutExpandTemplate(context, TemplateOf(context, 0), textPass, buffer, length);
}
int OutPageStartText(SettingsContext *context, int textPass, char *buffer, uint32_t *length) {
  return OutExpandTemplate(context, TemplateOf(context, 1), textPass, buffer, length);
}
int OutPageEndText(SettingsContext *context, int textPass, char *buffer, uint32_t *length) {
  return OutExpandTemplate(context, TemplateOf(context, 2), textPass, buffer, length);
}
