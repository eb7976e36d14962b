// The two views of the main window and the basket's mouse handling.
#include <cstdlib>

#include "Application.h"
#include "MainForm.h"
#include "OptionsPages.h"

void TForm1::HandleMinimizeEvent(TObject*) {
  // Minimizing is turned into a restore. In the full view (viewState 0) a switch to the basket
  // view (WParam 1) is then posted, so the basket shows instead.
  Application->Restore();
  if (options.viewState == 0) PostMessageA(Handle(), WM_TEZ_CHANGE_VIEW, 1, 0);
}

void TForm1::OnShowWindowMsg(TMessage& msg) {
  // SW_PARENTCLOSING comes when the owner window is being minimized; it is treated like a minimize
  // and not passed on to the default handler.
  if (msg.LParam == SW_PARENTCLOSING) {
    msg.Result = 0;
    HandleMinimizeEvent(this);
    return;
  }
  DefaultHandler(msg);
}

// Posted at the end of the switch to the full view, so it runs after the messages that switch
// queued. After a short wait it clears busy, which speedViewClick and speedWebClick check.
void TForm1::OnIdleFlushMsg(TMessage&) {
  Application->ProcessMessages();
  Sleep(30);
  busy = 0;
}

// WParam 0 shows the full view, saving and sliding only when the basket was shown; if the full
// view is already up, it is redrawn in place. WParam 1 shows the basket, and 2 redraws the current
// view without saving. LParam 0 asks for the slide; any other value jumps.
void TForm1::ChangeView(TMessage& msg) {
  Application->Restore();
  bool slide = msg.LParam == 0;
  switch (msg.WParam) {
    case 0:
      if (options.viewState != 0) {
        options.viewState = 0;
        DoWindowState(true, slide);
      } else {
        DoWindowState(false, false);
      }
      break;
    case 1:
      options.viewState = 1;
      DoWindowState(true, slide);
      break;
    case 2:
      DoWindowState(false, false);
      break;
    default:
      break;
  }
  SetWindowState(wsNormal);
  SetForegroundWindow(Handle());
  // The options page's two combo boxes are reset from the options whenever that page is the one
  // shown.
  if (optionsPages && ShownPage() == ViewOptions) {
    optionsPages->cmbSlideHops->SetItemIndex(options.slideNumJumps);
    optionsPages->cmbFullTime->SetItemIndex(options.FullTimeEntry());
  }
}

void TForm1::SlideToView(int extraHeight) {
  bool recording = RecorderIsRecording();
  // The sound-effects setting is saved, muted while recording, and put back after the restore.
  // positionsLaidOut_ lets SaveViewPosition write from then on.
  bool sound = SavePos1->SoundEffects;
  if (recording) SavePos1->SoundEffects = false;
  if (options.audioEffects == 1 && !recording) PlaySoundFile(options.slideSoundPath);
  SavePos1->RestoreFromFile(slideNow_, extraHeight);
  SavePos1->SoundEffects = sound;
  positionsLaidOut_ = true;
}

// Saves the position of the view being left; a refused write is said and
// the view changes all the same.
void TForm1::SaveViewPosition() {
  // Nothing is written before a first slide has laid out a position.
  if (!positionsLaidOut_) return;
  try {
    SavePos1->SaveToFile();
  } catch (const std::exception&) {
    ShowStatusLine("The window's place was not saved in " + ExtractFileName(SavePos1->FileName),
                   20);
  }
}

// The drop target back on the window; a refusal is said.
void TForm1::RegisterDropTarget() {
  try {
    TezDropFileTarget1->Register(this);
  } catch (const std::exception& e) {
    ShowStatusLine(std::string(e.what()) + ": drops are not taken", 20);
  }
}

// The position of the view being left is saved before SectionName changes, so it goes to that
// view's own section. The window is hidden while its border and style change, and the drop target
// is taken off first and registered again last.
void TForm1::DoWindowState(bool doSavePos, bool slide) {
  slideNow_ = slide;
  if (options.viewState == 0) {
    TezDropFileTarget1->Unregister();
    // The full view needs the main library's pictures; this loads them on first use and may end
    // the application, after which nothing more is done.
    TimerLoadImagesTimer(this);
    if (Application->Terminated()) return;
    if (doSavePos) SaveViewPosition();
    SavePos1->SectionName = "ViewerSize";
    pnlViewContents->SetVisible(true);
    pnlMenu->SetVisible(true);
    pnlTheBasket->SetPopupMenu(nullptr);
    pnlBackgroundImg->SetPopupMenu(nullptr);
    Hide();
    SetBorderStyle(bsSingle);
    SetFormStyle(fsNormal);
    pnlTheBasket->SetBevelInner(bvNone);
    pnlTheBasket->SetBevelOuter(bvNone);
    pnlTheBasket->Ctl3D = false;
    pnlTheBasket->SetBounds(0, 0, 78, 71);
    Show();
    SlideToView(captionHeightExtra);
    RegisterDropTarget();
    // busy keeps the tool bar clicks away until the idle flush posted next clears it.
    busy = 1;
    PostMessageA(Handle(), WM_TEZ_IDLE_FLUSH, 0, 0);
  } else if (options.viewState == 1) {
    TezDropFileTarget1->Unregister();
    if (doSavePos) SaveViewPosition();
    SavePos1->SectionName = "DragDropSize";
    pnlTheBasket->SetPopupMenu(popupBasketMenu);
    pnlBackgroundImg->SetPopupMenu(popupBasketMenu);
    Hide();
    SetBorderStyle(bsNone);
    Show();
    // The basket panel is sized and bevelled only after the window has slid to its basket place.
    SlideToView(0);
    pnlTheBasket->SetBounds(0, 0, 87, 81);
    pnlTheBasket->SetBevelInner(bvLowered);
    pnlTheBasket->SetBevelOuter(bvRaised);
    pnlTheBasket->SetBevelWidth(2);
    pnlTheBasket->Ctl3D = true;
    pnlMenu->SetVisible(false);
    pnlViewContents->SetVisible(false);
    SetFormStyle(fsStayOnTop);
    RegisterDropTarget();
  }
  Application->ProcessMessages();
}

void TForm1::BringToTop() {
  // The basket stays above all other windows; the full view only comes to the top of the ordinary
  // ones.
  SetWindowPos(Handle(), options.viewState == 1 ? HWND_TOPMOST : HWND_TOP, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(Handle());
}

void TForm1::ChangeToPlayerView() {
  if (ShownPage() == ViewPlayer) return;
  SaveActiveChannel();
  ShowPage(ViewPlayer);
  speedPlayer->SetDown(true);
  for (TTezMMBut* b : {speedView, speedPlayer, speedOptions}) b->Invalidate();
}

void TForm1::wmDeviceMessage(TMessage& msg) {
  if (deviceCallback) deviceCallback(msg);
}

void TForm1::BasketDblClick() {
  // The pop-up timer is stopped so that a double click does not also open the menu.
  timerPopUp->SetEnabled(false);
  PostMessageA(Handle(), WM_TEZ_CHANGE_VIEW, options.viewState == 0 ? 1 : 0, 0);
}

void TForm1::timerPopUpTimer(TObject*) {
  timerPopUp->SetEnabled(false);
  // A single click opens the basket menu once the timer fires, unless the basket was dragged. If
  // the cursor is outside the window, the menu opens at the window's centre instead.
  if (!basketMoved && options.viewState == 1) {
    POINT p;
    GetCursorPos(&p);
    RECT r;
    GetWindowRect(Handle(), &r);
    if (p.x <= r.left || p.x >= r.right) p.x = r.left + (r.right - r.left) / 2;
    if (p.y <= r.top || p.y >= r.bottom) p.y = r.top + (r.bottom - r.top) / 2;
    if (TPopupMenu* menu = pnlBackgroundImg->PopupMenu()) {
      menu->PopupComponent = pnlBackgroundImg;
      menu->Popup(p.x, p.y);
    }
  }
  basketMoved = 0;
}

void TForm1::MoveWindowBy(int dx, int dy) { SetBounds(Left() + dx, Top() + dy, Width(), Height()); }

void TForm1::BasketMouseDown(TMouseButton button, int x, int y) {
  if (button == mbLeft && options.viewState == 1) {
    basketDragging = 1;
    basketMoved = 0;
    dragStartX = x;
    dragStartY = y;
    // The capture keeps mouse moves coming here while the cursor is off the panel.
    pnlBackgroundImg->SetMouseCapture(true);
  } else {
    basketDragging = 0;
  }
}

void TForm1::BasketMouseMove(TShiftState shift, int x, int y) {
  if (!(shift & ssLeft) || options.viewState != 1) {
    basketDragging = 0;
    return;
  }
  if (basketMoved && basketDragging) {
    MoveWindowBy(x - dragStartX, y - dragStartY);
    timerPopUp->SetEnabled(false);
    return;
  }
  // Moves under 20 pixels on both axes still count as a click. Beyond that the pop-up is cancelled
  // and dragging starts. The window moves by the offset from the press point, which stays fixed in
  // panel coordinates as the window follows.
  if (std::abs(x - dragStartX) < 20 && std::abs(y - dragStartY) < 20) return;
  timerPopUp->SetEnabled(false);
  if (basketDragging) {
    basketMoved = 1;
    MoveWindowBy(x - dragStartX, y - dragStartY);
  }
}

void TForm1::BorderMouseDown(TMouseButton button, int x, int y) {
  if (button != mbLeft || options.viewState != 1) return;
  borderDragging = 1;
  borderStartX = x;
  borderStartY = y;
  pnlTheBasket->SetMouseCapture(true);
}

void TForm1::BorderMouseMove(TShiftState shift, int x, int y) {
  if (!(shift & ssLeft)) {
    borderDragging = 0;
    return;
  }
  // Border drags have no threshold, and the window follows from the first move.
  if (borderDragging) MoveWindowBy(x - borderStartX, y - borderStartY);
}

void TForm1::popupBasketMenuPopup(TObject*) {
  if (options.autoRecActive) {
    // An hour of 0 shows as 12. Tag 8 marks the entry as on and 9 as off.
    int hour = options.autoRecHour == 0 ? 12 : options.autoRecHour;
    popmnuAutomaticRec->SetCaption(Format("&Automatic Recording (%d:%2.2d %S)", hour,
                                          options.autoRecMin,
                                          options.autoRecAmPm ? "PM" : "AM"));
    popmnuAutomaticRec->Tag = 8;
  } else {
    popmnuAutomaticRec->SetCaption("&Automatic Recording (Off)");
    popmnuAutomaticRec->Tag = 9;
  }
}
