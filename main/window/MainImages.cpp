// The pictures of the main window from the bitmap libraries, and the
// basket's door animation.
#include <algorithm>

#include "Application.h"
#include "Graphics.h"
#include "MainForm.h"
#include "Screen.h"

namespace {
// The screen's cursor number of the basket's move cursor.
constexpr TCursor crMoveCursor = -30;

void ShowMessage(const std::string& text) {
  MessageBoxA(Application->MainForm() ? Application->MainForm()->Handle() : nullptr, text.c_str(),
              Application->Title().c_str(), MB_OK);
}
}  // namespace

// Picks the bitmap library for the display. Below 16 bits of colour the four-bit library is asked
// for first, and the plain one only if that fails; at 16 bits or more only the plain one is asked
// for. Example: at 8 bits with just the plain library present, the four-bit lookup gives null and
// the plain module is returned. Null comes back when neither is found.
HMODULE TForm1::LoadBitmapLibrary(const char* plain, const char* fourBit) {
  HMODULE module = nullptr;
  if (ColourDepth() < 16) module = dllManager->GetModule(fourBit);
  if (!module) module = dllManager->GetModule(plain);
  return module;
}

// The handle is released from the temporary TBitmap so it outlives it; the caller receives it and
// passes it on.
HBITMAP TForm1::LoadPicture(HMODULE module, const std::string& name) {
  TBitmap bitmap;
  bitmap.LoadFromResourceName(module, name);
  return bitmap.ReleaseHandle();
}

// On failure the user is told, basketLibrary stays null and false is returned; InitBasketImages
// reads from this module.
bool TForm1::InitBasketBitmapDll() {
  basketLibrary = LoadBitmapLibrary("HalvornBasket.dll", "HalvornBasket4.dll");
  if (!basketLibrary) ShowMessage("No Basket Bitmaps Found");
  return basketLibrary != nullptr;
}

// Same for the main library kept in mainLibrary, which InitImages and the status pictures read
// from.
bool TForm1::InitBitmapDll() {
  mainLibrary = LoadBitmapLibrary("Halvorn.dll", "Halvorn4.dll");
  if (!mainLibrary) ShowMessage("No Bitmaps Found");
  return mainLibrary != nullptr;
}

// Needs basketLibrary from InitBasketBitmapDll. The background goes in as a glyph from a local
// bitmap, while each door takes a released handle of its own.
void TForm1::InitBasketImages() {
  TBitmap back;
  back.LoadFromResourceName(basketLibrary, "HALVORN_BMP_BASKET_BACK_BMP");
  pnlBackgroundImg->SetGlyph(&back);
  imgRightDoor->SetBitmap(LoadPicture(basketLibrary, "HALVORN_BMP_BASKET_R_BMP"));
  imgLeftDoor->SetBitmap(LoadPicture(basketLibrary, "HALVORN_BMP_BASKET_L_BMP"));
  InitPopUpImages();
}

// The tray menu pictures are appended to the image list in the order of names.
void TForm1::InitPopUpImages() {
  static const char* const names[] = {
      "CLOSE", "MAX", "PLAY", "REC", "STOP", "ABOUT", "HELP", "TEZBASKET", "SCHEDON", "SCHEDOFF",
      "BASKETPASTE"};
  for (const char* name : names) {
    HBITMAP picture = LoadPicture(basketLibrary, Format("HALVORN_BMP_TRAYICON_%s_BMP", name));
    imglistPopUpMenu->Add(picture, nullptr);
    // The image list's Add copies the picture into the list, so this handle is no longer needed
    // and is freed at once.
    DeleteObject(picture);
  }
}

// Runs once: imagesLoaded makes every later call return at once, both from the timer and from
// DoWindowState, which calls it directly when the full view is shown. Either failure ends the
// application without setting imagesLoaded, and DoWindowState checks Terminated right after.
void TForm1::TimerLoadImagesTimer(TObject*) {
  if (imagesLoaded) return;
  // Stopped first: the message box below must not be shown again and again.
  TimerLoadImages->SetEnabled(false);
  // Without the main library nothing can be drawn; the user has already been told by
  // InitBitmapDll.
  if (!InitBitmapDll()) {
    Application->Terminate();
    return;
  }
  if (!StartGatePassed()) {
    Application->Terminate();
    return;
  }
  // Set before loading, so any later call returns at once.
  imagesLoaded = 1;
  InitImages();
  InitRunImages();
}

void TForm1::InitImages() {
  const bool fewColours = ColourDepth() < 16;
  const struct {
    TGIFAnimator* animator;
    const char* file;
  } animations[] = {{gifanimRecord, "record_anim"},
                    {gifanimPlay, "play_anim"},
                    {gifAnimDownload, "download_anim"},
                    {gifanimConnect, "connect_anim"}};
  for (const auto& a : animations) {
    // Example: at 8-bit colour gifanimRecord reads record_anim4.gif from the current directory, at
    // 16 bits or more record_anim.gif. A missing file leaves that animator empty and says nothing.
    std::string file = GetCurrentDir() + "\\" + a.file + (fewColours ? "4.gif" : ".gif");
    if (!FileExists(file)) continue;
    try {
      a.animator->Image()->LoadFromFile(file);
    } catch (const Exception& e) {
      // A broken animation is reported and left empty; the pictures go on.
      Application->HandleException(e);
    }
  }

  // The bitmap is local and is freed when the lambda returns; the panel keeps what SetGlyph gives
  // it.
  auto tile = [this](TPanelTile* panel, const char* name) {
    TBitmap bitmap;
    bitmap.LoadFromResourceName(mainLibrary, name);
    panel->SetGlyph(&bitmap);
  };
  tile(pnlMenu, "HALVORN_BMP_STRIP_BMP");

  const struct {
    TTezMMBut* button;
    const char* base;
  } buttons[] = {{speedView, "HALVORN_BMP_VIEW"},       {speedPlayer, "HALVORN_BMP_DEVICE"},
                 {speedOptions, "HALVORN_BMP_OPTIONS"}, {speedWeb, "HALVORN_BMP_WEB"},
                 {speedHelp, "HALVORN_BMP_HELP"},       {speedRecordNow, "HALVORN_BMP_RECBUT"},
                 {speedPlayNow, "HALVORN_BMP_PLAYBUT"}, {speedRecordStop, "HALVORN_BMP_STOPBUT"},
                 {speedSendRemark, "HALVORN_BMP_REMARKBUT"},
                 {speedDeleted, "HALVORN_BMP_TRASH"},   {speedPending, "HALVORN_BMP_CLOCK"},
                 {speedRejected, "HALVORN_BMP_REJECT"}, {speedCustomize, "HALVORN_BMP_CUSTOM"},
                 {speedCustMoveDown, "HALVORN_BMP_CUSTDOWN"},
                 {speedCustMoveUp, "HALVORN_BMP_CUSTUP"}, {speedCustOk, "HALVORN_BMP_CLOSE"},
                 {speedAddChannel, "HALVORN_BMP_LEFT"}, {speedRemoveChannel, "HALVORN_BMP_RIGHT"}};
  // Each button's pictures come from resources whose names start with its base, such as
  // HALVORN_BMP_VIEW; LoadButtonPictures adds the rest of each name.
  for (const auto& b : buttons) LoadButtonPictures(mainLibrary, b.base, b.button);
  // These buttons get no resources of their own: they show the pictures of a reference button.
  // They are fitted only after that, since their size follows the referenced picture.
  speedPlayStop->SetReferenceButton(speedRecordStop);
  for (TTezMMBut* b : {speedCustDown, speedOptionsCustomize, speedPlayerCustomize})
    b->SetReferenceButton(speedCustomize);
  for (TTezMMBut* b : {speedPlayStop, speedCustDown, speedOptionsCustomize, speedPlayerCustomize})
    b->FitToPicture();
  // Assign copies the button's normal picture into copy, and ReleaseHandle hands that handle to
  // the image, so the same local bitmap can be reused for the second copy.
  TBitmap copy;
  copy.Assign(speedAddChannel->PicNormal());
  imageAddToActive->SetBitmap(copy.ReleaseHandle());
  copy.Assign(speedRemoveChannel->PicNormal());
  imageRemoveFromActive->SetBitmap(copy.ReleaseHandle());

  tile(pnlChannels, "HALVORN_BMP_GRAY_BMP");
  tile(btnPanel, "HALVORN_BMP_SMALLBACKBMP_BMP");
  tile(pnlActiveChanels, "HALVORN_BMP_GREYNOSLIT_BMP");
  // Panels without a tile of their own reuse one of the three tiles loaded just above.
  for (TPanelTile* p : {pnlOptionsChannels, pnlPlayerChannels}) p->SetReferencePanel(pnlChannels);
  for (TPanelTile* p : {pnlInactiveChannels, pnlTileCustomize})
    p->SetReferencePanel(pnlActiveChanels);
  for (TPanelTile* p :
       {pnlOptions, pnlCustomize, pnlViewContents, pnlViewPlayer, pnlPlayerContainer,
        pnlItemsArea, pnlGridHolder})
    p->SetReferencePanel(btnPanel);

  // Record-status and play-status pictures by resource; 0 = none of that kind.
  static const struct {
    // rec and play each hold up to two indexes into recStatusImages and playStatusImages; 0 marks
    // an empty slot. Example: ITEMRECICON fills recStatusImages[2] and [3] and no play image,
    // while ITEMPLAYEDICON fills index 4 of both.
    const char* name;
    int rec[2], play[2];
  } status[] = {{"ITEMRECICON", {2, 3}, {0, 0}},       {"ITEMPLAYICON", {0, 0}, {2, 3}},
                {"ITEMPLAYEDICON", {4, 0}, {4, 0}},    {"ITEMOLDICON", {5, 0}, {5, 0}},
                {"ITEMERRORICON", {6, 0}, {6, 0}},     {"ITEMSTOPICON", {7, 0}, {7, 0}},
                {"ITEMSTOREDICON", {9, 0}, {9, 0}},    {"ITEMSTOREDNEWICON", {10, 0}, {10, 0}},
                {"ITEMSTOREDOLDICON", {11, 0}, {11, 0}},
                {"ITEMSTOREDSTOPPEDICON", {12, 0}, {12, 0}},
                {"ITEMSTOREDREMOVEDICON", {13, 0}, {13, 0}}};
  // LoadPicture runs once per index, so each image gets its own handle even when one resource
  // fills several. Index 8 is not filled here; ApplyDisabledImage sets it.
  for (const auto& s : status) {
    std::string resource = Format("HALVORN_BMP_%s_BMP", s.name);
    for (int n : s.rec)
      if (n) recStatusImages[n]->SetBitmap(LoadPicture(mainLibrary, resource));
    for (int n : s.play)
      if (n) playStatusImages[n]->SetBitmap(LoadPicture(mainLibrary, resource));
  }
  static const char* const itemStates[] = {"PENCIL", "HAND", "CYCLE", "EXCLAMATION"};
  // n runs 2 to 5 against itemStates[n - 2]. Example: n = 3 loads HALVORN_BMP_ITEMSTATHAND_BMP
  // into itemStatImages[3].
  for (int n = 2; n <= 5; ++n)
    itemStatImages[n]->SetBitmap(
        LoadPicture(mainLibrary, Format("HALVORN_BMP_ITEMSTAT%s_BMP", itemStates[n - 2])));

  // The move cursor comes from the executable's own resources, not from the libraries; if it is
  // missing, the basket keeps its default cursor.
  HCURSOR move = LoadCursorA(GetModuleHandleA(nullptr), "CURSORMOVECURSOR");
  if (move) {
    // The cursor is registered in the screen's cursor list under crMoveCursor before the panel
    // refers to that number.
    Screen->SetCursors(crMoveCursor, move);
    pnlTheBasket->SetCursor(crMoveCursor);
  }
}

void TForm1::WMPaletteChanged(TMessage& msg) {
  // A palette change made by this form itself is ignored; only changes made by other windows are
  // answered.
  if (reinterpret_cast<HWND>(msg.WParam) == Handle()) return;
  for (TPanelTile* panel : {pnlChannels, btnPanel, pnlMenu, pnlViewContents}) {
    HPALETTE palette = panel->Glyph() ? panel->Glyph()->Palette() : nullptr;
    if (palette && panel->HandleAllocated()) {
      HDC dc = GetDC(panel->Handle());
      // The glyph's palette is selected, realized and then swapped back out, so the DC holds its
      // old palette again when it is released.
      HPALETTE old = SelectPalette(dc, palette, FALSE);
      RealizePalette(dc);
      SelectPalette(dc, old, FALSE);
      ReleaseDC(panel->Handle(), dc);
    }
    // Every panel is invalidated, even one without a palette. ProcessMessages lets each panel
    // paint before the next one.
    InvalidateRect(panel->Handle(), nullptr, TRUE);
    UpdateWindow(panel->Handle());
    Application->ProcessMessages();
  }
}

// The file is loaded twice, giving the record image and the play image separate handles. If the
// file is missing or fails to load, both get null, which clears any earlier picture. Index 8 is
// also what ItemDisplayStatus returns for disabled formats.
void TForm1::ApplyDisabledImage() {
  HBITMAP recorded = nullptr, played = nullptr;
  if (FileExists(options.disabledImage)) {
    recorded = static_cast<HBITMAP>(
        LoadImageA(nullptr, options.disabledImage.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    played = static_cast<HBITMAP>(
        LoadImageA(nullptr, options.disabledImage.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  }
  recStatusImages[8]->SetBitmap(recorded);
  playStatusImages[8]->SetBitmap(played);
}

void TForm1::ApplyPlayerParams() {
  ApplyDisabledImage();
  bool player = options.playerAvailable == 1;
  // Group 1 is the radio group that BuildFullView gives the view and options buttons; group 0
  // takes the player button out of it.
  speedPlayer->SetGroupIndex(player ? 1 : 0);
  speedPlayer->SetEnabled(player);
  EnableRecordControls();
  EnablePlayControls();
  EnableEditControls();
  DisplayRecordPlayState();
  Application->ProcessMessages();
}

void TForm1::StartDoorAnimation() {
  doorState = 1;
  timerAnimatePicture->SetEnabled(true);
  // The handler is called at once, so the first step shows without waiting a full timer interval.
  timerAnimatePictureTimer(timerAnimatePicture);
}

// In state 1 the doors move apart until the left one is wholly past the left edge; in state 2 they
// move back until it reaches 0. Example: width 30 gives step 10; starting from 6, the left door
// goes 6, -4, -14, -24, -34 (≤ -30, so state 2), then -24, -14, -4, 6 (≥ 0, so done).
void TForm1::timerAnimatePictureTimer(TObject*) {
  // A door narrower than 3 pixels still moves, so the doors close.
  int step = std::max(1, imgLeftDoor->Width() / 3);
  switch (doorState) {
    case 1:
      imgLeftDoor->SetLeft(imgLeftDoor->Left() - step);
      imgRightDoor->SetLeft(imgRightDoor->Left() + step);
      if (imgLeftDoor->Left() <= -imgLeftDoor->Width()) doorState = 2;
      break;
    case 2:
      imgLeftDoor->SetLeft(imgLeftDoor->Left() + step);
      imgRightDoor->SetLeft(imgRightDoor->Left() - step);
      if (imgLeftDoor->Left() >= 0) {
        doorState = 0;
        timerAnimatePicture->SetEnabled(false);
        // The steps seldom land on a rest place exactly, so both doors are snapped to 6 and 38.
        imgLeftDoor->SetLeft(6);
        imgRightDoor->SetLeft(38);
        PostMessageA(Handle(), WM_TEZ_REFRESH_VIEW, 20, 0);
      }
      break;
    // Any other state, including 0, stops the timer with the doors at rest.
    default:
      imgLeftDoor->SetLeft(6);
      imgRightDoor->SetLeft(38);
      timerAnimatePicture->SetEnabled(false);
      break;
  }
}
