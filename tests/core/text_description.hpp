// A description written in a test, compiled in memory, built into an image
// and fixed up, standing in for a context's description while it lives;
// the compiler's problems are kept for the test to check.
#pragma once

#include <string>
#include <string_view>

#include "core/description/compiler.hpp"
#include "core/description/image_builder.hpp"
#include "core/model_database.hpp"
#include "core/settings_context.hpp"

namespace melv::test {

class TextDescription {
 public:
  TextDescription(SettingsContext *context, std::string_view text) : context_(context), model_(context->description) {
    std::string bytes(text);
    if (bytes.empty() || bytes.back() != '\n') bytes += '\n';
    const DescriptionDiagnostics diagnostics{Collect, &problems_};
    DescriptionCompiler *state = RulParseDescriptionBytes(bytes.data(), bytes.size(), &diagnostics);
    image_ = state ? RulBuildImage(state) : nullptr;
    if (image_) context_->description = RulFixUpDescription(image_);
  }
  ~TextDescription() {
    context_->description = model_;
    CfgFree(image_);
  }
  TextDescription(const TextDescription &) = delete;
  TextDescription &operator=(const TextDescription &) = delete;

  bool built() const { return image_ != nullptr; }
  // Every problem the compiler reported, one "line: message" per line.
  const std::string &problems() const { return problems_; }

 private:
  static void Collect(void *sink, const DescriptionProblem *problem) {
    *static_cast<std::string *>(sink) += std::to_string(problem->line) + ": " + problem->message + "\n";
  }

  SettingsContext *context_;
  CompiledDescription *model_;
  CompiledDescription *image_ = nullptr;
  std::string problems_;
};

}  // namespace melv::test
