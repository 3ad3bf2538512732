// The colour-profile line of the job header: a template item of special
// kind 101 or 102 names the profile file for the model, the colour-matching
// setting, the media and the node's kind of object, or a profile the user
// registered; the stream is read back with melvdump's library.
#include <string>

#include "core/color_matching.hpp"
#include "core/ini_files.hpp"
#include "core/language_codes.hpp"
#include "pjl.hpp"
#include "pjl_fixture.hpp"
#include "plat/files.h"

namespace melv::test {
namespace {

constexpr uint16_t kText = 0, kImage = 3;

class ColorProfileLine : public PjlTemplates {
 protected:
  void SetUp() override {
    PjlTemplates::SetUp();
    UseOwnDescription();
    CfgSetItemValue(context_, kdmMachineTypeColor, 1);
    CfgSetItemValue(context_, kdmAdjustMode, 0);
    CfgSetItemValue(context_, kdmMediaType, 1);
    char folder[600];
    RulWideToAnsiZ(folder, CfgGetDriverDirectory(context_), sizeof folder);
    folder_ = folder;
  }
  // The job header with one colour-profile element of the kind on a node of
  // the object kind, as melvdump decodes it.
  std::string line(uint8_t kind, uint16_t object) {
    own_ = std::make_unique<CompiledDescription>();
    std::memset(own_.get(), 0, sizeof *own_);
    context_->description = own_.get();
    DescriptionNode *node = AddNode(dmCopies, kKindBoolean, &texts_holder_, "@PJL SET ICCPROFILE = \"", "\" \r\n");
    node->variant = object;
    Plain(dmCopies, kind);
    own_->jobStart = Block(Item(dmCopies, static_cast<int16_t>(object)));
    const std::vector<std::string> texts = TextBlocks();
    return texts.empty() ? "<no block>" : texts[0];
  }
  std::string file(const std::string &name) { return "@PJL SET ICCPROFILE = \"" + folder_ + name + "\" \r\n"; }
  void set(uint16_t id, uint64_t value) { CfgSetItemValue(context_, id, value); }

  BooleanTexts texts_holder_{0, nullptr, nullptr};
  std::string folder_;
};

TEST_F(ColorProfileLine, ByModelTheFileFollowsColourMatchingAndMedia) {
  struct Case {
    const char *what;
    uint64_t mode, adjust, media, image;
    uint16_t object;
    std::string name;  // empty: no line
  };
  const Case cases[] = {
      {"matching on plain paper", 1, 0, 0, 0, kText, "melvp991.ncm"},
      {"matching on transparencies", 1, 0, 2, 0, kText, "melvp993.ncm"},
      {"another mode on transparencies", 5, 0, 2, 0, kText, "melvp994.ncm"},
      {"another mode", 5, 0, 0, 0, kText, "melvp992.ncm"},
      {"per object: the image's value, read as mode 2", 1, 1, 0, 5, kImage, "melvp992.ncm"},
      {"per object: an image without matching", 1, 1, 0, 0, kImage, ""},
      {"an image node is mode 2 also from item 133", 130, 0, 0, 0, kImage, "melvp992.ncm"},
      {"no matching", 0, 0, 0, 0, kText, ""},
      {"mode 131", 131, 0, 0, 0, kText, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    set(kdmColorMatchingMode, c.mode);
    set(kdmAdjustMode, c.adjust);
    set(kdmMediaType, c.media);
    set(wdmColorMatchingImage, c.image);
    EXPECT_EQ(line(101, c.object), c.name.empty() ? "" : file(c.name));
  }
  set(kdmColorMatchingMode, 1);
  set(kdmAdjustMode, 0);
  set(kdmMediaType, 0);
  set(kdmMachineTypeColor, 0);
  EXPECT_EQ(line(101, kText), "");
  EXPECT_EQ(line(102, kText), "");
}

TEST_F(ColorProfileLine, ByModeTheModeAndTheObjectChooseTheFile) {
  struct Case {
    const char *what;
    uint64_t mode;
    uint16_t object;
    std::string name;
  };
  const Case cases[] = {
      {"130 on text", 130, kText, "melvp993.ncm"},  {"130 on an image", 130, kImage, "melvp992.ncm"},
      {"128 on line art", 128, 1, "melvp991.ncm"},  {"129 on text", 129, kText, "melvp992.ncm"},
      {"131 writes nothing", 131, kText, ""},        {"0 writes nothing", 0, kText, ""},
      {"any other mode", 5, kText, "melvp991.ncm"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    set(kdmColorMatchingMode, c.mode);
    EXPECT_EQ(line(102, c.object), c.name.empty() ? "" : file(c.name));
  }
  // Per object the object's own value is the mode: 2 for the image.
  set(kdmAdjustMode, 1);
  set(wdmColorMatchingImage, 2);
  EXPECT_EQ(line(102, kImage), file("melvp992.ncm"));
}

TEST_F(ColorProfileLine, AUserProfileIsNamedByItsRegisteredPath) {
  const std::u16string ini = CfgGetPrinterIniPath(context_);
  CreateDirectoryW(ini.substr(0, ini.rfind(u'\\')).c_str(), nullptr);
  const std::u16string language = CfgGetLanguageCode(context_);
  for (int n = 0; n < 3; ++n) {
    const std::u16string section = u"ColorMatching" + std::u16string(1, static_cast<char16_t>(u'0' + n)) + language;
    const std::u16string path = u"C:\\Profiles\\user" + std::u16string(1, static_cast<char16_t>(u'0' + n)) + u".icm";
    CfgIniWriteString(section.c_str(), u"wdmColorProfilePath", path.c_str(), ini.c_str());
  }
  CfgIniWriteString(language.c_str(), u"CmmCount", u"3", ini.c_str());
  set(kdmColorMatchingMode, 202);
  EXPECT_EQ(line(102, kText), "@PJL SET ICCPROFILE = \"C:\\Profiles\\user2.icm\" \r\n");
  // The image's own value selects its profile.
  set(kdmAdjustMode, 1);
  set(wdmColorMatchingImage, 201);
  EXPECT_EQ(line(102, kImage), "@PJL SET ICCPROFILE = \"C:\\Profiles\\user1.icm\" \r\n");
  // melvdump shows it as one line.
  const std::string text = line(102, kImage);
  const auto lines = dump::pjl_display_lines(dump::Bytes(reinterpret_cast<const uint8_t *>(text.data()), text.size()), false);
  EXPECT_EQ(lines, (std::vector<std::string>{"@PJL SET ICCPROFILE = \"C:\\\\Profiles\\\\user1.icm\" \\r\\n"}));
}

}  // namespace
}  // namespace melv::test
