// melvres: compiles resource source files into a module's resource image and
// the C file that puts the image into the module's ".note.melvrsrc" section
// (plat/resource.h, plat/resource_image.h). CMake runs it through
// melv_add_resources() and melv_resource_library().
//
//   melvres --language LANGID --image OUT.bin --source OUT.c [--depfile OUT.d] FILE...
//
// Every problem is reported as "melvres: FILE:LINE: message"; exit codes
// follow tools/convention: 0 done, 1 problems in the sources (nothing is
// written), 2 usage error, 3 a file that cannot be read or written.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "melv/fnv1a.hpp"
#include "melv/parse_number.hpp"
#include "plat/resource_image.h"
#include "resource_set.hpp"
#include "tool_convention.hpp"

namespace {

namespace tool = melv::tool;

constexpr tool::Tool kTool{
    "melvres",
    "usage: melvres --language LANGID --image OUT.bin --source OUT.c [--depfile OUT.d] FILE...\n"
    "Compiles resource source files (tools/melvres/resource_set.hpp tells their form) into a resource\n"
    "image and the C file that puts it into a module. FILE '-' reads the standard input.\n"
    "  -l, --language LANGID  the language of entries that name none (decimal or 0x hex)\n"
    "      --image OUT.bin    the resource image to write\n"
    "      --source OUT.c     the C file to write\n"
    "      --depfile OUT.d    a make-style list of every file read\n"
    "  -h, --help             print this text\n"
    "      --version          print the driver's version\n"
    "Exit: 0 done, 1 problems in the sources (nothing written), 2 usage error, 3 a file that cannot be\n"
    "read or written.\n"};

constexpr tool::OptionRow kOptions[] = {
    {"language", 'l', true}, {"image", 0, true}, {"source", 0, true}, {"depfile", 0, true}};

// The C file: one note whose descriptor is the image. Its content hash sits
// in the assembly text so that a changed image always changes the object.
std::string c_source(const std::string &image_path, const std::vector<uint8_t> &image) {
  char hash[32];
  std::snprintf(hash, sizeof hash, "%016llx",
                static_cast<unsigned long long>(
                    melv::fnv1a(std::string_view(reinterpret_cast<const char *>(image.data()), image.size()))));
  std::string s;
  s += "/* Written by melvres: this module's resources (plat/resource.h). */\n";
  s += "typedef int melv_resource_unit;\n";
  s += "__asm__(\".pushsection .note.melvrsrc,\\\"a\\\",@note\\n\"\n";
  s += "        \".balign 8\\n\"\n";
  s += "        \".long " + std::to_string(sizeof(PLAT_RESOURCE_NOTE_NAME)) + ", " + std::to_string(image.size()) +
       ", " + std::to_string(PLAT_RESOURCE_NOTE_TYPE) + "\\n\"\n";
  s += "        \".asciz \\\"" PLAT_RESOURCE_NOTE_NAME "\\\"\\n\"\n";
  s += "        \".balign 4\\n\"\n";
  s += "        \"# image " + std::string(hash) + "\\n\"\n";
  s += "        \".incbin \\\"" + image_path + "\\\"\\n\"\n";
  s += "        \".balign 8\\n\"\n";
  s += "        \".popsection\\n\");\n";
  return s;
}

std::string depfile_path(const std::string &path) {
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '#') out.push_back('\\');
    if (c == '$') out.push_back('$');
    out.push_back(c);
  }
  return out;
}

int run_tool(int argc, char **argv) {
  tool::Arguments arguments;
  if (const auto done = tool::parse_main_arguments(kTool, kOptions, argc, argv, arguments)) return *done;
  const std::string *language_text = arguments.value("language");
  const std::string *image_path = arguments.value("image");
  const std::string *source_path = arguments.value("source");
  const std::string *depfile = arguments.value("depfile");
  const std::vector<std::string> &files = arguments.operands;
  if (!language_text || !image_path || !source_path || files.empty())
    return tool::usage_error(kTool, std::cerr, "--language, --image, --source and at least one FILE are needed");
  const std::optional<uint16_t> language = melv::parse_number<uint16_t>(*language_text);
  if (!language) return tool::usage_error(kTool, std::cerr, "--language needs a number up to 0xFFFF");
  if (image_path->find_first_of("\"\\\n") != std::string::npos)
    return tool::usage_error(kTool, std::cerr, "the image path holds '\"', '\\' or a line break");

  // Every source is read first: one that cannot be read stops the run.
  std::vector<std::string> texts;
  for (const std::string &file : files) {
    std::optional<std::string> text = tool::read_input(kTool, std::cerr, file, std::cin);
    if (!text) return tool::kExitFileError;
    texts.push_back(std::move(*text));
  }
  melvres::ResourceSet set;
  melvres::Diagnostics diagnostics;
  for (size_t i = 0; i < files.size(); ++i) read_source(files[i], texts[i], *language, set, diagnostics);
  std::vector<uint8_t> image;
  if (!diagnostics.failed()) {
    image = melvres::build_image(set);
    if (image.size() > PLAT_RESOURCE_MAX_IMAGE)
      diagnostics.error(melvres::Place{tool::display_name(files.front()), 0}, "the resources exceed the image limit");
  }
  for (const std::string &message : diagnostics.messages)
    std::cerr << kTool.name << ": " << tool::escaped(message) << '\n';
  if (diagnostics.failed()) {
    std::cerr << kTool.name << ": " << diagnostics.messages.size()
              << (diagnostics.messages.size() == 1 ? " problem" : " problems") << "; nothing written\n";
    return diagnostics.unreadable ? tool::kExitFileError : tool::kExitFaults;
  }
  const std::string source = c_source(*image_path, image);
  if (!tool::write_output(kTool, std::cerr, *image_path,
                          std::string_view(reinterpret_cast<const char *>(image.data()), image.size())) ||
      !tool::write_output(kTool, std::cerr, *source_path, source))
    return tool::kExitFileError;
  if (depfile) {
    std::string deps = depfile_path(*source_path) + " " + depfile_path(*image_path) + ":";
    for (const std::string &input : set.inputs) deps += " " + depfile_path(input);
    deps += "\n";
    if (!tool::write_output(kTool, std::cerr, *depfile, deps)) return tool::kExitFileError;
  }
  return tool::kExitDone;
}

}  // namespace

int main(int argc, char **argv) { return melv::tool::run_main(kTool.name, argc, argv, run_tool); }
