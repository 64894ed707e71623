// Start-up scenarios that a test runs in its own process or, to give the program another folder
// or another name, in a copy of the test executable started as a child:
//   app_tests.exe --child=provision OUT        ProvisionDatabaseRuntime; OUT: the boxes
//   app_tests.exe --child=profile OUT VALUE    the profile scenario; OUT: its result
#pragma once

#include <string>

#include "tests/app/test_support.h"

namespace apptest {

// The whole start-up; inside the main window it writes `phonesPath` as SysOptions\PhonesPath and
// reads SysOptions\FavoritPath, then closes the window. Returns
// "<profile name>|<value read>|<boxes shown>".
std::string RunProfileScenario(const std::string& phonesPath);

// Runs the child scenario of the command line; the process's exit code.
int RunChildScenario(int argc, char** argv);

}  // namespace apptest
