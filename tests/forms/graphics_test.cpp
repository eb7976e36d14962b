// Graphics of the form class library: streams, bitmaps and their files,
// the canvas, icons, pictures, the clipboard, and graphic controls painted
// by their parent window (pixels read back from a real window).
#include <windows.h>

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "Application.h"
#include "Clipboard.h"
#include "Forms.h"
#include "GraphicControls.h"
#include "Graphics.h"
#include "Pump.h"
#include "Screen.h"
#include "Streams.h"
#include "../widgets/ImportHook.h"

namespace {

// While a check runs, freed blocks are kept, filled with a pattern, so that
// a write into one after its release shows.
bool g_keepFreed = false;
// Holds up to 64 blocks kept while a check runs; the test frees them itself afterwards, and
// Release frees any block beyond the 64th at once.
void* g_freed[64];
// Number of entries of g_freed in use. The test resets it to zero before it turns keeping on, so
// only blocks freed by the checked delete are counted.
size_t g_freedCount = 0;
constexpr unsigned char kFreedPattern = 0xDD;

}  // namespace

// Global replacement of operator new. Every allocation comes from malloc, so Release can measure
// any block with _msize and give it back with std::free. A request for zero bytes asks malloc for
// one, so a distinct non-null pointer comes back. Failure throws bad_alloc, as the standard
// operator does.
void* operator new(size_t size) {
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

namespace {
// While keeping is on and g_freed has room, Release fills the whole block with the pattern and
// stores it instead of freeing it. The whole block is the size _msize reports, which may exceed
// the size asked for. Otherwise, and always for null, the block goes to std::free.
void Release(void* p) {
  if (p && g_keepFreed && g_freedCount < sizeof g_freed / sizeof *g_freed) {
    std::memset(p, kFreedPattern, _msize(p));
    g_freed[g_freedCount++] = p;
    return;
  }
  std::free(p);
}
}  // namespace

// Both the plain and the sized delete go through Release, so a block is kept or freed the same way
// whichever form the compiler calls.
void operator delete(void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }

TEST(Streams, MemoryAndFileStreamsReadWriteAndFailCleanly) {
  TMemoryStream m;
  m.WriteDWord(0x11223344);
  m.WriteWord(0x5566);
  // A 4-byte DWord plus a 2-byte Word gives 6.
  EXPECT_EQ(m.Size(), 6);
  m.SetPosition(0);
  EXPECT_EQ(m.ReadDWord(), 0x11223344u);
  EXPECT_EQ(m.ReadWord(), 0x5566);
  uint8_t b;
  try {
    // The position is now 6, equal to Size, so asking for one more byte must raise EReadError
    // rather than return short.
    m.ReadBuffer(&b, 1);
    FAIL() << "read past the end";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Stream read error");
  }
  m.SaveToFile("stream.bin");
  TFileStream f("stream.bin", fmOpenRead | fmShareDenyNone);
  TMemoryStream copy;
  // A count of 0 copies the whole source, as the expected 6 shows.
  EXPECT_EQ(copy.CopyFrom(&f, 0), 6);
  EXPECT_EQ(std::memcmp(copy.Memory(), m.Memory(), 6), 0);
  EXPECT_THROW(TFileStream("missing\\none.bin", fmOpenRead), EFOpenError);
  EXPECT_THROW(TResourceStream(GetModuleHandleA(nullptr), "NOSUCH", RT_RCDATA), EResNotFound);
}

// Assigning between unrelated persistent classes raises EConvertError, and its message names the
// source class before the destination.
TEST(Persistent, UnknownAssignmentNamesBothClasses) {
  TBitmap bitmap;
  TFont font;
  try {
    bitmap.Assign(&font);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TFont to a TBitmap");
  }
}

namespace {
// Reads through the bitmap's own canvas device context, so it sees what the canvas drew, as a
// COLORREF comparable with RGB.
COLORREF PixelOf(TBitmap& b, int x, int y) { return GetPixel(b.Canvas()->Handle(), x, y); }
}  // namespace

// For each format, a 5x3 white bitmap with two black pixels must survive a stream round trip.
// Width 5 needs row padding in every format: at 24 bits a row is 15 bytes padded to 16, and at 1
// bit it is one byte padded to 4.
TEST(Bitmap, FileRoundTripKeepsFormatPaletteAndPixels) {
  struct Case {
    TPixelFormat format;
    int bits;
  } cases[] = {{pf1bit, 1}, {pf4bit, 4}, {pf8bit, 8}, {pf24bit, 24}, {pf32bit, 32}};
  for (const Case& c : cases) {
    TBitmap b;
    b.SetPixelFormat(c.format);
    b.SetSize(5, 3);
    b.Canvas()->Brush()->SetColor(clWhite);
    b.Canvas()->FillRect({0, 0, 5, 3});
    // One black pixel in the top row and one in the bottom-right corner, so a flipped or shifted
    // row order shows.
    b.Canvas()->SetPixel(1, 0, clBlack);
    b.Canvas()->SetPixel(4, 2, clBlack);
    TMemoryStream m;
    b.SaveToStream(&m);
    // Rewinds so the load starts at the first byte written.
    m.SetPosition(0);
    TBitmap back;
    back.LoadFromStream(&m);
    EXPECT_EQ(back.BitCount(), c.bits);
    EXPECT_EQ(back.Width(), 5);
    EXPECT_EQ(back.Height(), 3);
    EXPECT_EQ(PixelOf(back, 1, 0), RGB(0, 0, 0)) << c.bits;
    EXPECT_EQ(PixelOf(back, 4, 2), RGB(0, 0, 0)) << c.bits;
    EXPECT_EQ(PixelOf(back, 0, 0), RGB(255, 255, 255)) << c.bits;
    // Only the 1-bit format reports itself monochrome.
    EXPECT_EQ(back.Monochrome(), c.bits == 1);
  }
}

// A bitmap whose canvas holds its device context goes without touching
// the canvas once that is freed.
TEST(Bitmap, ReleaseLeavesTheFreedCanvasAlone) {
  // Made on the heap so its delete passes through the replaced operator delete while keeping is
  // on.
  auto* bitmap = new TBitmap;
  bitmap->SetSize(4, 4);
  bitmap->Canvas()->Brush()->SetColor(clRed);
  bitmap->Canvas()->FillRect({0, 0, 4, 4});
  // Precondition: the canvas must hold its device context, or the release path under check is not
  // taken.
  ASSERT_TRUE(bitmap->Canvas()->HandleAllocated());
  g_freedCount = 0;
  g_keepFreed = true;
  // Every block freed during this delete is kept and patterned, up to 64.
  delete bitmap;
  g_keepFreed = false;
  // At least one block must be freed, or the byte check below proves nothing.
  EXPECT_GT(g_freedCount, 0u);
  // Each kept block must still hold the pattern in every byte. k stops at the first changed byte,
  // and its offset is reported.
  for (size_t i = 0; i < g_freedCount; ++i) {
    const auto* p = static_cast<const unsigned char*>(g_freed[i]);
    const size_t size = _msize(g_freed[i]);
    size_t k = 0;
    while (k < size && p[k] == kFreedPattern) ++k;
    EXPECT_EQ(k, size) << "freed block " << i << " of " << size << " bytes written at " << k;
    // std::free, not delete: the block came from malloc, and delete would go back through Release.
    std::free(g_freed[i]);
  }
}

// The file is a 14-byte file header, a 40-byte info header and 16 pixel bytes, 70 in all. A
// negative height marks top-down rows in the BMP format.
TEST(Bitmap, TopDownAndBadFiles) {
  // A 2x2 top-down 24-bit file: first row red, blue; second green, white.
  std::vector<uint8_t> file(14 + 40 + 16);
  // The pixel offset 54 is 14 + 40, so the pixels follow the headers directly.
  BITMAPFILEHEADER fh = {0x4D42, static_cast<DWORD>(file.size()), 0, 0, 54};
  // The image size 16 is two rows, each 2 pixels times 3 bytes = 6, padded to 8.
  BITMAPINFOHEADER ih = {40, 2, -2, 1, 24, BI_RGB, 16, 0, 0, 0, 0};
  std::memcpy(&file[0], &fh, 14);
  std::memcpy(&file[14], &ih, 40);
  // Bytes are blue, green, red. Row 0 is 0,0,255 (red) then 255,0,0 (blue) plus 2 pad bytes. Row 1
  // is 0,255,0 (green) then 255,255,255 (white) plus 2 pad bytes.
  const uint8_t rows[16] = {0, 0, 255, 255, 0, 0, 0, 0, 0, 255, 0, 255, 255, 255, 0, 0};
  std::memcpy(&file[54], rows, 16);
  TMemoryStream m;
  m.WriteBuffer(file.data(), static_cast<int32_t>(file.size()));
  m.SetPosition(0);
  TBitmap b;
  b.LoadFromStream(&m);
  EXPECT_EQ(PixelOf(b, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(PixelOf(b, 1, 0), RGB(0, 0, 255));
  EXPECT_EQ(PixelOf(b, 0, 1), RGB(0, 255, 0));
  // With top-down rows the bottom-left pixel is (0,1), the green one, and the bitmap takes it as
  // its transparent colour.
  EXPECT_EQ(b.TransparentColor(), static_cast<TColor>(RGB(0, 255, 0)));  // bottom-left

  // Each bad case copies the good file, patches the info header, and keeps only the first `keep`
  // bytes. Loading must raise EInvalidGraphic. "cut rows" keeps 60 of 70 bytes: 6 pixel bytes,
  // less than one 8-byte row. "huge" would need 300000-byte rows times 100000 rows, against 16
  // bytes present.
  struct Bad {
    const char* what;
    size_t keep;
    int width, height, bits;
  } bad[] = {{"cut rows", 60, 2, -2, 24},       {"huge", file.size(), 100000, 100000, 24},
             {"odd bit count", file.size(), 2, 2, 7}, {"zero width", file.size(), 0, 2, 24}};
  for (const Bad& c : bad) {
    BITMAPINFOHEADER h = ih;
    h.biWidth = c.width;
    h.biHeight = c.height;
    h.biBitCount = static_cast<WORD>(c.bits);
    std::vector<uint8_t> f = file;
    std::memcpy(&f[14], &h, 40);
    // Only "cut rows" is shortened; the other cases keep the full 70 bytes.
    f.resize(c.keep);
    TMemoryStream s;
    s.WriteBuffer(f.data(), static_cast<int32_t>(f.size()));
    s.SetPosition(0);
    TBitmap x;
    EXPECT_THROW(x.LoadFromStream(&s), EInvalidGraphic) << c.what;
  }
}

TEST(Canvas, DrawsWithPenBrushFontAndTransparentBitmaps) {
  TBitmap target;
  target.SetPixelFormat(pf24bit);
  target.SetSize(20, 20);
  TCanvas* c = target.Canvas();
  c->Brush()->SetColor(clBlue);
  c->FillRect({0, 0, 20, 20});
  c->Pen()->SetColor(clWhite);
  c->Pen()->SetMode(pmXor);
  // Row 5 is drawn across the whole width in XOR mode, so its pixels become blue xor white.
  c->MoveTo(0, 5);
  c->LineTo(20, 5);
  EXPECT_EQ(PixelOf(target, 3, 5), RGB(255, 255, 0));  // blue xor white
  // Only relative widths are checked, since absolute sizes depend on the font.
  EXPECT_GT(c->TextWidth("Hello"), c->TextWidth("Hi"));
  EXPECT_GT(c->TextHeight("X"), 0);

  // A 2x2 sprite whose green pixels are transparent, drawn doubled.
  TBitmap sprite;
  sprite.SetPixelFormat(pf24bit);
  sprite.SetSize(2, 2);
  sprite.Canvas()->SetPixel(0, 0, clRed);
  sprite.Canvas()->SetPixel(1, 0, clLime);
  sprite.Canvas()->SetPixel(0, 1, clLime);
  sprite.Canvas()->SetPixel(1, 1, clYellow);
  sprite.SetTransparent(true);  // bottom-left (lime) is the transparent colour
  // Stretching 2x2 to 10..13 turns each sprite pixel into a 2x2 block. Red covers (10-11,10-11).
  // The lime blocks at (12-13,10-11) and (10-11,12-13) are transparent, so the blue fill shows
  // there. Yellow covers (12-13,12-13).
  c->StretchDraw({10, 10, 14, 14}, &sprite);
  EXPECT_EQ(PixelOf(target, 11, 11), RGB(255, 0, 0));
  EXPECT_EQ(PixelOf(target, 12, 11), RGB(0, 0, 255));
  EXPECT_EQ(PixelOf(target, 11, 13), RGB(0, 0, 255));
  EXPECT_EQ(PixelOf(target, 13, 13), RGB(255, 255, 0));

  c->Brush()->SetStyle(bsClear);
  c->Pen()->SetMode(pmCopy);
  c->Pen()->SetColor(clRed);
  // With bsClear only the outline is drawn. (15,15), untouched by the sprite and by row 5, keeps
  // the blue fill.
  c->Rectangle(0, 0, 20, 20);  // hollow
  EXPECT_EQ(PixelOf(target, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(PixelOf(target, 15, 15), RGB(0, 0, 255));
}

TEST(Icon, LoadsAnIconFileAndDrawsIt) {
  // Make an icon file from a handle, load it back, draw it.
  BYTE andMask[32 * 4] = {};
  BYTE xorMask[32 * 4];
  std::memset(xorMask, 0xFF, sizeof xorMask);
  HICON made = CreateIcon(GetModuleHandleA(nullptr), 32, 32, 1, 1, andMask, xorMask);
  ASSERT_NE(made, nullptr);
  TIcon icon;
  // The handle is handed to the TIcon; the test never destroys it itself.
  icon.SetHandle(made);
  EXPECT_EQ(icon.Width(), 32);
  TMemoryStream m;
  icon.SaveToStream(&m);
  m.SetPosition(0);
  TIcon back;
  back.LoadFromStream(&m);
  EXPECT_EQ(back.Height(), 32);
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(32, 32);
  b.Canvas()->Draw(0, 0, &back);
  EXPECT_EQ(PixelOf(b, 16, 16), RGB(255, 255, 255));
  TMemoryStream junk;
  // Four bytes alone are shorter than an icon file header, so the load must raise EInvalidGraphic.
  junk.WriteDWord(0x00010000);
  junk.SetPosition(0);
  EXPECT_THROW(back.LoadFromStream(&junk), EInvalidGraphic);
}

TEST(Picture, LoadsByExtensionAndRefusesUnknownOnes) {
  TBitmap b;
  b.SetPixelFormat(pf8bit);
  b.SetSize(4, 4);
  b.SaveToFile("pic.bmp");
  TPicture p;
  int changes = 0;
  // Counts change notifications; loading must raise at least one.
  p.OnChange = [&](TObject*) { ++changes; };
  p.LoadFromFile("pic.bmp");
  ASSERT_NE(dynamic_cast<TBitmap*>(p.Graphic()), nullptr);
  EXPECT_EQ(p.Width(), 4);
  EXPECT_GT(changes, 0);
  // Looked up by extension without the dot.
  EXPECT_EQ(TPicture::FileFormatDescription("BMP"), "Bitmaps");
  try {
    // No pic.xyz is written; the expected message concerns only the extension.
    p.LoadFromFile("pic.xyz");
    FAIL();
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), "Unknown picture file extension (.xyz)");
  }
}

// Uses the real system clipboard, so its contents are replaced.
TEST(Clipboard, TextAndBitmapRoundTrip) {
  Clipboard()->SetAsText("brindale");
  EXPECT_EQ(Clipboard()->AsText(), "brindale");
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(3, 3);
  b.Canvas()->Brush()->SetColor(clRed);
  b.Canvas()->FillRect({0, 0, 3, 3});
  Clipboard()->Assign(&b);
  EXPECT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
  TPicture p;
  // Assigning from the clipboard makes the picture hold a bitmap, reachable as a TBitmap through
  // Bitmap().
  p.Assign(Clipboard());
  ASSERT_NE(p.Graphic(), nullptr);
  EXPECT_EQ(PixelOf(*p.Bitmap(), 1, 1), RGB(255, 0, 0));
}

TEST(Screen, CursorTableHoldsNumberedCursors) {
  EXPECT_NE(Screen->Cursors(crHSplit), nullptr);
  // Index 5000 has no cursor yet and so yields the arrow; after SetCursors it yields the given
  // handle.
  EXPECT_EQ(Screen->Cursors(5000), Screen->Cursors(crArrow));
  HCURSOR own = CopyCursor(LoadCursorA(nullptr, IDC_CROSS));
  Screen->SetCursors(5000, own);
  EXPECT_EQ(Screen->Cursors(5000), own);
  EXPECT_GT(Screen->Width(), 0);
}

namespace {
// Counts its paints, so the pump can wait until painting has happened, and fills its whole client
// rectangle with its colour.
struct Square : TGraphicControl {
  TColor fill;
  int paints = 0;
  Square(TComponent* owner, TColor c) : TGraphicControl(owner), fill(c) {}
  void Paint() override {
    ++paints;
    Canvas()->Brush()->SetColor(fill);
    Canvas()->FillRect(ClientRect());
  }
};
struct PaintForm : TForm {
  explicit PaintForm(TComponent* owner) : TForm(owner, "TPaintForm") {
    SetCaption("Graphics Test Window");
    // The white form makes any pixel no square painted read as white.
    SetColor(clWhite);
    FormCreated();
  }
};
// Reads from the window's device context, so the result is what the window shows at that point.
COLORREF ScreenPixel(HWND w, int x, int y) {
  HDC dc = GetDC(w);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(w, dc);
  return c;
}
}  // namespace

// First covers 10..50 and second 30..70, overlapping in 30..50. (15,15) lies in first only,
// (40,40) in both, and (100,100) in neither.
TEST(GraphicControl, ParentPaintsChildrenInControlOrder) {
  PaintForm form(nullptr);
  form.SetBounds(50, 50, 200, 150);
  auto* first = new Square(&form, clRed);
  first->SetBounds(10, 10, 40, 40);
  first->SetParent(&form);
  auto* second = new Square(&form, clBlue);
  second->SetBounds(30, 30, 40, 40);
  second->SetParent(&form);
  form.Show();
  UpdateWindow(form.Handle());
  PumpUntil([&] {
    return second->paints > 0 && ScreenPixel(form.Handle(), 15, 15) == RGB(255, 0, 0) &&
           ScreenPixel(form.Handle(), 40, 40) == RGB(0, 0, 255);
  });
  EXPECT_EQ(ScreenPixel(form.Handle(), 15, 15), RGB(255, 0, 0));
  EXPECT_EQ(ScreenPixel(form.Handle(), 40, 40), RGB(0, 0, 255));  // the later one on top
  EXPECT_EQ(ScreenPixel(form.Handle(), 100, 100), RGB(255, 255, 255));
  // Hiding second uncovers first at (40,40). UpdateWindow repaints synchronously before the read.
  second->SetVisible(false);
  UpdateWindow(form.Handle());
  EXPECT_EQ(ScreenPixel(form.Handle(), 40, 40), RGB(255, 0, 0));
  // first is owned by the form yet deleted directly. The form must drop it from its list, leaving
  // one graphic control and white at (15,15).
  delete first;  // the parent forgets a freed child
  UpdateWindow(form.Handle());
  EXPECT_EQ(form.GraphicControlCount(), 1);
  EXPECT_EQ(ScreenPixel(form.Handle(), 15, 15), RGB(255, 255, 255));
}

namespace {
// Counts the window device contexts this program takes and gives back.
struct DcCount {
  using Get = HDC(WINAPI*)(HWND);
  using GetEx = HDC(WINAPI*)(HWND, HRGN, DWORD);
  using Give = int(WINAPI*)(HWND, HDC);
  // Net count of device contexts got and not yet released since construction; the constructor
  // resets it.
  static inline int held = 0;
  // The original functions, taken from the hooks, so the counting wrappers can call through.
  static inline Get get = nullptr;
  static inline GetEx getEx = nullptr;
  static inline Give give = nullptr;
  static HDC WINAPI CountGet(HWND w) {
    HDC dc = get(w);
    // Only a non-null context counts as taken.
    held += dc != nullptr;
    return dc;
  }
  static HDC WINAPI CountGetEx(HWND w, HRGN clip, DWORD flags) {
    HDC dc = getEx(w, clip, flags);
    held += dc != nullptr;
    return dc;
  }
  static int WINAPI CountGive(HWND w, HDC dc) {
    int given = give(w, dc);
    // ReleaseDC returns 0 on failure, so only a successful release lowers the count.
    held -= given != 0;
    return given;
  }
  DcCount()
      : hooks{{"user32.dll", "GetDC", reinterpret_cast<void*>(&CountGet)},
              {"user32.dll", "GetDCEx", reinterpret_cast<void*>(&CountGetEx)},
              {"user32.dll", "ReleaseDC", reinterpret_cast<void*>(&CountGive)}} {
    // Runs after the hooks are set up in the member initializer, so the originals can be read from
    // them.
    held = 0;
    get = hooks[0].Original<Get>();
    getEx = hooks[1].Original<GetEx>();
    give = hooks[2].Original<Give>();
    for (const ImportHook& h : hooks) EXPECT_TRUE(h.Installed());
  }
  ImportHook hooks[3];
};

struct FailingSquare : Square {
  using Square::Square;
  bool raise = false;
  // Sets the inherited opaque_ flag, which switches the control to painting itself.
  void SetOpaque(bool opaque) { opaque_ = opaque; }
  void Paint() override {
    // Paints first, so the throw comes after the device context is in use.
    Square::Paint();
    if (raise) throw Exception("the paint failed");
  }
};
}  // namespace

// A paint that raises gives the window's device context back, whether the
// parent paints the control or the control paints itself at once.
TEST(GraphicControl, RaisingPaintGivesTheContextBack) {
  PaintForm form(nullptr);
  form.SetBounds(50, 50, 200, 150);
  auto* square = new FailingSquare(&form, clRed);
  square->SetBounds(10, 10, 40, 40);
  square->SetParent(&form);
  form.Show();
  UpdateWindow(form.Handle());
  std::vector<std::string> errors;
  // Collects the messages of errors handed to the application. The parent's paint must route the
  // error here rather than out of UpdateWindow.
  Application->OnException = [&](TObject*, const Exception& e) { errors.push_back(e.Message()); };
  square->raise = true;
  // Counting starts after the form's first paint, so only contexts taken by the failing paints
  // count.
  DcCount count;
  // The parent's paint hands the error to the application.
  square->Invalidate();
  UpdateWindow(form.Handle());
  EXPECT_EQ(errors, std::vector<std::string>{"the paint failed"});
  // Zero means every context taken during the throwing paint was released.
  EXPECT_EQ(count.held, 0);
  // An opaque control paints itself; the error reaches the caller.
  square->SetOpaque(true);
  EXPECT_THROW(square->Repaint(), Exception);
  EXPECT_EQ(count.held, 0);
  // Cleared because the handler captures errors, which goes out of scope at the end of the test.
  Application->OnException = nullptr;
}
