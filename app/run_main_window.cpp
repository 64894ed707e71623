/*
 * Runs a CDirectoryDlg modally and clears m_pMainWnd before destroying it, so no pointer dangles.
 */
#include "app/run_main_window.h"

#include <memory>

#include "ui/main_window/directory_dlg.h"
#include "framework/app.h"

void RunMainWindow(CWinApp& app) {
  auto window = std::make_unique<CDirectoryDlg>();
  app.m_pMainWnd = window.get();
  window->DoModal();
  app.m_pMainWnd = nullptr;
  window.reset();
}
