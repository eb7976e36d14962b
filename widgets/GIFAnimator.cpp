/*
 * A control that plays a TGIFImage it owns. A threaded timer calls Advance, which steps
 * frameIndex_, repaints, and sets the timer's interval to the new frame's delay. DoPaintImage
 * composes the current frame over the background in an offscreen 24-bit bitmap and copies that to
 * the control in one BitBlt. Changes to the image arrive through ImageChanged, which takes the
 * image's frame index and resets the interval. The destructor clears the handlers and stops the
 * timer before it frees the image and the timer.
 */
#include "GIFAnimator.h"

#include <algorithm>

#include "VclUtils.h"

TGIFAnimator::TGIFAnimator(TComponent* owner) : TImageControl(owner) {
  timer_ = new TThreadedTimer(nullptr);
  image_ = new TGIFImage;
  // Every change to the image, such as a load, reaches ImageChanged.
  image_->OnChange = [this](TObject*) { ImageChanged(); };
  graphic_ = image_;
}

TGIFAnimator::~TGIFAnimator() {
  // The handlers are cleared first, so the SetAnimate(false) below reports to no one.
  OnChange = nullptr;
  OnFrameChanged = nullptr;
  OnStart = nullptr;
  OnStop = nullptr;
  SetAnimate(false);
  image_->OnChange = nullptr;
  graphic_ = nullptr;
  delete image_;
  delete timer_;  // waits for its thread: no tick reaches this control afterwards
}

// Every setting runs its steps, also to the current value: a start that
// the timer refused is tried again, and a stop always reports.
void TGIFAnimator::SetAnimate(bool animate) {
  if (animate) {
    timer_->SetOnTimer([this](TObject*) { Advance(); });
    timer_->SetEnabled(true);
    // animate_ follows whether the timer actually started, and OnStart fires only then.
    animate_ = timer_->Enabled();
    if (animate_ && OnStart) OnStart(this);
  } else {
    timer_->SetEnabled(false);
    timer_->SetOnTimer(nullptr);
    animate_ = false;
    PictureChanged();
    // Last: the handler may free the animator.
    if (TNotifyEvent stop = OnStop) stop(this);
  }
}

void TGIFAnimator::SetAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  AdjustSize();
  PictureChanged();
}

// An immediate repaint happens only while animating.
void TGIFAnimator::Redraw() {
  PictureChanged();
  if (animate_) Repaint();
}

void TGIFAnimator::SetCenter(bool center) {
  center_ = center;
  Redraw();
}

void TGIFAnimator::SetStretch(bool stretch) {
  stretch_ = stretch;
  Redraw();
}

void TGIFAnimator::SetTransparent(bool transparent) {
  transparent_ = transparent;
  Redraw();
}

void TGIFAnimator::SetFrameIndex(int n) {
  // Ignores the current index and indices outside the frames. Only the control's index changes;
  // the image's FrameIndex is left as it is.
  if (n == frameIndex_ || n < 0 || n >= image_->Count()) return;
  frameIndex_ = n;
  timer_->SetInterval(static_cast<UINT>(FrameDelay(n)));
  if (OnFrameChanged) OnFrameChanged(this);
  PictureChanged();
}

// Gives 0 for an index out of range or an image with fewer than two frames; otherwise the delay in
// milliseconds, at least 1, so a stored delay of 0 becomes 1.
int TGIFAnimator::FrameDelay(int n) {
  if (n < 0 || n >= image_->Count() || image_->Count() < 2) return 0;
  return static_cast<int>(std::max<uint32_t>(image_->Frames(n)->Delay, 1));
}

void TGIFAnimator::AdjustSize() {
  // Skipped while loading; Loaded calls it once loading is done.
  if (!autoSize_ || (ComponentState() & csLoading) || image_->Empty()) return;
  // An aligned control keeps the extent its alignment gives it.
  const bool keepWidth = Align() == alTop || Align() == alBottom || Align() == alClient;
  const bool keepHeight = Align() == alLeft || Align() == alRight || Align() == alClient;
  // Example: with alTop the control keeps its width and takes the image's height.
  SetBounds(Left(), Top(), keepWidth ? Width() : image_->Width(), keepHeight ? Height() : image_->Height());
}

void TGIFAnimator::Resized() { AdjustSize(); }

void TGIFAnimator::Loaded() {
  TImageControl::Loaded();
  AdjustSize();
}

void TGIFAnimator::ImageChanged() {
  AdjustSize();
  // The index can be -1, so the interval is set only for a valid index.
  frameIndex_ = image_->FrameIndex();
  if (frameIndex_ >= 0 && image_->Count() > 0) timer_->SetInterval(static_cast<UINT>(FrameDelay(frameIndex_)));
  if (OnChange) OnChange(this);
  PictureChanged();
}

HPALETTE TGIFAnimator::GetPalette() { return image_->Empty() ? nullptr : image_->Palette(); }

void TGIFAnimator::Advance() {
  // Hidden controls and images with a single frame do not advance.
  if (!Visible() || image_->Count() <= 1) return;
  // Wraps after the last frame: with 3 frames the order is 0, 1, 2, 0.
  frameIndex_ = frameIndex_ >= image_->Count() - 1 ? 0 : frameIndex_ + 1;
  if (OnFrameChanged) OnFrameChanged(this);
  Repaint();
  if (frameIndex_ >= 0 && frameIndex_ < image_->Count())
    timer_->SetInterval(static_cast<UINT>(FrameDelay(frameIndex_)));
  // Without looping, the animation stops once it wraps to frame 0, after the last frame has shown.
  if (!loop_ && frameIndex_ == 0) SetAnimate(false);
}

void TGIFAnimator::DoPaintImage() {
  int w = ClientWidth(), h = ClientHeight();
  if (w <= 0 || h <= 0) return;
  TBitmap buffer;
  buffer.SetPixelFormat(pf24bit);
  buffer.SetSize(w, h);
  TCanvas* canvas = buffer.Canvas();
  canvas->Brush()->SetColor(Color());
  canvas->FillRect({0, 0, w, h});
  bool empty = image_->Empty();
  // The parent's image shows through where there is no picture or where the image is transparent.
  if (empty || image_->Transparent()) CopyParentImage(this, canvas);
  if (!empty && image_->Width() >= 1 && image_->Height() >= 1) {
    TColor transparentColor = clNone;
    std::unique_ptr<TBitmap> frame;
    try {
      // The result may be null, for an empty image, and is skipped then.
      frame = image_->ComposeFrame(frameIndex_, true, transparentColor);
    } catch (const Exception&) {
      // A frame whose data does not decode, or that finds no room to be
      // composed, shows the background alone.
    }
    if (frame && !frame->Empty()) {
      int fw = frame->Width(), fh = frame->Height();
      RECT target = {0, 0, fw, fh};
      if (stretch_) {
        target = {0, 0, w, h};
      } else if (center_) {
        // Example: a 40-pixel frame in a 100-pixel client starts at x 30; frames larger than the
        // client get negative offsets.
        int x = (w - fw) / 2, y = (h - fh) / 2;
        target = {x, y, x + fw, y + fh};
      }
      // A transparent draw needs both a colour from ComposeFrame and the control's transparent_
      // setting.
      if (transparentColor == clNone || !transparent_) {
        frame->SetTransparent(false);
        canvas->StretchDraw(target, frame.get());
      } else {
        StretchBitmapRectTransparent(canvas, target.left, target.top, target.right - target.left,
                                     target.bottom - target.top, frame.get(), {0, 0, 0, 0},
                                     transparentColor);
      }
    }
  }
  BitBlt(Canvas()->Handle(), 0, 0, w, h, canvas->Handle(), 0, 0, SRCCOPY);
  // The design frame is drawn only at design time, and only where nothing opaque covers the
  // control.
  if ((ComponentState() & csDesigning) && (empty || image_->Transparent())) DrawDesignFrame();
}
