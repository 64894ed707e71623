/*
 * Runs a start-up or only the provisioning with message boxes recorded, and turns the outcome into
 * text a test can compare. A child process picks the scenario by its first argument and leaves the
 * outcome in the file named by its second.
 */
#include "tests/app/scenarios.h"

#include <string>

#include <windows.h>

#include "app/directory_app.h"
#include "framework/dialog.h"
#include "framework/dialog_script.h"
#include "framework/msgbox.h"
#include "res/resource.h"

namespace apptest {

std::string RunProfileScenario(const std::string& phonesPath) {
  CMessageBoxRecorder boxes;
  CDirectoryApp app;
  std::string read = "<main window not shown>";
  ScriptDialog(IDD_TARVIK_DIALOG, [&](CDialog& dialog) {
    AfxGetApp()->WriteProfileString("SysOptions", "PhonesPath", phonesPath.c_str());
    read = AfxGetApp()->GetProfileString("SysOptions", "FavoritPath", "<none>");
    CloseDialog(dialog);
  });
  app.InitInstance();
  ClearDialogScripts();
  return app.m_strProfileName + "|" + read + "|" + std::to_string(boxes.Boxes().size());
}

int RunChildScenario(int argc, char** argv) {
  std::string mode = argv[1];
  if (mode == "--child=provision" && argc == 3) {
    CMessageBoxRecorder boxes;
    CDirectoryApp app;
    app.ProvisionDatabaseRuntime();
    SaveBoxes(boxes.Boxes(), argv[2]);
    return 0;
  }
  if (mode == "--child=profile" && argc == 4) {
    WriteWholeFile(argv[2], RunProfileScenario(argv[3]));
    return 0;
  }
  // An unknown mode or a wrong argument count ends here, distinct from the 0 of a finished
  // scenario.
  return 2;
}

}  // namespace apptest
