/*
 * Splits painting by enabled state: the base class paints an enabled edit, a disabled one is drawn
 * here from its styles, font and formatting rectangle.
 */
#include "controls/labeleditex.h"

#include <string>

#include "framework/gdi.h"
#include "framework/windowdc.h"

BEGIN_MESSAGE_MAP(CLabelEditEx, CEditEx)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CLabelEditEx::OnPaint() {
  if (IsWindowEnabled()) {
    CEditEx::OnPaint();
    return;
  }
  // Created only after the enabled branch, since BeginPaint validates the update region and would
  // leave the base's paint nothing to draw.
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillRect(&client, GetBackBrush());

  CRect format;
  SendMessage(EM_GETRECT, 0, reinterpret_cast<LPARAM>(static_cast<RECT*>(&format)));
  const DWORD style = GetStyle();
  // DT_NOPREFIX keeps an ampersand in the text literal.
  UINT flags = DT_NOPREFIX | DT_EXPANDTABS | DT_TOP;
  if (!(style & ES_MULTILINE)) {
    flags |= DT_SINGLELINE;
  } else if (!(style & ES_AUTOHSCROLL)) {
    flags |= DT_WORDBREAK | DT_EDITCONTROL;
  }
  if (style & ES_CENTER) {
    flags |= DT_CENTER;
  } else if (style & ES_RIGHT) {
    flags |= DT_RIGHT;
  }

  HFONT font = GetFont();
  HGDIOBJ oldFont = font ? dc.SelectObject(font) : nullptr;
  dc.SetTextColor(GetForeColor());
  dc.SetBkMode(TRANSPARENT);
  dc.DrawText(GetWindowText(), &format, flags);
  if (oldFont) dc.SelectObject(oldFont);
}
