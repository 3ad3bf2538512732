/*
 * Builds rule-description text for the rule engine's tests and compiles it. Keyword lists are
 * built once from the name table and the item templates, then kept in function-local statics.
 * GenerateRuleDescription takes the first keywords as base nodes, shuffling them first when the
 * workload is seeded, and writes a PickOne block for each node. It then appends PlainRules' paired
 * judges and actions (seed 0) or MixedRules' seeded random rules. It also records the items worth
 * setting. CompileRuleDescription parses the text, gathering every reported problem by line, and
 * turns it into a fixed-up image only when nothing was reported.
 */
#include "rule_descriptions.hpp"

#include <algorithm>
#include <random>

#include "core/description/compiler.hpp"
#include "core/description/image_builder.hpp"
#include "core/description/item_accessors.hpp"
#include "core/item_ids.hpp"
#include "core/items.hpp"
#include "core/model_database.hpp"

namespace melv::test {
namespace {

// An item keyword a node can be opened on, with the option ids conditions
// compare it with (its option list's, else plain values) and the symbols of
// its choices.
struct Keyword {
  // Item id of the keyword; GenerateRuleDescription and MixedRules copy it into GeneratedItem so
  // the test knows which setting to write.
  uint16_t item;
  std::string name;
  // Parallel to options and symbols index by index; after MakeKeyword it always holds at least
  // three entries, or exactly 0, 1, 2 when the fallback was taken.
  std::vector<uint32_t> values;   // buffer values
  std::vector<uint32_t> options;  // what conditions read and actions write
  // Display symbols at the same index as options; GenerateRuleDescription reads symbols[0] to
  // symbols[2], which the fallback or the three-option rule guarantees exist.
  std::vector<std::string> symbols;
};

// Fallback choice symbols, used when an item's option list yields fewer than three displayable
// options, so every node can still write three choices.
const char *const kPlainSymbols[] = {"IDS_MEDIATYPE_PLAIN", "IDS_MEDIATYPE_TRANSPARENCY", "IDS_MEDIATYPE_GLOSSY"};

// Builds a 65536-slot lookup by id once, covering every uint16_t id; ids without a template stay
// nullptr. The loop runs backwards so that when two templates share an id, the earlier one is
// written last and wins.
const ItemDescriptor *Template(uint16_t id) {
  static const std::vector<const ItemDescriptor *> byId = [] {
    std::vector<const ItemDescriptor *> rows(65536, nullptr);
    int count = 0;
    const ItemDescriptor *templates = CfgGetItemTemplates(&count);
    for (int i = count - 1; i >= 0; --i) rows[templates[i].id] = &templates[i];
    return rows;
  }();
  return byId[id];
}

// Treats an item as a number only if its size word has a nonzero area and its type is a signed or
// unsigned integer from kTypeS8 through kTypeU32Unsigned, or a bit type.
bool IsNumberItem(const ItemDescriptor *descriptor) {
  const uint32_t type = TypeOfWord(descriptor->sizeWord);
  return AreaOfWord(descriptor->sizeWord) != 0 && ((type >= kTypeS8 && type <= kTypeU32Unsigned) || IsBitType(type));
}

// Ids 723 to 914 are treated as computed items: MakeKeyword never opens nodes on them, and
// FindComputedKeywords lists them for conditions to read.
bool IsComputed(uint16_t id) { return id >= 723 && id <= 914; }

// The keyword of an item that holds a number, with its own option list
// when it has one of three offered options or more.
bool MakeKeyword(uint16_t id, Keyword *out) {
  const NameTableEntry *name = CfgFindNameEntryByItem(id);
  const ItemDescriptor *descriptor = Template(id);
  if (!name || !descriptor || !IsNumberItem(descriptor) || IsComputed(id) || (id >= 1260 && id <= 1451) ||
      CfgIsPointerItem(id))
    return false;
  Keyword keyword{id, name->name, {}, {}, {}};
  // The option list ends at the first entry with option 0; a null list gives no entries and so
  // falls into the fallback.
  for (const OptionListEntry *entry = descriptor->side.options; entry && entry->option != 0; ++entry) {
    if (entry->option == kOptionNeverOffered) continue;
    const ValueNameEntry *display = CfgFindValueDisplay(id, entry->option);
    if (!display || !display->symbol) continue;
    keyword.values.push_back(entry->value);
    keyword.options.push_back(entry->option);
    keyword.symbols.push_back(display->symbol);
  }
  if (keyword.options.size() < 3) {
    keyword.values = keyword.options = {0, 1, 2};
    keyword.symbols.assign(std::begin(kPlainSymbols), std::end(kPlainSymbols));
  }
  *out = keyword;
  return true;
}

// Every item keyword a node can be opened on, in name-table order.
const std::vector<Keyword> &NodeKeywords() {
  // Skips rows with no positive item and alias rows that are not the item's own name entry, so
  // each item yields at most one keyword; the static is built on the first call only.
  static const std::vector<Keyword> keywords = [] {
    std::vector<Keyword> found;
    for (int i = 0; i < CfgGetNameCount(); ++i) {
      const NameTableEntry *row = CfgGetNameRow(i);
      if (row->item <= 0 || CfgFindNameEntryByItem(static_cast<uint16_t>(row->item)) != row) continue;
      Keyword keyword;
      if (MakeKeyword(static_cast<uint16_t>(row->item), &keyword)) found.push_back(keyword);
    }
    return found;
  }();
  return keywords;
}

// Keywords of the computed items (a condition reads them like settings).
std::vector<std::string> FindComputedKeywords(bool finishingOnly) {
  std::vector<std::string> names;
  for (int i = 0; i < CfgGetNameCount(); ++i) {
    const NameTableEntry *row = CfgGetNameRow(i);
    const auto id = static_cast<uint16_t>(row->item);
    if (!IsComputed(id) || CfgFindNameEntryByItem(id) != row) continue;
    // The finishing subset is ids 730 to 736, 759 to 817 and 872 to 882, all inside the computed
    // range.
    if (finishingOnly && !((id >= 730 && id <= 736) || (id >= 759 && id <= 817) || (id >= 872 && id <= 882)))
      continue;
    names.push_back(row->name);
  }
  return names;
}

const std::vector<std::string> &ComputedKeywords(bool finishingOnly) {
  // Both lists are built together on the first call, whichever flag it passes.
  static const std::vector<std::string> all = FindComputedKeywords(false), finishing = FindComputedKeywords(true);
  return finishingOnly ? finishing : all;
}

// The settings the computed items read (the accessors' items), as keywords.
std::vector<Keyword> FindComputedInputs() {
  std::vector<Keyword> inputs;
  // Several accessor slots can name the same item, so the any_of check keeps the first keyword per
  // item and skips duplicates before MakeKeyword runs again.
  for (int slot = 0; slot < kAccessorSlotCount; ++slot) {
    const uint16_t id = RulGetAccessorItem(static_cast<AccessorSlot>(slot));
    Keyword keyword;
    const bool known = std::any_of(inputs.begin(), inputs.end(), [id](const Keyword &k) { return k.item == id; });
    if (known || !MakeKeyword(id, &keyword)) continue;
    // Paper codes and finisher bits: small numbers matter most.
    if (keyword.values == std::vector<uint32_t>{0, 1, 2}) keyword.values = keyword.options = {0, 1, 3, 8, 9, 11};
    inputs.push_back(keyword);
  }
  return inputs;
}

const std::vector<Keyword> &ComputedInputs() {
  static const std::vector<Keyword> inputs = FindComputedInputs();
  return inputs;
}

// Conditions and actions spell option ids in decimal.
std::string Value(uint32_t option) { return std::to_string(option); }

// The plain form: pair k joins nodes 2k and 2k+1 (over the base nodes);
// each side's Transact clears the conflict of both first choices by moving
// the other side to its second choice.
std::string PlainRules(const std::vector<Keyword> &base, const RuleWorkload &workload) {
  const std::vector<std::string> &finishing = ComputedKeywords(true);
  const size_t count = base.size();
  std::vector<std::vector<int>> entries(count);  // per node, its judge/action numbers
  std::string rules;
  const int pairs = workload.constraints / 2;
  int number = 0;
  for (int k = 0; k < pairs && count >= 2; ++k) {
    const Keyword &a = base[(2 * static_cast<size_t>(k)) % count];
    const Keyword &b = base[(2 * static_cast<size_t>(k) + 1) % count];
    for (int side = 0; side < 2; ++side) {
      const Keyword &own = side ? b : a;
      const Keyword &other = side ? a : b;
      ++number;
      // Conditions have no operator precedence: every comparison goes in
      // parentheses.
      std::string judge = "(" + own.name + " == " + Value(own.options[0]) + ") && (" + other.name + " == " +
                          Value(other.options[0]) + ")";
      if (workload.finishing)
        judge += " && (" + finishing[static_cast<size_t>(number) % finishing.size()] + " == 0)";
      rules += "*Judge " + std::to_string(number) + "=J" + std::to_string(number) + ": " + judge + "\n";
      rules += "*Action " + std::to_string(number) + "=A" + std::to_string(number) + ": { " + other.name + " " +
               Value(other.options[1]) + " }\n";
      // Uses the same index formula as a and b, so the entry lands on its own side's node,
      // including after wrap-around.
      entries[((2 * static_cast<size_t>(k)) + static_cast<size_t>(side)) % count].push_back(number);
    }
  }
  std::string exclusive = "*Exclusive: {\n";
  for (size_t n = 0; n < count; ++n) {
    if (entries[n].empty()) continue;
    std::string list;
    for (int e : entries[n]) list += " J" + std::to_string(e) + " A" + std::to_string(e);
    // Transacts are numbered by node position plus one; nodes without entries get neither a
    // Transact nor an Exclusive line.
    rules += "*Transact " + std::to_string(n + 1) + "=T" + std::to_string(n + 1) + ": {" + list + " }\n";
    // The Transact name sits in the sixth field after the keyword, the same position MixedRules
    // fills with transact.
    exclusive += "  " + base[n].name + " NULL NULL NULL NULL T" + std::to_string(n + 1) + " NULL NULL\n";
  }
  return rules + exclusive + "}\n";
}

// The mixed form's rules, drawn from the seed.
class MixedRules {
 public:
  // Keeps references to base and to the static caches, so base must outlive the object; the same
  // seed always reproduces the same text.
  MixedRules(const std::vector<Keyword> &base, uint32_t seed)
      : base_(base), inputs_(ComputedInputs()), computed_(ComputedKeywords(false)), random_(seed) {}

  // Call once per object: text_ accumulates. The computed items' inputs are appended to assigned
  // before any rule is drawn, so the test randomises them too. At least four judges and three
  // actions exist, so Pick never gets zero.
  std::string Generate(int constraints, std::vector<GeneratedItem> *assigned) {
    for (const Keyword &input : inputs_) assigned->push_back({input.item, input.values});
    const int judges = std::max(4, constraints);
    for (int j = 1; j <= judges; ++j)
      text_ += "*Judge " + std::to_string(j) + "=J" + std::to_string(j) + ": " + Condition(j, 0) + "\n";
    const int actions = std::max(3, constraints / 2);
    for (int a = 1; a <= actions; ++a) text_ += "*Action " + std::to_string(a) + "=A" + std::to_string(a) + ": {" +
                                                Assignments() + " }\n";
    std::string exclusive = "*Exclusive: {\n";
    int left = constraints;
    for (size_t n = 0; n < base_.size(); ++n) {
      const std::string id = std::to_string(n + 1);
      std::string transact = "NULL", itemRule = "NULL", alert = "NULL";
      // left may go negative: with 2 left and 4 entries drawn it reaches -2, and no later node
      // gets a Transact.
      if (left > 0 && Chance(70)) {
        const int entries = 1 + Pick(4);
        left -= entries;
        std::string list, judge = "NULL";
        for (int e = 0; e < entries; ++e) {
          // Consecutive entries often share their condition.
          if (e == 0 || !Chance(30)) judge = Chance(15) ? "NULL" : "J" + std::to_string(1 + Pick(judges));
          list += " " + judge + " A" + std::to_string(1 + Pick(actions));
        }
        text_ += "*Transact " + id + "=T" + id + ": {" + list + " }\n";
        transact = "T" + id;
      }
      if (Chance(30)) {
        std::string list;
        for (const std::string &symbol : base_[n].symbols)
          if (Chance(60)) list += " " + symbol + " " + JudgeOrNull(judges) + " " + JudgeOrNull(judges) + " NULL";
        if (!list.empty()) {
          text_ += "*Item " + id + "=I" + id + ": {" + list + " }\n";
          itemRule = "I" + id;
        }
      }
      if (Chance(20)) {
        text_ += "*Alert " + id + "=L" + id + ": { J" + std::to_string(1 + Pick(judges)) +
                 " MVX_DuplexMediaMessage MB_ICONEXCLAMATION MB_OK AlertAtOnce NULL }\n";
        alert = "L" + id;
      }
      const std::string judge1 = Chance(25) ? "J" + std::to_string(1 + Pick(judges)) : "NULL";
      const std::string judge2 = Chance(25) ? "J" + std::to_string(1 + Pick(judges)) : "NULL";
      // A node with every field NULL gets no Exclusive line.
      if (transact == "NULL" && itemRule == "NULL" && alert == "NULL" && judge1 == "NULL" && judge2 == "NULL")
        continue;
      exclusive += "  " + base_[n].name + " " + judge1 + " " + judge2 + " " + itemRule + " " + alert + " " +
                   transact + " NULL NULL\n";
    }
    return text_ + exclusive + "}\n";
  }

 private:
  // Draws a value in [0, n); n must be positive, and Any relies on this with the vector size.
  int Pick(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }
  bool Chance(int percent) { return Pick(100) < percent; }
  template <typename T>
  const T &Any(const std::vector<T> &from) {
    return from[static_cast<size_t>(Pick(static_cast<int>(from.size())))];
  }
  std::string JudgeOrNull(int judges) { return Chance(30) ? "NULL" : "J" + std::to_string(1 + Pick(judges)); }

  // 35% of picks read a computed item's input, the rest a base node's keyword.
  const Keyword &AnyItem() { return Chance(35) ? Any(inputs_) : Any(base_); }

  // A condition of up to three terms; a term compares an item, reads a
  // computed item, or names an earlier Judge.
  std::string Condition(int number, int depth) {
    // Term kinds 0 to 4 compare an item (50%), 5 to 7 read a computed item (30%), and 8 to 9 name
    // an earlier judge. Judge 1 has no earlier one and reads a computed item instead. Referring
    // only to lower-numbered judges rules out cycles, and negating only at depth 0 limits
    // recursion to one level.
    static const char *const kCompare[] = {"==", "!=", ">", "<", ">=", "<="};
    std::string condition;
    const int terms = 1 + Pick(depth ? 2 : 3);
    for (int t = 0; t < terms; ++t) {
      if (t) condition += Chance(50) ? " && " : " || ";
      const int kind = Pick(10);
      std::string term;
      if (kind < 5) {
        const Keyword &item = AnyItem();
        term = "(" + item.name + " " + kCompare[Pick(6)] + " " + Value(Any(item.options)) + ")";
      } else if (kind < 8) {
        term = Chance(50) ? "(" + Any(computed_) + " == 0)" : Any(computed_);
      } else if (number > 1) {
        term = "J" + std::to_string(1 + Pick(number - 1));
      } else {
        term = Any(computed_);
      }
      // '!' takes the value after it only at the start of a group.
      if (depth == 0 && Chance(15)) term = "(!(" + Condition(number, depth + 1) + "))";
      condition += term;
    }
    return condition;
  }

  // One to three assignments: settings the rules read, now and then a page
  // (which ends its Transact list) or an item's "Default".
  std::string Assignments() {
    std::string list;
    const int count = 1 + Pick(3);
    for (int i = 0; i < count; ++i) {
      if (Chance(5)) {
        list += " MVX_IDD_FINISH 0";
        continue;
      }
      const Keyword &item = AnyItem();
      list += " " + item.name + " " + (Chance(5) ? "Default" : Value(Any(item.options)));
    }
    return list;
  }

  // References only: these point at the caller's base vector and the static caches.
  const std::vector<Keyword> &base_;
  const std::vector<Keyword> &inputs_;
  const std::vector<std::string> &computed_;
  std::mt19937 random_;
  std::string text_;
};

}  // namespace

// Seed 0 keeps name-table order and draws nothing. baseCount is at least 1 and at most the keyword
// count. When nodes exceed baseCount, later nodes reuse keywords as numbered variants: with
// baseCount 100, node 250 reuses keyword 50 with suffix 250/100+1 = 3.
GeneratedDescription GenerateRuleDescription(const RuleWorkload &workload) {
  std::vector<Keyword> keywords = NodeKeywords();
  std::mt19937 random(workload.seed);
  if (workload.seed) {
    std::shuffle(keywords.begin(), keywords.end(), random);
    // The custom size's nodes are chosen per evaluation: put them in often.
    for (uint16_t id : {melv::item::kdmPaperFreeSizeWidth, melv::item::kdmPaperFreeSizeLength}) {
      auto at = std::find_if(keywords.begin(), keywords.end(), [id](const Keyword &k) { return k.item == id; });
      // Each free-size keyword, when present, moves into one of the first four positions with one
      // chance in two.
      if (at != keywords.end() && random() % 2) std::iter_swap(at, keywords.begin() + (random() % 4));
    }
  }
  const size_t baseCount = std::min(keywords.size(), static_cast<size_t>(std::max(workload.nodes, 1)));
  const std::vector<Keyword> base(keywords.begin(), keywords.begin() + static_cast<ptrdiff_t>(baseCount));

  GeneratedDescription out;
  out.text = "*FileVersion: 9.00\n*UIResDLLName: \"MELVUIUS.DLL\"\n";
  for (int n = 0; n < workload.nodes; ++n) {
    const Keyword &keyword = base[static_cast<size_t>(n) % baseCount];
    if (static_cast<size_t>(n) < baseCount) {
      // Only the first node for each keyword gets a default and three choices, with values "0",
      // "1" and "2". Numbered variants open and close empty, and their items are not recorded.
      out.text += "*OpenUI *" + keyword.name + ": PickOne\n*Default" + keyword.name + ": " + keyword.symbols[0] + "\n";
      for (size_t c = 0; c < 3; ++c)
        out.text += "*" + keyword.name + " " + keyword.symbols[c] + ": \"" + std::to_string(c) + "\"\n";
      out.items.push_back({keyword.item, keyword.values});
    } else {
      out.text += "*OpenUI *" + keyword.name + " " + std::to_string(static_cast<size_t>(n) / baseCount + 1) +
                  ": PickOne\n";
    }
    out.text += "*CloseUI: *" + keyword.name + "\n";
  }
  if (workload.seed == 0) {
    out.text += PlainRules(base, workload);
  } else {
    MixedRules mixed(base, workload.seed);
    out.text += mixed.Generate(workload.constraints, &out.items);
  }
  return out;
}

// Each problem is appended to the sink as "line: message". Any reported problem rejects the text
// even if a compiler was returned, and the compiler is then freed. problems is written on success
// too, and is then empty.
CompiledDescription *CompileRuleDescription(const std::string &text, std::string *problems) {
  std::string reported;
  const DescriptionDiagnostics sink{[](void *out, const DescriptionProblem *problem) {
                                      *static_cast<std::string *>(out) +=
                                          std::to_string(problem->line) + ": " + problem->message + "\n";
                                    },
                                    &reported};
  DescriptionCompiler *compiled = RulParseDescriptionBytes(text.data(), text.size(), &sink);
  if (problems) *problems = reported;
  if (!compiled || !reported.empty()) {
    RulFreeDescriptionCompiler(compiled);
    return nullptr;
  }
  CompiledDescription *image = RulBuildImage(compiled);
  return image ? RulFixUpDescription(image) : nullptr;
}

}  // namespace melv::test
