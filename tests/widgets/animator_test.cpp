// The GIF animator on a real window: the frames come in order with their
// pixels on screen, a non-looping animation stops once, transparent pixels
// show the window behind, and a running animator can be destroyed.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "../forms/Pump.h"
#include "../forms/UserInput.h"
#include "Application.h"
#include "Fixtures.h"
#include "Forms.h"
#include "GIFAnimator.h"
#include "Menus.h"
#include "TimerTicks.h"

namespace {

struct AnimatorForm : TForm {
  explicit AnimatorForm(TComponent* owner) : TForm(owner, "TAnimatorTestForm") {
    SetCaption("Animator Test Window");
    SetColor(clYellow);
    SetBounds(40, 40, 240, 200);
    FormCreated();
  }
};

COLORREF WindowPixel(HWND w, int x, int y) {
  HDC dc = GetDC(w);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(w, dc);
  return c;
}

void LoadInto(TGIFAnimator* animator, const char* name) {
  std::vector<uint8_t> bytes = FixtureBytes(name);
  TMemoryStream m;
  m.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  m.SetPosition(0);
  animator->Image()->LoadFromStream(&m);
}

void LoadBytes(TGIFAnimator* animator, const std::vector<uint8_t>& bytes) {
  TMemoryStream m;
  m.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  m.SetPosition(0);
  animator->Image()->LoadFromStream(&m);
}

}  // namespace

TEST(GIFAnimator, PlaysFramesInOrderAndStopsOnceWithoutLoop) {
  Application->Initialize();
  AnimatorForm form(nullptr);
  auto* animator = new TGIFAnimator(&form);
  animator->SetLeft(10);
  animator->SetTop(10);
  animator->SetParent(&form);
  LoadInto(animator, "solid3.gif");
  EXPECT_EQ(animator->Width(), 20);  // sized to the image
  EXPECT_EQ(animator->FrameDelay(1), 60);
  form.Show();
  UpdateWindow(form.Handle());
  PumpUntil([&] {
    return WindowPixel(form.Handle(), 20, 20) == RGB(255, 0, 0) &&
           WindowPixel(form.Handle(), 5, 5) == RGB(255, 255, 0);
  }, 30000);
  EXPECT_EQ(WindowPixel(form.Handle(), 20, 20), RGB(255, 0, 0));
  EXPECT_EQ(WindowPixel(form.Handle(), 5, 5), RGB(255, 255, 0));

  // Setting the frame to itself or outside the frames changes nothing.
  int changes = 0;
  animator->OnFrameChanged = [&](TObject*) { ++changes; };
  for (int n : {0, -1, 3}) animator->SetFrameIndex(n);
  EXPECT_EQ(changes, 0);

  struct Seen {
    int frame;
    COLORREF centre;
  };
  std::vector<Seen> seen;
  int lastFrame = 0, starts = 0, stops = 0;
  animator->OnStart = [&](TObject*) { ++starts; };
  animator->OnStop = [&](TObject*) { ++stops; };
  animator->SetLoop(false);
  animator->SetAnimate(true);
  EXPECT_TRUE(animator->Animate());
  PumpUntil([&] {
    if (animator->FrameIndex() != lastFrame) {
      lastFrame = animator->FrameIndex();
      seen.push_back({lastFrame, WindowPixel(form.Handle(), 20, 20)});
    }
    return !animator->Animate();
  }, 30000);
  TicksPassed(60, 3);  // a frame after the stop would have come by now
  ASSERT_EQ(seen.size(), 3u);
  const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(seen[static_cast<size_t>(i)].frame, (i + 1) % 3);
    EXPECT_EQ(seen[static_cast<size_t>(i)].centre, colours[(i + 1) % 3]) << i;
  }
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(stops, 1);
  EXPECT_FALSE(animator->Animate());
}

TEST(GIFAnimator, TransparentAndEmptyImagesShowTheWindowBehind) {
  Application->Initialize();
  AnimatorForm form(nullptr);
  auto* empty = new TGIFAnimator(&form);
  empty->SetParent(&form);
  auto* sprite = new TGIFAnimator(&form);
  sprite->SetLeft(150);
  sprite->SetTop(20);
  sprite->SetParent(&form);
  LoadInto(sprite, "transparent.gif");
  form.Show();
  UpdateWindow(form.Handle());
  PumpUntil([&] {
    return WindowPixel(form.Handle(), 50, 50) == RGB(255, 255, 0) &&
           WindowPixel(form.Handle(), 152, 21) == RGB(90, 60, 30);
  }, 30000);
  EXPECT_EQ(empty->Width(), 105);
  EXPECT_EQ(WindowPixel(form.Handle(), 50, 50), RGB(255, 255, 0));
  EXPECT_EQ(WindowPixel(form.Handle(), 150, 21), RGB(255, 255, 0));   // transparent column
  EXPECT_EQ(WindowPixel(form.Handle(), 152, 21), RGB(90, 60, 30));
  sprite->SetTransparent(false);
  UpdateWindow(form.Handle());
  EXPECT_NE(WindowPixel(form.Handle(), 150, 21), RGB(255, 255, 0));
}

// A logical screen far too large to compose around a small frame: the
// frame is shown, and painting raises nothing.
TEST(GIFAnimator, ScreenTooLargeToComposeShowsTheFrame) {
  Application->Initialize();
  int raised = 0;
  Application->OnException = [&](TObject*, const Exception&) { ++raised; };
  // A screen of 8200 x 8200; one frame of 4 x 1 at its corner: green, blue, white, green.
  const std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 0x08, 0x20, 0x08, 0x20, 0x81, 0, 0,
                                    255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255,
                                    ',', 0, 0, 0, 0, 4, 0, 1, 0, 0, 2, 3, 0x8c, 0x16, 0x05, 0, ';'};
  AnimatorForm form(nullptr);
  auto* animator = new TGIFAnimator(&form);
  animator->SetAutoSize(false);
  animator->SetStretch(true);
  animator->SetBounds(10, 10, 40, 40);
  animator->SetParent(&form);
  LoadBytes(animator, gif);
  form.Show();
  UpdateWindow(form.Handle());
  EXPECT_NO_THROW(animator->Repaint());
  EXPECT_EQ(raised, 0);
  EXPECT_EQ(WindowPixel(form.Handle(), 12, 30), RGB(0, 255, 0));
  EXPECT_EQ(WindowPixel(form.Handle(), 22, 30), RGB(0, 0, 255));
  EXPECT_EQ(WindowPixel(form.Handle(), 45, 30), RGB(0, 255, 0));
  Application->OnException = nullptr;
}

// In the designer an empty or transparent animator is outlined with a
// dashed frame; an opaque one, and any animator at run time, is not.
TEST(GIFAnimator, DesignerShowsADashedFrameAroundEmptyAndTransparentImages) {
  Application->Initialize();
  AnimatorForm form(nullptr);
  auto* empty = new TGIFAnimator(&form);
  empty->SetBounds(10, 10, 60, 60);
  empty->SetParent(&form);
  auto* opaque = new TGIFAnimator(&form);
  opaque->SetLeft(120);
  opaque->SetTop(10);
  opaque->SetParent(&form);
  LoadInto(opaque, "solid3.gif");
  opaque->SetTransparent(false);
  opaque->Image()->SetTransparent(false);
  form.Show();
  auto topEdge = [&](int left, int width) {
    InvalidateRect(form.Handle(), nullptr, TRUE);
    UpdateWindow(form.Handle());
    int black = 0, other = 0;
    for (int x = left; x < left + width; ++x)
      (WindowPixel(form.Handle(), x, 10) == RGB(0, 0, 0) ? black : other)++;
    return std::make_pair(black, other);
  };
  EXPECT_EQ(topEdge(10, 60).first, 0);
  empty->SetDesigning(true);
  opaque->SetDesigning(true);
  auto dashed = topEdge(10, 60);
  EXPECT_GT(dashed.first, 10);
  EXPECT_GT(dashed.second, 10);  // dashes, not a line
  EXPECT_EQ(WindowPixel(form.Handle(), 40, 40), RGB(255, 255, 0));  // the clear brush
  EXPECT_EQ(topEdge(120, opaque->Width()).first, 0);
}

// Each setting of Animate runs its steps, also when it has that value; a
// stop repaints before its event.
TEST(GIFAnimator, SettingAnimateToItsValueRunsItsSteps) {
  Application->Initialize();
  AnimatorForm form(nullptr);
  auto* animator = new TGIFAnimator(&form);
  animator->SetParent(&form);
  LoadInto(animator, "solid3.gif");
  form.Show();
  int starts = 0, stops = 0;
  // The picture is marked for repainting before OnStop: the handler may
  // free the animator, and nothing of it is touched after the handler.
  bool marked = false;
  animator->OnStart = [&](TObject*) { ++starts; };
  animator->OnStop = [&](TObject*) {
    ++stops;
    RECT r;
    marked = GetUpdateRect(form.Handle(), &r, FALSE) != 0;
  };
  UpdateWindow(form.Handle());
  animator->SetAnimate(false);
  EXPECT_EQ(stops, 1);
  EXPECT_TRUE(marked) << "OnStop came before the repaint";
  animator->SetAnimate(true);
  animator->SetAnimate(true);
  EXPECT_EQ(starts, 2);
  EXPECT_TRUE(animator->Animate());
  animator->SetAnimate(false);
  animator->SetAnimate(false);
  EXPECT_EQ(stops, 3);
  EXPECT_FALSE(animator->Animate());
}

TEST(GIFAnimator, RunningAnimatorIsDestroyedCleanly) {
  Application->Initialize();
  AnimatorForm form(nullptr);
  auto* animator = new TGIFAnimator(&form);
  animator->SetParent(&form);
  LoadInto(animator, "solid3.gif");
  form.Show();
  int frames = 0;
  animator->OnFrameChanged = [&](TObject*) { ++frames; };
  animator->SetAnimate(true);
  ASSERT_TRUE(PumpUntil([&] { return frames >= 4; }, 30000));  // loops by default
  delete animator;
  TicksPassed(60, 3);  // a tick of the freed animator's timer would have come by now
  EXPECT_EQ(form.GraphicControlCount(), 0);
  // Hidden, a running animator does not advance.
  auto* hidden = new TGIFAnimator(&form);
  hidden->SetParent(&form);
  LoadInto(hidden, "solid3.gif");
  hidden->SetVisible(false);
  hidden->SetAnimate(true);
  TicksPassed(60, 3);
  EXPECT_EQ(hidden->FrameIndex(), 0);
  EXPECT_TRUE(hidden->Animate());
  // An animator may be freed by its own stop event.
  hidden->SetVisible(true);
  hidden->SetLoop(false);
  bool stopped = false;
  hidden->OnStop = [&](TObject* sender) {
    stopped = true;
    delete static_cast<TGIFAnimator*>(sender);
  };
  EXPECT_TRUE(PumpUntil([&] { return stopped; }, 30000));
  TicksPassed(60, 3);
  EXPECT_EQ(form.GraphicControlCount(), 0);
}

// The form hands the mouse over the animator to it: clicks, a double
// click, moves and buttons in the animator's co-ordinates, and its cursor.
TEST(GIFAnimator, TakesTheMouseOverItFromItsParent) {
  Application->Initialize();
  AnimatorForm form(nullptr);
  form.SetFormStyle(fsStayOnTop);
  auto* animator = new TGIFAnimator(&form);
  animator->SetLeft(30);
  animator->SetTop(20);
  animator->SetParent(&form);
  LoadInto(animator, "solid3.gif");
  animator->Cursor = crHandPoint;
  int clicks = 0, doubles = 0, formClicks = 0;
  std::vector<POINT> downs, moves;
  animator->OnClick = [&](TObject*) { ++clicks; };
  animator->OnDblClick = [&](TObject*) { ++doubles; };
  animator->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
    downs.push_back({x, y});
  };
  animator->OnMouseMove = [&](TObject*, TShiftState, int x, int y) { moves.push_back({x, y}); };
  form.OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++formClicks; };
  form.Show();
  SetForegroundWindow(form.Handle());
  POINT at = {30 + 5, 20 + 7};
  ClientToScreen(form.Handle(), &at);
  ASSERT_TRUE(PumpUntil([&] { return WindowFromPoint(at) == form.Handle(); }, 30000));
  SetCursorPos(at.x, at.y);
  ASSERT_TRUE(PumpUntil([&] { return !moves.empty(); }, 30000));
  EXPECT_EQ(moves.back().x, 5);
  EXPECT_EQ(moves.back().y, 7);
  EXPECT_EQ(GetCursor(), Screen->Cursors(crHandPoint));
  // Two clicks make a double click: the second one's time is set right
  // after the first's, however long the first took to handle.
  const DWORD first = GetTickCount();
  MouseButton(MOUSEEVENTF_LEFTDOWN, first);
  MouseButton(MOUSEEVENTF_LEFTUP, first);
  ASSERT_TRUE(PumpUntil([&] { return clicks == 1; }, 30000));
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].x, 5);
  EXPECT_EQ(downs[0].y, 7);
  MouseButton(MOUSEEVENTF_LEFTDOWN, first + 50);
  MouseButton(MOUSEEVENTF_LEFTUP, first + 50);
  EXPECT_TRUE(PumpUntil([&] { return doubles == 1; }, 30000));
  EXPECT_EQ(formClicks, 0);
  // Beside the animator the form has the mouse.
  ClickAt(form.Handle(), 5, 5);
  EXPECT_TRUE(PumpUntil([&] { return formClicks == 1; }, 30000));
  EXPECT_EQ(clicks, 2);  // the double click's second press ends as a click too
}

// The animator is dragged by the mouse onto its form, which takes it; a
// right click over it opens its popup menu; aligned, it takes its edge.
TEST(GIFAnimator, DragsOntoTheFormAndPopsItsMenu) {
  Application->Initialize();
  AnimatorForm form(nullptr);
  form.SetFormStyle(fsStayOnTop);
  auto* animator = new TGIFAnimator(&form);
  animator->SetName("animator");
  animator->SetLeft(30);
  animator->SetTop(20);
  animator->SetParent(&form);
  LoadInto(animator, "solid3.gif");
  animator->DragMode = dmAutomatic;
  animator->DragCursor = crMultiDrag;
  std::vector<std::string> events;
  animator->OnStartDrag = [&](TObject*) { events.push_back("start"); };
  animator->OnEndDrag = [&](TObject*, TObject* target, int x, int y) {
    events.push_back(std::string(target == &form ? "end on form at " : "end elsewhere at ") +
                     std::to_string(x) + "," + std::to_string(y));
  };
  POINT over = {-1, -1};  // where the form last saw the drag
  form.OnDragOver = [&](TObject*, TObject* source, int x, int y, TDragState, bool& accept) {
    over = {x, y};
    accept = source == animator;
  };
  form.OnDragDrop = [&](TObject*, TObject* source, int x, int y) {
    if (source == animator) animator->SetBounds(x, y, animator->Width(), animator->Height());
  };
  form.Show();
  SetForegroundWindow(form.Handle());
  POINT at = {35, 25};
  ClientToScreen(form.Handle(), &at);
  ASSERT_TRUE(PumpUntil([&] { return WindowFromPoint(at) == form.Handle(); }, 30000));
  MoveMouseTo(form.Handle(), 35, 25);
  MouseButton(MOUSEEVENTF_LEFTDOWN);
  for (int step = 1; step <= 5; ++step) MoveMouseTo(form.Handle(), 35 + 20 * step, 25 + 10 * step);
  EXPECT_EQ(over.x, 135);
  EXPECT_EQ(over.y, 75);
  EXPECT_EQ(GetCursor(), Screen->Cursors(crMultiDrag));
  MouseButton(MOUSEEVENTF_LEFTUP);
  PumpUntil([&] { return events.size() >= 2; }, 30000);
  EXPECT_EQ(events, (std::vector<std::string>{"start", "end on form at 135,75"}));
  EXPECT_EQ(animator->Left(), 135);
  UpdateWindow(form.Handle());
  EXPECT_EQ(WindowPixel(form.Handle(), 140, 80), RGB(255, 0, 0));  // painted where it landed

  // A right click over the animator opens its menu; its item is picked by keys.
  TPopupMenu menu(nullptr);
  auto* item = new TMenuItem(&menu);
  item->SetCaption("Animator item");
  menu.Items()->Add(item);
  int picked = 0;
  item->OnClick = [&](TObject*) { ++picked; };
  animator->SetPopupMenu(&menu);
  std::atomic<bool> shown{false};
  std::thread watcher([&] {
    for (int i = 0; i < 500 && !shown; ++i) {
      HWND w = FindWindowA("#32768", nullptr);
      if (w && IsWindowVisible(w)) {
        shown = true;
        keybd_event(VK_DOWN, 0, 0, 0);
        keybd_event(VK_DOWN, 0, KEYEVENTF_KEYUP, 0);
        keybd_event(VK_RETURN, 0, 0, 0);
        keybd_event(VK_RETURN, 0, KEYEVENTF_KEYUP, 0);
      }
      Sleep(10);
    }
  });
  MoveMouseTo(form.Handle(), 140, 80);
  MouseButton(MOUSEEVENTF_RIGHTDOWN);
  MouseButton(MOUSEEVENTF_RIGHTUP);
  EXPECT_TRUE(PumpUntil([&] { return picked == 1; }, 30000));
  watcher.join();
  EXPECT_TRUE(shown);
  EXPECT_EQ(menu.PopupComponent, animator);

  // Aligned to the bottom it spans the form's client width there.
  animator->SetAlign(alBottom);
  EXPECT_EQ(animator->Width(), form.ClientWidth());
  EXPECT_EQ(animator->Height(), 20);  // its own height, as AutoSize gives it
  EXPECT_EQ(animator->Top(), form.ClientHeight() - animator->Height());
}

// An image may hold 16 M pixels of frames. One at the edge (16 frames of
// 1024 x 1024 on a screen of 16 x 16) loads and plays every frame; one row
// more is refused at load, with the frames read before it kept.
TEST(GIFAnimator, AnImageAtItsPixelBudgetPlaysAndOneRowMoreIsRefused) {
  Application->Initialize();
  AnimatorForm form(nullptr);
  auto* animator = new TGIFAnimator(&form);
  animator->SetAutoSize(false);
  animator->SetBounds(10, 10, 32, 32);
  animator->SetParent(&form);
  LoadInto(animator, "budget.gif");
  ASSERT_EQ(animator->Image()->Count(), 16);
  form.Show();
  UpdateWindow(form.Handle());
  const auto colour = [](int i) { return RGB((i * 53) % 256, (i * 97 + 40) % 256, (i * 151 + 80) % 256); };
  std::vector<int> shown;
  animator->OnFrameChanged = [&](TObject*) { shown.push_back(animator->FrameIndex()); };
  std::vector<std::pair<int, COLORREF>> seen;
  animator->SetAnimate(true);
  EXPECT_TRUE(PumpUntil([&] {
    seen.push_back({animator->FrameIndex(), WindowPixel(form.Handle(), 15, 15)});
    return shown.size() >= 16;
  }, 60000));
  animator->SetAnimate(false);
  std::vector<int> expected;
  for (int i = 1; i <= 16; ++i) expected.push_back(i % 16);
  EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + std::min<size_t>(shown.size(), 16)), expected);
  for (const auto& [frame, pixel] : seen) EXPECT_EQ(pixel, colour(frame)) << frame;

  try {
    LoadInto(animator, "overbudget.gif");
    ADD_FAILURE() << "loaded";
  } catch (const EInvalidGraphicOperation& e) {
    EXPECT_EQ(e.Message(), "GIF image is too large: its frames exceed 16777216 pixels");
  }
  EXPECT_EQ(animator->Image()->Count(), 15);
}
