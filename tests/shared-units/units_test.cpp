// Utility routines, the registry class, the trace writer, panel enabling
// and the screen limits and hops of the position component.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "Application.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "MailSlotComp.h"
#include "ModalScope.h"
#include "ProbeProcess.h"
#include "Registry2.h"
#include "SavePos.h"
#include "StdCtrls.h"
#include "Trace.h"
#include "Utils.h"

TEST(Utils, TimeAndProgressTexts) {
  struct Case {
    int kind;
    int32_t value, total;
    const char* text;
  } cases[] = {
      {1, 999, 500, "0 KB"},       {1, 2500, 10000, "2/10 KB"}, {2, 59, 0, "00:59"},
      {2, 3725, 7200, "62:05/120:00"}, {3, 4, 0, "4"},          {3, 4, 9, "4/9"},
      {4, 50, 0, "50%"},           {4, 50, 100, "50%/100%"},   {5, 1, 1, ""},
  };
  // Kind 1 truncates to whole KB, and a total that comes to 0 KB is left out, as with 500. Kind 2
  // shows minutes without wrapping at 60, so 3725 becomes 62:05. Kinds 3 and 4 add the total only
  // when it is non-zero, and kind 5 gives empty text.
  for (const Case& c : cases)
    EXPECT_EQ(ProgressText(c.kind, c.value, c.total), c.text) << c.kind << " " << c.value;
  // The argument is in milliseconds and is truncated, so 59999 still reads as 00:59.
  EXPECT_EQ(MinutesSecondsText(59999), "00:59");
  EXPECT_EQ(MinutesSecondsText(60000), "01:00");
  EXPECT_EQ(RecorderStateText(3), "Working");
  // State and status codes without a text give an empty string.
  EXPECT_EQ(RecorderStateText(4), "");
  EXPECT_EQ(ItemStatusText(3, true), "Playing");
  EXPECT_EQ(ItemStatusText(3, false), "Recording");
  EXPECT_EQ(ItemStatusText(1004, false), "Local file has been removed");
  EXPECT_EQ(ItemStatusText(8, false), "");
  EXPECT_EQ(SubscriptionText(1), "");
  EXPECT_EQ(SubscriptionText(3), "On Hold");
}

TEST(Utils, FieldsLinksPasswordsAndRecorderState) {
  // The index counts from 0, separators may be longer than one character, and a missing or empty
  // field gives "".
  EXPECT_EQ(GetField(1, ",", "a,b,c"), "b");
  EXPECT_EQ(GetField(2, ",", "a,b,c"), "c");
  EXPECT_EQ(GetField(3, ",", "a,b,c"), "");
  EXPECT_EQ(GetField(1, ",", "a,,c"), "");
  EXPECT_EQ(GetField(1, "::", "x::y::z"), "y");
  EXPECT_TRUE(IsLinkText("http://host/a"));
  // A drive followed by two backslashes counts as a link, but a drive with a single backslash does
  // not.
  EXPECT_TRUE(IsLinkText("c:\\\\share"));
  EXPECT_FALSE(IsLinkText("c:\\file.mp3"));
  std::string secret = "pass word 123";
  EXPECT_NE(ScramblePassword(secret), secret);
  // Scrambling twice gives back the original, so the routine is its own inverse.
  EXPECT_EQ(ScramblePassword(ScramblePassword(secret)), secret);
  // The output ends at the first byte that would scramble to zero, so only two bytes come back
  // from five.
  EXPECT_EQ(ScramblePassword(std::string("ab\x9E" "cd")), std::string("\xFF\xFC"));  // stops at 0
  // The output is capped at 99 bytes however long the input is.
  EXPECT_EQ(ScramblePassword(std::string(150, 'a')).size(), 99u);
  TRecorderState s;
  SetRecorderState(s, 2, 13);
  // The pack is kind * 16 + state, so (2, 13) gives 45 and 0x1F unpacks to kind 1, state 15.
  EXPECT_EQ(PackRecorderState(s), 2 * 16 + 13);
  TRecorderState back = UnpackRecorderState(0x1F);
  EXPECT_EQ(back.kind, 1);
  EXPECT_EQ(back.state, 15);
}

TEST(Utils, TestStatusTextReadsTheMailTextWithinItsBounds) {
  MailMessage m = {};
  m.message = TEZ_MSG_EVENT;
  m.lParam[0] = TEZ_EVENT_START;
  // For an event message the text depends on lParam[0].
  EXPECT_EQ(TestStatusText(m), " Starting Download");
  m.lParam[0] = TEZ_EVENT_STOP;
  EXPECT_EQ(TestStatusText(m), " Finished Download");
  m.message = TEZ_MSG_STATUS;
  EXPECT_EQ(TestStatusText(m), "Downloading test data...");
  m.message = TEZ_MSG_ERROR;
  EXPECT_EQ(TestStatusText(m), "Error");
  // A text length beyond the field and no terminating zero anywhere.
  std::memset(m.text, 'z', sizeof m.text);
  // The copy is bounded by the field: at most 127 characters are taken even when no zero ends
  // them, and a negative length takes none.
  m.textLength = 5000;
  EXPECT_EQ(TestStatusText(m), "Error " + std::string(127, 'z'));
  m.textLength = 3;
  EXPECT_EQ(TestStatusText(m), "Error zzz");
  m.textLength = -4;
  EXPECT_EQ(TestStatusText(m), "Error");
}

TEST(Utils, ModalScopeLowersTheCountOnEveryWayOut) {
  int depth = 0, done = 0;
  {
    // Each scope raises the counter on entry and lowers it on exit, and the optional callback runs
    // on exit, giving done == 2 after the two scopes that have one.
    TModalScope modal(depth, [&] { ++done; });
    EXPECT_EQ(depth, 1);
    TModalScope inner(depth);
    EXPECT_EQ(depth, 2);
  }
  EXPECT_EQ(depth, 0);
  try {
    TModalScope modal(depth, [&] { ++done; });
    throw std::runtime_error("the dialog failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(depth, 0);
  EXPECT_EQ(done, 2);
  // An undoing that fails (a drop target refused again) ends the scope all
  // the same, also while another exception is on its way out.
  EXPECT_NO_THROW({ TModalScope modal(depth, [] { throw std::runtime_error("refused"); }); });
  EXPECT_THROW(
      {
        TModalScope modal(depth, [] { throw std::runtime_error("refused"); });
        throw std::logic_error("the dialog failed");
      },
      std::logic_error);
  EXPECT_EQ(depth, 0);
}

TEST(Registry, OpensExistingKeysAndKeepsTheAutostartValue) {
  // Without an installation's record the version is empty.
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Brindale");
  EXPECT_EQ(ProductVersion(), "");
  EXPECT_EQ(ProductVersionText(), "Brindale Media Manager, ");
  Tregistry2 reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(reg.OpenKey("Software\\BrindaleTestNoSuchKey", false));
  // A leading backslash opens the path from the root key, and CurrentPath keeps it without that
  // backslash.
  ASSERT_TRUE(reg.OpenKey("\\Software\\Brindale", true));
  reg.WriteString("Version", "4.2.1");
  EXPECT_EQ(reg.CurrentPath(), "Software\\Brindale");
  reg.CloseKey();
  EXPECT_EQ(ProductVersion(), "4.2.1");
  EXPECT_EQ(ProductVersionText(), "Brindale Media Manager, 4.2.1");

  // A value of another type is refused with its text.
  HKEY k;
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\Brindale", &k), ERROR_SUCCESS);
  DWORD number = 5;
  RegSetValueExA(k, "Number", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), sizeof number);
  RegCloseKey(k);
  ASSERT_TRUE(reg.OpenKey("\\Software\\Brindale", false));
  try {
    // ReadString on a REG_DWORD value raises an exception naming the value, while a missing value
    // just reads as "".
    reg.ReadString("Number");
    ADD_FAILURE() << "no exception";
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message(), "Invalid data type for 'Number'");
  }
  EXPECT_EQ(reg.ReadString("Missing"), "");

  // The version stored as a number, or as bytes, reads as empty; as an
  // expandable text it reads as it is.
  struct Stored {
    DWORD type;
    std::string data;
    const char* version;
  } stored[] = {{REG_DWORD, std::string("\x05\0\0\0", 4), ""},
                {REG_BINARY, "4.2", ""},
                {REG_EXPAND_SZ, std::string("4.3\0", 4), "4.3"}};
  for (const Stored& v : stored) {
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\Brindale", &k), ERROR_SUCCESS);
    RegSetValueExA(k, "Version", 0, v.type, reinterpret_cast<const BYTE*>(v.data.data()),
                   static_cast<DWORD>(v.data.size()));
    RegCloseKey(k);
    std::string version = "(raised)";
    // ProductVersion never raises on these types, unlike ReadString on a DWORD.
    EXPECT_NO_THROW(version = ProductVersion()) << v.type;
    EXPECT_EQ(version, v.version) << v.type;
  }

  // Closed without lazy writing, a key is flushed and its handle let go.
  reg.LazyWrite = false;
  ASSERT_TRUE(reg.OpenKey("\\Software\\Brindale", false));
  HKEY held = reg.CurrentKey();
  reg.CloseKey();
  // With LazyWrite off, CloseKey closes the handle, so a query through the old handle fails with
  // ERROR_INVALID_HANDLE.
  EXPECT_EQ(RegQueryValueExA(held, "Version", nullptr, nullptr, nullptr, nullptr),
            ERROR_INVALID_HANDLE);
  reg.LazyWrite = true;

  // SetAutoStart writes the "BrindaleSoftware" value under Run. Removing it returns true once, and
  // false when the value is already gone.
  EXPECT_TRUE(SetAutoStart("C:\\Brindale\\Pellomar.exe", true));
  TRegistry run;
  run.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(run.OpenKey("Software\\Microsoft\\Windows\\CurrentVersion\\Run", false));
  EXPECT_EQ(run.ReadString("BrindaleSoftware"), "C:\\Brindale\\Pellomar.exe");
  EXPECT_TRUE(SetAutoStart("", false));
  EXPECT_FALSE(run.ValueExists("BrindaleSoftware"));
  EXPECT_FALSE(SetAutoStart("", false));
}

namespace {
std::string ReadAll(const char* name) {
  // The file is read in binary so that CR LF counts as two bytes.
  std::ifstream f(name, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}
}  // namespace

TEST(Trace, StampAndFileRestartAboveTheLimit) {
  SYSTEMTIME t = {};
  t.wHour = 0;
  t.wMinute = 5;
  t.wSecond = 7;
  t.wMilliseconds = 42;
  // The hour is padded with a space to two places, minutes and seconds take two digits and
  // milliseconds three, with a space at each end, making 13 characters.
  EXPECT_EQ(TraceStamp(t), " 0:05:07.042 ");
  t.wHour = 13;
  EXPECT_EQ(TraceStamp(t).substr(0, 3), "13:");

  std::remove("trace.log");
  EXPECT_EQ(GetFileSizeByName("trace.log"), 0);
  WriteTrace("trace.log", "first", false, 40);
  std::string one = ReadAll("trace.log");
  // Each line is the 13-character stamp, the text and CR LF: 13 + 5 + 2 = 20.
  ASSERT_EQ(one.size(), 13u + 5 + 2);
  EXPECT_EQ(one.substr(13), "first\r\n");
  WriteTrace("trace.log", "second", false, 40);  // 20 bytes: appended
  // 20 + (13 + 6 + 2) = 41.
  EXPECT_EQ(GetFileSizeByName("trace.log"), 41);
  // The size is checked before writing: 41 exceeds 40, so the file starts over.
  WriteTrace("trace.log", "third", false, 40);  // 41 > 40: a new file
  EXPECT_EQ(ReadAll("trace.log").substr(13), "third\r\n");
  WriteTrace("trace.log", "at limit", false, 20);  // exactly 20: appended
  // The file holds 20 bytes, which is not above the limit of 20, so the new line is appended: 20 +
  // 23 = 43.
  EXPECT_EQ(GetFileSizeByName("trace.log"), 20 + 13 + 8 + 2);

  // The copy to the trace mailslot is the line without its end.
  Application->Initialize();
  TMailSlotComp slot(nullptr);
  slot.SetSlot("tezdbg.slt");
  std::string got;
  slot.OnMessageAvail = [&](TObject*, const std::string& msg) { got = msg; };
  slot.SetActive(true);
  // An empty file name with true sends the line only to the slot.
  WriteTrace("", "to slot", true, 40);
  ASSERT_TRUE(PumpUntil([&] { return !got.empty(); }));
  EXPECT_EQ(got.size(), 13u + 7);
  EXPECT_EQ(got.substr(13), "to slot");

  // A path that cannot be opened raises EInOutError.
  EXPECT_THROW(WriteTrace("no_such_folder\\trace.log", "x", false, 40), EInOutError);
}

namespace {
struct PanelForm : TForm {
  TPanel *outer, *inner;
  TImage* image;
  TComboBox* combo;
  TEdit* edit;
  TButton* button;
  // Outer holds inner (which holds the combo), then the edit, the button and the image, in that
  // order. ChildImageHandle counts the children in this order.
  explicit PanelForm(TComponent* owner) : TForm(owner, "TPanelForm") {
    outer = new TPanel(this);
    outer->SetCaption("Dial-up");
    outer->SetParent(this);
    inner = new TPanel(this);
    inner->SetParent(outer);
    combo = new TComboBox(this);
    combo->SetParent(inner);
    edit = new TEdit(this);
    edit->SetParent(outer);
    button = new TButton(this);
    button->SetParent(outer);
    image = new TImage(this);
    image->SetBitmap(CreateBitmap(4, 4, 1, 1, nullptr));
    image->SetParent(outer);
    FormCreated();
  }
};
}  // namespace

TEST(Utils, EnablePanelReachesNestedPanelsAndChildImages) {
  Application->Initialize();
  PanelForm form(nullptr);
  form.button->SetColor(clWindow);  // buttons keep their own colour
  // Disabling reaches the combo inside the nested panel. Combo and edit take the given colour, and
  // the captioned outer panel takes it as its font colour.
  EnablePanel(form.outer, false, clBtnFace);
  EXPECT_FALSE(IsWindowEnabled(form.outer->Handle()));
  EXPECT_FALSE(IsWindowEnabled(form.combo->Handle()));
  EXPECT_FALSE(IsWindowEnabled(form.button->Handle()));
  EXPECT_EQ(form.combo->Color(), clBtnFace);
  EXPECT_EQ(form.edit->Color(), clBtnFace);
  EXPECT_EQ(form.button->Color(), clWindow);
  EXPECT_EQ(form.outer->FontColor(), clBtnFace);
  EnablePanel(form.outer, true, clWindow);
  EXPECT_TRUE(IsWindowEnabled(form.combo->Handle()));
  EXPECT_EQ(form.combo->Color(), clWindow);
  EXPECT_EQ(form.inner->FontColor(), clWindowText);  // no caption: font kept

  // Index 3 is the image. A child that is not an image, an index past the end, or a null panel
  // gives nullptr.
  EXPECT_EQ(ChildImageHandle(form.outer, 3), form.image->BitmapHandle());
  EXPECT_NE(form.image->BitmapHandle(), nullptr);
  EXPECT_EQ(ChildImageHandle(form.outer, 2), nullptr);  // the button
  EXPECT_EQ(ChildImageHandle(form.outer, 4), nullptr);
  EXPECT_EQ(ChildImageHandle(nullptr, 0), nullptr);
}

namespace {
struct PlainForm : TForm {
  TSavePos* pos;
  explicit PlainForm(TComponent* owner) : TForm(owner, "TPlainForm") {
    pos = new TSavePos(this);
    FormCreated();
  }
};
}  // namespace

TEST(SavePos, MoveFormKeepsTheWindowOnTheScreenAndHopsChangeSides) {
  Application->Initialize();
  PlainForm form(nullptr);
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  // A rectangle above and left of the screen is moved to 0, 0 and keeps its 200-pixel width.
  form.pos->MoveForm(RECT{-30, -20, 170, 130}, false, 0);
  EXPECT_EQ(form.Left(), 0);
  EXPECT_EQ(form.Top(), 0);
  EXPECT_EQ(form.Width(), 200);
  // The 200 by 150 rectangle is moved to end 5 pixels inside the right edge (sw - 205). Its height
  // grows by 10 to 160, so its top becomes sh - 165.
  form.pos->MoveForm(RECT{sw - 100, sh - 50, sw + 100, sh + 100}, false, 10);
  EXPECT_EQ(form.Left(), sw - 200 - 5);
  EXPECT_EQ(form.Top(), sh - 150 - 10 - 5);
  EXPECT_EQ(form.Height(), 160);

  int last = 0;
  for (int i = 0; i < 200; ++i) {
    // Each square is 50 pixels wide and on the screen. Its side never repeats twice in a row, side
    // 2 lies on the bottom edge and side 3 on the right edge.
    RECT r = form.pos->NextEdgeSquare();
    int side = form.pos->LastSide();
    EXPECT_NE(side, last);
    last = side;
    EXPECT_EQ(r.right - r.left, 50);
    EXPECT_GE(r.left, 0);
    EXPECT_LE(r.right, sw);
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.bottom, sh);
    if (side == 2) {
      EXPECT_EQ(r.top, sh - 50);
    }
    if (side == 3) {
      EXPECT_EQ(r.left, sw - 50);
    }
  }

  // A straight slide ends exactly on the target.
  form.pos->NumJumps = 0;
  form.pos->NumIterations = 7;
  form.pos->MoveForm(RECT{101, 103, 301, 260}, true, 0);
  EXPECT_EQ(form.Left(), 101);
  EXPECT_EQ(form.Top(), 103);
  EXPECT_EQ(form.Width(), 200);
  form.pos->NumJumps = 2;
  form.pos->ChangeSideBeforeSlide = true;
  // Even with hops and a side change, zero iterations put the form straight on the target.
  form.pos->NumIterations = 0;  // moves at once
  form.pos->MoveForm(RECT{50, 60, 250, 210}, true, 0);
  EXPECT_EQ(form.Left(), 50);
  EXPECT_EQ(form.Height(), 150);
}

namespace {
HWND g_counted = nullptr;
int g_moves = 0;
// Only WM_WINDOWPOSCHANGED sent to the counted form is counted, and every call is passed on to the
// next hook.
LRESULT CALLBACK CountMoves(int code, WPARAM wp, LPARAM lp) {
  const CWPSTRUCT* m = reinterpret_cast<const CWPSTRUCT*>(lp);
  if (code == HC_ACTION && m->hwnd == g_counted && m->message == WM_WINDOWPOSCHANGED) ++g_moves;
  return CallNextHookEx(nullptr, code, wp, lp);
}
}  // namespace

TEST(SavePos, ASlideOfManyHopsMakesNoMoreThanItsMost) {
  Application->Initialize();
  PlainForm form(nullptr);
  // The 1000 requested hops are more than MaxJumps. The counts checked below show the slide stays
  // within MaxJumps.
  form.pos->NumJumps = 1000;
  form.pos->NumIterations = 1;  // one move a glide, and one to land exactly
  form.pos->SoundEffects = false;
  g_counted = form.Handle();
  g_moves = 0;
  // The hook is for this thread only, where the form runs, and it is removed before the checks so
  // that counting stops.
  HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, CountMoves, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  form.pos->MoveForm(RECT{40, 30, 240, 180}, true, 0);
  UnhookWindowsHookEx(hook);
  EXPECT_EQ(form.Left(), 40);
  EXPECT_EQ(form.Height(), 150);
  // The hops and the last glide, each at most two moves.
  EXPECT_GE(g_moves, TSavePos::MaxJumps);
  EXPECT_LE(g_moves, 2 * (TSavePos::MaxJumps + 1));
}
