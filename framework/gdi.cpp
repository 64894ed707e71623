/*
 * Wraps GDI handles and device contexts, pairing each handle with a flag that says whether the
 * wrapper must delete it. Creation goes through Attach, which takes ownership, while stock
 * objects, system brushes and temporary wrappers set the handle directly and stay non-owning. The
 * drawing methods pass the held DC straight to GDI, so colours, modes and selected objects live in
 * the DC and not in the wrapper.
 */
#include "framework/gdi.h"

#include "framework/internal.h"

BOOL CGdiObject::Attach(HGDIOBJ object) {
  return fw_internal::AttachOwned(m_hObject, m_bOwns, object);
}

HGDIOBJ CGdiObject::Detach() { return fw_internal::DetachHandle(m_hObject, m_bOwns); }

BOOL CGdiObject::DeleteObject() {
  return fw_internal::ReleaseHandle(m_hObject, m_bOwns, ::DeleteObject);
}

BOOL CGdiObject::CreateStockObject(int index) {
  if (m_hObject) return FALSE;
  // Set directly, since Attach would take ownership; with m_bOwns false the destructor leaves the
  // stock object alone.
  m_hObject = ::GetStockObject(index);
  m_bOwns = false;
  return m_hObject != nullptr;
}

BOOL CBrush::CreateSolidBrush(COLORREF color) {
  // Tested before the brush is made: Attach refuses when a handle is held, and the new brush would
  // then have no owner to delete it. The pen, font and memory DC creators follow the same order.
  if (m_hObject) return FALSE;
  return Attach(::CreateSolidBrush(color));
}

BOOL CBrush::CreateSysColorBrush(int index) {
  if (m_hObject) return FALSE;
  // System colour brushes belong to the system.
  m_hObject = ::GetSysColorBrush(index);
  // m_bOwns is private to the base class and is not touched here; it is false from construction.
  return m_hObject != nullptr;
}

BOOL CPen::CreatePen(int style, int width, COLORREF color) {
  if (m_hObject) return FALSE;
  return Attach(::CreatePen(style, width, color));
}

BOOL CFont::CreateFontIndirect(const LOGFONTA* logFont) {
  if (m_hObject) return FALSE;
  return Attach(::CreateFontIndirectA(logFont));
}

CDC::~CDC() { DeleteDC(); }

CDC* CDC::FromHandle(HDC dc) {
  if (!dc) return nullptr;
  // The callback fills in the handle and leaves m_bOwns alone, so the end of the wrapper does not
  // delete the caller's DC.
  return fw_internal::Temporary<CDC>(dc, [dc](CDC& wrapper) { wrapper.m_hDC = dc; });
}

BOOL CDC::Attach(HDC dc) { return fw_internal::AttachOwned(m_hDC, m_bOwns, dc); }

HDC CDC::Detach() { return fw_internal::DetachHandle(m_hDC, m_bOwns); }

BOOL CDC::CreateCompatibleDC(CDC* dc) {
  if (m_hDC) return FALSE;
  // With no source DC, GDI makes a memory DC that matches the screen.
  return Attach(::CreateCompatibleDC(dc ? dc->m_hDC : nullptr));
}

BOOL CDC::DeleteDC() { return fw_internal::ReleaseHandle(m_hDC, m_bOwns, ::DeleteDC); }

COLORREF CDC::SetTextColor(COLORREF color) { return ::SetTextColor(m_hDC, color); }
COLORREF CDC::GetTextColor() const { return ::GetTextColor(m_hDC); }
COLORREF CDC::SetBkColor(COLORREF color) { return ::SetBkColor(m_hDC, color); }
COLORREF CDC::GetBkColor() const { return ::GetBkColor(m_hDC); }
int CDC::SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
int CDC::GetBkMode() const { return ::GetBkMode(m_hDC); }

HGDIOBJ CDC::SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }

CGdiObject* CDC::SelectStockObject(int index) {
  HGDIOBJ previous = ::SelectObject(m_hDC, ::GetStockObject(index));
  if (!previous) return nullptr;
  // The previous object still belongs to whoever selected it, so it comes back in a temporary
  // wrapper that does not own it.
  return fw_internal::Temporary<CGdiObject>(
      previous, [previous](CGdiObject& wrapper) { wrapper.m_hObject = previous; });
}

// The font is dereferenced unchecked and must not be null; the same holds for the brush and pen
// overloads.
HFONT CDC::SelectObject(CFont* font) {
  return static_cast<HFONT>(::SelectObject(m_hDC, font->m_hObject));
}
HBRUSH CDC::SelectObject(CBrush* brush) {
  return static_cast<HBRUSH>(::SelectObject(m_hDC, brush->m_hObject));
}
HPEN CDC::SelectObject(CPen* pen) {
  return static_cast<HPEN>(::SelectObject(m_hDC, pen->m_hObject));
}

void CDC::FillSolidRect(const RECT* rect, COLORREF color) {
  // ETO_OPAQUE with no text paints the rectangle in the background colour, so that colour is set
  // for the call and put back after it.
  COLORREF previous = ::SetBkColor(m_hDC, color);
  ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
  ::SetBkColor(m_hDC, previous);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
  // Right and bottom lie just outside the fill: x 10 with cx 5 gives right 15 and paints columns
  // 10 to 14.
  RECT r = {x, y, x + cx, y + cy};
  FillSolidRect(&r, color);
}

void CDC::FillRect(const RECT* rect, CBrush* brush) { ::FillRect(m_hDC, rect, *brush); }
void CDC::FillRect(const RECT* rect, HBRUSH brush) { ::FillRect(m_hDC, rect, brush); }

void CDC::Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight) {
  Draw3dRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, topLeft,
             bottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight) {
  if (cx <= 0 || cy <= 0) return;
  // Top and left stop one pixel short, so that the bottom-right colour owns both far corners.
  FillSolidRect(x, y, cx - 1, 1, topLeft);
  FillSolidRect(x, y, 1, cy - 1, topLeft);
  // For a 4 by 3 frame at 0,0 the top covers x 0 to 2 and the left side y 0 to 1; this column is x
  // 3 over the full height, and the last row is y 2 over the full width.
  FillSolidRect(x + cx - 1, y, 1, cy, bottomRight);
  FillSolidRect(x, y + cy - 1, cx, 1, bottomRight);
}

int CDC::DrawText(const char* text, int count, RECT* rect, UINT format) {
  return ::DrawTextA(m_hDC, text, count, rect, format);
}

int CDC::DrawText(const std::string& text, RECT* rect, UINT format) {
  return ::DrawTextA(m_hDC, text.c_str(), static_cast<int>(text.size()), rect, format);
}

BOOL CDC::TextOut(int x, int y, const std::string& text) {
  return ::TextOutA(m_hDC, x, y, text.c_str(), static_cast<int>(text.size()));
}

CSize CDC::GetTextExtent(const std::string& text) const {
  // Starts at zero, so a failed measurement gives an empty size.
  SIZE size = {0, 0};
  ::GetTextExtentPoint32A(m_hDC, text.c_str(), static_cast<int>(text.size()), &size);
  return CSize(size);
}

BOOL CDC::DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }
BOOL CDC::Rectangle(const RECT* rect) {
  // GDI outlines with the selected pen and fills the inside with the selected brush.
  return ::Rectangle(m_hDC, rect->left, rect->top, rect->right, rect->bottom);
}
BOOL CDC::MoveTo(int x, int y) { return ::MoveToEx(m_hDC, x, y, nullptr); }
// The end point itself is not drawn, so a line from 0 to 5 covers pixels 0 to 4.
BOOL CDC::LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
COLORREF CDC::GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
int CDC::GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }
