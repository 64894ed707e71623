/*
 * Runs a dialog made from IDD_TARVIK_DIALOG modally, with m_pMainWnd pointing at it until DoModal
 * returns.
 */
#include "app/main_window.h"

#include <memory>

#include "framework/app.h"
#include "framework/dialog.h"
#include "res/resource.h"

void RunMainWindow(CWinApp& app) {
  auto window = std::make_unique<CDialog>(IDD_TARVIK_DIALOG);
  app.m_pMainWnd = window.get();
  window->DoModal();
  app.m_pMainWnd = nullptr;
  window.reset();
}
