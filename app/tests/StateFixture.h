// Every test of the program logic starts from the state start-up gives.
#pragma once

#include <gtest/gtest.h>

#include "acquisition/InstrumentState.h"

namespace vireo::test {

class StateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetState();
        InitTables();
    }
    InstrumentState& s = state;
};

}  // namespace vireo::test
