// Compiling description text in tests.
#include "description_helpers.hpp"

#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

#include "core/model_database.hpp"

namespace melv::test {

namespace {

// Diagnostics callback: the context is the problems vector that compile hands the compiler, and
// each reported problem is copied into it as line, kind and message.
void collect(void *context, const DescriptionProblem *problem) {
  static_cast<std::vector<Problem> *>(context)->push_back({problem->line, problem->kind, problem->message});
}

}  // namespace

// The source's state is set to null so that only this object later frees the compiler.
Compiled::Compiled(Compiled &&other) noexcept
    : state(std::exchange(other.state, nullptr)), problems(std::move(other.problems)) {}

Compiled &Compiled::operator=(Compiled &&other) noexcept {
  // The self-check is needed: on self-move the state would be freed and then taken back from
  // itself, leaving a freed pointer.
  if (this != &other) {
    RulFreeDescriptionCompiler(state);
    state = std::exchange(other.state, nullptr);
    problems = std::move(other.problems);
  }
  return *this;
}

Compiled::~Compiled() { RulFreeDescriptionCompiler(state); }

// A name missing from the table gives keyword id 0. With no compiled state the result is null.
DescriptionNode *Compiled::node(const char *keyword) const {
  return state ? RulFindCompilerNode(state, keyword_id(keyword)) : nullptr;
}

DescriptionNode *Compiled::variant(const char *keyword, uint16_t number) const {
  return state ? RulFindCompilerNodeVariant(state, keyword_id(keyword), number) : nullptr;
}

uint32_t Compiled::node_count() const {
  uint32_t count = 0;
  // Counts the nodes on the header's nodeList by following next. With no state the count is 0.
  for (const DescriptionNode *n = state ? state->header->nodeList : nullptr; n; n = n->next) ++count;
  return count;
}

std::string Compiled::problem_text() const {
  std::ostringstream text;
  for (const Problem &p : problems) text << p.line << ": " << p.message << '\n';
  return text.str();
}

bool Compiled::reported(uint32_t line, std::string_view text) const {
  for (const Problem &p : problems)
    if (p.line == line && p.message.find(text) != std::string::npos) return true;
  return false;
}

Compiled compile(std::string_view text, bool terminate) {
  std::string bytes(text);
  // With terminate set, "A=1" becomes "A=1\n", empty text becomes "\n", and text already ending in
  // '\n' is left as it is.
  if (terminate && (bytes.empty() || bytes.back() != '\n')) bytes += '\n';
  Compiled compiled;
  // During the parse, collect appends each problem to compiled.problems.
  const DescriptionDiagnostics diagnostics{collect, &compiled.problems};
  compiled.state = RulParseDescriptionBytes(bytes.data(), bytes.size(), &diagnostics);
  return compiled;
}

std::string fixture(const char *name) {
  // If the file cannot be opened, the stream yields nothing and the result is an empty string.
  std::ifstream in(std::string(MELV_DESCRIPTION_FIXTURES) + "/" + name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint16_t keyword_id(const char *name) {
  const NameTableEntry *entry = CfgFindNameEntry(name);
  return entry ? static_cast<uint16_t>(entry->nameIndex) : 0;
}

uint16_t option_of(const char *value_name) {
  const ValueNameEntry *entry = CfgFindValueSymbolByName(value_name);
  return entry ? static_cast<uint16_t>(entry->option) : 0;
}

std::vector<uint16_t> choice_options(const DescriptionNode *node) {
  std::vector<uint16_t> options;
  // A null node gives an empty vector; otherwise values is read as the head of a choice list.
  for (const DescriptionChoice *c = node ? static_cast<const DescriptionChoice *>(node->values) : nullptr; c;
       c = c->next)
    options.push_back(static_cast<uint16_t>(c->optionId));
  return options;
}

std::string cells_text(const RpnCell *cells, size_t count) {
  // The table is indexed by operator operand, so the cells item 5, literal 2, operator 1 read "i5
  // 2 ==".
  static const char *const kOperators[] = {"?", "==", "!=", "&&", "||", "!", ">", "<", ">=", "<=", "end"};
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    if (!text.empty()) text += ' ';
    const RpnCell cell = cells[i];
    if (cell.kind == kRpnItem) {
      text += "i" + std::to_string(cell.operand);
    } else if (cell.kind == kRpnLiteral) {
      text += std::to_string(cell.operand);
    } else if (cell.kind == kRpnOperator && cell.operand <= kOpEnd) {
      text += kOperators[cell.operand];
    } else {
      text += "?";
    }
  }
  return text;
}

}  // namespace melv::test
