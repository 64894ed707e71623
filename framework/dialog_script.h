// Test seam: scripting modal dialogs.
//
// A test queues a script for the next dialog made from a template id (0: any template). Right
// after that dialog's WM_INITDIALOG has been handled, the framework posts the script to it; the
// script runs inside the dialog's modal loop, with the dialog initialised and shown (a modal
// dialog is shown first if its template did not make it visible), so it can
// set fields, press buttons, open further dialogs (scripted in turn), look at the controls, and
// end the dialog. Scripts run inside the framework's exception edge like any handler. A script
// that leaves the dialog open leaves it open.
//
// A dialog that finds no script runs the unscripted-dialog handler when one is set (a test can
// make it fail the test and cancel the dialog), else runs unattended as in the program.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

class CDialog;

using DialogScript = std::function<void(CDialog& dialog)>;

// Queues a script for the next dialog made from this template (0: any template). Scripts for
// the same template run in the order queued.
void ScriptDialog(UINT templateId, DialogScript script);
// Scripts queued and not yet run.
size_t PendingDialogScripts();
void ClearDialogScripts();
// Runs for a dialog with no script; an empty handler switches it off. Returns the previous.
DialogScript SetUnscriptedDialogHandler(DialogScript handler);

// Steps of a script, as a person would do them.
// Types the text into item `id` (WM_SETTEXT, as typing ends with that text).
void SetDialogField(CDialog& dialog, int id, const std::string& text);
// Clicks button `id`: sends the dialog the BN_CLICKED notification of that item (with no window
// when the dialog has no such item, as Enter does for IDOK). A disabled button is not clicked.
void PressDialogButton(CDialog& dialog, int id);
// The close box (WM_CLOSE).
void CloseDialog(CDialog& dialog);

// Ready-made scripts.
DialogScript PressOk();
DialogScript PressCancel();
DialogScript CloseDialogScript();
// Sets the fields, then presses button `buttonId`.
DialogScript FillAndPress(std::vector<std::pair<int, std::string>> fields, int buttonId = IDOK);
