// melv-modelgen DATA-DIR OUT-DIR: checks the model's data files and writes
// the constant tables of the settings library. Every broken row is reported
// as FILE:LINE: message on standard error, and any error fails the run
// before anything is written. On success it prints the bytes left in each
// storage area.
#include <cstdio>

#include "model.hpp"

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: melv-modelgen DATA-DIR OUT-DIR\n");
    return 2;
  }
  std::string dir = argv[1];
  modelgen::Model model;
  modelgen::Diagnostics diag;
  modelgen::ReadCatalogue(dir, model, diag);
  modelgen::ReadItemAttributes(dir, model, diag);
  modelgen::PlaceArea1(dir, model, diag);
  modelgen::PlaceAreas2And3(dir, model, diag);
  modelgen::CheckPlacement(model, diag);
  modelgen::ReadNames(dir, model, diag);
  modelgen::ReadOptions(dir, model, diag);
  modelgen::ReadConstants(dir, model, diag);
  modelgen::ReadModuleCodes(dir, model, diag);
  modelgen::BuildValueTables(model, diag);
  modelgen::ReadDialogs(dir, model, diag);
  modelgen::ReadLookupTables(dir, model, diag);
  modelgen::ReadLists(dir, model, diag);
  modelgen::ReadFallbacks(dir, model, diag);
  if (diag.failed()) {
    for (const std::string &message : diag.messages()) std::fprintf(stderr, "%s\n", message.c_str());
    std::fprintf(stderr, "melv-modelgen: %zu error(s); nothing written\n", diag.messages().size());
    return 1;
  }
  std::string error;
  if (!modelgen::EmitTables(model, argv[2], error)) {
    std::fprintf(stderr, "melv-modelgen: %s\n", error.c_str());
    return 1;
  }
  std::printf("melv-modelgen: %zu items, %zu names, %zu value names, %zu value displays\n", model.items.size(),
              model.names.size(), model.valueNames.size(), model.valueDisplays.size());
  std::printf("melv-modelgen: %zu pages, %zu messages, %zu lock pairs, %zu value lists, %zu fallback records\n",
              model.pages.size(), model.messages.size(), model.lockPairs.size(), model.valueLists.size(),
              model.fallbacks.size());
  for (int area = 1; area <= modelgen::kAreaCount; ++area) {
    std::printf("melv-modelgen: area %d: %d of %d bytes left\n", area, model.freeBytes[area],
                modelgen::kAreaSize[area]);
  }
  return 0;
}
