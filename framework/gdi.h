// GDI wrappers: CGdiObject / CBrush / CPen / CFont, CDC. The device contexts of a window are in
// windowdc.h.
//
// RAII: an object that created or was given ownership of a handle (Create..., Attach) deletes it
// in its destructor or in DeleteObject; Detach hands the handle back without deleting it. Stock
// objects are never deleted. Device contexts: CDC made by CreateCompatibleDC owns its DC;
// CDC(HDC) and FromHandle wrap a DC they do not own. Objects selected into a CDC are not tracked: a caller selects
// its previous object back before the object is deleted.
#pragma once

#include <string>

#include <windows.h>

#include "framework/object.h"
#include "framework/types.h"

class CGdiObject : public CObject {
 public:
  CGdiObject() : m_hObject(nullptr), m_bOwns(false) {}
  ~CGdiObject() override { DeleteObject(); }

  HGDIOBJ m_hObject;

  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  // Takes ownership of the handle (a stock object is never deleted). FALSE when one is held.
  BOOL Attach(HGDIOBJ object);
  HGDIOBJ Detach();
  // Deletes the owned handle; the object is empty afterwards. FALSE when there was none.
  BOOL DeleteObject();
  // Refers to a stock object (not owned).
  BOOL CreateStockObject(int index);

 private:
  bool m_bOwns;
};

class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
  // Each Create... needs an empty object; FALSE when one is held or the brush cannot be made.
  BOOL CreateSolidBrush(COLORREF color);
  BOOL CreateSysColorBrush(int index);
  operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
  HBRUSH GetSafeHandle() const { return static_cast<HBRUSH>(m_hObject); }
};

class CPen : public CGdiObject {
 public:
  CPen() = default;
  CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
  BOOL CreatePen(int style, int width, COLORREF color);
  operator HPEN() const { return static_cast<HPEN>(m_hObject); }
};

class CFont : public CGdiObject {
 public:
  BOOL CreateFontIndirect(const LOGFONTA* logFont);
  operator HFONT() const { return static_cast<HFONT>(m_hObject); }
};

class CDC : public CObject {
 public:
  CDC() : m_hDC(nullptr), m_bOwns(false) {}
  // Wraps a DC it does not own.
  explicit CDC(HDC dc) : m_hDC(dc), m_bOwns(false) {}
  ~CDC() override;

  HDC m_hDC;

  // A temporary non-owning wrapper that lives until the outermost message being dispatched on
  // this thread has been handled. Do not keep the pointer.
  static CDC* FromHandle(HDC dc);

  HDC GetSafeHdc() const { return m_hDC; }
  operator HDC() const { return m_hDC; }
  // Takes ownership of a memory or created DC (deleted with DeleteDC). FALSE when one is held.
  BOOL Attach(HDC dc);
  HDC Detach();
  BOOL CreateCompatibleDC(CDC* dc);
  BOOL DeleteDC();

  // Colours and modes; each returns the previous value.
  COLORREF SetTextColor(COLORREF color);
  COLORREF GetTextColor() const;
  COLORREF SetBkColor(COLORREF color);
  COLORREF GetBkColor() const;
  int SetBkMode(int mode);
  int GetBkMode() const;

  HGDIOBJ SelectObject(HGDIOBJ object);
  CGdiObject* SelectStockObject(int index);
  HFONT SelectObject(CFont* font);
  HBRUSH SelectObject(CBrush* brush);
  HPEN SelectObject(CPen* pen);

  // Fills with a solid colour without changing the DC's background colour afterwards.
  void FillSolidRect(const RECT* rect, COLORREF color);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
  void FillRect(const RECT* rect, CBrush* brush);
  void FillRect(const RECT* rect, HBRUSH brush);
  // One-pixel frame on the rectangle's outermost pixels: top and left in one colour, bottom and
  // right in the other.
  void Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight);
  void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
  // DrawTextA; with DT_CALCRECT the rectangle takes the size of the text. Returns the height.
  int DrawText(const char* text, int count, RECT* rect, UINT format);
  int DrawText(const std::string& text, RECT* rect, UINT format);
  BOOL TextOut(int x, int y, const std::string& text);
  CSize GetTextExtent(const std::string& text) const;
  BOOL DrawIcon(int x, int y, HICON icon);
  BOOL Rectangle(const RECT* rect);
  BOOL MoveTo(int x, int y);
  BOOL LineTo(int x, int y);
  COLORREF GetPixel(int x, int y) const;
  int GetDeviceCaps(int index) const;

 protected:
  bool m_bOwns;
};

