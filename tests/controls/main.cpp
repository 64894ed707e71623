// Entry of the control tests: the common controls are registered once for every test.
#include <windows.h>

#include <gtest/gtest.h>

#include "framework/app.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  AfxInitCommonControls();
  return RUN_ALL_TESTS();
}
