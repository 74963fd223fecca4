// Tests that measure and paint as the program does include this: before the first test the
// screen canvas becomes the reference canvas, as the program's start-up makes it.
#pragma once

#include <gtest/gtest.h>

#include "canvas/canvas_fmx.h"

namespace qv {

class TScreenCanvasEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { UseScreenCanvasClass(); }
};

inline ::testing::Environment* const ScreenCanvasEnvironment =
    ::testing::AddGlobalTestEnvironment(new TScreenCanvasEnvironment);

}  // namespace qv
