// The main window's drop target: what it takes from file lists, links,
// text and internet shortcuts, dragged onto a real window by the system's
// drag-and-drop loop, and the parsing of the dropped blocks.
#include <gtest/gtest.h>

#include "../forms/Pump.h"
#include "Application.h"
#include "DragSource.h"
#include "Forms.h"
#include "TezDropFileTarget.h"

namespace {

class TargetForm : public TForm {
 public:
  explicit TargetForm(TComponent* owner) : TForm(owner, "LinksDropTestForm") { FormCreated(); }
};

// What the OnDrop handler saw during one drag; Drag replaces it with a fresh value first, so the
// counts start at zero for each drag.
struct Dropped {
  int drops = 0, kind = 0;
  TDragType type = dtCopy;
  std::vector<std::string> files;
  std::string link;
};

class DropOnWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = std::make_unique<TargetForm>(nullptr);
    form_->SetName("TargetForm");
    form_->SetBounds(100, 100, 200, 150);
    form_->Show();
    target_ = std::make_unique<TTezDropFileTarget>(nullptr);
    // OnDrop reads the target's data, so every check here runs through the drop itself.
    target_->GetDataOnEnter = false;
    // The handler copies DropKind, Files and Link into got_ as they are at the moment of the drop,
    // so each test checks what that one drop left.
    target_->OnDrop = [this](TObject*, TDragType type, POINTL) {
      ++got_.drops;
      got_.kind = target_->DropKind;
      got_.type = type;
      for (int i = 0; i < target_->Files.Count(); ++i) got_.files.push_back(target_->Files.Strings(i));
      got_.link = target_->Link;
    };
    target_->Register(form_.get());
    // The drags go to the point where the form shows.
    ASSERT_TRUE(PumpUntil([this] {
      // The point 200,170 lies inside the form's bounds (x 100 to 300, y 100 to 250), so a drag
      // released there lands on the form or on one of its child windows.
      HWND at = WindowFromPoint(POINT{200, 170});
      return at == form_->Handle() || IsChild(form_->Handle(), at);
    })) << "the form does not show under the point of the drags";
  }
  // The target is released first, while the form it was registered on still exists.
  void TearDown() override {
    target_.reset();
    form_.reset();
  }
  // Runs the system drag loop to the form's point and returns the effect the target reported at
  // the drop. The messages pumped after it let the handler's work finish before the checks.
  DWORD Drag(TestDataObject& data) {
    got_ = Dropped();
    DWORD effect = DragTo(&data, POINT{200, 170});
    Application->ProcessMessages();  // what the drop left queued
    return effect;
  }
  std::unique_ptr<TargetForm> form_;
  std::unique_ptr<TTezDropFileTarget> target_;
  Dropped got_;
};

// Registering the same name returns the same format id each time, so the data built here and the
// target's lookups agree.
UINT Cf(const char* name) { return RegisterClipboardFormatA(name); }

}  // namespace

// A file block has a 20-byte header ahead of its names, each name ends with a terminator, and a
// further terminator closes the list.
TEST(DropData, FileBlocksAreReadWithinTheirSize) {
  struct Case {
    std::string block;
    std::vector<std::string> names;
  } cases[] = {
      {DropFilesBlock({"c:\\a.mp3", "c:\\b c.html"}, false), {"c:\\a.mp3", "c:\\b c.html"}},
      {DropFilesBlock({"c:\\wide.mp3"}, true), {"c:\\wide.mp3"}},
      {DropFilesBlock({}, false), {}},
      // Cut short: a name without its terminator is not taken.
      {DropFilesBlock({"c:\\a.mp3", "c:\\long.mp3"}, false).substr(0, 20 + 10 + 5), {"c:\\a.mp3"}},
      {DropFilesBlock({"c:\\w.mp3"}, true).substr(0, 27), {}},
      {std::string("\xff\xff\x00\x00", 4) + std::string(16, '\0'), {}},  // offset past the end
      {std::string(8, '\0'), {}},                                        // no header
  };
  for (const Case& c : cases) {
    TStringList names;
    ParseDropFiles(c.block.data(), c.block.size(), names);
    // The block size is printed on failure, so a failing case can be told apart from the others.
    ASSERT_EQ(names.Count(), static_cast<int>(c.names.size())) << c.block.size();
    for (size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(names.Strings(static_cast<int>(i)), c.names[i]);
  }
}

TEST(DropData, ShortcutTextYieldsItsLink) {
  // The link is cut at 250 characters, so this 309-character URL yields only its first 250.
  std::string longUrl = "http://h/" + std::string(300, 'a');
  struct Case {
    std::string text, link;
  } cases[] = {
      {"[InternetShortcut]\r\nURL=http://h/a.mp3\r\n", "http://h/a.mp3"},
      {"[InternetShortcut]\nURL=http://h/b.mp3\n", "http://h/b.mp3"},
      {"[InternetShortcut]\r\nIconIndex=1\r\nURL=http://h/c.html", "http://h/c.html"},
      {"[InternetShortcut]\r\nURL=" + longUrl, longUrl.substr(0, 250)},
      {"[Other]\r\nURL=http://h/d", ""},
      {"[InternetShortcut]\r\n[Other]\r\nURL=http://h/e", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ShortcutLink(c.text), c.link) << c.text;
}

TEST_F(DropOnWindow, FilesLinksTextAndShortcutsAreTaken) {
  TestDataObject files;
  files.Add(CF_HDROP, DropFilesBlock({"c:\\x\\one.mp3", "c:\\x\\two.html"}, true));
  files.Add(CF_TEXT, std::string("ignored") + '\0');
  // When a file list is present it is used, and the text in the same data is left unread.
  EXPECT_EQ(Drag(files), static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_EQ(got_.drops, 1);
  EXPECT_EQ(got_.kind, 1);
  EXPECT_EQ(got_.files, (std::vector<std::string>{"c:\\x\\one.mp3", "c:\\x\\two.html"}));

  TestDataObject url;
  // The URL format takes precedence over text, and its value is read only up to the first
  // terminator, so the trailing junk is dropped.
  url.Add(Cf("UniformResourceLocator"), std::string("http://h/page.html") + '\0' + "junk");
  url.Add(CF_TEXT, std::string("text wins not") + '\0');
  EXPECT_EQ(Drag(url), static_cast<DWORD>(DROPEFFECT_LINK));
  EXPECT_EQ(got_.kind, 2);
  EXPECT_EQ(got_.type, dtLink);
  EXPECT_EQ(got_.link, "http://h/page.html");

  // Text without a terminator is read within its block.
  TestDataObject text;
  text.Add(CF_TEXT, "any words at all");
  EXPECT_EQ(Drag(text), static_cast<DWORD>(DROPEFFECT_LINK));
  EXPECT_EQ(got_.link, "any words at all");

  TestDataObject shortcut;
  // A shortcut arrives as a group descriptor together with the file's contents, and the link comes
  // from the URL line of those contents.
  shortcut.Add(Cf("FileGroupDescriptor"), std::string(4, '\0'));
  shortcut.Add(Cf("FileContents"), "[InternetShortcut]\r\nURL=http://h/short.mp3\r\n");
  EXPECT_EQ(Drag(shortcut), static_cast<DWORD>(DROPEFFECT_LINK));
  EXPECT_EQ(got_.link, "http://h/short.mp3");

  // A file drag after a link drag gets the window's own drag types back.
  EXPECT_EQ(Drag(files), static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_EQ(got_.kind, 1);

  // With Shift held the files are still copied: a source told "move"
  // would delete them, and their items would name files that are gone.
  const DWORD offered = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
  // The IDropTarget methods are called directly here so that the key state can carry MK_SHIFT.
  IDropTarget* target = target_.get();
  POINTL at = {200, 170};
  DWORD effect = offered;
  EXPECT_EQ(target->DragEnter(&files, MK_SHIFT, at, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  effect = offered;
  EXPECT_EQ(target->DragOver(MK_SHIFT, at, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  got_ = Dropped();
  effect = offered;
  EXPECT_EQ(target->Drop(&files, MK_SHIFT, at, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_EQ(got_.drops, 1);
  EXPECT_EQ(got_.type, dtCopy);
}

TEST_F(DropOnWindow, UnusableOrFailingDataIsNoDrop) {
  TestDataObject bitmap;
  bitmap.Add(CF_BITMAP, "xx");
  // A bitmap offers no format the target reads, so the drag is refused and OnDrop never runs.
  EXPECT_EQ(Drag(bitmap), static_cast<DWORD>(DROPEFFECT_NONE));
  EXPECT_EQ(got_.drops, 0);

  TestDataObject failing;
  // Both formats on offer are added with their last argument set to true, so the target never gets
  // their data and the drag yields no drop.
  failing.Add(Cf("UniformResourceLocator"), "", true);
  failing.Add(CF_TEXT, "", true);
  EXPECT_EQ(Drag(failing), static_cast<DWORD>(DROPEFFECT_NONE));
  EXPECT_EQ(got_.drops, 0);

  TestDataObject noNames;
  noNames.Add(CF_HDROP, DropFilesBlock({}, false));
  // An empty file list brings no drop call; the effect is not checked here.
  Drag(noNames);
  EXPECT_EQ(got_.drops, 0);
}
