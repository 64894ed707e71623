// The start-up tests, or one of their child scenarios (scenarios.h).

#include <cstring>

#include <gtest/gtest.h>

#include "tests/app/scenarios.h"
#include "tests/app/test_support.h"

int main(int argc, char** argv) {
  if (argc >= 2 && std::strncmp(argv[1], "--child=", 8) == 0) {
    apptest::TakeHandedDownProgramFiles();
    return apptest::RunChildScenario(argc, argv);
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
