// The fonts of the vector route: for each font of a document, the font file
// the host opens (the embedded bytes, else the file poppler's own font
// lookup names) and the map from the document's character codes to the
// file's glyph indices, built as poppler's own font engines build it:
//   - 8-bit TrueType: Gfx8BitFont::getCodeToGIDMap;
//   - Type 1 and CFF (bare or in OpenType): the glyph names of the font's
//     encoding (Gfx8BitFont::getEncoding) looked up in the file by FreeType;
//   - CID fonts: GfxCIDFont::getCIDToGID when the document gives it; else
//     the CFF charset of an OpenType CFF file, the code-to-glyph map of a
//     TrueType file found for an unembedded font, or CIDs as glyph indices.
// A font that cannot be had (damaged, none found, Type 3) is remembered as
// unusable and its text reported; every lookup is bounded by its map.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class GfxFont;
class XRef;

namespace melv::print {

struct FontFile {
  bool usable = false;
  std::string path;            // a file on this machine, or
  std::vector<uint8_t> bytes;  // the bytes the document embeds
  unsigned face = 0;
  bool mapped = false;         // codes go through `codeToGid`
  std::vector<int> codeToGid;  // else the code is the glyph index

  // The glyph index of a code; false when the map has none for it.
  bool glyph(unsigned code, unsigned &gid) const;
};

// A glyph's outline in ems (1.0 an em, y up): its figures as a move, then
// lines and cubic curves (a curve takes three points).
struct GlyphOutline {
  enum Step : uint8_t { move, line, curve };
  std::vector<Step> steps;
  std::vector<std::pair<double, double>> points;
};

class FontFiles {
 public:
  FontFiles();
  ~FontFiles();
  FontFiles(const FontFiles &) = delete;
  FontFiles &operator=(const FontFiles &) = delete;
  // The file of a font, found once per font of the document.
  const FontFile &get(GfxFont &font, XRef *xref);
  // The outline of glyph `gid` of a file; false when FreeType cannot give
  // it.
  bool outline(const FontFile &file, unsigned gid, GlyphOutline &out);

 private:
  const FontFile &load(GfxFont &font, XRef *xref, FontFile &file);

  struct FreeType;
  std::unique_ptr<FreeType> freetype_;
  std::map<std::pair<int, int>, FontFile> fonts_;
  // The font of the last call: a page asks for one font character after
  // character.
  std::pair<int, int> lastKey_{0, 0};
  const FontFile *last_ = nullptr;
};

}  // namespace melv::print
