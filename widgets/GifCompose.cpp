// Frames composed for display: disposal methods and transparency applied
// from the last frame that clears the whole screen.
#include <algorithm>

#include "GIFImage.h"

std::unique_ptr<TBitmap> TGIFImage::ComposeFrame(int index, bool transparency, TColor& transparentColor) {
  transparentColor = clNone;
  if (frames_.empty() || screenWidth_ == 0 || screenHeight_ == 0) return nullptr;
  // Clamps the index. Example: with 5 frames, 7 becomes 4 and -1 becomes 0.
  int last = std::max(0, std::min(index, Count() - 1));
  // A screen larger than the budget shows its frames alone.
  if (static_cast<int64_t>(screenWidth_) * screenHeight_ > kGIFPixelBudget) {
    TGIFFrame* frame = frames_[static_cast<size_t>(last)];
    auto alone = std::make_unique<TBitmap>();
    alone->Assign(frame->Bitmap());
    // A frame that decodes to nothing gives nullptr.
    if (alone->Empty()) return nullptr;
    if (transparency && frame->TransparentColor != clNone) {
      transparentColor = frame->TransparentColor;
      alone->SetTransparentColor(transparentColor);
      alone->SetTransparent(true);
    }
    return alone;
  }
  auto result = std::make_unique<TBitmap>();
  result->SetPixelFormat(pf24bit);
  result->SetSize(screenWidth_, screenHeight_);
  TCanvas* canvas = result->Canvas();
  HDC dc = canvas->Handle();
  HPALETTE palette = Palette();
  HPALETTE oldPalette = nullptr;
  if (palette) {
    oldPalette = SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
  }
  TGIFFrame* shown = frames_[static_cast<size_t>(last)];
  TColor brush;
  // The shown frame's transparent colour, matched to the nearest device colour, fills the screen
  // and is reported. Otherwise the background colour is used only for a transparent image, and
  // clWindow in every other case.
  if (shown->TransparentColor != clNone) {
    brush = static_cast<TColor>(GetNearestColor(dc, ColorToRGB(shown->TransparentColor)));
    transparentColor = brush;
  } else if (backgroundColor_ != clNone) {
    brush = Transparent() ? backgroundColor_ : clWindow;
  } else {
    brush = clWindow;
  }
  canvas->Brush()->SetColor(brush);
  canvas->FillRect({0, 0, screenWidth_, screenHeight_});
  // Searches back from the frame before the shown one for a full-screen frame with disposal 2.
  // Example: if frame 3 of last 5 qualifies, drawing starts at 3.
  int start = std::max(0, last - 1);
  while (start > 0) {
    TGIFFrame* f = frames_[static_cast<size_t>(start)];
    if (f->DisposalMethod == 2 && f->Width() == screenWidth_ && f->Height() == screenHeight_) break;
    --start;
  }
  auto drawAt = [&](TGIFFrame* f) {
    RECT r = {f->Left, f->Top, f->Left + f->Width(), f->Top + f->Height()};
    f->Draw(canvas, r, true);
  };
  for (int i = start; i < last; ++i) {
    TGIFFrame* f = frames_[static_cast<size_t>(i)];
    if (f->DisposalMethod <= 1) {
      drawAt(f);
    } else if (f->DisposalMethod == 2 && i > start) {
      canvas->FillRect({f->Left, f->Top, f->Left + f->Width(), f->Top + f->Height()});
    }
  }
  drawAt(shown);
  if (transparentColor != clNone && transparency) {
    result->SetTransparentColor(transparentColor);
    result->SetTransparent(true);
  } else {
    // When transparency is off, the colour is reported as clNone.
    transparentColor = transparency ? transparentColor : clNone;
  }
  if (palette) SelectPalette(dc, oldPalette, FALSE);
  return result;
}
