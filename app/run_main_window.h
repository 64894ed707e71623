// The main window step of the start-up: the window is made with no parent, becomes the
// application's main window, runs modally and is destroyed when it closes. Returns then; the
// window's result is not looked at.
#pragma once

class CWinApp;

void RunMainWindow(CWinApp& app);
