/*
 * Small drawing and memory helpers for the widgets. StretchBltTransparent builds a one-bit mask
 * from the source's transparent colour and merges source and destination in an off-screen copy, so
 * the destination is written only once. StretchBitmapRectTransparent fills in default sizes and
 * picks the transparent colour before handing over to it, and DrawBitmapRectTransparent passes
 * straight on to StretchBitmapRectTransparent. CopyParentImage paints the parent's background and
 * the graphic siblings listed before a control onto a canvas. A namespace-scope object registers
 * the hand cursors and the icon clipboard format when the module's statics are initialised.
 */
#include "VclUtils.h"

#include <cstring>

#include "Screen.h"

const char* const SNotImplemented = "Function not yet implemented";

namespace {
// The default for ShowInformation: an information box owned by the active window.
void MessageBoxInformation(const char* text) {
  MessageBoxA(GetActiveWindow(), text, "Information", MB_OK | MB_ICONINFORMATION);
}
}  // namespace

// A replaceable hook. NotImplemented reports through it, so assigning another function changes how
// that message is shown.
void (*ShowInformation)(const char* text) = MessageBoxInformation;

int WidthOf(const RECT& r) { return r.right - r.left; }
int HeightOf(const RECT& r) { return r.bottom - r.top; }

COLORREF PaletteColor(TColor color) { return ColorToRGB(color) | kPaletteRelative; }

void StretchBltTransparent(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, int sw,
                           int sh, TColor transparentColor, HPALETTE palette) {
  // Nothing is drawn for an empty destination or a source of no width or height. A negative
  // destination width or height is accepted, and its magnitude sizes the copy of the destination.
  if (w == 0 || h == 0 || sw <= 0 || sh <= 0) return;
  HDC maskDc = CreateCompatibleDC(dest);
  HDC invDc = CreateCompatibleDC(dest);
  HDC destCopyDc = CreateCompatibleDC(dest);
  HDC srcCopyDc = CreateCompatibleDC(dest);
  // Both masks are one bit deep at the source size, while the two copies match the destination's
  // colour format.
  HBITMAP mask = CreateBitmap(sw, sh, 1, 1, nullptr);
  HBITMAP inverted = CreateBitmap(sw, sh, 1, 1, nullptr);
  HBITMAP destCopy = CreateCompatibleBitmap(dest, std::abs(w), std::abs(h));
  HBITMAP srcCopy = CreateCompatibleBitmap(dest, sw, sh);
  HGDIOBJ oldMask = SelectObject(maskDc, mask);
  HGDIOBJ oldInv = SelectObject(invDc, inverted);
  HGDIOBJ oldDestCopy = SelectObject(destCopyDc, destCopy);
  HGDIOBJ oldSrcCopy = SelectObject(srcCopyDc, srcCopy);
  HPALETTE oldPals[4] = {};
  // The destination takes the palette as a background palette, and each work context takes it as a
  // foreground palette.
  if (palette) {
    oldPals[0] = SelectPalette(dest, palette, TRUE);
    RealizePalette(dest);
    oldPals[1] = SelectPalette(srcCopyDc, palette, FALSE);
    RealizePalette(srcCopyDc);
    oldPals[2] = SelectPalette(maskDc, palette, FALSE);
    RealizePalette(maskDc);
    oldPals[3] = SelectPalette(destCopyDc, palette, FALSE);
    RealizePalette(destCopyDc);
  }
  // The source and the colour work context take the destination's mapping mode so that their
  // co-ordinates agree. Both modes are put back at the end.
  int oldSrcMap = SetMapMode(src, GetMapMode(dest));
  int oldWorkMap = SetMapMode(srcCopyDc, GetMapMode(dest));
  // Mask: white where the source has the transparent colour.
  BitBlt(srcCopyDc, 0, 0, sw, sh, src, sx, sy, SRCCOPY);
  // With the background colour set to the transparent colour, the colour-to-monochrome copy below
  // turns pixels of that colour white and every other pixel black.
  COLORREF oldBk = SetBkColor(srcCopyDc, PaletteColor(transparentColor));
  BitBlt(maskDc, 0, 0, sw, sh, srcCopyDc, 0, 0, SRCCOPY);
  SetBkColor(srcCopyDc, oldBk);
  // The inverted mask is white where the source is opaque.
  BitBlt(invDc, 0, 0, sw, sh, maskDc, 0, 0, NOTSRCCOPY);
  // Opaque pixels are cleared in the destination copy, transparent ones in
  // the source copy; the two are or-ed together.
  COLORREF destText = SetTextColor(destCopyDc, RGB(0, 0, 0));
  // Black text and a white background make each monochrome-to-colour blit map mask bit 1 to white
  // and bit 0 to black, so SRCAND either keeps a pixel or clears it.
  COLORREF destBk = SetBkColor(destCopyDc, RGB(255, 255, 255));
  COLORREF srcText = SetTextColor(srcCopyDc, RGB(0, 0, 0));
  COLORREF srcBk = SetBkColor(srcCopyDc, RGB(255, 255, 255));
  // The destination area is copied first, so the merge happens off-screen and the destination
  // changes in one final copy.
  BitBlt(destCopyDc, 0, 0, std::abs(w), std::abs(h), dest, x, y, SRCCOPY);
  SetStretchBltMode(destCopyDc, COLORONCOLOR);
  // The stretched mask keeps the destination only where the source is transparent.
  StretchBlt(destCopyDc, 0, 0, std::abs(w), std::abs(h), maskDc, 0, 0, sw, sh, SRCAND);
  BitBlt(srcCopyDc, 0, 0, sw, sh, invDc, 0, 0, SRCAND);
  StretchBlt(destCopyDc, 0, 0, std::abs(w), std::abs(h), srcCopyDc, 0, 0, sw, sh, SRCPAINT);
  BitBlt(dest, x, y, std::abs(w), std::abs(h), destCopyDc, 0, 0, SRCCOPY);
  SetTextColor(destCopyDc, destText);
  SetBkColor(destCopyDc, destBk);
  SetTextColor(srcCopyDc, srcText);
  SetBkColor(srcCopyDc, srcBk);
  SetMapMode(srcCopyDc, oldWorkMap);
  SetMapMode(src, oldSrcMap);
  // Palettes and bitmaps are selected back out before anything is deleted, because GDI does not
  // delete an object that is still selected into a context.
  if (palette) {
    SelectPalette(destCopyDc, oldPals[3], FALSE);
    SelectPalette(maskDc, oldPals[2], FALSE);
    SelectPalette(srcCopyDc, oldPals[1], FALSE);
    SelectPalette(dest, oldPals[0], TRUE);
  }
  SelectObject(srcCopyDc, oldSrcCopy);
  SelectObject(destCopyDc, oldDestCopy);
  SelectObject(invDc, oldInv);
  SelectObject(maskDc, oldMask);
  DeleteObject(srcCopy);
  DeleteObject(destCopy);
  DeleteObject(inverted);
  DeleteObject(mask);
  DeleteDC(srcCopyDc);
  DeleteDC(destCopyDc);
  DeleteDC(invDc);
  DeleteDC(maskDc);
}

void StretchBitmapRectTransparent(TCanvas* dest, int left, int top, int width, int height,
                                  TBitmap* bitmap, RECT rect, TColor transparentColor) {
  // Nothing is drawn for a missing or empty bitmap. A width or height below one takes the bitmap's
  // own, and a rectangle with no width or height stands for the whole bitmap.
  if (!bitmap || bitmap->Empty()) return;
  if (width < 1) width = bitmap->Width();
  if (height < 1) height = bitmap->Height();
  if (WidthOf(rect) < 1 || HeightOf(rect) < 1) rect = {0, 0, bitmap->Width(), bitmap->Height()};
  HDC destDc = dest->Handle();
  // All drawing runs inside the callback, which receives the bitmap's context and palette.
  bitmap->DrawFrom([&](HDC srcDc, HPALETTE palette) {
    // COLORONCOLOR drops rows and columns when stretching a colour bitmap, rather than blending
    // them.
    if (!bitmap->Monochrome()) SetStretchBltMode(destDc, COLORONCOLOR);
    // clNone means no transparency: a plain stretch using the canvas's copy mode.
    if (transparentColor == clNone) {
      StretchBlt(destDc, left, top, width, height, srcDc, rect.left, rect.top, WidthOf(rect),
                 HeightOf(rect), dest->CopyMode());
      return;
    }
    // clDefault takes the colour of the bottom-left pixel, with the top byte masked off.
    if (transparentColor == clDefault)
      transparentColor = static_cast<TColor>(GetPixel(srcDc, 0, bitmap->Height() - 1) & 0xFFFFFF);
    // A monochrome bitmap always uses white as its transparent colour, whatever colour was passed
    // in.
    if (bitmap->Monochrome()) transparentColor = clWhite;
    StretchBltTransparent(destDc, left, top, width, height, srcDc, rect.left, rect.top,
                          WidthOf(rect), HeightOf(rect), transparentColor, palette);
  });
}

void DrawBitmapRectTransparent(TCanvas* dest, int left, int top, const RECT& rect, TBitmap* bitmap,
                               TColor transparentColor) {
  // Only the rectangle's size is used. The empty source rectangle makes the callee draw the whole
  // bitmap, stretched to rect's width and height.
  StretchBitmapRectTransparent(dest, left, top, WidthOf(rect), HeightOf(rect), bitmap,
                               {0, 0, 0, 0}, transparentColor);
}

void CopyParentImage(TGraphicControl* control, TCanvas* dest) {
  TWinControl* parent = control ? control->Parent() : nullptr;
  // With no parent, or a parent that has no window handle, the canvas is left unchanged.
  if (!parent || !parent->HandleAllocated()) return;
  HDC dc = dest->Handle();
  int saved = SaveDC(dc);
  POINT origin;
  GetViewportOrgEx(dc, &origin);
  // The viewport is moved back by the control's position so the parent paints at its own offsets.
  // For example, with a control at (30, 10), the parent's pixel (30, 10) lands at the canvas
  // origin.
  SetViewportOrgEx(dc, origin.x - control->Left(), origin.y - control->Top(), nullptr);
  IntersectClipRect(dc, 0, 0, parent->ClientWidth(), parent->ClientHeight());
  // The parent first erases its background into the canvas's context and then prints its client
  // area into it.
  SendMessageA(parent->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  SendMessageA(parent->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  RestoreDC(dc, saved);
  RECT self = control->BoundsRect();
  // Only graphic siblings listed before the control are painted, in list order. Hidden siblings
  // and siblings not overlapping the control are skipped.
  for (int i = 0; i < parent->GraphicControlCount(); ++i) {
    TGraphicControl* sibling = parent->GraphicControls(i);
    if (sibling == control) break;
    RECT bounds = sibling->BoundsRect(), both;
    if (!sibling->Visible() || !IntersectRect(&both, &bounds, &self)) continue;
    saved = SaveDC(dc);
    // Each sibling's origin is its offset from the control, added to the original viewport origin.
    // For example, a sibling at (20, 0) under a control at (30, 10) paints at (-10, -10).
    SetViewportOrgEx(dc, origin.x + bounds.left - self.left, origin.y + bounds.top - self.top, nullptr);
    IntersectClipRect(dc, 0, 0, sibling->Width(), sibling->Height());
    sibling->PaintTo(dc);
    RestoreDC(dc, saved);
  }
}

void* AllocMemo(int32_t size) {
  // A size below one gives null instead of a block. GPTR memory is fixed and zero-filled.
  if (size < 1) return nullptr;
  return GlobalAlloc(GPTR, static_cast<SIZE_T>(size));
}

void FreeMemo(void*& block) {
  // The pointer is cleared even when it was already null, so a second call does nothing.
  if (block) GlobalFree(block);
  block = nullptr;
}

void* HugeOffset(void* block, int32_t offset) { return static_cast<uint8_t*>(block) + offset; }

void HMemCpy(void* dest, const void* src, int32_t count) {
  // memmove handles overlapping ranges. A count of zero or less copies nothing.
  if (count > 0) std::memmove(dest, src, static_cast<size_t>(count));
}

int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }

// Resets the cursor, shows the message through the hook and then calls Abort, so the caller's code
// after this call does not run.
void NotImplemented() {
  Screen->SetCursor(crDefault);
  ShowInformation(SNotImplemented);
  Abort();
}

UINT IconClipboardFormat() {
  // Registered on the first call only. Every later call returns the same identifier.
  static UINT format = RegisterClipboardFormatA("Brindale Icon");
  return format;
}

namespace {
// Start-up: the program's two hand cursors join the screen's table, and
// icons take part in the clipboard exchange of pictures.
struct Registrations {
  // Each cursor is installed only if its resource loads. A missing resource leaves that cursor
  // slot as it was.
  Registrations() {
    HINSTANCE self = GetModuleHandleA(nullptr);
    if (HCURSOR hand = LoadCursorA(self, "RX_HANDCUR")) Screen->SetCursors(crHand, hand);
    if (HCURSOR drag = LoadCursorA(self, "RX_DRAGCUR")) Screen->SetCursors(crDragHand, drag);
    // The icon class and the picture class share the same registered format, so pictures can
    // exchange icons through the clipboard.
    TIcon::ClipboardFormat = IconClipboardFormat();
    TPicture::RegisterClipboardFormat<TIcon>(IconClipboardFormat());
  }
} registrations;
}  // namespace
