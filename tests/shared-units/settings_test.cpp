// Settings files, mail queues and saved window positions through the real
// settings store library.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "Application.h"
#include "Forms.h"
#include "IniFiles2.h"
#include "ProbeProcess.h"
#include "SavePos.h"

// With the store unloaded, every read gives back the default passed in, writes and erases neither
// raise nor create the file, an empty section list comes back, and the mail queue refuses to open
// or close.
TEST(Settings, WithoutTheLibraryEverythingAnswersItsDefault) {
  IniManagerUnload();
  TIniFile ini("unloaded.inx");
  EXPECT_EQ(ini.ReadString("S", "k", "dflt"), "dflt");
  EXPECT_EQ(ini.ReadInteger("S", "k", 7), 7);
  EXPECT_NO_THROW(ini.WriteString("S", "k", "v"));
  EXPECT_NO_THROW(ini.EraseSection("S"));
  TStringList keys;
  ini.ReadSection("S", keys);
  EXPECT_EQ(keys.Count(), 0);
  TTezMailSlot queue("forms_test_queue");
  EXPECT_FALSE(queue.CreateNewMail(nullptr, WM_USER));
  EXPECT_EQ(queue.GetMailCount(), 0);
  EXPECT_FALSE(queue.CloseMail());
  EXPECT_EQ(GetFileAttributesA("unloaded.inx"), INVALID_FILE_ATTRIBUTES);
}

TEST(Settings, ValuesIntegersAndSections) {
  // The store is loaded again here because the test above leaves it unloaded.
  ASSERT_TRUE(IniManagerLoad());
  // Starting without a file keeps keys from an earlier run out of the results.
  std::remove("settings.inx");
  TIniFile ini("settings.inx");
  ini.WriteString("Params", "name", "Brindale");
  EXPECT_EQ(ini.ReadString("Params", "name", ""), "Brindale");
  EXPECT_EQ(ini.ReadString("Params", "missing", "dflt"), "dflt");
  ini.WriteInteger("Params", "count", -42);
  // WriteInteger stores decimal text, so the negative number reads back as the string "-42".
  EXPECT_EQ(ini.ReadString("Params", "count", ""), "-42");

  struct Case {
    const char* stored;
    int32_t expected;
  } cases[] = {{"0x1F", 31}, {"0X10", 16}, {"0x", 99}, {"12", 12},
               {"abc", 99},  {"$20", 32},  {"", 99},   {"0xFFFFFFFF", -1}};
  // "0x", "0X" and "$" prefixes read as hexadecimal, and "0xFFFFFFFF" wraps to -1 in 32 bits; a
  // bare "0x", letters or an empty value give the default 99.
  for (const Case& c : cases) {
    ini.WriteString("Numbers", "n", c.stored);
    EXPECT_EQ(ini.ReadInteger("Numbers", "n", 99), c.expected) << c.stored;
  }

  ini.WriteString("List", "a", "1");
  ini.WriteString("List", "b", "2");
  ini.WriteString("List", "empty", "");
  TStringList keys;
  keys.Add("stale");
  // ReadSection clears the list first, so "stale" is dropped, and it still lists the key whose
  // value is empty, which makes three names.
  ini.ReadSection("List", keys);
  ASSERT_EQ(keys.Count(), 3);
  EXPECT_EQ(keys.Strings(0), "a");

  TStringList values;
  values.Add("z=9");
  values.Add("a=old");
  // Unlike ReadSection, this leaves the list in place and matches its entries by name.
  ini.ReadSectionValues("List", values);
  EXPECT_EQ(values.Text(), "z=9\r\na=1\r\nb=2\r\n");  // kept, replaced, added; empty not listed

  ini.EraseSection("List");
  ini.ReadSection("List", keys);
  EXPECT_EQ(keys.Count(), 0);
  // Erasing one section leaves the other sections as they were.
  EXPECT_EQ(ini.ReadString("Params", "name", ""), "Brindale");

  // Values come back whole however long, as do those read after them.
  for (size_t n : {255u, 256u, 600u, 5000u}) {
    // The lengths fall on both sides of 256 and far above it.
    ini.WriteString("Params", "long", std::string(n, 'x'));
    EXPECT_EQ(ini.ReadString("Params", "long", ""), std::string(n, 'x')) << n;
    EXPECT_EQ(ini.ReadString("Params", "name", ""), "Brindale");
  }
}

TEST(Settings, SectionOfManyKeysIsListedWhole) {
  ASSERT_TRUE(IniManagerLoad());
  // 700 names take more than 8 KB as a list.
  std::string text = "[Many]\r\n";
  // The file is written raw, so the store reads a file it did not write itself.
  for (int k = 1; k <= 700; ++k) text += "tempFile" + std::to_string(k) + "=t\r\n";
  text += "last=kept\r\n";
  FILE* f = std::fopen("many.inx", "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  TIniFile ini("many.inx");
  TStringList keys;
  ini.ReadSection("Many", keys);
  // All 701 names come back, and "last" at index 700 shows their order is kept.
  ASSERT_EQ(keys.Count(), 701);
  EXPECT_EQ(keys.Strings(700), "last");
  TStringList values;
  ini.ReadSectionValues("Many", values);
  EXPECT_EQ(values.Values("last"), "kept");
}

TEST(Settings, RefusedWritesRaiseWithTheFileName) {
  ASSERT_TRUE(IniManagerLoad());
  // The folder does not exist, so the write fails, and the message gives the path exactly as it
  // was passed.
  TIniFile ini("no_such_folder\\x.inx");
  try {
    ini.WriteString("S", "k", "v");
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unable to write to no_such_folder\\x.inx");
  }
  // A section the store refuses to erase: its name breaks the line.
  TIniFile good("erase.inx");
  good.WriteString("S", "k", "v");
  try {
    good.EraseSection("S\r\n[T]");
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unable to write to erase.inx");
  }
  // After the refused erase, the section and its key are still there.
  EXPECT_EQ(good.ReadString("S", "k", ""), "v");
}

TEST(Settings, MailQueueCarriesARecordAndNotifiesItsWindow) {
  ASSERT_TRUE(IniManagerLoad());
  Application->Initialize();
  int notified = 0;
  // Only the queue's notification message is counted; everything else goes to DefWindowProcA.
  HWND window = AllocateHWnd([&](HWND w, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    if (msg == WM_USER + 34) ++notified;
    return DefWindowProcA(w, msg, wp, lp);
  });
  TTezMailSlot queue("forms_test_queue");
  // Opening the queue gives it the window and message to post when new mail arrives.
  ASSERT_TRUE(queue.CreateNewMail(window, WM_USER + 34));
  MailMessage out = {};
  out.id = 77;
  out.message = TEZ_MSG_STATUS;
  out.lParam[9] = 9;
  ASSERT_EQ(IniManagerSendMail("forms_test_queue", out), 1);
  // PumpUntil dispatches messages until the posted notification has reached the window procedure.
  EXPECT_TRUE(PumpUntil([&] { return notified > 0; }));
  EXPECT_EQ(queue.GetMailCount(), 1);
  MailMessage in = {};
  int32_t len = 0;
  ASSERT_TRUE(queue.GetMail(&in, len));
  // A record comes back as 184 bytes.
  EXPECT_EQ(len, 184);
  EXPECT_EQ(in.id, 77);
  EXPECT_EQ(in.lParam[9], 9);
  // After its one record has been read, the queue is empty.
  EXPECT_FALSE(queue.GetMail(&in, len));
  EXPECT_TRUE(queue.CloseMail());
  DeallocateHWnd(window);
}

namespace {
struct PositionForm : TForm {
  TSavePos* SavePos1;
  // FormCreated runs only after the position component's file and section are set.
  explicit PositionForm(TComponent* owner) : TForm(owner, "TPositionForm") {
    SavePos1 = new TSavePos(this);
    SavePos1->SetName("SavePos1");
    SavePos1->FileName = "Halvorn.inx";
    SavePos1->SectionName = "ViewerSize";
    FormCreated();
  }
};
}  // namespace

TEST(SavePos, PositionsRoundTripThroughHalvornInx) {
  ASSERT_TRUE(IniManagerLoad());
  Application->Initialize();
  std::remove("Halvorn.inx");
  PositionForm form(nullptr);
  form.SetBounds(120, 80, 300, 200);
  form.SavePos1->SaveToFile();
  TIniFile ini("Halvorn.inx");
  EXPECT_EQ(ini.ReadInteger("ViewerSize", "Left", 0), 120);
  EXPECT_EQ(ini.ReadInteger("ViewerSize", "Height", 0), 200);

  form.SetBounds(10, 10, 100, 100);
  // The restore runs without a slide (false) and with no extra height (0).
  form.SavePos1->RestoreFromFile(false, 0);
  EXPECT_EQ(form.Left(), 120);
  EXPECT_EQ(form.Top(), 80);
  EXPECT_EQ(form.Width(), 300);
  EXPECT_EQ(form.Height(), 200);

  // Left and Top only.
  form.SavePos1->SectionName = "DragDropSize";
  form.SavePos1->SaveOptions = SaveLeft | SaveTop;
  form.SavePos1->SaveToFile();
  TStringList keys;
  ini.ReadSection("DragDropSize", keys);
  // Only the two selected keys are written, Top before Left.
  EXPECT_EQ(keys.Text(), "Top\r\nLeft\r\n");

  // A stored Top above the screen restores at 0; a rectangle reaching below
  // the screen is moved up to end 5 pixels (plus the extra height) above it.
  int sh = GetSystemMetrics(SM_CYSCREEN);
  ini.WriteInteger("ViewerSize", "Top", -20);
  form.SavePos1->SectionName = "ViewerSize";
  form.SavePos1->RestoreFromFile(false, 0);
  EXPECT_EQ(form.Top(), 0);
  ini.WriteInteger("ViewerSize", "Top", sh - 100);
  // With an extra height of 8 the form is 208 high, so its top lands at sh - 200 - 8 - 5 rather
  // than sh - 100.
  form.SavePos1->RestoreFromFile(false, 8);
  EXPECT_EQ(form.Top(), sh - 200 - 8 - 5);
  EXPECT_EQ(form.Height(), 200 + 8);
  // A slide ends on the stored rectangle too.
  form.SavePos1->NumIterations = 5;
  ini.WriteInteger("ViewerSize", "Top", 90);
  form.SavePos1->RestoreFromFile(true, 0);
  EXPECT_EQ(form.Top(), 90);
  EXPECT_EQ(form.Left(), 120);
  EXPECT_EQ(form.Width(), 300);
}
