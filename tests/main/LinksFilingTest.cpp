// Filing of files and links into the channel lists on real files, and the
// link check by the real Ostrevar.exe run from the check's thread.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../forms/Pump.h"
#include "AuthThread.h"
#include "ChannelList.h"
#include "HalvornRun.h"
#include "IniFiles2.h"
#include "LinkFiler.h"

namespace {

constexpr UINT kFinished = WM_APP + 5;

// A window that notes the check's finished message.
struct FinishedWindow {
  FinishedWindow() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "LinksFilingTestWindow";
    RegisterClassA(&wc);
    hwnd = CreateWindowA(wc.lpszClassName, "", 0, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance,
                         nullptr);
    Count() = 0;
  }
  ~FinishedWindow() { DestroyWindow(hwnd); }
  static int& Count() {
    static int n = 0;
    return n;
  }
  static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == kFinished) ++Count();
    return DefWindowProcA(w, m, wp, lp);
  }
  HWND hwnd;
};

class LinkFiling : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(IniManagerLoad());
    dir_ = GetCurrentDir();
    RemoveTree(dir_ + "\\data");
    CreateDirectoryA("data", nullptr);
    DeleteFileA("Ostrevar.inx");
    DeleteFileA("CheckAuth.inx");
    WriteText("TezParam.inx",
              "[Extensions]\r\nmp3=Music,audio\r\nhtml=News\r\nmmm=Music\r\n"
              "defaultExtension=mmm\r\n");
    WriteText("data\\TezData.inx",
              "[Data Types]\r\nnumberTypes=2\r\ntype1=News\r\ntype2=Music\r\n"
              "[News]\r\nname=News\r\n[Music]\r\nname=Music\r\nactive=0\r\n");
    Reload();
  }
  void TearDown() override { filer_.reset(); list_.reset(); }
  void Reload() {
    filer_.reset();
    list_.reset();
    list_ = std::make_unique<TChannelList>(dir_ + "\\data\\", "TezData.inx");
    filer_ = std::make_unique<TLinkFiler>(list_.get());
    TIniFile param(dir_ + "\\TezParam.inx");
    TStringList extensions;
    param.ReadSectionValues("Extensions", extensions);
    filer_->ReadExtensionTables(extensions);
  }
  TContentSection* List(const char* section) {
    return list_->GetContents(list_->IndexOfSection(section));
  }
  void AddPending(const std::string& link) {
    TTezAddFileStuct r;
    r.listName = "Pending";
    r.link = link;
    ASSERT_TRUE(filer_->AddToList(r));
  }
  // Runs one check of Pending item 1 through Ostrevar.exe and files it.
  TLinkFiler::TReplyResult Check(int waitMs = 20000) {
    std::string request = dir_ + "\\CheckAuth.inx";
    EXPECT_TRUE(filer_->WriteCheckRequest(request, "id-7"));
    FinishedWindow w;
    TAuthThread thread(w.hwnd, kFinished,
                       "\"" + BinDir() + "Ostrevar.exe\" \"" + request + "\"");
    thread.Start();
    EXPECT_TRUE(PumpUntil([] { return FinishedWindow::Count() > 0; }, waitMs));
    return filer_->ApplyReply(request, asked_ ? ask_ : TLinkFiler::TAskFileType());
  }

  std::string dir_;
  std::unique_ptr<TChannelList> list_;
  std::unique_ptr<TLinkFiler> filer_;
  bool asked_ = false;
  TLinkFiler::TAskFileType ask_;
};

}  // namespace

TEST_F(LinkFiling, ExtensionTableNamesTheChannel) {
  struct Case {
    const char* name;
    const char* section;
  } cases[] = {{"c:\\x\\song.MP3", "Music"}, {"page.html", "News"}, {"a.b.html", "News"},
               {"noext", ""}, {"file.wav", ""}, {"dir.mp3\\file", ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(filer_->FileSectionName(c.name), c.section) << c.name;
    EXPECT_EQ(filer_->FileIsLegal(c.name), c.section[0] != 0) << c.name;
  }
  EXPECT_EQ(filer_->DefaultFileExtension(), "mmm");
  EXPECT_EQ(LinkExtension("http://h/a/b.mp3?x=1.html#y"), ".mp3");
  EXPECT_EQ(LinkExtension("http://h.com/path"), "");
}

TEST_F(LinkFiling, ChannelsKeepFiftyAndDeletedKeepsTwentyWithItsFiles) {
  auto file = [&](int i) { return dir_ + "\\data\\f" + std::to_string(i) + ".mp3"; };
  for (int i = 1; i <= 71; ++i) {
    WriteText(file(i), "x");
    TTezAddFileStuct r;
    r.listName = "News";
    r.link = "http://h/" + std::to_string(i) + ".html";
    r.originalLink = "orig" + std::to_string(i);
    r.localFileName = file(i);
    r.extension = ".html";
    ASSERT_TRUE(filer_->AddToList(r)) << i;
    // Marked as made by us, so that dropping it out deletes its file.
    TContentSection* news = List("News");
    TStringList lines;
    news->CopyItemTo(news->Count(), lines);
    lines.Add("fileCreatedByBrindale=1");
    news->SetItemFrom(news->Count(), lines);
  }
  TContentSection* news = List("News");
  TContentSection* deleted = List("Deleted");
  ASSERT_EQ(news->Count(), 50);
  EXPECT_EQ(news->GetLink(1), "http://h/22.html");
  EXPECT_EQ(news->GetDescription(1), "orig22");
  EXPECT_EQ(news->GetExtension(1), "html");
  ASSERT_EQ(deleted->Count(), 20);
  EXPECT_EQ(deleted->GetLink(1), "http://h/2.html");
  EXPECT_EQ(deleted->GetOriginalChannel(20), "News");
  EXPECT_FALSE(FileExists(file(1)));  // dropped out of Deleted with its file
  EXPECT_TRUE(FileExists(file(2)));
  EXPECT_TRUE(FileExists(file(22)));  // moved items keep their files
  // What was filed is on disk at once.
  Reload();
  EXPECT_EQ(List("News")->Count(), 50);
  EXPECT_EQ(List("Deleted")->Count(), 20);
}

TEST_F(LinkFiling, MissingOrFullListsAddNothing) {
  TTezAddFileStuct r;
  r.listName = "Sports";
  r.link = "http://h/a.html";
  EXPECT_FALSE(filer_->AddToList(r));
  r.listName = "Pending";
  for (int i = 0; i < TContentSection::MaxItems; ++i) ASSERT_TRUE(filer_->AddToList(r));
  EXPECT_FALSE(filer_->AddToList(r));
  EXPECT_EQ(List("Pending")->Count(), TContentSection::MaxItems);
}

TEST_F(LinkFiling, RejectedKeepsFiftyAndEachMoveIsAnnounced) {
  int moves = 0;
  filer_->OnMovedToDeleted = [&] { ++moves; };
  TTezAddFileStuct r;
  r.listName = "Rejected";
  for (int i = 1; i <= 53; ++i) {
    r.link = "http://h/" + std::to_string(i);
    ASSERT_TRUE(filer_->AddToList(r));
    EXPECT_EQ(moves, i > 50 ? i - 50 : 0) << i;
  }
  EXPECT_EQ(List("Rejected")->Count(), 50);
  EXPECT_EQ(List("Rejected")->GetLink(1), "http://h/4");
  ASSERT_EQ(List("Deleted")->Count(), 3);
  EXPECT_EQ(List("Deleted")->GetLink(1), "http://h/1");
  EXPECT_EQ(List("Deleted")->GetOriginalChannel(1), "Rejected");
  // Pending is no channel: it keeps what it is given.
  r.listName = "Pending";
  for (int i = 0; i < 51; ++i) ASSERT_TRUE(filer_->AddToList(r));
  EXPECT_EQ(List("Pending")->Count(), 51);
  EXPECT_EQ(moves, 3);
}

TEST_F(LinkFiling, RequestFileHoldsTheLinkAndTheId) {
  WriteText("CheckAuth.inx", "[Reply]\r\nauthorize=1\r\n[Old]\r\nx=1\r\n");
  EXPECT_FALSE(filer_->WriteCheckRequest(dir_ + "\\CheckAuth.inx", "id"));  // nothing pending
  AddPending("http://h/first.mp3");
  AddPending("http://h/second.mp3");
  ASSERT_TRUE(filer_->WriteCheckRequest(dir_ + "\\CheckAuth.inx", "id-7"));
  TIniFile request(dir_ + "\\CheckAuth.inx");
  EXPECT_EQ(request.ReadString("Params", "link", ""), "http://h/first.mp3");
  EXPECT_EQ(request.ReadString("Params", "tezID", ""), "id-7");
  EXPECT_EQ(request.ReadString("Reply", "authorize", "none"), "none");  // made anew
  EXPECT_EQ(request.ReadString("Old", "x", "none"), "none");
}

TEST_F(LinkFiling, OstrevarRepliesFileTheLinks) {
  struct Case {
    const char* conf;  // Ostrevar.inx
    const char* link;
    const char* list;  // where it goes
    const char* filedLink;
    const char* extension;
    int requestId;
  } cases[] = {
      {"", "http://h/song.mp3", "Music", "http://h/song.mp3", "mp3", -1},
      {"[Mode]\r\nmode=refuse\r\n", "http://h/song.mp3", "Rejected", "http://h/song.mp3", "", -1},
      {"[Mode]\r\nmode=refuse\r\nlink=http://h/why\r\n", "http://h/s.mp3", "Rejected",
       "http://h/why", "", -1},
      // The reply names the type: a page filed as music by its channel type.
      {"[Mode]\r\nlink=http://h/real.html\r\nextension=.html\r\nextensionForChannel=.mp3\r\n"
       "requestId=42\r\n",
       "http://h/x", "Music", "http://h/real.html", "html", 42},
      // An accepted link of a type no channel takes goes to Rejected.
      {"", "http://h/clip.avi", "Rejected", "http://h/clip.avi", "", -1},
      {"[Mode]\r\nmode=slow\r\ndelayMs=300\r\n", "ftp://h/page.html", "News", "ftp://h/page.html",
       "html", -1},
  };
  for (const Case& c : cases) {
    SetUp();
    WriteText("Ostrevar.inx", c.conf);
    AddPending(c.link);
    TLinkFiler::TReplyResult result = Check();
    EXPECT_EQ(result.section, c.list) << c.conf << c.link;
    EXPECT_EQ(List("Pending")->Count(), 0) << c.conf;
    TContentSection* list = List(c.list);
    ASSERT_EQ(list->Count(), 1) << c.conf << c.link;
    EXPECT_EQ(list->GetLink(1), c.filedLink) << c.conf;
    EXPECT_EQ(list->GetExtension(1), c.extension) << c.conf;
    EXPECT_EQ(TIniFile(list->FilePath()).ReadString("1", "requestId", ""),
              std::to_string(c.requestId)) << c.conf;
    EXPECT_EQ(result.inactive, std::string(c.list) == "Music") << c.conf;
  }
}

TEST_F(LinkFiling, UnclearTypeIsAskedAndAnIgnoredLinkIsRejected) {
  // Accepted with the default extension and no channel type: the user is asked.
  WriteText("Ostrevar.inx", "[Mode]\r\nextension=mmm\r\nextensionForChannel=none\r\n");
  std::string askedLink, askedExt;
  asked_ = true;
  ask_ = [&](const std::string& link, const std::string& ext, std::string& outExt,
             std::string& outChannel) {
    askedLink = link;
    askedExt = ext;
    outExt = ".mmm";
    outChannel = ".mp3";
  };
  AddPending("http://h/stream");
  EXPECT_EQ(Check().section, "Music");
  EXPECT_EQ(askedLink, "http://h/stream");
  EXPECT_EQ(askedExt, "mmm");
  EXPECT_EQ(List("Music")->GetExtension(1), "mmm");
  // "Ignore Link" answers with no type: the link goes to Rejected.
  ask_ = [&](const std::string&, const std::string&, std::string& outExt,
             std::string& outChannel) { outExt = outChannel = ""; };
  AddPending("http://h/other");
  EXPECT_EQ(Check().section, "Rejected");
}

TEST_F(LinkFiling, ReplyGoesToTheLinkItAnswersWhenPendingChanged) {
  AddPending("http://h/a.mp3");
  AddPending("http://h/b.mp3");
  std::string request = dir_ + "\\CheckAuth.inx";
  ASSERT_TRUE(filer_->WriteCheckRequest(request, ""));
  // Meanwhile the first link is removed and another comes in.
  List("Pending")->DeleteItem(1, false);
  AddPending("http://h/c.mp3");
  WriteText(request, "[Reply]\r\nauthorize=1\r\nlink=http://h/a.mp3\r\n");
  EXPECT_TRUE(filer_->ApplyReply(request, nullptr).section.empty());
  EXPECT_EQ(List("Pending")->Count(), 2);
  EXPECT_EQ(List("Music")->Count(), 0);
  // A check of b whose reply arrives after c was put in front of it.
  ASSERT_TRUE(filer_->WriteCheckRequest(request, ""));
  List("Pending")->Exchange(1, 2);
  WriteText(request, "[Reply]\r\nauthorize=1\r\nlink=http://h/b.mp3\r\n");
  EXPECT_EQ(filer_->ApplyReply(request, nullptr).section, "Music");
  ASSERT_EQ(List("Pending")->Count(), 1);
  EXPECT_EQ(List("Pending")->GetLink(1), "http://h/c.mp3");
  // A missing reply file rejects the link.
  ASSERT_TRUE(filer_->WriteCheckRequest(request, ""));
  DeleteFileA(request.c_str());
  EXPECT_EQ(filer_->ApplyReply(request, nullptr).section, "Rejected");
  EXPECT_EQ(List("Rejected")->GetLink(1), "http://h/c.mp3");
}

TEST_F(LinkFiling, QuestionAnsweredAfterPendingChangedFilesTheLinkItAsked) {
  AddPending("http://h/asked");
  AddPending("http://h/y.mp3");
  AddPending("http://h/x.mp3");
  // x comes in front of the link asked about before the reply is read...
  TContentSection* pending = List("Pending");
  ask_ = [&](const std::string&, const std::string&, std::string& outExt,
             std::string& outChannel) {
    // ... and is deleted while the question waits.
    pending->DeleteItem(1, false);
    outExt = ".mmm";
    outChannel = ".mp3";
  };
  std::string request = dir_ + "\\CheckAuth.inx";
  ASSERT_TRUE(filer_->WriteCheckRequest(request, ""));
  pending->Exchange(2, 3);
  pending->Exchange(1, 2);
  ASSERT_EQ(pending->GetLink(1), "http://h/x.mp3");
  WriteText(request, "[Reply]\r\nauthorize=1\r\nextension=mmm\r\nextensionForChannel=none\r\n");
  EXPECT_EQ(filer_->ApplyReply(request, ask_).section, "Music");
  ASSERT_EQ(pending->Count(), 1);
  EXPECT_EQ(pending->GetLink(1), "http://h/y.mp3");
  ASSERT_EQ(List("Music")->Count(), 1);
  EXPECT_EQ(List("Music")->GetLink(1), "http://h/asked");
  // A link deleted while the question waits (the same answer takes y, the
  // first now) is filed nowhere.
  ASSERT_TRUE(filer_->WriteCheckRequest(request, ""));  // y
  WriteText(request, "[Reply]\r\nauthorize=1\r\nextension=mmm\r\nextensionForChannel=none\r\n");
  EXPECT_TRUE(filer_->ApplyReply(request, ask_).section.empty());
  EXPECT_EQ(List("Music")->Count(), 1);
  EXPECT_EQ(pending->Count(), 0);
}

TEST_F(LinkFiling, TextsNoListCanStoreAndListsThatCannotBeWrittenAddNothing) {
  TTezAddFileStuct r;
  r.listName = "Pending";
  const std::string tooLong = "http://h/" + std::string(TLinkFiler::MaxLinkLength - 8, 'a');
  struct Case {
    const char* what;
    std::string link, originalLink;
  } cases[] = {{"line break", "http://h/a\r\n", ""},
               {"line break", "http://h/a\nhttp://h/b", ""},
               {"line break", "http://h/\rb", ""},
               {"line break", "http://h/ok.mp3", "two\nlines"},
               {"longer than 2083", tooLong, ""},
               {"longer than 2083", "http://h/ok.mp3", tooLong}};
  for (const Case& c : cases) {
    r.link = c.link;
    r.originalLink = c.originalLink;
    EXPECT_FALSE(filer_->AddToList(r)) << c.link;
    EXPECT_NE(filer_->Refusal().find(c.what), std::string::npos) << filer_->Refusal();
    EXPECT_FALSE(filer_->RefusedForNow());
  }
  EXPECT_EQ(List("Pending")->Count(), 0);
  // The longest link is stored, and checked.
  r.link = tooLong.substr(0, TLinkFiler::MaxLinkLength - 4) + ".mp3";
  r.originalLink = "";
  ASSERT_TRUE(filer_->AddToList(r));
  EXPECT_EQ(TIniFile(List("Pending")->FilePath()).ReadString("1", "link", ""), r.link);
  EXPECT_EQ(Check().section, "Music");
  // A list that cannot be written now takes nothing, in memory or on disk,
  // and says why. (A folder stands where the settings store writes the
  // file's new text.)
  const std::string blocker =
      List("News")->FilePath() + "." + std::to_string(GetCurrentProcessId()) + ".tmp";
  CreateDirectoryA(blocker.c_str(), nullptr);
  r.listName = "News";
  r.link = "http://h/page.html";
  EXPECT_FALSE(filer_->AddToList(r));
  EXPECT_TRUE(filer_->RefusedForNow());
  EXPECT_EQ(filer_->Refusal().rfind("Unable to write to ", 0), 0u) << filer_->Refusal();
  EXPECT_EQ(List("News")->Count(), 0);
  RemoveDirectoryA(blocker.c_str());
  ASSERT_TRUE(filer_->AddToList(r));
  Reload();
  EXPECT_EQ(List("News")->Count(), 1);
}

TEST_F(LinkFiling, AFullChannelTakesAFileOrALinkOnceItsOldestWentToDeleted) {
  // News holds the most a list holds; a dropped file and a checked link
  // each go in as its newest, and News keeps fifty.
  std::string items = "[Entry List]\r\nnumberEntries=75\r\n";
  for (int i = 1; i <= TContentSection::MaxItems; ++i)
    items += "[" + std::to_string(i) + "]\r\nlink=http://h/old" + std::to_string(i) + ".html\r\n";
  for (bool dropped : {true, false}) {
    SCOPED_TRACE(dropped ? "a dropped file" : "a checked link");
    SetUp();
    list_->doNotSave = 1;  // the file is written behind its back
    CreateDirectoryA("data\\News", nullptr);
    WriteText("data\\News\\News.inx", items);
    Reload();
    if (dropped) {
      TTezAddFileStuct r;
      r.listName = "News";
      r.localFileName = dir_ + "\\page.html";
      ASSERT_TRUE(filer_->AddToList(r)) << filer_->Refusal();
    } else {
      AddPending("http://h/new.html");
      EXPECT_EQ(Check().section, "News");
      EXPECT_EQ(List("Rejected")->Count(), 0);
    }
    Reload();
    TContentSection* news = List("News");
    ASSERT_EQ(news->Count(), TLinkFiler::MaxChannelItems);
    EXPECT_EQ(news->GetLink(1), "http://h/old27.html");
    EXPECT_EQ(dropped ? news->GetLocalFileName(50) : news->GetLink(50),
              dropped ? dir_ + "\\page.html" : "http://h/new.html");
    ASSERT_EQ(List("Deleted")->Count(), TLinkFiler::MaxDeletedItems);
    EXPECT_EQ(List("Deleted")->GetLink(20), "http://h/old26.html");
    EXPECT_EQ(List("Pending")->Count(), 0);
  }
}

TEST_F(LinkFiling, AnAcceptedLinkWhoseChannelCannotBeReadOrWrittenNowStaysPending) {
  // Music's file held by another program: unreadable when Music was read
  // again, or readable but not to be replaced.
  for (bool readable : {false, true}) {
    SCOPED_TRACE(readable ? "not writable" : "not readable");
    SetUp();
    list_->doNotSave = 1;  // the file is written behind its back
    CreateDirectoryA("data\\Music", nullptr);
    WriteText("data\\Music\\Music.inx",
              "[Entry List]\r\nnumberEntries=1\r\n[1]\r\nlink=http://h/old.mp3\r\n");
    AddPending("http://h/song.mp3");
    HANDLE held = CreateFileA("data\\Music\\Music.inx", GENERIC_READ,
                              readable ? FILE_SHARE_READ : 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    Reload();
    TLinkFiler::TReplyResult result = Check();
    EXPECT_TRUE(result.kept);
    EXPECT_TRUE(result.section.empty());
    EXPECT_TRUE(filer_->RefusedForNow());
    EXPECT_EQ(filer_->Refusal(), readable ? "Unable to write to " + List("Music")->FilePath()
                                          : "the list could not be read now");
    EXPECT_EQ(List("Pending")->Count(), 1);
    EXPECT_EQ(List("Rejected")->Count(), 0);
    EXPECT_EQ(List("Music")->Count(), readable ? 1 : 0);
    CloseHandle(held);
    // On disk too: it waits in Pending, and Music is as it was.
    Reload();
    EXPECT_EQ(List("Pending")->Count(), 1);
    EXPECT_EQ(List("Music")->Count(), 1);
    // Checked again once the file is free, it is filed.
    EXPECT_EQ(Check().section, "Music");
    Reload();
    EXPECT_EQ(List("Pending")->Count(), 0);
    ASSERT_EQ(List("Music")->Count(), 2);
    EXPECT_EQ(List("Music")->GetLink(2), "http://h/song.mp3");
  }
}

TEST_F(LinkFiling, NextCheckClosesAStuckAuthorizeWindowWhoseProgramWritesNoReply) {
  WriteText("Ostrevar.inx", "[Mode]\r\nmode=slow\r\ndelayMs=600000\r\n");
  AddPending("http://h/stuck.mp3");
  std::string request = dir_ + "\\CheckAuth.inx";
  ASSERT_TRUE(filer_->WriteCheckRequest(request, ""));
  FinishedWindow w;
  auto first = std::make_unique<TAuthThread>(
      w.hwnd, kFinished, "\"" + BinDir() + "Ostrevar.exe\" \"" + request + "\"");
  first->Start();
  ASSERT_TRUE(PumpUntil([] { return FindWindowA(nullptr, "Authorize") != nullptr; }, 30000));
  // A form that goes stops waiting at once and is told nothing.
  first.reset();
  EXPECT_EQ(FinishedWindow::Count(), 0);
  ASSERT_NE(FindWindowA(nullptr, "Authorize"), nullptr);
  // The next check closes the left-over window before it starts.
  WriteText("Ostrevar.inx", "[Mode]\r\nmode=refuse\r\n");
  TLinkFiler::TReplyResult result = Check();
  EXPECT_EQ(result.section, "Rejected");
  EXPECT_TRUE(PumpUntil([] { return FindWindowA(nullptr, "Authorize") == nullptr; }, 30000));
}
