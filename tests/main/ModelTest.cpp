// The channel list, the channel item files and the options through the
// real settings store on real files.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "ChannelList.h"
#include "ContentSection.h"
#include "DllManager.h"
#include "HalvornOptions.h"
#include "IniFiles2.h"
#include "ListChange.h"
#include "PreviewText.h"
#include "TezMMBut.h"

namespace {

// Binary mode writes "\r\n" exactly as given, with no newline translation.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Reads the whole file unchanged. A missing file gives an empty string.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The current folder with a trailing backslash. The tests' relative paths resolve against it.
std::string Here() { return GetCurrentDir() + "\\"; }

// The names of the files in a folder, other than name.
std::vector<std::string> OtherFiles(const std::string& folder, const std::string& name) {
  // folder must end with a separator, because "*" is appended to it directly. Directories are
  // skipped, and names equal to name by SameText are left out.
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((folder + "*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !SameText(found.cFileName, name))
      names.push_back(found.cFileName);
  } while (FindNextFileA(find, &found));
  FindClose(find);
  return names;
}

// A reader's handle on a file, closed by a thread of its own once the
// save has written its new file beside it (the save is then under way), or
// only once the save has ended.
struct Hold {
  HANDLE file;
  std::string folder, name;  // the save writes a new file beside name first
  // When true, the handle is closed only once saved is set. When false, it is closed as soon as
  // another file appears in the folder.
  bool untilSaved;
  HANDLE saved;              // set when the save has ended
};

// In the polling case each pass waits at most 1 ms on saved. The loop therefore ends either when a
// second file shows up or when the save has ended without writing one.
DWORD WINAPI CloseWhenDue(LPVOID p) {
  auto* h = static_cast<Hold*>(p);
  if (h->untilSaved) {
    WaitForSingleObject(h->saved, INFINITE);
  } else {
    while (OtherFiles(h->folder, h->name).empty() &&
           WaitForSingleObject(h->saved, 1) == WAIT_TIMEOUT) {
    }
  }
  // Closing this handle is what the save has to wait for.
  CloseHandle(h->file);
  return 0;
}

// The folder of the test program, where the built libraries lie.
std::string BinDir() {
  // The folder of the running executable, taken from its module file name.
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  return ExtractFilePath(path);
}

// The colour of a solid picture of a library.
COLORREF PictureColour(const std::string& library, const char* name) {
  // Loaded as a data file, so only its resources are read and none of its code runs.
  HMODULE module = LoadLibraryExA((BinDir() + library).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  HBITMAP bitmap =
      static_cast<HBITMAP>(LoadImageA(module, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  COLORREF c = CLR_INVALID;
  if (bitmap) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // The picture is a single colour, so one pixel is enough. CLR_INVALID is returned when the
    // library or bitmap cannot be loaded.
    c = GetPixel(dc, 5, 5);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  if (module) FreeLibrary(module);
  return c;
}

class Model : public ::testing::Test {
 protected:
  // Each test starts with an empty data folder and no TezParam.inx in the current folder. The
  // command's output and errors are discarded.
  void SetUp() override {
    ASSERT_TRUE(IniManagerLoad()) << "TezIniManager.dll must lie beside the test";
    system("rmdir /s /q data >nul 2>&1");
    CreateDirectoryA("data", nullptr);
    DeleteFileA("TezParam.inx");
  }
  std::string Data() { return Here() + "data\\"; }
  std::string Key(const std::string& file, const std::string& section, const std::string& key) {
    return TIniFile(file).ReadString(section, key, "<none>");
  }
};

}  // namespace

TEST_F(Model, ItemFileRoundTripKeepsForeignKeysAndRenumbers) {
  CreateDirectoryA("data\\News", nullptr);
  std::string longLink = "http://a/" + std::string(600, 'q') + ".mp3";
  // The entry list maps index 1 to section "abc" through the key "1=abc". After the save, that
  // item is expected under [1], with the mapping key gone and its foreign keys and 600-character
  // value kept. maxIndex 17 is kept although there are only three items.
  WriteText("data\\News\\News.inx",
            "[Entry List]\r\nnumberEntries=3\r\nmaxIndex=17\r\n1=abc\r\n"
            "[abc]\r\nlink=http://a/1.mp3\r\nrecorderOnly=kept\r\ndescription=First\r\n"
            "longLink=" + longLink + "\r\n"
            "[2]\r\nlink=http://a/2.mp3\r\nrequestId=7\r\n"
            "[3]\r\nlocalFileName=x.wav\r\nfileCreatedByBrindale=1\r\n");
  {
    TContentSection items(Data(), "News", "News\\", "News.inx");
    ASSERT_EQ(items.Count(), 3);
    EXPECT_EQ(items.GetLink(1), "http://a/1.mp3");
    EXPECT_EQ(items.GetDisplayText(1), "First");
    EXPECT_EQ(items.GetDisplayText(2), "http://a/2.mp3");
    // Item 3 has neither a description nor a link, so the fixed text is shown.
    EXPECT_EQ(items.GetDisplayText(3), "No description for this item");
    EXPECT_EQ(items.GetItemStatus(2), 1);
    // " .MP3 " is expected to be stored as "MP3": the spaces and the dot go, and the case is kept.
    items.SetExtension(1, " .MP3 ");
    items.SetDescription(2, "Second");
    items.SetDescription(1, "");  // removes the key
    // false deletes the item without touching any of its files.
    items.DeleteItem(3, false);
  }
  // The section saved itself when it was freed at the closing brace. No ".new" file is expected to
  // remain after that save.
  std::string f = Data() + "News\\News.inx";
  EXPECT_EQ(Key(f, "Entry List", "numberEntries"), "2");
  EXPECT_EQ(Key(f, "Entry List", "maxIndex"), "17");
  EXPECT_EQ(Key(f, "Entry List", "1"), "<none>");
  EXPECT_EQ(Key(f, "1", "recorderOnly"), "kept");
  EXPECT_NE(ReadText(f).find("longLink=" + longLink + "\r\n"), std::string::npos);
  EXPECT_EQ(Key(f, "1", "extension"), "MP3");
  EXPECT_EQ(Key(f, "1", "description"), "<none>");
  EXPECT_EQ(Key(f, "2", "requestId"), "7");
  EXPECT_EQ(Key(f, "2", "description"), "Second");
  EXPECT_EQ(Key(f, "abc", "link"), "<none>");
  EXPECT_EQ(Key(f, "3", "localFileName"), "<none>");
  EXPECT_EQ(GetFileAttributesA((f + ".new").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Model, DeleteKeepsOrderAndRemovesOnlyOwnFiles) {
  WriteText("data\\own.wav", "12345");
  WriteText("data\\foreign.wav", "123");
  WriteText("data\\t1.tzx", "1234567");
  CreateDirectoryA("data\\Del", nullptr);
  std::string text = "[Entry List]\r\nnumberEntries=5\r\n";
  for (int i = 1; i <= 5; ++i) text += Format("[%d]\r\ndescription=item%d\r\n", i, i);
  WriteText("data\\Del\\Del.inx", text);
  TContentSection items(Data(), "Del", "Del\\", "Del.inx");
  // Later items move up one place: item 3 becomes 2 and item 5 becomes 4.
  items.DeleteItem(2, true);
  ASSERT_EQ(items.Count(), 4);
  EXPECT_EQ(items.GetDescription(2), "item3");
  EXPECT_EQ(items.GetDescription(4), "item5");

  // Item 1 owns its local file; item 2's local file belongs to the user,
  // but its temporary file goes.
  items.SetItemFrom(1, [&] {
    TStringList l;
    l.Add("localFileName=" + Data() + "own.wav");
    l.Add("fileCreatedByBrindale=1");
    return l;
  }());
  TStringList lines;
  lines.Add("localFileName=" + Data() + "foreign.wav");
  lines.Add("numberTempFiles=1");
  lines.Add("tempFile1=" + Data() + "t1.tzx");
  items.SetItemFrom(2, lines);
  // 5 bytes of own.wav plus 7 of t1.tzx. foreign.wav's 3 bytes are not counted, since its item
  // lacks fileCreatedByBrindale.
  EXPECT_EQ(items.StoredSize(), 5 + 7);
  // Item 2 is deleted first so that item 1 keeps its index.
  items.DeleteItem(2, true);
  items.DeleteItem(1, true);
  EXPECT_FALSE(FileExists("data\\own.wav"));
  EXPECT_TRUE(FileExists("data\\foreign.wav"));
  EXPECT_FALSE(FileExists("data\\t1.tzx"));
  items.Save();
  EXPECT_EQ(Key(Data() + "Del\\Del.inx", "Entry List", "numberEntries"), "2");
  EXPECT_EQ(Key(Data() + "Del\\Del.inx", "2", "description"), "item5");
}

// numberEntries claims 500 items but only 80 sections exist. Link 75 is readable, and after one
// delete AddItem returns 75, which bounds the list at 75 items.
TEST_F(Model, OversizedListIsCutAndFullListRefusesItems) {
  CreateDirectoryA("data\\Big", nullptr);
  std::string text = "[Entry List]\r\nnumberEntries=500\r\n";
  for (int i = 1; i <= 80; ++i) text += Format("[%d]\r\nlink=l%d\r\n", i, i);
  WriteText("data\\Big\\Big.inx", text);
  TContentSection items(Data(), "Big", "Big\\", "Big.inx");
  EXPECT_EQ(items.Count(), TContentSection::MaxItems);
  EXPECT_EQ(items.GetLink(75), "l75");
  // A full list refuses new items by returning 0.
  EXPECT_EQ(items.AddItem(), 0);
  EXPECT_EQ(items.GetLink(76), "");
  items.SetLink(76, "ignored");  // no item, no effect
  items.DeleteItem(1, false);
  EXPECT_EQ(items.AddItem(), 75);
}

TEST_F(Model, FailedSaveLeavesTheOldFileWhole) {
  CreateDirectoryA("data\\Keep", nullptr);
  std::string original = "[Entry List]\r\nnumberEntries=1\r\n[1]\r\nlink=http://old\r\n";
  WriteText("data\\Keep\\Keep.inx", original);
  {
    TContentSection items(Data(), "Keep", "Keep\\", "Keep.inx");
    items.SetLink(1, "http://new");
    // A key that would break the file's lines makes the store refuse the write.
    TStringList lines;
    items.CopyItemTo(1, lines);
    // A key containing ']' could not be written as a line of the file.
    lines.Add("bad]key=1");
    items.SetItemFrom(1, lines);
    EXPECT_THROW(items.Save(), Exception);
  }  // and once more when freed, silently
  EXPECT_EQ(ReadText("data\\Keep\\Keep.inx"), original);
}

// A backup or a virus scanner holds the file for a moment: the list knows
// it did not read the file, never writes its empty list over it, and reads
// it once the file can be read.
TEST_F(Model, AListWhoseFileCouldNotBeReadIsNeverSavedOverIt) {
  CreateDirectoryA("data\\Busy", nullptr);
  std::string path = Data() + "Busy\\Busy.inx";
  std::string original =
      "[Entry List]\r\nnumberEntries=3\r\nmaxIndex=9\r\n"
      "[1]\r\nlink=http://a/1\r\n[2]\r\nlink=http://a/2\r\n[3]\r\nlink=http://a/3\r\n";
  WriteText(path, original);
  auto hold = [&] {
    // Share mode 0 lets no other handle open the file while it is held, not even to read it.
    return CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  {
    HANDLE held = hold();
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    TContentSection items(Data(), "Busy", "Busy\\", "Busy.inx");
    // The file could not be read, so the list is empty and refuses new items. Save throws rather
    // than writing the empty list over the file.
    EXPECT_FALSE(items.Readable());
    EXPECT_EQ(items.Count(), 0);
    EXPECT_EQ(items.AddItem(), 0);
    EXPECT_THROW(items.Save(), Exception);
    CloseHandle(held);
  }  // freed once the file can be read again, as at the program's end
  EXPECT_EQ(ReadText(path), original);

  // This time the file is held only while the section is built.
  HANDLE held = hold();
  TContentSection items(Data(), "Busy", "Busy\\", "Busy.inx");
  CloseHandle(held);
  EXPECT_FALSE(items.Readable());
  // Reread succeeds once the file is free and loads all three items.
  ASSERT_TRUE(items.Reread());
  ASSERT_EQ(items.Count(), 3);
  EXPECT_EQ(items.GetLink(3), "http://a/3");
  // An item whose section cannot be read keeps what it had: the file has
  // changed since it was read, and is held.
  items.SetDescription(2, "mine");
  // The file now differs from what was read, and it is held so that ReloadItem cannot read it.
  WriteText(path, original + "\r\n");
  held = hold();
  EXPECT_FALSE(items.ReloadItem(2));
  CloseHandle(held);
  EXPECT_EQ(items.GetLink(2), "http://a/2");
  EXPECT_EQ(items.GetDescription(2), "mine");
  // The new item takes index 4. The saved maxIndex stays 9 because it is already above the count.
  ASSERT_EQ(items.AddItem(), 4);
  items.SetLink(4, "http://a/4");
  items.Save();
  EXPECT_EQ(Key(path, "Entry List", "numberEntries"), "4");
  EXPECT_EQ(Key(path, "Entry List", "maxIndex"), "9");
  EXPECT_EQ(Key(path, "2", "description"), "mine");
  EXPECT_EQ(Key(path, "4", "link"), "http://a/4");
  items.doNotSave = 1;
}

// An item moved from one list to another while another program holds the
// second list's file: both lists stay as they were, in memory and on disk,
// with the item's file; once the file is free the move is written whole.
TEST_F(Model, AChangeOfTwoListsIsWrittenWholeOrNotAtAll) {
  for (const char* d : {"data\\From", "data\\To"}) CreateDirectoryA(d, nullptr);
  const std::string from = Data() + "From\\From.inx", to = Data() + "To\\To.inx";
  const std::string file = Data() + "mine.wav";
  WriteText(file, "RIFF");
  WriteText(from, "[Entry List]\r\nnumberEntries=2\r\n[1]\r\nlink=a\r\n[2]\r\nlink=b\r\n"
                  "fileCreatedByBrindale=1\r\nlocalFileName=" + file + "\r\n");
  WriteText(to, "[Entry List]\r\nnumberEntries=1\r\n[1]\r\nlink=t\r\n");
  const std::string fromText = ReadText(from);
  TContentSection source(Data(), "From", "From\\", "From.inx");
  TContentSection target(Data(), "To", "To\\", "To.inx");
  // Copies source's item 2 into a new item of target and queues the item's file for deletion after
  // the commit. It then removes the item from source without touching its files. The result is
  // empty when both lists were written, and otherwise gives the reason.
  auto move = [&] {
    TListChange change;
    change.Include(&source);
    change.Include(&target);
    TStringList lines;
    source.CopyItemTo(2, lines);
    target.SetItemFrom(target.AddItem(), lines);
    change.DeleteAfter({file});
    source.DeleteItem(2, false);
    std::string why;
    bool written = change.Commit(why);
    return written ? std::string() : why;
  };
  // Only reading is shared, so writing or replacing source's file fails while this handle is open.
  HANDLE held = CreateFileA(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(move(), "Unable to write to " + source.FilePath());
  CloseHandle(held);
  EXPECT_EQ(source.Count(), 2);
  EXPECT_EQ(target.Count(), 1);
  // After the refused commit both lists are back to their read state, with nothing unsaved.
  EXPECT_FALSE(source.Unsaved());
  EXPECT_FALSE(target.Unsaved());
  EXPECT_EQ(ReadText(from), fromText);
  // The list written first is written back.
  EXPECT_EQ(Key(to, "Entry List", "numberEntries"), "1");
  EXPECT_EQ(Key(to, "2", "link"), "<none>");
  // The queued file goes only when the whole change is written.
  EXPECT_TRUE(FileExists(file));
  // With the file free, the same move is written in full: source has one item, target gains "b",
  // and the file is deleted.
  EXPECT_EQ(move(), "");
  EXPECT_EQ(Key(from, "Entry List", "numberEntries"), "1");
  EXPECT_EQ(Key(to, "2", "link"), "b");
  EXPECT_FALSE(FileExists(file));
}

// A reader of another program holds the file without letting it be
// replaced: a hold that ends while the save is under way delays it, one
// that outlasts the save refuses it.
TEST_F(Model, SaveWaitsForAReaderOfTheFile) {
  CreateDirectoryA("data\\Held", nullptr);
  std::string original = "[Entry List]\r\nnumberEntries=1\r\n[1]\r\nlink=http://old\r\n";
  struct Case {
    bool holdUntilSaved;
    bool saved;
  } cases[] = {{false, true}, {true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holdUntilSaved ? "held until the save ended" : "let go during the save");
    WriteText("data\\Held\\Held.inx", original);
    TContentSection items(Data(), "Held", "Held\\", "Held.inx");
    items.SetLink(1, "http://new");
    // Reading and writing are shared but deleting is not, so the file cannot be replaced while
    // this handle is open.
    HANDLE reader = CreateFileA("data\\Held\\Held.inx", GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    Hold hold{reader, Data() + "Held\\", "Held.inx", c.holdUntilSaved,
              CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    // The closer runs beside Save, which runs on this thread.
    HANDLE closer = CreateThread(nullptr, 0, CloseWhenDue, &hold, 0, nullptr);
    bool threw = false;
    try {
      items.Save();
    } catch (const Exception&) {
      threw = true;
    }
    // Set after Save returns, ending the until-saved wait and also the polling loop.
    SetEvent(hold.saved);
    WaitForSingleObject(closer, INFINITE);
    CloseHandle(hold.saved);
    CloseHandle(closer);
    EXPECT_EQ(threw, !c.saved);
    EXPECT_EQ(Key(Data() + "Held\\Held.inx", "1", "link"), c.saved ? "http://new" : "http://old");
    // In neither case may a temporary file remain beside Held.inx.
    EXPECT_EQ(OtherFiles(Data() + "Held\\", "Held.inx"), std::vector<std::string>{});
    items.doNotSave = 1;
  }
}

TEST_F(Model, RecordAndPlayStatusOfStoredFormats) {
  WriteText("TezParam.inx", "[Extensions]\r\nmp3=Music,x,1\r\nhtml=Doc,x,0\r\n");
  WriteText("data\\have.mp3", "x");
  CreateDirectoryA("data\\S", nullptr);
  WriteText("data\\S\\S.inx",
            "[Entry List]\r\nnumberEntries=4\r\n"
            "[1]\r\nextension=mp3\r\nrecStatus=4\r\nlocalFileName=" + Data() + "have.mp3\r\n"
            "[2]\r\nextension=mp3\r\nrecStatus=4\r\nlocalFileName=" + Data() + "gone.mp3\r\n"
            "[3]\r\nextension=html\r\nrecStatus=4\r\nlocalFileName=" + Data() + "gone.mp3\r\n"
            "[4]\r\nextension=html\r\ncurrentExtension=mp3\r\nrecStatus=1\r\n");
  TContentSection items(Data(), "S", "S\\", "S.inx");
  // Pairs of item number, expected record status and expected play status. Item 9 does not exist
  // and is expected to give 1 for both.
  struct Case { int n, record, play; } cases[] = {
      {1, 9, 1000}, {2, 13, 1004}, {3, 4, 4}, {4, 10, 10}, {9, 1, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(items.GetRecordStatus(c.n), c.record) << c.n;
    EXPECT_EQ(items.GetPlayStatus(c.n), c.play) << c.n;
  }
}

TEST_F(Model, ChannelListDefaultsOrderAndSpecialLists) {
  // type3 has no key, so its section is its own key name. Deleted=Trash names the section of the
  // trash list.
  WriteText("data\\TezData.inx",
            "[Data Types]\r\nnumberTypes=3\r\ndefaultChannel=News\r\n"
            "type1=News\r\ntype2=Music\r\nDeleted=Trash\r\n"
            "[News]\r\nname=World News\r\nactive=0\r\nbutBitmap=NEWS\r\nforeign=keep\r\n"
            "[Music]\r\nworkingDir=Tunes\\\r\niniFile=t.inx\r\n");
  WriteText("data\\type3.inx", "");
  {
    TChannelList list(Data(), "TezData.inx");
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.DefaultChannel(), "News");
    EXPECT_EQ(list.GetSection(3), "type3");  // no key: the key itself
    EXPECT_EQ(list.GetName(2), "Music");
    // News is inactive, and the two channels without an active key count as active.
    EXPECT_EQ(list.ActiveCount(), 2);
    // Channel names are matched ignoring case, and "World News" is News's display name.
    EXPECT_EQ(list.IndexOfName("world news"), 1);
    EXPECT_EQ(list.IndexOfSection("MUSIC"), 2);
    EXPECT_EQ(list.IndexOfName("deleted"), -1);
    // The special lists sit at fixed indexes past the channels: 40 for Deleted, 41 for the list
    // written to Pending, and 42 for Rejected. Their names are matched by exact case, so "deleted"
    // gives -1.
    EXPECT_EQ(list.IndexOfName("Deleted"), 40);
    EXPECT_EQ(list.IndexOfSection("Rejected"), 42);
    EXPECT_EQ(list.GetContents(40)->GetSection(), "Trash");
    // 7 is neither a channel nor a special index.
    EXPECT_EQ(list.GetContents(7), nullptr);
    EXPECT_EQ(list.GetActive(21), 0);
    EXPECT_EQ(list.GetName(-1), "");
    EXPECT_EQ(list.GetContents(2)->FilePath(), Data() + "Tunes\\t.inx");
    // Building the list creates the working folder of a channel that lacks one.
    EXPECT_TRUE(GetFileAttributesA("data\\type3") & FILE_ATTRIBUTE_DIRECTORY);
    list.GetContents(41)->SetLink(list.GetContents(41)->AddItem(), "http://pending");
    // Swaps the slots and their type keys. An index past the count changes nothing.
    list.Exchange(1, 3);
    list.Exchange(1, 4);  // beyond the count: nothing
    list.SetActive(1, 0);  // now type3's section
  }
  // The list wrote its data file and every list's item file when freed. The trash file is written
  // even with no items.
  std::string f = Data() + "TezData.inx";
  EXPECT_EQ(Key(f, "Data Types", "type1"), "type3");
  EXPECT_EQ(Key(f, "Data Types", "type3"), "News");
  EXPECT_EQ(Key(f, "Data Types", "numberTypes"), "3");
  EXPECT_EQ(Key(f, "News", "foreign"), "keep");
  EXPECT_EQ(Key(f, "type3", "active"), "0");
  EXPECT_EQ(Key(f, "type3", "workingDir"), "type3\\");
  EXPECT_EQ(Key(f, "type3", "iniFile"), "type3.inx");
  EXPECT_EQ(Key(Data() + "Pending\\Pending.inx", "1", "link"), "http://pending");
  EXPECT_EQ(Key(Data() + "Trash\\Trash.inx", "Entry List", "numberEntries"), "0");
}

TEST_F(Model, ChannelCountIsBoundedAndDoNotSaveKeepsItemFiles) {
  std::string text = "[Data Types]\r\nnumberTypes=99\r\n";
  WriteText("data\\TezData.inx", text);
  CreateDirectoryA("data\\type1", nullptr);
  std::string items = "[Entry List]\r\nnumberEntries=1\r\n[1]\r\nlink=x\r\n";
  WriteText("data\\type1\\type1.inx", items);
  {
    TChannelList list(Data(), "TezData.inx");
    // numberTypes 99 is cut to 20 channels, named type1 to type20 when they have no key.
    EXPECT_EQ(list.Count(), 20);
    EXPECT_EQ(list.GetSection(20), "type20");
    EXPECT_EQ(list.GetSection(21), "");
    list.GetContents(1)->SetLink(1, "changed");
    // Rereads the channel from disk, dropping the unsaved link.
    list.ReloadChannel(1);  // drops the change
    EXPECT_EQ(list.GetContents(1)->GetLink(1), "x");
    list.GetContents(1)->SetLink(1, "changed again");
    // With doNotSave set, freeing the list leaves the item file byte for byte as it was.
    list.doNotSave = 1;
  }
  EXPECT_EQ(ReadText("data\\type1\\type1.inx"), items);
}

TEST_F(Model, ReloadsAfterAnExchangeKeepEachChannelInItsSlot) {
  WriteText("data\\TezData.inx",
            "[Data Types]\r\nnumberTypes=3\r\ntype1=A\r\ntype2=B\r\ntype3=C\r\n");
  for (const char* c : {"A", "B", "C"}) {
    CreateDirectoryA((std::string("data\\") + c).c_str(), nullptr);
    WriteText(std::string("data\\") + c + "\\" + c + ".inx",
              std::string("[Entry List]\r\nnumberEntries=1\r\n[1]\r\nlink=") + c + "\r\n");
  }
  {
    TChannelList list(Data(), "TezData.inx");
    list.Exchange(1, 3);
    // After the swap, slot 1 holds C, and reloading it reads C's section and items, not A's.
    list.ReloadChannel(1);
    list.ReloadChannel(3);
    EXPECT_EQ(list.GetSection(1), "C");
    EXPECT_EQ(list.GetSection(3), "A");
    EXPECT_EQ(list.GetContents(1)->GetLink(1), "C");
    // The items alone read again: what the file holds now, in the same slot.
    WriteText("data\\C\\C.inx", "[Entry List]\r\nnumberEntries=1\r\n[1]\r\nlink=C2\r\n");
    list.GetContents(1)->SetLink(1, "dropped");
    // Rereads only the items, keeping the slot's section.
    list.ReloadContents(1);
    EXPECT_EQ(list.GetContents(1)->GetLink(1), "C2");
    EXPECT_EQ(list.GetSection(1), "C");
  }
  std::string f = Data() + "TezData.inx";
  EXPECT_EQ(Key(f, "Data Types", "type1"), "C");
  EXPECT_EQ(Key(f, "Data Types", "type2"), "B");
  EXPECT_EQ(Key(f, "Data Types", "type3"), "A");
  // The items reread from disk are what is saved at the end.
  EXPECT_EQ(Key(Data() + "C\\C.inx", "1", "link"), "C2");
}

namespace {
// The stored size and the delete of item 1 with its files, on a thread of
// their own; the test waits for them at most 30 s (the section is left to
// the thread when they do not end).
struct TempFileWalk {
  TContentSection* items;
  // Stays -1 until the thread has measured the stored size.
  int64_t size = -1;
  static DWORD WINAPI Run(LPVOID p) {
    auto* w = static_cast<TempFileWalk*>(p);
    w->size = w->items->StoredSize();
    w->items->DeleteItem(1, true);
    return 0;
  }
};
}  // namespace

// numberTempFiles claims 2147483647 files but only two keys exist. The walk must stop at those
// two, giving 3 + 4 = 7 bytes, and delete both files.
TEST_F(Model, HugeTempFileCountEndsAtTheFilesThereAre) {
  CreateDirectoryA("data\\T", nullptr);
  WriteText("data\\t1.tzx", "123");
  WriteText("data\\t2.tzx", "4567");
  WriteText("data\\T\\T.inx",
            "[Entry List]\r\nnumberEntries=1\r\n[1]\r\nnumberTempFiles=2147483647\r\n"
            "tempFile1=" + Data() + "t1.tzx\r\ntempFile2=" + Data() + "t2.tzx\r\n");
  // Both objects live on the heap so that an early return can leave them to a thread still using
  // them.
  auto* walk = new TempFileWalk{new TContentSection(Data(), "T", "T\\", "T.inx")};
  HANDLE thread = CreateThread(nullptr, 0, TempFileWalk::Run, walk, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0)
      << "the stored size and the delete did not end within 30 s";
  CloseHandle(thread);
  EXPECT_EQ(walk->size, 7);
  EXPECT_FALSE(FileExists("data\\t1.tzx"));
  EXPECT_FALSE(FileExists("data\\t2.tzx"));
  delete walk->items;
  delete walk;
}

TEST_F(Model, ItemOfManyKeysIsSavedWhole) {
  CreateDirectoryA("data\\M", nullptr);
  // 700 tempFile keys, numberTempFiles and description make the 702 lines expected for the item.
  std::string text = "[Entry List]\r\nnumberEntries=1\r\n[1]\r\nnumberTempFiles=700\r\n";
  for (int k = 1; k <= 700; ++k) text += Format("tempFile%d=t%d.tzx\r\n", k, k);
  text += "description=Kept\r\n";
  WriteText("data\\M\\M.inx", text);
  {
    TContentSection items(Data(), "M", "M\\", "M.inx");
    ASSERT_EQ(items.Count(), 1);
    EXPECT_EQ(items.Item(1)->Lines.Count(), 702);
    // The last temporary file is the one numbered by numberTempFiles.
    EXPECT_EQ(items.LastTempFile(1), "t700.tzx");
  }  // saved when freed
  std::string f = Data() + "M\\M.inx";
  EXPECT_EQ(Key(f, "1", "description"), "Kept");
  EXPECT_EQ(Key(f, "1", "tempFile700"), "t700.tzx");
  EXPECT_EQ(Key(f, "1", "tempFile1"), "t1.tzx");
}

TEST_F(Model, ChannelLibrariesAreBoundAndAsked) {
  WriteText("data\\TezData.inx",
            "[Data Types]\r\nnumberTypes=2\r\ntype1=Free\r\ntype2=Locked\r\n"
            "[Free]\r\nconfigDll=ChannelConfig.dll\r\nbutBitmapDll=ChannelButtons.dll\r\n"
            "[Locked]\r\nconfigDll=ChannelConfig.dll\r\nlocked=1\r\n");
  CreateDirectoryA("data\\Free", nullptr);
  CreateDirectoryA("data\\Locked", nullptr);
  // Both channel folders get copies of both libraries. Only Free names a bitmap library, so Locked
  // ends up without one.
  for (const char* dir : {"data\\Free\\", "data\\Locked\\"}) {
    for (const char* dll : {"ChannelConfig.dll", "ChannelButtons.dll"})
      CopyFileA((BinDir() + dll).c_str(), (std::string(dir) + dll).c_str(), FALSE);
  }
  TChannelList list(Data(), "TezData.inx");
  ASSERT_NE(list.Channel(1)->configLibrary, nullptr);
  // The button pictures of a channel come from its own library.
  TTezMMBut button(nullptr);
  // The pushed picture is expected to match the library's MUSIC2_BMP resource, and the normal one
  // to be 71 pixels wide.
  list.Channel(1)->butBitmap = "MUSIC";
  list.LoadButtonBitmaps(1, &button);
  ASSERT_FALSE(button.PicNormal()->Empty());
  EXPECT_EQ(button.PicNormal()->Width(), 71);
  EXPECT_EQ(ColorToRGB(button.PicPushed()->Canvas()->Pixels(5, 5)),
            PictureColour("ChannelButtons.dll", "MUSIC2_BMP"));
  TTezMMBut none(nullptr);
  list.LoadButtonBitmaps(2, &none);  // no library: nothing
  EXPECT_TRUE(none.PicNormal()->Empty());
  ASSERT_NE(list.Channel(1)->bitmapLibrary, nullptr);
  EXPECT_EQ(list.Channel(2)->bitmapLibrary, nullptr);
  HWND parent = CreateWindowA("STATIC", "", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                              nullptr, nullptr);
  // The channel's config library puts its page as a child of parent.
  EXPECT_TRUE(list.ShowConfiguration(2, parent, nullptr));
  EXPECT_NE(GetWindow(parent, GW_CHILD), nullptr);  // the library's page
  // A locked channel stays active, and no active key is written for it.
  list.SetActive(2, 0);  // the library refuses for a locked channel
  EXPECT_EQ(list.GetActive(2), 1);
  EXPECT_EQ(Key(Data() + "TezData.inx", "Locked", "active"), "<none>");
  EXPECT_TRUE(list.CloseConfiguration(2, 4));
  EXPECT_EQ(GetWindow(parent, GW_CHILD), nullptr);
  // Index 5 is past the channel count: there is nothing to show, and closing still reports true.
  EXPECT_FALSE(list.ShowConfiguration(5, parent, nullptr));
  EXPECT_TRUE(list.CloseConfiguration(5, 4));
  DestroyWindow(parent);
}

TEST_F(Model, LibraryCacheLoadsEachNameOnce) {
  TTezDllManager cache;
  HMODULE a = cache.GetModule("ChannelConfig.dll");
  ASSERT_NE(a, nullptr);
  // Names are matched ignoring case. A library that fails to load is not cached and not counted.
  EXPECT_EQ(cache.GetModule("CHANNELCONFIG.DLL"), a);
  EXPECT_EQ(cache.GetModule("NoSuchLibrary.dll"), nullptr);
  EXPECT_EQ(cache.Count(), 1);
}

TEST_F(Model, PreviewTextLosesEverySeparatorAlsoThoseItsCutsJoin) {
  struct Case {
    const char* sub;
    const char* text;
    const char* left;
  } cases[] = {
      {" :", "a : b", "a b"},         {" :", "  ::", ""},         {" :", " : :", ""},
      {" :", "   :::x", "x"},         {".:", "..::.:", ""},       {".:", "a.:b.:", "ab"},
      {" :", "no match", "no match"}, {" :", "", ""},             {"", "kept", "kept"},
  };
  // Matches are removed again until none remain, including those formed by the joins. For example,
  // "  ::" loses its middle " :" to become " :", which then goes too, leaving "". An empty sub
  // leaves the text as it is.
  for (const Case& c : cases) EXPECT_EQ(RemoveSubString(c.sub, c.text), c.left) << c.text;
  WriteText("preview.txt", "one  ::two\r\n.:three .: four\nlast");
  // Both " :" and ".:" are removed on each line. For example, "one  ::two" becomes "onetwo", and
  // ".:three .: four" becomes "three  four". Every line then ends in "\r\n", the last one
  // included.
  EXPECT_EQ(LoadFromFileFiltered("preview.txt"), "onetwo\r\nthree  four\r\nlast\r\n");
  EXPECT_EQ(LoadFromFileFiltered("missing.txt"), "");
}

TEST_F(Model, OptionsLoadBoundsAndSaveRules) {
  WriteText("data\\TezData.inx", "[Data Types]\r\n");
  WriteText("TezParam.inx",
            "[Folders]\r\ndataFolder=data\r\nwavFolder=wavs\\\r\n"
            "[MediaTypes]\r\ncount=2\r\nrecor001=Disk\r\nrecor002=Dev\r\nselectedMediaType=Dev\r\n"
            "[Dev]\r\nmediaLength=-5\r\nmediaUsingComPort=1\r\nmediaComPort=12\r\n"
            "[Recorder]\r\nmasterVolume=0.3\r\nmaxItemLength=600\r\n"
            "[Dialer]\r\nuseDialer=2\r\n[Proxies]\r\nuseProxy=0\r\nhttpHost=stale\r\n");
  WriteText("Halvorn.inx", "[Params]\r\nslideNumJumps=-1\r\nwindowState=0\r\nmine=kept\r\n");
  WriteText("TezItemOperators.inx", "[TezHtmlConvert.dll]\r\ndetailLevel=9\r\n");
  THalvornOptions o;
  o.SerializeParameters(true);  // before a load: writes nothing
  EXPECT_EQ(Key("TezParam.inx", "Proxies", "httpHost"), "stale");
  ASSERT_TRUE(o.SerializeParameters(false));
  // A dataFolder without a trailing backslash is made absolute and given one.
  EXPECT_EQ(o.DataFolderPath(), Here() + "data\\");
  EXPECT_EQ(o.mediaTypes, (std::vector<std::string>{"Disk", "Dev"}));
  // The load is expected to bound out-of-range values: length -5 gives "30", port 12 gives 1,
  // slideNumJumps -1 gives 2 and detailLevel 9 gives 2.
  EXPECT_EQ(o.mediaLengthText, "30");
  EXPECT_EQ(o.mediaComPort, 1);
  EXPECT_EQ(o.slideNumJumps, 2);
  EXPECT_EQ(o.detailLevel, 2);
  EXPECT_EQ(o.volumePosition, 7);
  EXPECT_EQ(o.liveStreamMinutes, 10);
  EXPECT_EQ(o.viewState, 0);
  EXPECT_EQ(o.slideSoundPath, Here() + "wavs\\SlideSound.wav");
  // The load creates the wavs folder.
  EXPECT_TRUE(GetFileAttributesA("wavs") & FILE_ATTRIBUTE_DIRECTORY);

  o.mediaLengthText = "unlimited";
  o.dialerName = "secret";
  o.startWithWindows = 0;
  o.viewState = 1;
  // The save is expected to write "unlimited" as 0, clear httpHost, write ftpPort 21, keep
  // masterVolume's text and leave out dialerName.
  ASSERT_TRUE(o.SerializeParameters(true));
  EXPECT_EQ(Key("TezParam.inx", "Dev", "mediaLength"), "0");
  EXPECT_EQ(Key("TezParam.inx", "Dev", "mediaComPort"), "1");
  EXPECT_EQ(Key("TezParam.inx", "Proxies", "httpHost"), "");
  EXPECT_EQ(Key("TezParam.inx", "Proxies", "ftpPort"), "21");
  EXPECT_EQ(Key("TezParam.inx", "Recorder", "masterVolume"), "0.3");
  EXPECT_EQ(Key("TezParam.inx", "Dialer", "dialerName"), "<none>");
  EXPECT_EQ(Key("Halvorn.inx", "Params", "windowState"), "1");
  EXPECT_EQ(Key("Halvorn.inx", "Params", "mine"), "kept");
  THalvornOptions again;
  ASSERT_TRUE(again.SerializeParameters(false));
  // Length 0 reads back as "Unlimited".
  EXPECT_EQ(again.mediaLengthText, "Unlimited");

  // Without the data file the program must end.
  DeleteFileA("data\\TezData.inx");
  THalvornOptions none;
  // Without the data file the load reports failure.
  EXPECT_FALSE(none.SerializeParameters(false));
}

TEST_F(Model, OptionsLoadKeepsTheHopsAndThePendingDelayInTheirRanges) {
  WriteText("data\\TezData.inx", "[Data Types]\r\n");
  const struct {
    const char *hops, *delay;
    int hopsLoaded, delayLoaded;
  } cases[] = {{"1000000", "0", 5, 1}, {"5", "-3", 5, 1}, {"-1", "7", 2, 7}};
  for (const auto& c : cases) {
    WriteText("TezParam.inx",
              std::string("[Folders]\r\ndataFolder=data\r\n[DragDrop]\r\npendingDelay=") + c.delay +
                  "\r\n");
    WriteText("Halvorn.inx", std::string("[Params]\r\nslideNumJumps=") + c.hops + "\r\n");
    THalvornOptions o;
    ASSERT_TRUE(o.SerializeParameters(false));
    EXPECT_EQ(o.slideNumJumps, c.hopsLoaded) << c.hops;
    EXPECT_EQ(o.pendingDelay, c.delayLoaded) << c.delay;
  }
}
