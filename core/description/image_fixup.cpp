// The fix-up of a stored image: every PLAIN link becomes image start +
// offset, every TAGGED link image start + offset / 16. Rule entries and
// condition cells may be reached along several paths, so a TAGGED link is
// converted only while bit 0 is set, and a chain stops at a link already
// converted: the rest of it was converted when it was first met.
#include <atomic>
#include <cstring>
#include <initializer_list>

#include "core/description/image_builder.hpp"

namespace {

constinit std::atomic<uint32_t> g_lastStamp{0};

// An image's start, for converting its links.
struct Fix {
  uint8_t *start;
};

template <typename T>
T *Plain(const Fix &f, T *stored) {
  const uintptr_t offset = reinterpret_cast<uintptr_t>(stored);
  return offset ? reinterpret_cast<T *>(f.start + offset) : nullptr;
}

RuleLink Tagged(const Fix &f, RuleLink stored) {
  return (stored & 1) ? RulLinkOf(f.start + (stored >> 4)) : stored;
}

// Converts a TAGGED link to the first entry of a rule, then the entries it
// reaches by `next`, each with `fields`.
template <typename Entry, typename Fields>
RuleLink Chain(const Fix &f, RuleLink stored, Fields fields) {
  if (!(stored & 1)) return stored;
  const RuleLink first = Tagged(f, stored);
  for (Entry *e = RulLinkTarget<Entry>(first);;) {
    fields(e);
    if (!(e->next & 1)) break;
    e->next = Tagged(f, e->next);
    e = RulLinkTarget<Entry>(e->next);
  }
  return first;
}

RuleLink Actions(const Fix &f, RuleLink stored) {
  return Chain<ActionEntry>(f, stored, [](ActionEntry *) {});
}

RuleLink Transacts(const Fix &f, RuleLink stored) {
  return Chain<TransactEntry>(f, stored, [&f](TransactEntry *e) {
    e->judge1 = Tagged(f, e->judge1);
    e->action = Actions(f, e->action);
  });
}

RuleLink AlertActions(const Fix &f, RuleLink stored) {
  return Chain<AlertActionEntry>(f, stored, [&f](AlertActionEntry *e) { e->transact = Transacts(f, e->transact); });
}

RuleLink Alerts(const Fix &f, RuleLink stored) {
  return Chain<AlertEntry>(f, stored, [&f](AlertEntry *e) {
    e->judge1 = Tagged(f, e->judge1);
    e->alertAction = AlertActions(f, e->alertAction);
  });
}

RuleLink ItemRules(const Fix &f, RuleLink stored) {
  return Chain<ItemRuleEntry>(f, stored, [&f](ItemRuleEntry *e) {
    e->judge1 = Tagged(f, e->judge1);
    e->judge2 = Tagged(f, e->judge2);
    e->judge3 = Tagged(f, e->judge3);
  });
}

void FixChoices(const Fix &f, NodeValueShape shape, DescriptionChoice *first) {
  for (DescriptionChoice *c = first; c; c = c->next) {
    c->next = Plain(f, c->next);
    c->command = Plain(f, c->command);
    if (shape == kShapePageChoices) {
      PageChoice *page = AsPageChoice(c);
      page->pageAreas = Plain(f, page->pageAreas);
      for (PageAreaRecord *a = page->pageAreas; a; a = a->next) a->next = Plain(f, a->next);
    } else if (shape == kShapeSlotChoices) {
      SlotChoice *slot = AsSlotChoice(c);
      slot->papers = Plain(f, slot->papers);
    } else if (shape == kShapeFontChoices) {
      FontChoice *font = AsFontChoice(c);
      font->trueTypeNames = Plain(f, font->trueTypeNames);
      font->deviceNames = Plain(f, font->deviceNames);
      for (char **names : {font->trueTypeNames, font->deviceNames}) {
        if (!names) continue;
        for (uint32_t i = 0; i < font->pairCount; ++i) {
          char *name;
          std::memcpy(&name, names + i, sizeof name);  // the arrays may lie at any even offset
          name = Plain(f, name);
          std::memcpy(names + i, &name, sizeof name);
        }
      }
    }
  }
}

void FixValueData(const Fix &f, uint16_t kind, void *values) {
  const NodeValueShape shape = RulNodeValueShape(kind);
  if (!values) return;
  if (RulIsListShape(shape)) {
    FixChoices(f, shape, static_cast<DescriptionChoice *>(values));
  } else if (shape == kShapeBoolean) {
    BooleanTexts *texts = static_cast<BooleanTexts *>(values);
    texts->trueCommand = Plain(f, texts->trueCommand);
    texts->falseCommand = Plain(f, texts->falseCommand);
  }
}

void RulFixupNodes(const Fix &f, CompiledDescription *h) {
  h->nodeList = Plain(f, h->nodeList);
  for (DescriptionNode *node = h->nodeList; node; node = node->next) {
    node->next = Plain(f, node->next);
    node->exclusive = Plain(f, node->exclusive);
    node->values = Plain(f, node->values);
    if (node->optionCommand) {
      node->optionCommand = Plain(f, node->optionCommand);
      node->optionCommand->firstText = Plain(f, node->optionCommand->firstText);
      node->optionCommand->secondText = Plain(f, node->optionCommand->secondText);
    }
    // Numbered variants and Identity nodes share their base node's data.
    if (node->variant == 0) FixValueData(f, node->kind, node->values);
  }
  for (int i = 0; i < kNodeSlotCount; ++i) h->nodeSlots[i] = Plain(f, h->nodeSlots[i]);
}

void RulFixupExclusives(const Fix &f, CompiledDescription *h) {
  for (ExclusiveRecord *r = Plain(f, h->exclusives); r; r = r->next) {
    r->judge1 = Tagged(f, r->judge1);
    r->judge2 = Tagged(f, r->judge2);
    r->judge3 = Tagged(f, r->judge3);
    r->itemRule = ItemRules(f, r->itemRule);
    r->alert = Alerts(f, r->alert);
    r->transact1 = Transacts(f, r->transact1);
    r->transact2 = Transacts(f, r->transact2);
    r->next = Plain(f, r->next);
  }
}

CommandBlock *FixBlock(const Fix &f, CommandBlock *stored) {
  CommandBlock *block = Plain(f, stored);
  if (!block) return nullptr;
  block->condition = Tagged(f, block->condition);
  block->thenList = Plain(f, block->thenList);
  block->elseList = Plain(f, block->elseList);
  for (CommandElement *list : {block->thenList, block->elseList}) {
    for (CommandElement *e = list; e; e = e->next) {
      e->next = Plain(f, e->next);
      if (e->kind == kElementString) {
        StringCommandElement *text = reinterpret_cast<StringCommandElement *>(e);
        text->text = Plain(f, text->text);
      } else if (e->kind == kElementBlock) {
        BlockCommandElement *nested = reinterpret_cast<BlockCommandElement *>(e);
        nested->block = FixBlock(f, nested->block);
      }
    }
  }
  return block;
}

FontEntry **FixFontList(const Fix &f, FontEntry **stored, uint32_t count) {
  if (!count) return stored;
  FontEntry **entries = Plain(f, stored);
  for (uint32_t i = 0; entries && i < count; ++i) {
    FontEntry *entry;
    std::memcpy(&entry, entries + i, sizeof entry);
    if (!entry) break;
    entry = Plain(f, entry);
    entry->name = Plain(f, entry->name);
    std::memcpy(entries + i, &entry, sizeof entry);
  }
  return entries;
}

void RulFixupHeader(const Fix &f, CompiledDescription *h) {
  h->uiResDllName = Plain(f, h->uiResDllName);
  h->excDepDllName = Plain(f, h->excDepDllName);
  h->jobStart = FixBlock(f, h->jobStart);
  h->jobEnd = FixBlock(f, h->jobEnd);
  h->docReset = FixBlock(f, h->docReset);
  h->pageStart = FixBlock(f, h->pageStart);
  h->pageEnd = FixBlock(f, h->pageEnd);
  h->deviceFonts = FixFontList(f, h->deviceFonts, h->deviceFontCount);
  h->fontCartridges = FixFontList(f, h->fontCartridges, h->fontCartridgeCount);
}

}  // namespace

CompiledDescription *RulFixUpDescription(CompiledDescription *image) {
  if (!image) return nullptr;
  const Fix f{reinterpret_cast<uint8_t *>(image)};
  RulFixupNodes(f, image);
  RulFixupExclusives(f, image);
  RulFixupHeader(f, image);
  image->exclusives = Plain(f, image->exclusives);
  uint32_t stamp = g_lastStamp.fetch_add(1, std::memory_order_relaxed) + 1;
  if (stamp == 0) stamp = g_lastStamp.fetch_add(1, std::memory_order_relaxed) + 1;  // after 2^32 fix-ups
  image->stamp = stamp;
  return image;
}
