// A dialog fixture with the stamps module in its row and a shown page, for the
// tests that open the stamp pages (and the pages whose defaults reach them).
#pragma once

#include "feature_dialog_fixture.hpp"
#include "feature_module_helpers.hpp"
#include "shown_page.hpp"
#include "ui64/features/stamps/stamp_module.hpp"

namespace melv::test {

class StampPagesFixture : public FeatureDialogFixture {
 protected:
  void SetUp() override {
    FeatureDialogFixture::SetUp();
    UseStampsModule(ctx_, PgStampOnControl, PgStampOnEvent);
  }
  void TearDown() override {
    shown_.close();
    FeatureDialogFixture::TearDown();
  }

  ShownPage shown_;
};

}  // namespace melv::test
