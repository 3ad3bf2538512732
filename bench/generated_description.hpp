// A generated description of a given size for the compile and cache
// benchmarks: list blocks with choices, defaults and option commands,
// numbered variants, numeric blocks and Judges over the model's item
// keywords.
#pragma once

#include <string>
#include <vector>

#include "core/model_database.hpp"

namespace melv::bench {

// Item keywords and value names of the model tables.
inline std::vector<std::string> ModelKeywords() {
  std::vector<std::string> names;
  for (int i = 0; i < CfgGetNameCount(); ++i)
    if (CfgGetNameRow(i)->item) names.push_back(CfgGetNameRow(i)->name);
  return names;
}

// A description of about `bytes` bytes.
inline std::string GeneratedDescription(size_t bytes) {
  static const char *const kMedia[] = {"IDS_MEDIATYPE_PLAIN", "IDS_MEDIATYPE_TRANSPARENCY", "IDS_MEDIATYPE_GLOSSY",
                                       "IDS_MEDIATYPE_THICK1_HALF", "IDS_MEDIATYPE_TYPE258"};
  const std::vector<std::string> keywords = ModelKeywords();
  std::string text = "*FileVersion: 9.00\n*UIResDLLName: \"melvres.dll\"\n";
  for (size_t n = 0; text.size() < bytes; ++n) {
    const size_t k = n % keywords.size();
    const std::string &keyword = keywords[k];
    // After one base block per keyword come its numbered variants.
    const bool base = n < keywords.size();
    std::string variant;
    if (!base) variant.append(1, ' ').append(std::to_string(n / keywords.size()));
    if (k % 4 == 3) {
      text += "*OpenUI *" + keyword + variant + ": Numeric\n*NumericValue: 1 \"0 5 1 " + std::to_string(n) +
              " 0 0 1 1\"\n";
    } else {
      text += "*OpenUI *" + keyword + variant + ": PickOne\n*Default" + keyword + ": " + kMedia[n % 5] +
              "\n*OptionCommand: {\"@PJL SET " + keyword + "=\" \"<0D0A>\"}\n";
      if (base)
        for (const char *media : kMedia) text += "*" + keyword + " " + media + ": \"" + media + "<0D0A>\"\n";
    }
    text += "*CloseUI: *" + keyword + "\n";
    text += "*Judge " + std::to_string(n % 32767 + 1) + "=J" + std::to_string(n) + ": (" + keyword +
            " == IDS_MEDIATYPE_PLAIN) && (!(" + keywords[(n + 7) % keywords.size()] + " > 3 || " + keyword +
            " != 2))\n";
  }
  return text;
}

}  // namespace melv::bench
