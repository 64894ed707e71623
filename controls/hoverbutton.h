// CHoverButton: the flat push button of the dark theme.
//
// Attach it to a dialog's push button with SubclassDlgItem (or AttachDarkButton); from then on
// the button is owner-drawn and paints itself: a solid face whose colour follows the state
// (hovered or pressed, focused, normal), the caption word-wrapped and centred as a block (one
// pixel right and down while pressed, engraved in the system's highlight and shadow colours
// while disabled) and, unless switched off, a one-pixel frame that looks raised while hovered
// and sunken while pressed. Keyboard focus and the default button show too: the focused button
// gets a dotted one-pixel frame in the normal caption colour two pixels inside its edge, and the
// dialog's default button a one-pixel outline on its edge, halfway between the normal face and
// caption colours, where no state frame is drawn. A button with its frame switched off has no
// outline either (it keeps its focus frame). A disabled button shows neither.
//
// The button keeps the dialog's default-button behaviour although it is owner-drawn: it
// remembers whether the dialog manager made it the default (template style, BM_SETSTYLE) and
// answers WM_GETDLGCODE accordingly, so Enter still presses the default button. A double click
// counts as a second click (two BN_CLICKED). The parent's colour query is answered with the
// stock NULL_BRUSH, so erasing the background never paints over the face.
//
// Hover: the mouse over the button, the left button up when it arrives, and a window of this
// thread active. It ends on WM_MOUSELEAVE, moving off the button, losing the focus,
// WM_CANCELMODE and disabling; disabling the button that holds the keyboard focus also hands the
// focus to the dialog's next tab stop (the dialog itself when there is none), while disabling it
// when another control has the focus leaves the focus where it is.
//
// Every size below is in pixels at 96 dpi and drawn scaled to the resolution of the button's
// window at the time of drawing (framework/dpi.h): at 144 dpi the frames are two pixels wide.
//
// "Repaint" below always means: invalidate the whole client area with erasing; nothing happens
// while no window is attached. The button owns its hover cursor and destroys it with itself.
// No operation fails loudly; the few that can fail say so in their result.
#pragma once

#include <windows.h>

#include "framework/button.h"
#include "framework/dpi.h"
#include "framework/gdi.h"
#include "framework/icon.h"
#include "framework/types.h"
#include "controls/theme.h"

class CHoverButton : public CButton {
  DECLARE_DYNAMIC(CHoverButton)

 public:
  // Colour slots of SetStateColor.
  enum StateColor : BYTE {
    FaceActive = 0,  // face while hovered or pressed
    TextActive = 1,  // caption while hovered or pressed
    FaceNormal = 2,  // face when neither hovered, pressed nor focused
    TextNormal = 3,  // caption when neither hovered nor pressed (also while focused)
    FaceFocus = 4,   // face while focused and neither hovered nor pressed
    TextFocus = 5,   // kept for the owner; no drawing reads it
    StateColorCount = 6
  };

  // Faces in the system's button face colour, captions in its button text colour, frame on,
  // no hover cursor, not the default button.
  CHoverButton();
  ~CHoverButton() override;

  // Faces (slots 0, 2, 4) back to COLOR_BTNFACE, captions (1, 3, 5) to COLOR_BTNTEXT. Returns 0.
  int ResetColors(bool repaint = true);
  // Stores one slot's colour. Returns 0, or 3 (nothing changed) for a slot of 6 or more.
  int SetStateColor(BYTE slot, COLORREF color, bool repaint = true);
  // The colour of a slot; CLR_INVALID for a slot of 6 or more.
  COLORREF GetStateColor(BYTE slot) const;

  // Replaces the hover cursor by the cursor resource `resourceId` (its low 16 bits), found with
  // AfxFindResourceHandle and loaded at its own size. The previous cursor is destroyed first.
  // Id 0: no cursor, returns 0 at once without repainting. Otherwise repaints when asked (also
  // when loading failed) and returns 0, or 1 when no cursor could be loaded (the button then has
  // none and the ordinary cursor shows over it).
  int SetHoverCursor(int resourceId, bool repaint = true);
  // The cursor shown while the mouse is over the button, or null.
  HCURSOR GetHoverCursor() const { return m_hHoverCursor.Get(); }

  // Switches the state frame on or off. Returns 0.
  int SetFrameVisible(bool enable, bool repaint = true);

  // The dialog manager's current default push button is this one.
  bool IsDefault() const { return m_bDefault; }
  // The mouse is over the button (the hover state).
  bool IsHover() const { return m_bHover; }

  // Double clicks reach the button's own procedure as a second button-down.
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

 protected:
  // Remembers a BS_DEFPUSHBUTTON template style and turns the button owner-drawn.
  void PreSubclassWindow() override;

  // Fills the whole face in the colour of the state of the last DrawItem. Returns 0.
  virtual int DrawFace(CDC* pDC, const CRect& rect);
  // The one-pixel frame on the rectangle's outermost pixels: sunken while pressed, else raised.
  // Returns 0.
  virtual int DrawStateFrame(CDC* pDC, const CRect& rect);
  // The default button's mark: a one-pixel outline on the rectangle's outermost pixels, halfway
  // between the normal face and caption colours. Returns 0.
  virtual int DrawDefaultMark(CDC* pDC, const CRect& rect);
  // The focus frame: a dotted one-pixel outline two pixels inside the rectangle in the normal
  // caption colour, its pixels those whose distance from the outline's top-left corner is even
  // (none on a button too small to hold it). Returns 0.
  virtual int DrawFocusFrame(CDC* pDC, const CRect& rect);

  void OnMouseMove(UINT nFlags, CPoint point);
  void OnMouseLeave();
  BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  void OnEnable(BOOL bEnable);
  void OnKillFocus(CWnd* pNewWnd);
  void OnCancelMode();
  UINT OnGetDlgCode();
  LRESULT OnSetStyle(WPARAM wParam, LPARAM lParam);
  HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);

  DECLARE_MESSAGE_MAP()

  COLORREF m_colors[StateColorCount];
  bool m_bFrame;
  CCursorHandle m_hHoverCursor;
  bool m_bDefault;
  bool m_bHover;
  // The item state of the last DrawItem, read by DrawFace and DrawStateFrame.
  bool m_bPressed;
  bool m_bFocused;
  bool m_bDisabled;
  // The resolution of the last DrawItem, by which the drawing virtuals scale their sizes.
  CDpiScale m_scale;

 private:
  // The focus went to no window while the button was disabled: the system's disabling took it.
  bool m_bFocusTakenByDisabling;

  // Leaves the hover state, repainting, if the button is in it.
  void EndHover();
  void Repaint();
  void DestroyHoverCursor();
};

// Sets up a dialog's push button in the dark scheme: subclasses item `id` of `dialog` by
// `button`, then colours the faces and the focus caption THEME_BACK, the active caption
// THEME_TEXT and the normal caption `normalText`, repainting. A missing item leaves the button
// without a window (its colours are set all the same).
void AttachDarkButton(CWnd* dialog, CHoverButton* button, UINT id,
                      COLORREF normalText = THEME_TEXT);
