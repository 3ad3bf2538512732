// Descriptions generated for the rule engine: PickOne nodes of the model's
// item keywords with rules in Transacts, for the differential test of the
// re-evaluation and for its benchmarks. The plain form is the constraint
// workload of a PPD-style check (pairs of options that exclude each other's
// first choices, each side resolving the conflict); the mixed form, drawn
// from a seed, adds what the engine must get exactly right: computed items
// and the settings they read, shared and empty conditions, page targets,
// numbered variants, the free-size nodes, item rules and alerts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/description/records.hpp"

namespace melv::test {

struct RuleWorkload {
  int nodes = 300;        // OpenUI blocks; numbered variants once the keywords run out
  int constraints = 200;  // Judge + Action entries in Transacts (plain form: two per pair)
  uint32_t seed = 0;      // 0: the plain form; else the mixed form drawn from it
  bool finishing = false; // plain form: every judge also reads a computed finishing item
};

// An item the description names, with values worth setting it to.
struct GeneratedItem {
  uint16_t id;
  std::vector<uint32_t> values;  // values written to the settings buffer
};

struct GeneratedDescription {
  std::string text;
  std::vector<GeneratedItem> items;  // items of the base nodes and the items rules assign
};

GeneratedDescription GenerateRuleDescription(const RuleWorkload &workload);

// The text compiled, built and fixed up as a context gets it; null when it
// does not compile or reports a problem (`problems` lists them by line).
CompiledDescription *CompileRuleDescription(const std::string &text, std::string *problems = nullptr);

}  // namespace melv::test
