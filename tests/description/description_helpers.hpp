// Compiling description text in tests: the state with every problem the
// compiler reported, and look-ups that name keywords and values as the
// description does.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/description/compiler.hpp"
#include "core/description/records.hpp"

namespace melv::test {

struct Problem {
  uint32_t line;
  DescriptionProblemKind kind;
  std::string message;
};

// A compiled description (or none) and what the compiler said about it.
class Compiled {
 public:
  Compiled() = default;
  Compiled(Compiled &&other) noexcept;
  Compiled &operator=(Compiled &&other) noexcept;
  Compiled(const Compiled &) = delete;
  Compiled &operator=(const Compiled &) = delete;
  ~Compiled();

  DescriptionCompiler *state = nullptr;
  std::vector<Problem> problems;

  const CompiledDescription &header() const { return *state->header; }
  // The first node of a keyword (by its name), and the first of a variant.
  DescriptionNode *node(const char *keyword) const;
  DescriptionNode *variant(const char *keyword, uint16_t variant) const;
  uint32_t node_count() const;
  // Every problem as "LINE: message" lines.
  std::string problem_text() const;
  // True when a problem on the line holds the text.
  bool reported(uint32_t line, std::string_view text) const;
};

// Compiles text (a '\n' is added when `terminate` and the text lacks one).
Compiled compile(std::string_view text, bool terminate = true);
// A fixture of tests/description/fixtures.
std::string fixture(const char *name);

uint16_t keyword_id(const char *name);
uint16_t option_of(const char *value_name);
// The option ids of a list node's choices, in list order.
std::vector<uint16_t> choice_options(const DescriptionNode *node);
// Cells in a readable form: items "i<id>", literals as numbers, operators
// as their tokens, "end".
std::string cells_text(const RpnCell *cells, size_t count);

}  // namespace melv::test
