// How deep a page's objects nest, found before the page is drawn. Poppler
// follows each of these nestings by recursion, and the first without a bound
// of its own (a calculator function's braces: 100,000 of them overflow any
// stack), each level of the others costing a drawing, a bitmap or a parse;
// a page whose objects nest deeper than these limits is refused:
//   - a calculator (PostScript) function's braces: kCalculatorNesting;
//   - functions made of functions: kFunctionNesting;
//   - forms drawing forms (annotations' appearances among them), through
//     their own resources: kFormNesting (forms that name each other through
//     their parents' resources are counted as they are drawn, FormBegun);
//   - tiling patterns whose cells paint with patterns: kPatternNesting
//     (each level paints the next several times over).
// Objects are reached from the page's resources and annotations, through
// resources, forms, patterns, shadings, graphics states, soft masks,
// colour spaces, functions and Type 3 fonts; each is looked at once per
// document, so that a font or form shared by many pages costs one look.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>

class Object;
class PDFDoc;

namespace melv::print {

inline constexpr int kCalculatorNesting = 100;
inline constexpr int kFunctionNesting = 16;
inline constexpr int kFormNesting = 64;
inline constexpr int kPatternNesting = 8;

class NestingCheck {
 public:
  explicit NestingCheck(PDFDoc *doc) : doc_(doc) {}
  // Empty when page `index` (0-based) nests within the limits, else what
  // nests too deep ("forms nest 70 deep (at most 64)").
  std::string check(int index);

  // What a walk found below an object: the levels of each nesting.
  struct Depth {
    int forms = 0, patterns = 0, functions = 0;
  };
  enum class Kind : unsigned char;

 private:
  // The levels at and below `object` (a reference or a value) reached as
  // `kind` with `above` levels on the way to it, `steps` objects from the
  // page; what nests too deep goes to failure_, and the walk ends.
  Depth visit(const Object &object, Kind kind, const Depth &above, int steps);
  Depth walk(const Object &value, Kind kind, const Depth &above, int steps);
  void limit(int depth, int most, const char *what);
  void calculator(const Object &stream);

  PDFDoc *doc_;
  std::map<std::pair<int, int>, Depth> seen_;  // by object number and kind
  std::set<std::pair<int, int>> open_;         // on the walk's path
  std::map<int, std::string> pages_;           // each page's answer
  std::string failure_;
};

}  // namespace melv::print
