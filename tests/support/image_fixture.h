// A test fixture that holds one new, empty image for the test (RomCreate), released at its end.
#pragma once

#include <gtest/gtest.h>

#include "romlib/romlib.h"

namespace qmtest {

class ImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        held_ = RomCreate();
        ASSERT_NE(held_, nullptr);
        image = held_.get();
    }
    // Starts the test's image afresh.
    void Renew() {
        held_ = RomCreate();
        image = held_.get();
    }

    RomImageHandle held_;
    RomImage* image = nullptr;
};

}  // namespace qmtest
