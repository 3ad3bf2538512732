// A description that refuses n-up, for the command-string tests and melvset.
#include "refusing_description.hpp"

#include "fresh_root.hpp"

namespace melv::test {

std::string description_refusing_nup() {
  std::string text = read_file(MELV_MODEL_DESCRIPTION);
  const auto insert = [&](const std::string &before, const std::string &added) {
    const size_t at = text.find(before);
    if (at != std::string::npos) text.insert(at, added);
  };
  insert("*% ---- Rules ----", "*Judge 30=NupOn: MVX_kdmFuncSelectNup == 1\n");
  insert("*Transact 1=", "*Action 30=NupOff: { MVX_kdmFuncSelectNup 0 }\n*Transact 30=NoNup: { NupOn NupOff }\n");
  // The N-up check box mirrors the item's node and takes its slot: the
  // rule goes on both.
  insert("  MVX_kdmFunc2SelectJobErr PassThrough",
         "  MVX_kdmFuncSelectNup NULL NULL NULL NULL NoNup NULL NULL\n"
         "  MVX_IDC_EDIT_CHOICE_NUP NULL NULL NULL NULL NoNup NULL NULL\n");
  return text;
}

}  // namespace melv::test
