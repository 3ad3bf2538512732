// An image's rows converted once a page (see page_image_rows.hpp).
#include "page_image_rows.hpp"

#include <new>

namespace melv::print {

ImageRowsUse PageImageRows::use(const ImageRowsKey &key, int comps, bool alpha, bool wanted) {
  const auto found = kept_.find(key);
  if (found != kept_.end()) {
    const ConvertedRows &rows = *found->second;
    // Made whole, in the form asked for (a source of another kind of
    // bitmap converts the rows another way).
    if (rows.rows == rows.height && !rows.ended && rows.comps == comps && rows.alpha == alpha) return {&rows, nullptr};
    return {};
  }
  if (!wanted || key.width <= 0 || key.height <= 0) return {};
  const uint64_t bytes = ConvertedRows::BytesOf(key.width, key.height, comps, alpha);
  if (bytes > kBudgetBytes - bytes_) return {};
  try {
    auto rows = std::make_unique<ConvertedRows>(key.width, key.height, comps, alpha);
    ConvertedRows *made = rows.get();
    kept_.emplace(key, std::move(rows));
    bytes_ += bytes;
    return {nullptr, made};
  } catch (const std::bad_alloc &) {
    // Read as before.
    return {};
  }
}

void PageImageRows::finish(const ImageRowsKey &key) {
  const auto found = kept_.find(key);
  if (found == kept_.end()) return;
  const ConvertedRows &rows = *found->second;
  if (!rows.ended && rows.rows == rows.height) return;
  bytes_ -= rows.bytes();
  kept_.erase(found);
}

}  // namespace melv::print
