// A font configuration of the tests' own over fonts-dejavu-core, as if the
// system had other families installed: "DejaVu Sans Mono" is listed as
// "@DejaVu Sans Mono" (a vertical-writing family) and "DejaVu Serif" as
// "Arial". Switched on for the life of the object, then the system's again.
#pragma once

#include <filesystem>
#include <string>

#include "fresh_root.hpp"
#include "plat/gdi.h"

namespace melv::test {

class TestFontConfiguration {
 public:
  TestFontConfiguration() {
    const std::filesystem::path cache = root() / "fontcache";
    std::filesystem::create_directories(cache);
    const std::string text =
        "<?xml version=\"1.0\"?>\n<fontconfig>\n"
        "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
        "  <cachedir>" + cache.string() + "</cachedir>\n" +
        rename("DejaVu Sans Mono", "@DejaVu Sans Mono") + rename("DejaVu Serif", "Arial") + "</fontconfig>\n";
    write_file("fonts.conf", text);
    loaded_ = PlatUseFontConfiguration((root() / "fonts.conf").string().c_str()) != FALSE;
  }
  ~TestFontConfiguration() { PlatUseFontConfiguration(nullptr); }
  TestFontConfiguration(const TestFontConfiguration &) = delete;
  TestFontConfiguration &operator=(const TestFontConfiguration &) = delete;

  bool loaded() const { return loaded_; }

 private:
  static std::string rename(const std::string &from, const std::string &to) {
    return "  <match target=\"scan\"><test name=\"family\"><string>" + from +
           "</string></test><edit name=\"family\" mode=\"assign\"><string>" + to + "</string></edit></match>\n";
  }
  bool loaded_ = false;
};

}  // namespace melv::test
