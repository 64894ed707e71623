#include "controls/hoverbutton.h"

#include <string>

#include <windows.h>

#include "framework/app.h"
#include "framework/dpi.h"

namespace {

constexpr UINT kTypeMask = 0x1F;
// The focus frame lies this many pixels inside the button's edge, clear of the state frame.
constexpr int kFocusInset = 2;

// The colour halfway between two others, channel by channel.
COLORREF Midway(COLORREF a, COLORREF b) {
  return RGB((GetRValue(a) + GetRValue(b)) / 2, (GetGValue(a) + GetGValue(b)) / 2,
             (GetBValue(a) + GetBValue(b)) / 2);
}

// A frame `width` pixels wide on the rectangle's outermost pixels: top and left in one colour,
// bottom and right in the other.
void FrameRect(CDC* dc, CRect rect, int width, COLORREF topLeft, COLORREF bottomRight) {
  for (int i = 0; i < width && rect.Width() > 0 && rect.Height() > 0; ++i) {
    dc->Draw3dRect(&rect, topLeft, bottomRight);
    rect.DeflateRect(1, 1);
  }
}

}  // namespace

IMPLEMENT_DYNAMIC(CHoverButton, CButton)

BEGIN_MESSAGE_MAP(CHoverButton, CButton)
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_SETCURSOR()
ON_WM_ENABLE()
ON_WM_KILLFOCUS()
ON_WM_CANCELMODE()
ON_WM_GETDLGCODE()
ON_MESSAGE(BM_SETSTYLE, OnSetStyle)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

CHoverButton::CHoverButton()
    : m_colors{},
      m_bFrame(true),
      m_bDefault(false),
      m_bHover(false),
      m_bPressed(false),
      m_bFocused(false),
      m_bDisabled(false),
      m_scale(kReferenceDpi),
      m_bFocusTakenByDisabling(false) {
  ResetColors(false);
}

CHoverButton::~CHoverButton() { DestroyHoverCursor(); }

int CHoverButton::ResetColors(bool repaint) {
  const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
  const COLORREF text = ::GetSysColor(COLOR_BTNTEXT);
  m_colors[FaceActive] = face;
  m_colors[FaceNormal] = face;
  m_colors[FaceFocus] = face;
  m_colors[TextActive] = text;
  m_colors[TextNormal] = text;
  m_colors[TextFocus] = text;
  if (repaint) Repaint();
  return 0;
}

int CHoverButton::SetStateColor(BYTE slot, COLORREF color, bool repaint) {
  if (slot >= StateColorCount) return 3;
  m_colors[slot] = color;
  if (repaint) Repaint();
  return 0;
}

COLORREF CHoverButton::GetStateColor(BYTE slot) const {
  return slot < StateColorCount ? m_colors[slot] : CLR_INVALID;
}

int CHoverButton::SetHoverCursor(int resourceId, bool repaint) {
  DestroyHoverCursor();
  if (resourceId == 0) return 0;

  const char* name = MAKEINTRESOURCEA(LOWORD(resourceId));
  m_hHoverCursor.Attach(LoadCursorImage(AfxFindResourceHandle(name, RT_GROUP_CURSOR), name));
  if (repaint) Repaint();
  return m_hHoverCursor ? 0 : 1;
}

int CHoverButton::SetFrameVisible(bool enable, bool repaint) {
  m_bFrame = enable;
  if (repaint) Repaint();
  return 0;
}

LRESULT CHoverButton::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The platform button reports a double click as BN_DOUBLECLICKED, which dialogs ignore; as a
  // second button-down it presses the button again and the parent gets a second BN_CLICKED.
  if (message == WM_LBUTTONDBLCLK) message = WM_LBUTTONDOWN;
  return CButton::DefWindowProc(message, wParam, lParam);
}

void CHoverButton::PreSubclassWindow() {
  if ((GetStyle() & kTypeMask) == BS_DEFPUSHBUTTON) m_bDefault = true;
  ModifyStyle(kTypeMask, BS_OWNERDRAW, SWP_FRAMECHANGED);
  CButton::PreSubclassWindow();
}

void CHoverButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
  m_bPressed = (lpDrawItemStruct->itemState & ODS_SELECTED) != 0;
  m_bFocused = (lpDrawItemStruct->itemState & ODS_FOCUS) != 0;
  m_bDisabled = (lpDrawItemStruct->itemState & ODS_DISABLED) != 0;
  m_scale = CDpiScale::Of(m_hWnd);
  const int shift = m_scale(1);

  const CRect item(lpDrawItemStruct->rcItem);
  dc->SetBkMode(TRANSPARENT);
  DrawFace(dc, item);
  if (m_bFrame && (m_bPressed || m_bHover)) {
    DrawStateFrame(dc, item);
  } else if (m_bFrame && m_bDefault && !m_bDisabled) {
    // The outline belongs to the frame: a button drawn without one (the tab buttons) shows none.
    DrawDefaultMark(dc, item);
  }
  if (m_bFocused && !m_bDisabled) DrawFocusFrame(dc, item);

  const std::string caption = GetWindowText();
  if (caption.empty()) return;

  CRect text = item;
  if (m_bPressed) text.OffsetRect(shift, shift);
  const CRect box = text;
  dc->DrawText(caption, &text, DT_WORDBREAK | DT_CENTER | DT_CALCRECT);
  // Integer division truncates toward zero, so a block taller than the box overflows evenly.
  text.OffsetRect((box.Width() - text.Width()) / 2, (box.Height() - text.Height()) / 2);

  if (m_bDisabled) {
    text.OffsetRect(shift, shift);
    dc->SetTextColor(::GetSysColor(COLOR_BTNHIGHLIGHT));
    dc->DrawText(caption, &text, DT_WORDBREAK | DT_CENTER);
    text.OffsetRect(-shift, -shift);
    dc->SetTextColor(::GetSysColor(COLOR_BTNSHADOW));
    dc->DrawText(caption, &text, DT_WORDBREAK | DT_CENTER);
  } else {
    dc->SetTextColor(m_bHover || m_bPressed ? m_colors[TextActive] : m_colors[TextNormal]);
    dc->DrawText(caption, &text, DT_WORDBREAK | DT_CENTER);
  }
}

int CHoverButton::DrawFace(CDC* pDC, const CRect& rect) {
  COLORREF color = m_colors[FaceNormal];
  if (m_bHover || m_bPressed) {
    color = m_colors[FaceActive];
  } else if (m_bFocused) {
    color = m_colors[FaceFocus];
  }
  CBrush brush(color);
  pDC->FillRect(&rect, &brush);
  return 0;
}

int CHoverButton::DrawStateFrame(CDC* pDC, const CRect& rect) {
  const COLORREF highlight = ::GetSysColor(COLOR_BTNHIGHLIGHT);
  const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
  if (m_bPressed) {
    FrameRect(pDC, rect, m_scale(1), shadow, highlight);
  } else {
    FrameRect(pDC, rect, m_scale(1), highlight, shadow);
  }
  return 0;
}

int CHoverButton::DrawDefaultMark(CDC* pDC, const CRect& rect) {
  const COLORREF color = Midway(m_colors[FaceNormal], m_colors[TextNormal]);
  FrameRect(pDC, rect, m_scale(1), color, color);
  return 0;
}

int CHoverButton::DrawFocusFrame(CDC* pDC, const CRect& rect) {
  CRect inner = rect;
  const int inset = m_scale(kFocusInset);
  inner.DeflateRect(inset, inset);
  // Dots of dot x dot pixels, like a checkerboard of such cells from the top-left corner, so
  // that it does not read as the solid hover frame.
  const int dot = m_scale(1);
  const int across = inner.Width() / dot;
  const int down = inner.Height() / dot;
  if (across <= 0 || down <= 0) return 0;
  const COLORREF color = m_colors[TextNormal];
  auto cell = [&](int i, int j) {
    if ((i + j) % 2 == 0) {
      pDC->FillSolidRect(inner.left + i * dot, inner.top + j * dot, dot, dot, color);
    }
  };
  for (int i = 0; i < across; ++i) {
    cell(i, 0);
    cell(i, down - 1);
  }
  for (int j = 0; j < down; ++j) {
    cell(0, j);
    cell(across - 1, j);
  }
  return 0;
}

void CHoverButton::OnMouseMove(UINT nFlags, CPoint point) {
  CButton::OnMouseMove(nFlags, point);

  CPoint screen = point;
  ClientToScreen(&screen);
  CWnd* under = CWnd::WindowFromPoint(screen);

  if ((nFlags & MK_LBUTTON) != 0 && !m_bHover) return;
  if (CWnd::GetActiveWindow() == nullptr || under == nullptr || under->GetSafeHwnd() != m_hWnd) {
    EndHover();
    return;
  }
  if (m_bHover) return;

  m_bHover = true;
  Repaint();
  TrackMouseEvent(TME_LEAVE);
}

void CHoverButton::OnMouseLeave() { EndHover(); }

BOOL CHoverButton::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  if (!m_hHoverCursor) return CButton::OnSetCursor(pWnd, nHitTest, message);
  ::SetCursor(m_hHoverCursor);
  return TRUE;
}

void CHoverButton::OnEnable(BOOL bEnable) {
  CButton::OnEnable(bEnable);
  // The system takes the focus from a window it disables before it tells the window, so the
  // kill-focus of that moment says whether this button held it.
  const bool held = m_bFocusTakenByDisabling || ::GetFocus() == m_hWnd;
  m_bFocusTakenByDisabling = false;
  if (bEnable) return;

  // A disabled button cannot keep the focus; without a hand-over the dialog would be left with
  // no focused control and the keyboard would go dead. Any other control keeps the focus it has.
  if (CWnd* parent = held ? GetParent() : nullptr) {
    CWnd* next = parent->GetNextDlgTabItem(this, FALSE);
    if (next != nullptr && next->GetSafeHwnd() != m_hWnd) {
      next->SetFocus();
    } else {
      parent->SetFocus();
    }
  }
  EndHover();
}

void CHoverButton::OnKillFocus(CWnd* pNewWnd) {
  CButton::OnKillFocus(pNewWnd);
  m_bFocusTakenByDisabling = pNewWnd == nullptr && (GetStyle() & WS_DISABLED) != 0;
  EndHover();
}

void CHoverButton::OnCancelMode() {
  CButton::OnCancelMode();
  EndHover();
}

UINT CHoverButton::OnGetDlgCode() {
  return CButton::OnGetDlgCode() | (m_bDefault ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
}

LRESULT CHoverButton::OnSetStyle(WPARAM wParam, LPARAM lParam) {
  const UINT type = static_cast<UINT>(wParam) & kTypeMask;
  if (type == BS_DEFPUSHBUTTON) {
    m_bDefault = true;
  } else if (type == BS_PUSHBUTTON) {
    m_bDefault = false;
  }
  // The dialog manager would make the button a plain push button again; it stays owner-drawn.
  return DefWindowProc(BM_SETSTYLE, (wParam & ~static_cast<WPARAM>(kTypeMask)) | BS_OWNERDRAW,
                       lParam);
}

HBRUSH CHoverButton::CtlColor(CDC*, UINT) {
  return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}

void CHoverButton::EndHover() {
  if (!m_bHover) return;
  m_bHover = false;
  Repaint();
}

void CHoverButton::Repaint() { InvalidateRect(nullptr, TRUE); }

void CHoverButton::DestroyHoverCursor() {
  if (!m_hHoverCursor) return;
  // The system must not be left showing a cursor that no longer exists.
  if (::GetCursor() == m_hHoverCursor) ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
  m_hHoverCursor.Release();
}

void AttachDarkButton(CWnd* dialog, CHoverButton* button, UINT id, COLORREF normalText) {
  button->SubclassDlgItem(id, dialog);
  button->SetStateColor(CHoverButton::FaceActive, THEME_BACK, false);
  button->SetStateColor(CHoverButton::FaceNormal, THEME_BACK, false);
  button->SetStateColor(CHoverButton::TextActive, THEME_TEXT, false);
  button->SetStateColor(CHoverButton::TextNormal, normalText, false);
  button->SetStateColor(CHoverButton::FaceFocus, THEME_BACK, false);
  button->SetStateColor(CHoverButton::TextFocus, THEME_BACK, true);
}
