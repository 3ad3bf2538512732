// melvres: compiles resource source files into a module's resource image and
// the C file that puts the image into the module's ".note.melvrsrc" section
// (plat/resource.h, plat/resource_image.h). CMake runs it through
// melv_add_resources() and melv_resource_library().
//
//   melvres --language LANGID --image OUT.bin --source OUT.c [--depfile OUT.d] FILE...
//
// Every problem is reported as FILE:LINE: message; exit 0 done, 1 problems
// in the sources, 2 bad arguments or an output that cannot be written.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "plat/resource_image.h"
#include "resource_set.hpp"

namespace {

int usage(const char *why) {
  std::fprintf(stderr, "melvres: %s\nusage: melvres --language LANGID --image OUT.bin --source OUT.c "
                       "[--depfile OUT.d] FILE...\n", why);
  return 2;
}

bool write_file(const std::string &path, const void *data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char *>(data), static_cast<std::streamsize>(size));
  out.close();
  return static_cast<bool>(out);
}

uint64_t fnv1a(const std::vector<uint8_t> &bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
  return h;
}

// The C file: one note whose descriptor is the image. Its content hash sits
// in the assembly text so that a changed image always changes the object.
std::string c_source(const std::string &image_path, const std::vector<uint8_t> &image) {
  char hash[32];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(image)));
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

}  // namespace

int main(int argc, char **argv) {
  std::string language_text, image_path, source_path, depfile;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string &out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    if (arg == "--language") {
      if (!value(language_text)) return usage("--language needs a value");
    } else if (arg == "--image") {
      if (!value(image_path)) return usage("--image needs a value");
    } else if (arg == "--source") {
      if (!value(source_path)) return usage("--source needs a value");
    } else if (arg == "--depfile") {
      if (!value(depfile)) return usage("--depfile needs a value");
    } else if (arg.rfind("--", 0) == 0) {
      return usage(("unknown option " + arg).c_str());
    } else {
      files.push_back(arg);
    }
  }
  if (language_text.empty() || image_path.empty() || source_path.empty() || files.empty())
    return usage("--language, --image, --source and at least one file are needed");
  char *end = nullptr;
  const unsigned long language = std::strtoul(language_text.c_str(), &end, 0);
  if (end == language_text.c_str() || *end != 0 || language > 0xFFFF) return usage("bad --language");
  if (image_path.find_first_of("\"\\\n") != std::string::npos) return usage("the image path holds '\"', '\\' or a line break");

  melvres::ResourceSet set;
  melvres::Diagnostics diagnostics;
  for (const std::string &file : files) read_source(file, static_cast<uint16_t>(language), set, diagnostics);
  std::vector<uint8_t> image;
  if (!diagnostics.failed()) {
    image = melvres::build_image(set);
    if (image.size() > PLAT_RESOURCE_MAX_IMAGE)
      diagnostics.error(melvres::Place{files.front(), 0}, "the resources exceed the image limit");
  }
  for (const std::string &message : diagnostics.messages) std::fprintf(stderr, "%s\n", message.c_str());
  if (diagnostics.failed()) {
    std::fprintf(stderr, "melvres: %zu problem(s); nothing written\n", diagnostics.messages.size());
    return 1;
  }
  const std::string source = c_source(image_path, image);
  if (!write_file(image_path, image.data(), image.size()) || !write_file(source_path, source.data(), source.size()))
    return usage("cannot write the outputs");
  if (!depfile.empty()) {
    std::string deps = depfile_path(source_path) + " " + depfile_path(image_path) + ":";
    for (const std::string &input : set.inputs) deps += " " + depfile_path(input);
    deps += "\n";
    if (!write_file(depfile, deps.data(), deps.size())) return usage("cannot write the depfile");
  }
  return 0;
}
