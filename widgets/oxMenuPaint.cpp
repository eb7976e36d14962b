// Measuring and painting the items of owner-drawn menus.
#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "oxMenus.h"

namespace {

// An off-screen bitmap and the menu it was last rendered for.
struct BackgroundBits {
  HBITMAP bitmap = nullptr;
  int width = 0, height = 0;
  HMENU menu = nullptr;
  // Keeps the bitmap when the size is unchanged and makes a new one otherwise, at least 1×1. The
  // caller owns the returned memory context, which has the bitmap selected, and must delete it.
  HDC Prepare(int w, int h) {
    if (!bitmap || w != width || h != height) {
      if (bitmap) DeleteObject(bitmap);
      HDC screen = GetDC(nullptr);
      bitmap = CreateCompatibleBitmap(screen, std::max(w, 1), std::max(h, 1));
      ReleaseDC(nullptr, screen);
      width = w;
      height = h;
    }
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, bitmap);
    return dc;
  }
};

// The caches live as long as the process (menus freed at exit use them).
BackgroundBits& BannerCache() {
  static auto* b = new BackgroundBits;
  return *b;
}
BackgroundBits& BackCache() {
  static auto* b = new BackgroundBits;
  return *b;
}
// The menu whose next drawn item also paints the whole window background. NoteMenuOpened sets it,
// and the first use clears it.
HMENU lastOpened = nullptr;
// Whether a vertical banner's first column has ended during measuring. Items after a break get no
// banner room.
bool firstColumnDone = false;

COLORREF Sys(TColor c) { return ColorToRGB(c); }

int CheckWidth() { return GetSystemMetrics(SM_CXMENUCHECK); }
int CheckHeight() { return GetSystemMetrics(SM_CYMENUCHECK); }

// The glyph of the check mark or the radio bullet, one byte a pixel, and
// the check-mark size it was made for.
struct Glyph {
  int width = 0, height = 0;
  std::vector<uint8_t> bits;
};
Glyph& GlyphOf(bool radio) {
  // One glyph per kind: index 0 holds the check mark and index 1 the radio bullet.
  static Glyph glyphs[2];
  return glyphs[radio ? 1 : 0];
}

// Makes the glyph for the system's check-mark size unless it is made for
// that size already (a width and height swapped is another size).
const std::vector<uint8_t>& GlyphBits(bool radio) {
  Glyph& g = GlyphOf(radio);
  std::vector<uint8_t>& b = g.bits;
  const int w = CheckWidth(), h = CheckHeight();
  if (g.width == w && g.height == h && b.size() == static_cast<size_t>(w * h)) return b;
  g.width = w;
  g.height = h;
  BITMAPINFO bi = {};
  // A top-down 32-bit section (negative height), so pixel i lies at row i / w and column i % w.
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* px = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &px, nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, dib);
  RECT r = {0, 0, w, h};
  // The box is filled white first, so after DrawFrameControl any pixel that is not pure white
  // belongs to the glyph.
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawFrameControl(dc, &r, DFC_MENU, radio ? DFCS_MENUBULLET : DFCS_MENUCHECK);
  // GdiFlush makes the drawing reach the section's memory before it is read.
  GdiFlush();
  b.assign(static_cast<size_t>(std::max(w * h, 0)), 0);
  auto* p = static_cast<uint32_t*>(px);
  // If the section could not be made, the pointer is null and every byte stays zero, giving an
  // empty glyph of the right size.
  for (size_t i = 0; p && i < b.size(); ++i) b[i] = (p[i] & 0xFFFFFF) != 0xFFFFFF;
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(dib);
  return b;
}

// The metrics record up to the padded border width, which systems before
// Vista do not know: every system takes this size.
constexpr UINT kMetricsSize = offsetof(NONCLIENTMETRICSA, iPaddedBorderWidth);
static_assert(kMetricsSize == 340, "the metrics record of the older systems");

// The system menu font as a font object.
void SystemMenuFont(TFont& font) {
  NONCLIENTMETRICSA ncm = {};
  ncm.cbSize = kMetricsSize;
  // If the call fails, the stock system font is used instead.
  if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, kMetricsSize, &ncm, 0)) {
    const LOGFONTA& lf = ncm.lfMenuFont;
    font.SetName(lf.lfFaceName);
    font.SetHeight(lf.lfHeight);
    TFontStyles s = 0;
    // A weight of 700 or more counts as bold.
    if (lf.lfWeight >= 700) s |= fsBold;
    if (lf.lfItalic) s |= fsItalic;
    if (lf.lfUnderline) s |= fsUnderline;
    if (lf.lfStrikeOut) s |= fsStrikeOut;
    font.SetStyle(s);
  } else {
    font.SetHandle(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
  }
}

// The font items are measured and drawn with.
void MenuFont(ToxMenuData& d, TFont& font) {
  if (d.Has(oxmCustomFont))
    font.Assign(&d.font);
  else
    SystemMenuFont(font);
}

bool HasImage(const ToxMenuData& d, const TMenuItem* item) {
  // The item's Tag selects the image. A negative or out-of-range Tag, or no image list, means the
  // item has no image.
  return d.imageList && item->Tag >= 0 && item->Tag < d.imageList->Count();
}

std::string ReplaceBars(std::string s) {
  // Each "||" becomes a line break, searching again from the start after each change. For example,
  // "a||b" gives "a\r\nb", and "|||" gives "\r\n|".
  for (size_t p; (p = s.find("||")) != std::string::npos;) s.replace(p, 2, "\r\n");
  return s;
}

std::string CaptionText(const ToxMenuData& d, const TMenuItem* item, bool withShortCut) {
  std::string s = item->Caption();
  // The shortcut is added after a tab, and only for items without sub-items, so that DT_EXPANDTABS
  // spaces it off when measuring.
  if (withShortCut && item->ShortCut() && item->Count() == 0)
    s += "\t" + ShortCutToText(item->ShortCut());
  return d.Has(oxmMultiLine) ? ReplaceBars(s) : s;
}

bool ParentHoldsChecked(const TMenuItem* item) {
  // True when any item of the parent is checked, the item itself included. A top-level item with
  // no parent gives false.
  const TMenuItem* p = item->Parent();
  if (!p) return false;
  for (int i = 0; i < p->Count(); ++i)
    if (p->Items(i)->Checked()) return true;
  return false;
}

void Frame3D(HDC dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight) {
  HPEN tl = CreatePen(PS_SOLID, 1, topLeft), br = CreatePen(PS_SOLID, 1, bottomRight);
  HGDIOBJ old = SelectObject(dc, tl);
  // The first pen draws the left and top edges, the second the right and bottom edges. The last
  // line ends at r.left - 1 because LineTo leaves out its end point.
  MoveToEx(dc, r.left, r.bottom - 1, nullptr);
  LineTo(dc, r.left, r.top);
  LineTo(dc, r.right - 1, r.top);
  SelectObject(dc, br);
  LineTo(dc, r.right - 1, r.bottom - 1);
  LineTo(dc, r.left - 1, r.bottom - 1);
  SelectObject(dc, old);
  DeleteObject(tl);
  DeleteObject(br);
}

void FillColor(HDC dc, const RECT& r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

void Line(HDC dc, int x1, int y, int x2, COLORREF c) {
  HPEN p = CreatePen(PS_SOLID, 1, c);
  HGDIOBJ old = SelectObject(dc, p);
  MoveToEx(dc, x1, y, nullptr);
  LineTo(dc, x2, y);
  SelectObject(dc, old);
  DeleteObject(p);
}

void DitherFill(HDC dc, const RECT& r) {
  // Built once, from the button face colour at the first call: a checkerboard of white and
  // face-coloured pixels. It is not rebuilt later.
  static HBITMAP pattern = [] {
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    uint32_t px[64];
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        px[y * 8 + x] = ((x & 1) == (y & 1)) ? 0xFFFFFF
                                             : (GetRValue(face) << 16 | GetGValue(face) << 8 |
                                                GetBValue(face));
    BITMAPINFO bi = {};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 8, -8, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    HDC screen = GetDC(nullptr);
    HBITMAP b = CreateDIBitmap(screen, &bi.bmiHeader, CBM_INIT, px, &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return b;
  }();
  HBRUSH brush = CreatePatternBrush(pattern);
  HGDIOBJ old = SelectObject(dc, brush);
  // PATINVERT followed by DSTINVERT leaves the inverse of the destination XOR the pattern.
  PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, PATINVERT);
  PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, DSTINVERT);
  SelectObject(dc, old);
  DeleteObject(brush);
}

void DrawCheck(HDC dc, const ToxMenuData& d, const TMenuItem* item, int x, int y, bool selected) {
  if (!item->Checked()) return;
  const auto& bits = GlyphBits(item->RadioItem());
  const int w = CheckWidth(), h = CheckHeight();
  if (!item->Enabled()) {
    // A disabled mark gets a highlight copy one pixel down and right beneath the shadow copy. The
    // highlight copy is left out for a selected item, except in the Win97 style.
    if (!selected || d.style == oxmWin97)
      DrawMaskBits(dc, x + 1, y + 1, w, h, bits, Sys(clBtnHighlight));
    DrawMaskBits(dc, x, y, w, h, bits, Sys(clBtnShadow));
  } else {
    DrawMaskBits(dc, x, y, w, h, bits, GetTextColor(dc));
  }
}

void DrawImage(HDC dc, const ToxMenuData& d, const TMenuItem* item, int x, int y, bool selected) {
  TImageList* list = d.imageList;
  const int index = static_cast<int>(item->Tag);
  if (item->Enabled()) {
    list->Draw(dc, x, y, index, true);
    return;
  }
  const int w = list->Width(), h = list->Height();
  // The mask is one byte per pixel, row by row, and the indexing below assumes w times h entries.
  std::vector<uint8_t> m = list->MaskBits(index);
  std::vector<uint8_t> shadow(m.size()), light(m.size());
  for (int yy = 0; yy < h; ++yy)
    for (int xx = 0; xx < w; ++xx) {
      size_t i = static_cast<size_t>(yy * w + xx);
      // moved is the mask shifted one pixel down and right. shadow keeps the image pixels the
      // shift does not cover, and light keeps the shifted pixels that fall outside the image,
      // which gives an embossed look.
      bool moved = xx > 0 && yy > 0 && m[i - static_cast<size_t>(w) - 1];
      shadow[i] = m[i] && !moved;
      light[i] = moved && !m[i];
    }
  DrawMaskBits(dc, x, y, w, h, shadow, Sys(clBtnShadow));
  // The Win95 style leaves out the highlight on a selected item.
  if (!(d.style == oxmWin95 && selected)) DrawMaskBits(dc, x, y, w, h, light, Sys(clBtnHighlight));
}

// The window of an open menu that an item is drawn in: the one the
// context belongs to, else the top-most menu window.
HWND MenuWindowOf(HDC dc) {
  HWND w = WindowFromDC(dc);
  char cls[16] = {};
  // A window of that class that owns the context is taken first. Otherwise the first visible one
  // from the top of the z-order is used.
  if (w && GetClassNameA(w, cls, sizeof cls) && lstrcmpA(cls, "#32768") == 0) return w;
  for (HWND top = GetTopWindow(nullptr); top; top = GetWindow(top, GW_HWNDNEXT))
    if (IsWindowVisible(top) && GetClassNameA(top, cls, sizeof cls) && lstrcmpA(cls, "#32768") == 0)
      return top;
  return nullptr;
}

// Where the item stands in the Windows menu: its visible index, or for an
// item that stands in for a foreign entry, the entry that carries it.
int PositionInMenu(HMENU menu, TMenuItem* item) {
  int pos = item->VisibleIndex();
  // A negative visible index means the item is not among its parent's visible items. The menu is
  // then searched for the entry whose item data holds the item's address, and -1 is returned if
  // none matches.
  if (pos >= 0) return pos;
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    MENUITEMINFOA mi = {};
    mi.cbSize = sizeof mi;
    mi.fMask = MIIM_DATA;
    if (GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &mi) &&
        mi.dwItemData == reinterpret_cast<ULONG_PTR>(item))
      return i;
  }
  return -1;
}

// The union of the menu's item rectangles in the item DC's co-ordinates.
RECT MenuArea(const DRAWITEMSTRUCT& dis, HMENU menu, int pos) {
  RECT area = {0, 0, 0, 0}, mine;
  int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    RECT r;
    // The rectangles are in screen co-ordinates. Items whose rectangle cannot be read are left out
    // of the union.
    if (GetMenuItemRect(nullptr, menu, static_cast<UINT>(i), &r)) UnionRect(&area, &area, &r);
  }
  // If no rectangle could be read, the area falls back to a rectangle from the context origin to
  // the item's lower-right corner.
  if (IsRectEmpty(&area) || !GetMenuItemRect(nullptr, menu, static_cast<UINT>(pos), &mine))
    return {0, 0, dis.rcItem.right, dis.rcItem.bottom};
  // Shifting by the difference between the item's context and screen positions maps the union into
  // context co-ordinates. For example, an item at screen (100, 200) drawn at (0, 40) moves the
  // area by (-100, -160).
  OffsetRect(&area, dis.rcItem.left - mine.left, dis.rcItem.top - mine.top);
  return area;
}

void PaintBanner(HDC dc, ToxMenuData& d, HMENU menu, const RECT& area, const RECT& item) {
  ToxBanner& b = d.banner;
  const int mw = area.right - area.left, mh = area.bottom - area.top;
  // A vertical banner is banner-width wide and menu-height tall. A horizontal one is menu-width
  // wide and banner-width tall.
  const int w = b.Vertical() ? b.Width() : mw, h = b.Vertical() ? mh : b.Width();
  BackgroundBits& cache = BannerCache();
  // The strip is rendered again only when the menu or the strip size changes, so every item of one
  // menu copies from the same bitmap.
  if (cache.menu != menu || cache.width != w || cache.height != h) {
    cache.menu = menu;
    HDC cdc = cache.Prepare(w, h);
    RECT strip = {0, 0, w, h};
    FillBackStyle(cdc, strip, b.Style(), b.Color(), *b.GradientTable(), b.Picture());
    std::string text = d.caption;
    // An empty banner caption falls back to the caption of the item's parent.
    if (text.empty() && d.item && d.item->Parent()) text = d.item->Parent()->Caption();
    SetBkMode(cdc, TRANSPARENT);
    SetTextColor(cdc, ColorToRGB(b.Font()->Color()));
    HFONT font;
    if (b.Vertical()) {
      LOGFONTA lf = {};
      GetObjectA(b.Font()->Handle(), sizeof lf, &lf);
      // An escapement of 900 turns the text 90 degrees counter-clockwise so that it reads upwards.
      // TrueType output is requested because a rotated font needs an outline font.
      lf.lfEscapement = lf.lfOrientation = 900;
      lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
      lf.lfQuality = PROOF_QUALITY;
      font = CreateFontIndirectA(&lf);
    } else {
      font = nullptr;
    }
    HGDIOBJ oldFont = SelectObject(cdc, font ? font : b.Font()->Handle());
    SIZE ext = {0, 0};
    GetTextExtentPoint32A(cdc, text.c_str(), static_cast<int>(text.size()), &ext);
    // Rotated text starts 5 pixels above the strip's bottom and runs upwards, and horizontal text
    // starts 5 pixels from the left. Both are centred across the strip by the text's height.
    if (b.Vertical())
      DrawText3D(cdc, (b.Width() - ext.cy) / 2, mh - 5, text, b.Font3D());
    else
      DrawText3D(cdc, 5, (b.Width() - ext.cy) / 2, text, b.Font3D());
    SelectObject(cdc, oldFont);
    if (font) DeleteObject(font);
    DeleteDC(cdc);
  }
  // Only the item's own slice of the strip.
  RECT strip = {area.left, area.top, area.left + w, area.top + h}, slice;
  if (!IntersectRect(&slice, &strip, &item)) return;
  HDC cdc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(cdc, cache.bitmap);
  // The source offset is the slice's place within the strip, so each item shows its own part of
  // one continuous banner.
  BitBlt(dc, slice.left, slice.top, slice.right - slice.left, slice.bottom - slice.top, cdc,
         slice.left - area.left, slice.top - area.top, SRCCOPY);
  SelectObject(cdc, old);
  DeleteDC(cdc);
}

void PaintBackground(HDC dc, ToxMenuData& d, HMENU menu, const RECT& area, const RECT& item) {
  BackgroundBits& cache = BackCache();
  // The cache covers the menu area and whatever of the window lies below
  // or right of it.
  const int w = std::max(area.right, item.right) - area.left;
  const int h = std::max(area.bottom, item.bottom) - area.top;
  // As with the banner, the background is rendered again only for a new menu or a changed size.
  if (cache.menu != menu || cache.width != w || cache.height != h) {
    cache.menu = menu;
    HDC cdc = cache.Prepare(w, h);
    RECT all = {0, 0, w, h};
    FillBackStyle(cdc, all, d.background.Style(), d.color, *d.background.GradientTable(),
                  d.background.Picture());
    DeleteDC(cdc);
  }
  HDC cdc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(cdc, cache.bitmap);
  // The source offset is the item's place within the area, so a pattern or gradient runs on
  // unbroken from item to item.
  BitBlt(dc, item.left, item.top, item.right - item.left, item.bottom - item.top, cdc,
         item.left - area.left, item.top - area.top, SRCCOPY);
  SelectObject(cdc, old);
  DeleteDC(cdc);
}

// A bitmap with its transparent colour left out, an icon drawn at the
// rectangle's size, any other graphic stretched.
void DrawGraphicIn(HDC dc, TGraphic* g, const RECT& r) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (auto* bmp = dynamic_cast<TBitmap*>(g)) {
    COLORREF key = ColorToRGB(bmp->TransparentColor());
    TransparentStretch(dc, r.left, r.top, w, h, bmp->Canvas()->Handle(), 0, 0, bmp->Width(),
                       bmp->Height(), key);
  } else if (auto* icon = dynamic_cast<TIcon*>(g)) {
    DrawIconEx(dc, r.left, r.top, icon->Handle(), w, h, 0, nullptr, DI_NORMAL);
  } else {
    TCanvas canvas;
    canvas.SetHandle(dc);
    canvas.StretchDraw(r, g);
    canvas.SetHandle(nullptr);
  }
}

}  // namespace

void ForgetMenuCaches() {
  // Clearing the recorded menu makes both caches render again on their next use. The bitmaps
  // themselves are kept.
  BannerCache().menu = nullptr;
  BackCache().menu = nullptr;
}

void NoteMenuOpened(HMENU menu) { lastOpened = menu; }

void ToxMenuMetricsChanged() {
  // Only glyphs that have already been made are remade, at the new check-mark size.
  for (bool radio : {false, true})
    if (!GlyphOf(radio).bits.empty()) GlyphBits(radio);
}

void FillBackStyle(HDC dc, const RECT& r, ToxmBackStyle style, TColor color, TGradient& gradient,
                   TPicture* picture) {
  if (style == oxmHorzGradient || style == oxmVertGradient) {
    // A gradient always ends in the given colour. Its start colour is the gradient object's own.
    gradient.SetEndColor(color);
    gradient.Paint(dc, r, style == oxmHorzGradient);
    return;
  }
  FillColor(dc, r, ColorToRGB(color));
  TGraphic* g = picture ? picture->Graphic() : nullptr;
  // After the colour fill, nothing more is drawn for the solid style or for a missing or empty
  // picture.
  if (style == oxmSolid || !g || g->Empty()) return;
  const int gw = g->Width(), gh = g->Height();
  if (gw <= 0 || gh <= 0) return;
  switch (style) {
    case oxmPictureClip: {
      // Centred on the rectangle. For example, a 40-pixel graphic in a 100-pixel rectangle starts
      // 30 pixels in, and a graphic larger than the rectangle starts before its edge.
      int x = r.left + (r.right - r.left - gw) / 2, y = r.top + (r.bottom - r.top - gh) / 2;
      DrawGraphicIn(dc, g, {x, y, x + gw, y + gh});
      break;
    }
    case oxmPicturePattern:
      // Tiles start at the top-left corner, and the last row and column may run past the
      // rectangle.
      for (int y = r.top; y < r.bottom; y += gh)
        for (int x = r.left; x < r.right; x += gw) DrawGraphicIn(dc, g, {x, y, x + gw, y + gh});
      break;
    case oxmPictureStretch:
      DrawGraphicIn(dc, g, r);
      break;
    default:
      break;
  }
}

void DrawText3D(HDC dc, int x, int y, const std::string& text, T3DEffect effect) {
  const COLORREF base = GetTextColor(dc);
  const COLORREF hi = Sys(clBtnHighlight), sh = Sys(clBtnShadow);
  // Each copy is drawn with its top-left corner moved by n pixels on both axes. DT_NOCLIP lets the
  // one-pixel rectangle hold the whole text.
  auto at = [&](int n, COLORREF c) {
    RECT r = {x + n, y + n, x + n + 1, y + n + 1};
    SetTextColor(dc, c);
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_NOCLIP | DT_EXPANDTABS);
  };
  switch (effect) {
    case ox3Normal: at(0, base); break;
    case ox3Flat: at(0, sh); break;
    case ox3Raised:
      // When the text colour already equals the highlight, the shadow copy goes down and right
      // instead of a highlight copy going up and left, so the effect stays visible.
      if (base == hi) at(1, sh); else at(-1, hi);
      at(0, base);
      break;
    case ox3Inset:
      if (base == hi) at(-1, sh); else at(1, hi);
      at(0, base);
      break;
    case ox3Ridged: at(1, sh); at(-1, hi); at(0, base); break;
    case ox3Grooved: at(1, hi); at(-1, sh); at(0, base); break;
    case ox3Shadow: at(2, sh); at(0, base); break;
    case ox3None: break;
    // Disabled text is shadow-coloured over a highlight copy one pixel down and right.
    case ox3Disabled: at(1, hi); at(0, sh); break;
  }
  SetTextColor(dc, base);
}

void MeasureMenuItem(ToxMenuData& d, MEASUREITEMSTRUCT& mis) {
  TMenuItem* item = d.item;
  int roomW = 0, roomH = 0;
  if (d.Has(oxmBanner)) {
    const int index = item->VisibleIndex();
    // The first visible item clears the column flag, so each measuring pass begins in the first
    // column.
    if (index == 0) firstColumnDone = false;
    if (d.banner.Vertical()) {
      // A vertical banner widens only the items of the first column. A horizontal banner adds
      // height to the first item and to each item that starts a new column.
      if (item->Break() != mbNone)
        firstColumnDone = true;
      else if (!firstColumnDone)
        roomW = d.banner.Width();
    } else if (index == 0 || item->Break() != mbNone) {
      roomH = d.banner.Width();
    }
  }
  HDC dc = GetWindowDC(d.window);
  TFont font;
  MenuFont(d, font);
  HGDIOBJ oldFont = SelectObject(dc, font.Handle());
  TEXTMETRICA tm = {};
  GetTextMetricsA(dc, &tm);
  std::string text = CaptionText(d, item, true);
  RECT tr = {0, 0, 0, 0};
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &tr, DT_CALCRECT | DT_EXPANDTABS);
  // The font height may be negative. Its magnitude plus the internal leading sets the smallest
  // text height allowed.
  const int fontH = std::abs(font.Height());
  const int textH = std::max<int>(tr.bottom - tr.top, fontH + tm.tmInternalLeading);
  const int textW = tr.right - tr.left;
  int w, h;
  const bool separator = item->Caption() == "-";
  if (separator) {
    // The check-mark width, not reduced below: Windows gives a separator
    // no check column of its own.
    h = roomH + 8;
    w = CheckWidth();
  } else if (d.imageList) {
    h = std::max(textH, d.imageList->Height()) + roomH + 4;
    w = d.imageList->Width() + textW + roomW + 4;
  } else {
    h = textH + 4 + roomH;
    w = textW + 4 + roomW;
    // Without an image list, Win97 items get room for a square box as wide as the item is high.
    if (d.style == oxmWin97) w += h;
  }
  if (!separator) {
    // The check-mark width is taken off for every item in the Win97 style. In other styles it is
    // taken off only for an item that has a parent none of whose items is checked.
    if (!(d.style != oxmWin97 && (!item->Parent() || ParentHoldsChecked(item)))) w -= CheckWidth();
    // Any item with text gets two font heights of spacing. For example, a 13-pixel font adds 26
    // pixels.
    if (!text.empty()) w += 2 * fontH;
  }
  // A negative result is clamped to zero before it goes into the unsigned fields.
  mis.itemWidth = static_cast<UINT>(std::max(w, 0));
  mis.itemHeight = static_cast<UINT>(std::max(h, 0));
  SelectObject(dc, oldFont);
  ReleaseDC(d.window, dc);
}

void DrawMenuItem(ToxMenuData& d, const DRAWITEMSTRUCT& dis) {
  TMenuItem* item = d.item;
  HDC dc = dis.hDC;
  // For a menu item, the DRAWITEMSTRUCT field hwndItem holds the menu handle.
  HMENU menu = reinterpret_cast<HMENU>(dis.hwndItem);
  const int pos = PositionInMenu(menu, item);
  const bool selected = (dis.itemState & ODS_SELECTED) != 0;
  const bool grayed = (dis.itemState & ODS_GRAYED) != 0 || !item->Enabled();
  const int saved = SaveDC(dc);
  RECT r = dis.rcItem;
  RECT area = MenuArea(dis, menu, pos);

  if (d.Has(oxmBanner)) {
    PaintBanner(dc, d, menu, area, r);
    // Items that reach the banner strip are moved past it, so their text never covers the banner.
    if (d.banner.Vertical() && r.left <= area.left) r.left = area.left + d.banner.Width();
    if (!d.banner.Vertical() && r.top <= area.top) r.top = area.top + d.banner.Width();
  }
  if (d.Has(oxmBackground)) {
    RECT fill = r;
    // Only the first item drawn after NoteMenuOpened widens the fill to the menu window's whole
    // client area, which also covers the parts no item reaches.
    if (lastOpened == menu) {
      // The whole window of the menu just opened, once.
      lastOpened = nullptr;
      if (HWND w = MenuWindowOf(dc)) {
        RECT client;
        GetClientRect(w, &client);
        UnionRect(&fill, &fill, &client);
      }
    }
    PaintBackground(dc, d, menu, area, fill);
  }
  // A separator is two lines at mid height, shadow above highlight, and nothing else is drawn for
  // it.
  if (item->Caption() == "-") {
    const int y = r.top + (r.bottom - r.top) / 2;
    Line(dc, r.left, y - 1, r.right, Sys(clBtnShadow));
    Line(dc, r.left, y, r.right, Sys(clBtnHighlight));
    RestoreDC(dc, saved);
    return;
  }

  TFont font;
  MenuFont(d, font);
  TFontStyles style = font.Style();
  // The default item is drawn bold and every other item is not, whatever the font's own style.
  font.SetStyle(item->Default() ? (style | fsBold) : (style & ~fsBold));
  SelectObject(dc, font.Handle());
  TEXTMETRICA tm = {};
  GetTextMetricsA(dc, &tm);
  // s is the edge of a square box: the font height plus internal leading plus 4. An image list
  // enlarges the box to the image size plus 4 when that is larger.
  const int s = std::abs(font.Height()) + tm.tmInternalLeading + 4;
  const bool image = HasImage(d, item);
  RECT box = {r.left, r.top, r.left + s, r.top + s};
  if (d.imageList) {
    box.right = box.left + std::max(d.imageList->Width() + 4, s);
    box.bottom = box.top + std::max(d.imageList->Height() + 4, s);
  }
  if (d.style == oxmWin97 && (image || item->Checked())) r.left = box.right + 1;

  auto plainFill = [&] {
    SetTextColor(dc, d.Has(oxmCustomFont) ? ColorToRGB(d.font.Color()) : Sys(clMenuText));
    if (!d.Has(oxmBackground)) FillColor(dc, r, Sys(clMenu));
  };
  if (!selected) {
    plainFill();
  } else {
    // Raised and inset selections keep the normal colours and only add a frame, while the normal
    // selection fills the item with the highlight colour.
    if (d.selectionStyle != oxmNormSel) plainFill();
    switch (d.selectionStyle) {
      case oxmNormSel:
        SetTextColor(dc, Sys(clHighlightText));
        FillColor(dc, r, Sys(clHighlight));
        break;
      case oxmRaisedSel: Frame3D(dc, r, Sys(clBtnHighlight), Sys(clBtnShadow)); break;
      case oxmInsetSel: Frame3D(dc, r, Sys(clBtnShadow), Sys(clBtnHighlight)); break;
      default: break;
    }
  }
  SetBkMode(dc, TRANSPARENT);
  if (d.style == oxmWin95) {
    bool anyChecked = false;
    // Win95 draws a check column only when some entry of the menu, or an item of the parent, is
    // checked. The text and the box then move right by the check width.
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i)
      if (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED) anyChecked = true;
    if (anyChecked || ParentHoldsChecked(item)) {
      DrawCheck(dc, d, item, r.left, r.top + (r.bottom - r.top - CheckHeight()) / 2, selected);
      r.left += CheckWidth();
      OffsetRect(&box, CheckWidth(), 0);
    }
  }
  // Win97 always starts the text after the box, and Win95 does so when there is an image list.
  if ((d.style == oxmWin95 && d.imageList) || d.style == oxmWin97) r.left = box.right + 1;

  // Grayed text is flat while selected and embossed as disabled otherwise. Enabled text uses the
  // configured effect.
  const T3DEffect effect = grayed ? (selected ? ox3Flat : ox3Disabled) : d.font3D;
  const std::string caption = CaptionText(d, item, false);
  RECT tr = {0, 0, 0, 0};
  DrawTextA(dc, caption.c_str(), static_cast<int>(caption.size()), &tr, DT_CALCRECT);
  const int textH = tr.bottom - tr.top;
  // The caption is centred vertically by its measured height, and the shortcut shares that
  // baseline.
  const int y = r.top + (r.bottom - r.top - textH) / 2;
  DrawText3D(dc, r.left + 4, y, caption, effect);
  if (item->ShortCut() && item->Count() == 0) {
    std::string sc = ShortCutToText(item->ShortCut());
    SIZE ext = {0, 0};
    GetTextExtentPoint32A(dc, sc.c_str(), static_cast<int>(sc.size()), &ext);
    // The shortcut is right-aligned, keeping 4 pixels plus one check width clear of the right
    // edge.
    DrawText3D(dc, r.right - ext.cx - 4 - CheckWidth(), y, sc, effect);
  }

  const int bw = box.right - box.left, bh = box.bottom - box.top;
  const int iw = d.imageList ? d.imageList->Width() : 0, ih = d.imageList ? d.imageList->Height() : 0;
  if (d.style == oxmWin97) {
    SetTextColor(dc, Sys(clMenuText));
    if (!d.Has(oxmBackground) && (image || item->Checked())) FillColor(dc, box, Sys(clMenu));
    const COLORREF hi = Sys(clBtnHighlight), sh = Sys(clBtnShadow);
    // The check mark is centred in the box and moved one pixel down and right.
    const int cx = box.left + (bw - CheckWidth()) / 2 + 1, cy = box.top + (bh - CheckHeight()) / 2 + 1;
    if (selected) {
      // Selected: a checked image sits one pixel lower in a sunken frame, an unchecked image in a
      // raised frame, and a lone check mark in a sunken frame.
      if (image && item->Checked()) {
        Frame3D(dc, box, sh, hi);
        DrawImage(dc, d, item, box.left + (bw - iw) / 2 + 1, box.top + (bh - ih) / 2 + 1, true);
      } else if (image) {
        Frame3D(dc, box, hi, sh);
        DrawImage(dc, d, item, box.left + (bw - iw) / 2, box.top + (bh - ih) / 2, true);
      } else if (item->Checked()) {
        Frame3D(dc, box, sh, hi);
        DrawCheck(dc, d, item, cx, cy, true);
      }
    } else {
      // Unselected checked items get a sunken frame with a dithered inside. An unchecked image
      // gets a frame in the menu colour, drawn only when there is no custom background.
      if (image && item->Checked()) {
        Frame3D(dc, box, sh, hi);
        RECT inner = {box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
        DitherFill(dc, inner);
        DrawImage(dc, d, item, box.left + (bw - iw) / 2 + 1, box.top + (bh - ih) / 2 + 1, false);
      } else if (image) {
        if (!d.Has(oxmBackground)) Frame3D(dc, box, Sys(clMenu), Sys(clMenu));
        DrawImage(dc, d, item, box.left + (bw - iw) / 2, box.top + (bh - ih) / 2, false);
      } else if (item->Checked()) {
        Frame3D(dc, box, sh, hi);
        RECT inner = {box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
        DitherFill(dc, inner);
        DrawCheck(dc, d, item, cx, cy, false);
      }
    }
  } else if (d.style == oxmWin95 && image) {
    // A Win95 image is drawn one pixel in from the box's left edge and centred vertically.
    DrawImage(dc, d, item, box.left + 1, box.top + (bh - ih) / 2, selected);
  }
  RestoreDC(dc, saved);
}
