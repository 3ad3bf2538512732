// How deep a page's objects nest (see nesting_check.hpp).
#include "nesting_check.hpp"

#include <poppler/Object.h>
#include <poppler/Array.h>
#include <poppler/Dict.h>
#include <poppler/PDFDoc.h>
#include <poppler/Page.h>
#include <poppler/Stream.h>

#include <algorithm>

namespace melv::print {

using Kind = NestingCheck::Kind;
using Depth = NestingCheck::Depth;

enum class NestingCheck::Kind : unsigned char {
  resources,
  xobject,       // a form or an image
  pattern,
  shading,
  function,
  gstate,
  soft_mask,
  colour_space,  // a name, an array of a family's parts, or an ICC stream
  font,
  appearance,        // an annotation's appearances
  appearance_state,  // a form, or a dictionary of forms by state
};

namespace {

// A walk no deeper than this many steps: nestings poppler bounds itself
// (colour spaces, dictionaries within dictionaries) are not followed to
// their end.
constexpr int kMostSteps = 400;

// One kind of object leading to another through a key: to the value, or
// with `each` to every value of the dictionary there. An array where one
// object is looked for holds several (a shading's functions).
struct Link {
  Kind from;
  const char *key;
  Kind to;
  bool each = false;
};

constexpr Link kLinks[] = {
    {Kind::resources, "XObject", Kind::xobject, true},
    {Kind::resources, "Pattern", Kind::pattern, true},
    {Kind::resources, "Shading", Kind::shading, true},
    {Kind::resources, "ExtGState", Kind::gstate, true},
    {Kind::resources, "ColorSpace", Kind::colour_space, true},
    {Kind::resources, "Font", Kind::font, true},
    {Kind::xobject, "Resources", Kind::resources},
    {Kind::xobject, "ColorSpace", Kind::colour_space},
    {Kind::xobject, "SMask", Kind::xobject},  // an image's mask
    {Kind::pattern, "Resources", Kind::resources},
    {Kind::pattern, "Shading", Kind::shading},
    {Kind::pattern, "ExtGState", Kind::gstate},
    {Kind::shading, "Function", Kind::function},
    {Kind::shading, "ColorSpace", Kind::colour_space},
    {Kind::function, "Functions", Kind::function},
    {Kind::gstate, "SMask", Kind::soft_mask},
    {Kind::gstate, "TR", Kind::function},
    {Kind::gstate, "TR2", Kind::function},
    {Kind::gstate, "BG", Kind::function},
    {Kind::gstate, "BG2", Kind::function},
    {Kind::gstate, "UCR", Kind::function},
    {Kind::gstate, "UCR2", Kind::function},
    {Kind::soft_mask, "G", Kind::xobject},
    {Kind::soft_mask, "TR", Kind::function},
    {Kind::colour_space, "Alternate", Kind::colour_space},
    {Kind::font, "Resources", Kind::resources},
    {Kind::appearance, "N", Kind::appearance_state},
    {Kind::appearance, "R", Kind::appearance_state},
    {Kind::appearance, "D", Kind::appearance_state},
};

Depth Deeper(const Depth &a, const Depth &b) {
  return {std::max(a.forms, b.forms), std::max(a.patterns, b.patterns), std::max(a.functions, b.functions)};
}

Depth Sum(const Depth &a, const Depth &b) {
  return {a.forms + b.forms, a.patterns + b.patterns, a.functions + b.functions};
}

bool IsName(Dict *dict, const char *key, const char *name) {
  const Object value = dict->lookup(key);
  return value.isName(name);
}

int IntOf(Dict *dict, const char *key) {
  const Object value = dict->lookup(key);
  return value.isInt() ? value.getInt() : -1;
}

}  // namespace

std::string NestingCheck::check(int index) {
  const auto known = pages_.find(index);
  if (known != pages_.end()) return known->second;
  failure_.clear();
  Page *page = doc_->getPage(index + 1);
  if (page != nullptr) {
    visit(*page->getResourceDictObject(), Kind::resources, {}, 0);
    const Object annots = page->getAnnotsObject();
    for (int i = 0; annots.isArray() && i < annots.arrayGetLength() && failure_.empty(); ++i) {
      const Object annot = annots.arrayGet(i);
      if (annot.isDict()) visit(annot.dictLookupNF("AP"), Kind::appearance, {}, 0);
    }
  }
  return pages_[index] = failure_;
}

void NestingCheck::limit(int depth, int most, const char *what) {
  if (depth > most && failure_.empty())
    failure_ = std::string(what) + " nest more than " + std::to_string(most) + " deep";
}

Depth NestingCheck::visit(const Object &object, Kind kind, const Depth &above, int steps) {
  if (!failure_.empty() || steps > kMostSteps) return {};
  if (!object.isRef()) return walk(object, kind, above, steps);
  const std::pair<int, int> key{object.getRefNum(), static_cast<int>(kind)};
  if (const auto seen = seen_.find(key); seen != seen_.end()) {
    const Depth total = Sum(above, seen->second);
    limit(total.forms, kFormNesting, "forms");
    limit(total.patterns, kPatternNesting, "patterns");
    limit(total.functions, kFunctionNesting, "functions");
    return seen->second;
  }
  // An object within itself: poppler draws it once at that level.
  if (!open_.insert(key).second) return {};
  const Object value = object.fetch(doc_->getXRef());
  const Depth below = walk(value, kind, above, steps);
  open_.erase(key);
  if (failure_.empty()) seen_[key] = below;
  return below;
}

Depth NestingCheck::walk(const Object &value, Kind kind, const Depth &above, int steps) {
  Depth below;
  if (value.isArray()) {
    // Several objects of the kind, or a colour space's parts (whose tint
    // transforms are functions).
    for (int i = 0; i < value.arrayGetLength() && failure_.empty(); ++i)
      below = Deeper(below, visit(value.arrayGetNF(i), kind, above, steps + 1));
    return below;
  }
  Dict *dict = value.isStream() ? value.streamGetDict() : value.isDict() ? value.getDict() : nullptr;
  if (dict == nullptr) return below;
  if (kind == Kind::colour_space && dict->hasKey("FunctionType")) kind = Kind::function;
  if (kind == Kind::appearance_state) {
    if (!value.isStream()) {
      for (int i = 0; i < dict->getLength() && failure_.empty(); ++i)
        below = Deeper(below, visit(dict->getValNF(i), Kind::xobject, above, steps + 1));
      return below;
    }
    kind = Kind::xobject;
  }
  // The level this object adds to its nesting.
  Depth own;
  if (kind == Kind::xobject) own.forms = IsName(dict, "Subtype", "Form") ? 1 : 0;
  if (kind == Kind::pattern) own.patterns = IntOf(dict, "PatternType") == 1 ? 1 : 0;
  if (kind == Kind::function) {
    const int type = IntOf(dict, "FunctionType");
    own.functions = type == 3 ? 1 : 0;
    if (type == 4 && value.isStream()) calculator(value);
  }
  const Depth here = Sum(above, own);
  limit(here.forms, kFormNesting, "forms");
  limit(here.patterns, kPatternNesting, "patterns");
  limit(here.functions, kFunctionNesting, "functions");
  for (const Link &link : kLinks) {
    if (link.from != kind || !failure_.empty()) continue;
    const Object &next = dict->lookupNF(link.key);
    if (!link.each) {
      below = Deeper(below, visit(next, link.to, here, steps + 1));
      continue;
    }
    const Object each = next.fetch(doc_->getXRef());
    for (int i = 0; each.isDict() && i < each.dictGetLength() && failure_.empty(); ++i)
      below = Deeper(below, visit(each.dictGetValNF(i), link.to, here, steps + 1));
  }
  return Sum(below, own);
}

void NestingCheck::calculator(const Object &stream) {
  // Braces outside comments, as poppler's reader takes them.
  Stream *code = stream.getStream();
  if (code == nullptr) return;
  code->reset();
  int depth = 0;
  bool comment = false;
  for (int c = code->getChar(); c != EOF && depth <= kCalculatorNesting; c = code->getChar()) {
    if (comment) {
      comment = c != '\n' && c != '\r';
    } else if (c == '%') {
      comment = true;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}') {
      depth = std::max(depth - 1, 0);
    }
  }
  code->close();
  if (depth > kCalculatorNesting && failure_.empty())
    failure_ = "a calculator function nests more than " + std::to_string(kCalculatorNesting) + " braces deep";
}

}  // namespace melv::print
