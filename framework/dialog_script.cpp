#include "framework/dialog_script.h"

#include <deque>
#include <map>
#include <utility>

#include "framework/dialog.h"
#include "framework/internal.h"

namespace {
struct Queued {
  UINT templateId;
  DialogScript script;
};

std::deque<Queued>& Queue() {
  static std::deque<Queued> queue;
  return queue;
}

DialogScript& Unscripted() {
  static DialogScript handler;
  return handler;
}

// Scripts taken from the queue and waiting for their posted message, by dialog window.
std::map<HWND, DialogScript>& Armed() {
  static std::map<HWND, DialogScript> armed;
  return armed;
}

UINT ScriptMessage() {
  static UINT message = ::RegisterWindowMessageA("TarvikRunDialogScript");
  return message;
}
}  // namespace

void ScriptDialog(UINT templateId, DialogScript script) {
  Queue().push_back(Queued{templateId, std::move(script)});
}

size_t PendingDialogScripts() { return Queue().size(); }

void ClearDialogScripts() { Queue().clear(); }

DialogScript SetUnscriptedDialogHandler(DialogScript handler) {
  return std::exchange(Unscripted(), std::move(handler));
}

void SetDialogField(CDialog& dialog, int id, const std::string& text) {
  ::SetDlgItemTextA(dialog.m_hWnd, id, text.c_str());
}

void PressDialogButton(CDialog& dialog, int id) {
  // The notification a click sends, rather than a simulated mouse click: it does not depend on
  // the dialog being active or the pointer being free. A disabled button cannot be clicked.
  HWND button = ::GetDlgItem(dialog.m_hWnd, id);
  if (button && !::IsWindowEnabled(button)) return;
  ::SendMessageA(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
}

void CloseDialog(CDialog& dialog) { ::SendMessageA(dialog.m_hWnd, WM_CLOSE, 0, 0); }

DialogScript PressOk() {
  return [](CDialog& d) { PressDialogButton(d, IDOK); };
}

DialogScript PressCancel() {
  return [](CDialog& d) { PressDialogButton(d, IDCANCEL); };
}

DialogScript CloseDialogScript() {
  return [](CDialog& d) { CloseDialog(d); };
}

DialogScript FillAndPress(std::vector<std::pair<int, std::string>> fields, int buttonId) {
  return [fields = std::move(fields), buttonId](CDialog& d) {
    for (const auto& field : fields) SetDialogField(d, field.first, field.second);
    PressDialogButton(d, buttonId);
  };
}

namespace fw_internal {

void ArmDialogScript(CDialog& dialog) {
  DialogScript script;
  auto& queue = Queue();
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    if (it->templateId == 0 || it->templateId == dialog.GetTemplateId()) {
      script = std::move(it->script);
      queue.erase(it);
      break;
    }
  }
  if (!script) script = Unscripted();
  if (!script) return;
  Armed()[dialog.m_hWnd] = std::move(script);
  ::PostMessageA(dialog.m_hWnd, ScriptMessage(), 0, 0);
}

bool IsDialogScriptMessage(UINT message) { return message == ScriptMessage(); }

void RunDialogScript(CDialog& dialog) {
  auto it = Armed().find(dialog.m_hWnd);
  if (it == Armed().end()) return;
  DialogScript script = std::move(it->second);
  Armed().erase(it);
  // The system's modal loop shows a dialog without WS_VISIBLE only once its queue runs empty,
  // which the posted script message has kept from happening: show it now, as the loop would, so
  // that the script meets the dialog as a person would see it.
  if (dialog.IsModal() && !::IsWindowVisible(dialog.m_hWnd)) {
    ::ShowWindow(dialog.m_hWnd, SW_SHOWNORMAL);
    ::UpdateWindow(dialog.m_hWnd);
  }
  script(dialog);
}

void ForgetDialogScript(HWND hWnd) { Armed().erase(hWnd); }

}  // namespace fw_internal
