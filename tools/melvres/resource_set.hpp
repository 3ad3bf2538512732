// What melvres compiles: the resources of one module, read from its source
// files, and the diagnostics met on the way.
//
// Source files are UTF-8 text, one statement a line; '#' starts a comment
// outside quotes. Numbers are decimal or 0x hexadecimal; names are letters,
// digits and '_' (an all-digit name is an id). Texts are in double quotes
// with the escapes \n \r \t \0 \\ \" and \uXXXX.
//
//   language 0x0411                 the language of what follows (the
//                                   default is the one given to melvres)
//   string 1000 "text"              a string of the string tables
//   bitmap BM_BASE_1 "base_1.bmp"   a .bmp file beside the source: 8 bits
//                                   per pixel (BI_RGB or BI_RLE8, at most
//                                   256 colours) or 24 bits (BI_RGB)
//   data NAME "file"                raw bytes (RT_RCDATA)
//   icon NAME "app.ico"             an icon file: each image an RT_ICON of
//                                   its own id, the group RT_GROUP_ICON NAME
//   cursor NAME "arrow.cur"         a cursor file: RT_CURSOR images (hot
//                                   spot first) and RT_GROUP_CURSOR NAME
//   fileversion 1.0.16.0            the version record's fixed versions
//   productversion 1.0.16.0
//   versiontext FileDescription "Device data"   a text of the record
//   dialog NAME ... end             a dialog template (templates.cpp)
//   menu NAME ... end               a menu template (templates.cpp)
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace melvres {

// Where a statement was written.
struct Place {
  std::string file;
  int line = 0;
};

// One word or quoted text of a source line.
struct Token {
  bool quoted = false;
  std::string word;     // unquoted
  std::u16string text;  // quoted, escapes applied
};

struct Diagnostics {
  std::vector<std::string> messages;  // "FILE:LINE: message"
  bool unreadable = false;            // a file named by a source could not be read
  void error(const Place &at, const std::string &message);
  bool failed() const { return !messages.empty(); }
};

// A type or name: an id, or a text as written.
struct ResourceId {
  bool is_text = false;
  uint16_t id = 0;
  std::u16string text;
};

// One resource other than strings and the version record.
struct BlobResource {
  uint16_t type = 0;  // RT_BITMAP, RT_RCDATA, the icon and cursor types
  ResourceId name;
  uint16_t language = 0;
  std::vector<uint8_t> bytes;
  Place place;
};

struct VersionRecord {
  bool present = false;
  uint16_t language = 0;
  Place place;
  uint16_t file[4] = {};
  uint16_t product[4] = {};
  bool have_file = false, have_product = false;
  std::vector<std::pair<std::u16string, std::u16string>> texts;  // in source order
};

struct ResourceSet {
  // (language, id) -> text, with the place of its statement.
  std::map<std::pair<uint16_t, uint16_t>, std::pair<std::u16string, Place>> strings;
  std::vector<BlobResource> blobs;
  VersionRecord version;
  std::vector<std::string> inputs;  // every file read, for the depfile
};

// Reads the text of one source file (`path`, or "-" for the standard input,
// whose files are looked for in the current folder) into the set; problems
// go to `diagnostics`.
void read_source(const std::string &path, const std::string &text, uint16_t default_language, ResourceSet &set,
                 Diagnostics &diagnostics);
// A number of at most `limit`, decimal or 0x hexadecimal.
bool parse_number(const std::string &word, uint32_t limit, uint32_t &out);
// A resource name: an id of digits, or letters, digits and '_'.
bool parse_name(const std::string &word, ResourceId &out);

// The dialog and menu blocks of a source file (templates.cpp): statements
// from "dialog NAME" or "menu NAME" up to the block's "end" go here.
class TemplateReader {
 public:
  TemplateReader(ResourceSet &set, Diagnostics &diagnostics);
  ~TemplateReader();
  // True when the statement belongs to a block (or opens one).
  bool takes(const std::vector<Token> &tokens) const;
  void statement(const Place &at, uint16_t language, const std::vector<Token> &tokens);
  // At the end of the file: a block still open is an error.
  void finish(const Place &at);

 private:
  struct Block;
  ResourceSet &set_;
  Diagnostics &diag_;
  Block *block_ = nullptr;
};

// Reads one source file into the set; problems go to `diagnostics`.
void read_source(const std::string &path, uint16_t default_language, ResourceSet &set, Diagnostics &diagnostics);

// An icon or cursor file as its resources: one image each (a DIB of twice
// the image's height with its AND mask; a cursor's hot spot before it), and
// the group directory naming them by ids from `first_id` on.
struct IconResources {
  std::vector<std::vector<uint8_t>> images;
  std::vector<uint8_t> group;
};
// False after reporting why the file is refused (no .ico or .cur file, PNG
// images, images outside the file, other depths than 1, 4, 8, 24 or 32 bits).
bool icon_resources(const std::vector<uint8_t> &file, bool cursor, uint16_t first_id, const Place &at,
                    Diagnostics &diagnostics, IconResources &out);

// A .bmp file as a packed device-independent bitmap; an empty result after
// reporting why it is refused.
std::vector<uint8_t> packed_bitmap(const std::vector<uint8_t> &file, const Place &at, Diagnostics &diagnostics);

// ASCII letters in upper case: names compare as the layer's finder compares
// them (names are ASCII by the source format).
std::u16string upper(const std::u16string &text);

// The resource image of plat/resource_image.h.
std::vector<uint8_t> build_image(const ResourceSet &set);

}  // namespace melvres
