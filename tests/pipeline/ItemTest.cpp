// The item record in real .inx files through the settings store.
#include <gtest/gtest.h>

#include <cstdio>

#include "DataItem.h"
#include "PipeTestSupport.h"

namespace {

// Fixture for items kept in .inx files written by the test and read back through the same settings
// store.
class Item : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test reads and writes through the store, so a missing library stops each test here.
    ASSERT_TRUE(TestIni().GetDllLoadState()) << "TezIniManager.dll must lie beside the test";
    // Folder handed to Init below as the item's temp path; if it already exists it is left as is.
    CreateDirectoryA("temp", nullptr);
  }

  // An item of section number in file, as the Recorder sets it up.
  void Setup(CDataItem& item, const char* file, long number, const char* channel = "News",
             HWND window = nullptr) {
    // No operator or player maps are given, so these items only read, write and show their record;
    // nothing here builds a chain.
    item.Init(number, 3, channel, file, "TezParam.inx", "temp\\", 0, window, nullptr, nullptr,
              "wav", 1, nullptr);
  }

  // Reads a key straight from the file, not through the item, so a test sees what was really
  // written; an absent key reads as empty, which the checks below rely on.
  std::string Key(const char* file, const char* section, const char* key) {
    return TestIni().GetString(file, section, key);
  }
};

}  // namespace

TEST_F(Item, LoadAppliesTheReadRules) {
  WriteTextFile("Load.inx",
                "[1]\r\nrequestId=77\r\ncreationTime=1000\r\nlink=http://h/a.mp3\r\n"
                "startDownload=1\r\nfinishDownload=2\r\nlengthBytes=300\r\n"
                "localFileName=C:\\a.mp3\r\nstartPlay=4\r\nfinishPlay=5\r\nlengthSeconds=6\r\n"
                "itemStatus=0\r\ntype=\r\nfileCreatedByBrindale=1\r\nnumberTempFiles=2\r\n"
                "numberPlayableTempFiles=1\r\ntempFile1=t1\r\ntempFile2=t2\r\n"
                "previewFileName=p.gif\r\npreviewFileType=gif\r\nerrorHint=old\r\n"
                "description=Morning news\r\nselectedItem=1\r\nextension=MP3\r\n"
                "currentExtension=WAV\r\n"
                "[2]\r\nitemStatus=3\r\nrecStatus=6\r\ntype=speech\r\nrequestId=x12\r\n");
  CDataItem item;
  Setup(item, "Load.inx", 1);
  ASSERT_EQ(item.Load(), 1);
  EXPECT_EQ(item.GetRequestId(), 77);
  EXPECT_EQ(item.GetCreationTime(), 1000);
  EXPECT_EQ(item.GetLink(), "http://h/a.mp3");
  EXPECT_EQ(item.GetLengthBytes(), 300);
  EXPECT_EQ(item.GetLocalFileName(), "C:\\a.mp3");
  EXPECT_EQ(item.GetLengthSeconds(), 6);
  EXPECT_EQ(item.GetItemStatus(), 1);  // below 2 reads as 1
  EXPECT_EQ(item.GetRecStatus(), 1);   // missing reads as 1
  EXPECT_EQ(item.GetType(), "basic");
  EXPECT_EQ(item.GetFileCreatedByBrindale(), 1);
  EXPECT_EQ(item.GetTempFiles(), (CStringList{"t1", "t2"}));
  EXPECT_EQ(item.GetNumberPlayableTempFiles(), 1);
  EXPECT_EQ(item.GetDescription(), "Morning news");
  EXPECT_EQ(item.GetSelectedItem(), 1);
  std::string text, type;
  EXPECT_EQ(item.GetExtension(text), 1);
  EXPECT_EQ(text, "WAV");  // currentExtension first, as written
  EXPECT_EQ(item.GetPreview(text, type, 0), 1);
  EXPECT_EQ(text + "|" + type, "p.gif|gif");
  item.GetErrorHint(text, 0);
  EXPECT_EQ(text, "old");

  CDataItem second;
  Setup(second, "Load.inx", 2);
  ASSERT_EQ(second.Load(), 1);
  EXPECT_EQ(second.GetItemStatus(), 3);
  EXPECT_EQ(second.GetRecStatus(), 6);
  EXPECT_EQ(second.GetType(), "speech");
  EXPECT_EQ(second.GetRequestId(), 0);  // not a number
  // With neither extension key, GetExtension returns 0 and clears the text.
  EXPECT_EQ(second.GetExtension(text), 0);
  EXPECT_EQ(text, "");

  CDataItem extension;
  WriteTextFile("Ext.inx", "[1]\r\nextension=MP3\r\n");
  Setup(extension, "Ext.inx", 1);
  ASSERT_EQ(extension.Load(), 1);
  EXPECT_EQ(extension.GetExtension(text), 1);
  // Without currentExtension the extension key is used and lowered: MP3 reads as mp3.
  EXPECT_EQ(text, "mp3");

  // A missing file or an unnamed section loads nothing and changes nothing.
  CDataItem missing;
  Setup(missing, "NoSuchFile.inx", 1);
  EXPECT_EQ(missing.Load(), 0);
  // A failed load leaves the fields at their initial values, here a request id of -1.
  EXPECT_EQ(missing.GetRequestId(), -1);
  CDataItem unnamed;
  EXPECT_EQ(unnamed.Load(), 0);
}

// A temp-file count no item has (a damaged file) reads at most 4096 keys;
// a negative one reads none.
TEST_F(Item, TempFileCountIsCutToWhatAnItemCanHave) {
  const struct {
    const char* count;
    size_t files;
  } cases[] = {{"2147483647", 4096}, {"4097", 4096}, {"4096", 4096}, {"2", 2}, {"-3", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    // Only tempFile1, tempFile2 and tempFile4096 exist, so a list of 4096 entries shows that keys
    // up to the 4096th were read.
    WriteTextFile("Count.inx", std::string("[1]\r\nnumberTempFiles=") + c.count +
                                   "\r\ntempFile1=t1\r\ntempFile2=t2\r\ntempFile4096=last\r\n");
    CDataItem item;
    Setup(item, "Count.inx", 1);
    ASSERT_EQ(item.Load(), 1);
    const CStringList& files = item.GetTempFiles();
    ASSERT_EQ(files.size(), c.files);
    if (c.files >= 2) {
      EXPECT_EQ(files.front(), "t1");
    }
    if (c.files == 4096) {
      // The last entry comes from tempFile4096, so the cut keeps the first 4096 keys rather than
      // stopping early.
      EXPECT_EQ(files.back(), "last");
    }
  }
}

TEST_F(Item, LongValuesAreReadWhole) {
  std::string longText(3000, 'd');
  WriteTextFile("Long.inx", "[1]\r\ndescription=" + longText + "\r\nlink=http://h/" +
                                longText + ".mp3\r\nitemStatus=3\r\n");
  CDataItem item;
  Setup(item, "Long.inx", 1);
  ASSERT_EQ(item.Load(), 1);
  EXPECT_EQ(item.GetDescription(), longText);
  EXPECT_EQ(item.GetLink(), "http://h/" + longText + ".mp3");
  EXPECT_EQ(item.GetItemStatus(), 3);  // the next read is not disturbed
}

TEST_F(Item, SaveWritesItsOwnKeysAndKeepsOthers) {
  WriteTextFile("Save.inx",
                "[4]\r\nforeignKey=kept\r\nselectedItem=1\r\nextension=ogg\r\n"
                "tempFile9=stale\r\n[5]\r\nrequestId=55\r\n");
  CDataItem item;
  Setup(item, "Save.inx", 4);
  ASSERT_EQ(item.Load(), 1);
  // With auto save off the setters below change only the item until Save writes everything.
  item.SetAutoSave(0);
  item.SetLocalFileName("song.mp3", 0);
  item.SetDescription("Evening, news", 0);
  // The third download value, 30, is what Save writes as lengthBytes.
  item.SetDownloadTimes(10, 20, 30);
  item.SetRecStatus(3);
  EXPECT_EQ(Key("Save.inx", "4", "localFileName"), "");  // nothing written yet
  EXPECT_EQ(item.Save(), 1);

  struct Expected {
    const char* section;
    const char* key;
    const char* value;
  } expected[] = {
      {"4", "foreignKey", "kept"},  // keys of other programs stay
      {"4", "selectedItem", "1"},   // read-only keys are not written
      {"4", "extension", "ogg"},
      {"5", "requestId", "55"},
      {"4", "localFileName", "song.mp3"},
      {"4", "description", "Evening, news"},
      {"4", "lengthBytes", "30"},
      {"4", "recStatus", "3"},
      {"4", "itemStatus", "1"},
      {"4", "type", "basic"},
      {"4", "requestId", "0"},
      {"4", "startPlay", "0"},
      {"4", "numberTempFiles", "0"},
  };
  // Values no setter gave are the ones Load settled on, such as itemStatus 1 and type basic for a
  // section without them.
  for (const Expected& e : expected)
    EXPECT_EQ(Key("Save.inx", e.section, e.key), e.value) << e.section << " " << e.key;

  // A store that cannot write reports the failure through the result.
  CDataItem unwritable;
  // NoSuchFolder is never created, so the store cannot write the file and Save returns 0.
  Setup(unwritable, "NoSuchFolder\\Save.inx", 1);
  EXPECT_EQ(unwritable.Save(), 0);
}

TEST_F(Item, SettersWriteAtOnceWithAutoSave) {
  WriteTextFile("Set.inx", "[1]\r\npreviewFileName=old.gif\r\npreviewFileType=gif\r\n");
  CDataItem item;
  Setup(item, "Set.inx", 1);
  ASSERT_EQ(item.Load(), 1);
  // Auto save is on after Load, so each setter writes its keys at once.
  item.SetRecStatus(6);
  item.SetPlayTimes(1, 2, 3);
  item.SetErrorHint("Bad URL", 0);
  // SetLocalFileName returns 1 when the key was written.
  EXPECT_EQ(item.SetLocalFileName("x.mp3", 0), 1);
  EXPECT_EQ(Key("Set.inx", "1", "recStatus"), "6");
  // SetPlayTimes writes startPlay, finishPlay and lengthSeconds; 3 is the length.
  EXPECT_EQ(Key("Set.inx", "1", "lengthSeconds"), "3");
  EXPECT_EQ(Key("Set.inx", "1", "errorHint"), "Bad URL");
  EXPECT_EQ(Key("Set.inx", "1", "localFileName"), "x.mp3");
  EXPECT_EQ(Key("Set.inx", "1", "fileCreatedByBrindale"), "0");

  // A preview needs both parts; with one missing both are removed.
  std::string file, type;
  item.SetPreview("new.gif", "", 1);
  EXPECT_EQ(item.GetPreview(file, type, 1), 0);
  // No previewFile text remains anywhere in the file, so both previewFileName and previewFileType
  // were removed, not left empty.
  EXPECT_EQ(ReadTextFile("Set.inx").find("previewFile"), std::string::npos);

  item.SetAutoSave(0);
  item.SetRecStatus(2);
  // With auto save off the file name is not written and the setter returns 0, while recStatus
  // stays at the 6 written before.
  EXPECT_EQ(item.SetLocalFileName("y.mp3", 0), 0);
  EXPECT_EQ(item.SetCurrentExtension("ogg"), 1);  // always written
  EXPECT_EQ(Key("Set.inx", "1", "recStatus"), "6");
  EXPECT_EQ(Key("Set.inx", "1", "localFileName"), "x.mp3");
  EXPECT_EQ(Key("Set.inx", "1", "currentExtension"), "ogg");
  // The last argument 1 writes the description even with auto save off.
  item.SetDescription("Written on request", 1);
  EXPECT_EQ(Key("Set.inx", "1", "description"), "Written on request");
}

TEST_F(Item, KeysWrittenOneByOneAreTracedToTheReportWindow) {
  WriteTextFile("Trace.inx", "[1]\r\nlink=http://host/a.mp3\r\n");
  CReportWindow window("PipelineTrace");
  CDataItem item;
  Setup(item, "Trace.inx", 1, "News", window.Handle());
  ASSERT_EQ(item.Load(), 1);
  item.SetRecStatus(6);
  item.SetErrorHint("Bad URL", 1);
  item.SetPlayTimes(1, 2, 3);
  // One trace line per key, in the order written; SetPlayTimes gives three lines.
  EXPECT_EQ(window.TakeReports(),
            "\t\t Item : recStatus=6\n\t\t Item : errorHint=Bad URL\n"
            "\t\t Item : startPlay=1\n\t\t Item : finishPlay=2\n\t\t Item : lengthSeconds=3");
  // A whole save is not traced key by key.
  EXPECT_EQ(item.Save(), 1);
  EXPECT_EQ(window.TakeReports(), "");
}

// Order of choice, as the cases show: description, then the link after its last slash, then the
// local file name after its last separator, then the channel and number, or a fixed prefix and the
// number with no channel; a description is cut after its last slash too.
TEST_F(Item, DisplayNameTable) {
  struct Case {
    long number;
    const char* keys;
    const char* channel;
    const char* expected;
  } cases[] = {
      {1, "description=Morning news\r\nlink=http://h/a.mp3\r\n", "News", "Morning news"},
      {2, "link=http://host/dir/show.mp3\r\nlocalFileName=c:\\a.mp3\r\n", "News", "show.mp3"},
      {3, "localFileName=C:\\music\\song.mp3\r\n", "News", "song.mp3"},
      {4, "localFileName=/song.mp3\r\n", "News", "/song.mp3"},  // separator at the start
      {12, "", "News", "News 12"},
      {13, "", "", "Brindale item 13"},
      {14, "description=a/b\r\n", "", "b"},
  };
  std::string text;
  for (const Case& c : cases)
    text += "[" + std::to_string(c.number) + "]\r\nforeign=1\r\n" + c.keys;
  WriteTextFile("Names.inx", text);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    CDataItem item;
    Setup(item, "Names.inx", c.number, c.channel);
    ASSERT_EQ(item.Load(), 1);
    std::string name;
    item.GetDisplayName(name);
    EXPECT_EQ(name, c.expected);
  }
}

TEST(ItemValues, JoinReplaceRemoveAndLogLine) {
  CReportWindow window("PipelineItemValues");
  CDataItem item;
  item.Init(1, 1, "", "", "", "", 0, window.Handle(), nullptr, nullptr, "", 0, nullptr);
  std::string value;
  EXPECT_EQ(item.GetValue("genre", value), 0);
  item.SetValue("genre", "jazz", 0);
  item.SetValue("genre", "blues", 0);
  EXPECT_EQ(item.GetValue("genre", value), 1);
  // With the last argument 0 a second value joins the first with &; with 1 it replaces the whole
  // value.
  EXPECT_EQ(value, "jazz&blues");
  item.SetValue("genre", "rock", 1);
  EXPECT_EQ(item.GetValue("genre", value), 1);
  EXPECT_EQ(value, "rock");
  // "a" and "r" share bucket 12 (the later first), "b" is in 13.
  item.SetValue("b", "2", 1);
  item.SetValue("a", "1", 1);
  item.SetValue("r", "3", 1);
  item.RemoveValue("genre");
  EXPECT_EQ(item.GetValue("genre", value), 0);

  item.SetErrorHint("File not found.", 0);
  item.SetDownloadTimes(10, 20, 300);
  item.SetLocalFileName("c:\\a.mp3", 0);
  FILE* log = fopen("item.log", "wb+");
  ASSERT_NE(log, nullptr);
  fputs("head\r\n", log);
  // The position is moved back to the start, yet head survives and the line follows it, so
  // WriteLog writes at the end of the file.
  fseek(log, 0, SEEK_SET);
  item.WriteLog(log, "user7", "cassette");
  fclose(log);
  // The fields include the download values 10, 20 and 300 and the file name; the values end the
  // line as name?value pairs joined by #, in bucket order r, a, b.
  EXPECT_EQ(ReadTextFile("item.log"),
            "head\r\nuser7,-1,-1,,10,20,300,c:\\a.mp3,-1,-1,-1,cassette,1,File not found.,"
            "r?3#a?1#b?2\r\n");

  // A file that cannot be written: reported, nothing else happens.
  FILE* readOnly = fopen("item.log", "rb");
  ASSERT_NE(readOnly, nullptr);
  // Writing to a file opened only for reading fails and is reported as a line starting with Log
  // error : .
  item.WriteLog(readOnly, "user7", "cassette");
  fclose(readOnly);
  EXPECT_EQ(window.TakeReports().rfind("Log error : ", 0), 0u);
  item.WriteLog(nullptr, "user7", "cassette");
  // A null file writes and reports nothing.
  EXPECT_EQ(window.TakeReports(), "");
}

// Texts from outside (a server's refusal, a file name, a value) cannot
// split the log line or shift its fields.
TEST(ItemValues, LogLineKeepsItsFieldsWhateverTheTexts) {
  CDataItem item;
  item.Init(1, 1, "", "", "", "", 0, nullptr, nullptr, nullptr, "", 0, nullptr);
  // CR, LF and other control characters are dropped and commas become %2C: this hint ends up as
  // 550 No%2Csuchfile.
  item.SetErrorHint("550 No,\rsuch\r\nfile\x07", 0);
  item.SetLocalFileName("c:\\a,b.mp3", 0);
  // Inside the values field # and ? are encoded too, as %23 and %3F, so x#y and 1?2,3 cannot be
  // taken for separators.
  item.SetValue("x#y", "1?2,3", 1);
  FILE* log = fopen("fields.log", "wb+");
  ASSERT_NE(log, nullptr);
  // The user and device texts get the same treatment: us,er becomes us%2Cer and the line break in
  // cassette is dropped.
  item.WriteLog(log, "us,er", "cas\r\nsette");
  fclose(log);
  EXPECT_EQ(ReadTextFile("fields.log"),
            "us%2Cer,-1,-1,,-1,-1,-1,c:\\a%2Cb.mp3,-1,-1,-1,cassette,1,550 No%2Csuchfile,"
            "x%23y?1%3F2%2C3\r\n");
}
