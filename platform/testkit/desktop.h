#pragma once
// The per-test fixture: a fresh layer, and a failed test for every leak and misuse left behind.
#include <gtest/gtest.h>

namespace kw::test {

class Desktop : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

} // namespace kw::test
