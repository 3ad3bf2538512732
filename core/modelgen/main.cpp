// melv-modelgen [--strings FILE] DATA-DIR OUT-DIR: checks the model's data files and writes
// the constant tables of the settings library. Every broken row is reported
// as "melv-modelgen: FILE:LINE: message" on standard error, and any error
// fails the run (exit 1) before anything is written. On success it prints
// the bytes left in each storage area. Arguments and exit codes follow
// tools/convention.
#include <cstdio>
#include <iostream>
#include <vector>

#include "model.hpp"
#include "tool_convention.hpp"

namespace {

// Besides the usage text, kTool gives the name printed at run_main and the exit codes documented
// here: the returns below use kExitFaults for broken rows and kExitFileError for a data file that
// cannot be read or a table that cannot be written.
constexpr melv::tool::Tool kTool{
    "melv-modelgen",
    "usage: melv-modelgen [--strings FILE] DATA-DIR OUT-DIR\n"
    "Checks the model's data files in DATA-DIR (core/model/) and writes the settings library's constant\n"
    "tables into OUT-DIR. Every broken row is reported as 'melv-modelgen: FILE:LINE: message'.\n"
    "      --strings FILE  the UI's string list (data/resources/ui_strings.list): summary labels must be in it\n"
    "  -h, --help     print this text\n"
    "      --version  print the driver's version\n"
    "Exit: 0 done, 1 broken rows (nothing written), 2 usage error, 3 a file that cannot be written.\n"};

// The one option, read back below through arguments.value("strings").
constexpr melv::tool::OptionRow kOptions[] = {{"strings", 0, true}};

int run_tool(int argc, char **argv) {
  melv::tool::Arguments arguments;
  // When the parser answers a code, the run ends with that code before any data file is read.
  if (const auto done = melv::tool::parse_main_arguments(kTool, kOptions, argc, argv, arguments)) return *done;
  if (arguments.operands.size() != 2)
    return melv::tool::usage_error(kTool, std::cerr, "DATA-DIR and OUT-DIR are needed");
  const std::string dir = arguments.operands[0];
  const std::string out_dir = arguments.operands[1];
  modelgen::Model model;
  modelgen::Diagnostics diag;
  // The stages run in this order because later ones look up what earlier ones stored in model, for
  // example the items, field names and option lists that ReadPictures needs. Each stage goes on
  // after an error, so one run reports every broken row.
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
  modelgen::ReadPictures(dir, model, diag);
  modelgen::ReadControlExtra(dir, model, diag);
  const std::string *strings = arguments.value("strings");
  // Without --strings this passes an empty path, and summary labels are then not checked against
  // any string list.
  modelgen::ReadSummaryLayouts(dir, strings ? *strings : std::string(), model, diag);
  // Errors are printed only after every stage has run, and nothing is emitted.
  if (diag.failed()) {
    for (const std::string &message : diag.messages())
      std::fprintf(stderr, "melv-modelgen: %s\n", melv::tool::escaped(message).c_str());
    std::fprintf(stderr, "melv-modelgen: %zu %s; nothing written\n", diag.messages().size(),
                 diag.messages().size() == 1 ? "error" : "errors");
    // One unreadable data file turns the whole run into exit code 3, even when broken rows were
    // reported too.
    return diag.any_unreadable() ? melv::tool::kExitFileError : melv::tool::kExitFaults;
  }
  std::string error;
  // EmitTables writes its own message into error, and it is printed without the tool's prefix.
  if (!modelgen::EmitTables(model, out_dir, error)) {
    std::fprintf(stderr, "%s\n", melv::tool::escaped(error).c_str());
    return melv::tool::kExitFileError;
  }
  std::printf("melv-modelgen: %zu items, %zu names, %zu value names, %zu value displays\n", model.items.size(),
              model.names.size(), model.valueNames.size(), model.valueDisplays.size());
  std::printf("melv-modelgen: %zu pages, %zu messages, %zu lock pairs, %zu value lists, %zu fallback records\n",
              model.pages.size(), model.messages.size(), model.lockPairs.size(), model.valueLists.size(),
              model.fallbacks.size());
  // Areas are numbered from 1, so index 0 of freeBytes and kAreaSize is never printed; area 1, for
  // instance, reports its free bytes out of 1236.
  for (int area = 1; area <= modelgen::kAreaCount; ++area) {
    std::printf("melv-modelgen: area %d: %d of %d bytes left\n", area, model.freeBytes[area],
                modelgen::kAreaSize[area]);
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) { return melv::tool::run_main(kTool.name, argc, argv, run_tool); }
