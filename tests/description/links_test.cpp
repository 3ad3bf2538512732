// The link table of the compiled description: every row names a field that
// lies inside its record, once, in the form its target needs. (The users of
// the table are tested through the images: image_test, image_bytes_test,
// dump_test.)
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/description/links.hpp"

namespace melv::test {
namespace {

TEST(DescriptionLinks, EveryRowNamesAFieldOfItsRecordInTheFormItsTargetNeeds) {
  for (int kind = 0; kind < kRecordKindCount; ++kind) {
    const DescriptionLinkRows rows = RulLinksOf(static_cast<DescriptionRecord>(kind));
    const uint32_t size = RulRecordSize(static_cast<DescriptionRecord>(kind));
    std::set<uint16_t> offsets;
    for (int i = 0; i < rows.count; ++i) {
      const DescriptionLink &link = rows.first[i];
      SCOPED_TRACE(std::to_string(kind) + " " + link.name);
      EXPECT_EQ(link.from, kind);
      const uint32_t links = link.count == kCountInline ? link.countField : 1;
      EXPECT_LE(link.offset + 8u * links, size);
      EXPECT_TRUE(offsets.insert(link.offset).second) << "a field described twice";
      if (link.count == kCountArray || link.count == kCountPairedArray || link.count == kCountItems) {
        EXPECT_LE(link.countField + 4u, size);
      }
      // TAGGED links, and only they, reach the rule records.
      EXPECT_EQ(link.form == kLinkTagged, RulRuleListOf(link.to) >= 0);
      if (link.count == kCountNext) {
        EXPECT_EQ(RulNextLink(static_cast<DescriptionRecord>(kind)), &link);
        EXPECT_TRUE(link.to == kind || link.to == kRecordElement);
      }
    }
  }
  // The two arrays of a font choice share their count.
  const DescriptionLinkRows font = RulLinksOf(kRecordFontChoice);
  int paired = 0;
  for (int i = 0; i < font.count; ++i) paired += font.first[i].count == kCountPairedArray;
  EXPECT_EQ(paired, 2);
}

// The visitor hands out the fields of the record it is given.
TEST(DescriptionLinks, TheVisitorHandsOutTheFieldsOfTheRecord) {
  ItemRuleEntry entry{};
  entry.judge2 = 0x51;
  std::string seen;
  RulVisitLinks(kRecordItemEntry, &entry, [&](const DescriptionLink &link, ItemRuleEntry *field) {
    seen += std::string(link.name) + "=" + std::to_string(RulReadLink(field)) + " ";
  });
  EXPECT_EQ(seen, "next=0 judge1=0 judge2=81 judge3=0 ");
}

}  // namespace
}  // namespace melv::test
