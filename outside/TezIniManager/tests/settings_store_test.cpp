// The settings store as its callers see it: entries bound by name from the
// real DLL, files read back as plain text, a second process sharing values
// and queues.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "StoreBinding.h"

namespace {

StoreBinding& Store() {
  static StoreBinding store;
  return store;
}

std::string Slurp(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Spit(const char* path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string Get(const char* file, const char* section, const char* key, int size = 256) {
  std::vector<char> buf(size + 8, 'X');
  int n = Store().GetString(section, key, nullptr, buf.data(), size, file);
  EXPECT_EQ(n, static_cast<int>(strlen(buf.data())));
  return buf.data();
}

std::vector<std::string> List(const char* file, const char* section) {
  char buf[256];
  Store().GetString(section, nullptr, nullptr, buf, sizeof buf, file);
  std::vector<std::string> names;
  for (const char* p = buf; *p; p += strlen(p) + 1) names.push_back(p);
  return names;
}

// Runs the peer program and returns its exit code.
DWORD RunPeer(const std::string& args, DWORD waitMs = 60000, HANDLE* process = nullptr) {
  std::string cmd = "store_peer.exe " + args;
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string dir(exe);
  dir.resize(dir.find_last_of('\\') + 1);
  std::string path = dir + "store_peer.exe";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  std::vector<char> line(cmd.begin(), cmd.end());
  line.push_back('\0');
  if (!CreateProcessA(path.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &si, &pi))
    return 999;
  CloseHandle(pi.hThread);
  if (process) {
    *process = pi.hProcess;
    return 0;
  }
  WaitForSingleObject(pi.hProcess, waitMs);
  DWORD code = 998;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  return code;
}

TEST(SettingsStore, EveryEntryIsBoundByName) {
  ASSERT_NE(Store().module, nullptr);
  EXPECT_NE(Store().GetString, nullptr);
  EXPECT_NE(Store().WriteString, nullptr);
  EXPECT_NE(Store().ReloadFile, nullptr);
  EXPECT_NE(Store().GetSection, nullptr);
  EXPECT_NE(Store().WriteFile, nullptr);
  EXPECT_NE(Store().CreateNewMail, nullptr);
  EXPECT_NE(Store().SendMail, nullptr);
  EXPECT_NE(Store().GetMail, nullptr);
  EXPECT_NE(Store().GetMailCount, nullptr);
  EXPECT_NE(Store().CloseMail, nullptr);
}

TEST(SettingsStore, ValuesKeysAndSectionsStayIniText) {
  const char* f = "values.inx";
  DeleteFileA(f);
  EXPECT_EQ(Get(f, "Folders", "data"), "");  // missing file reads as nothing
  ASSERT_EQ(Store().WriteString("Folders", "data", "C:\\Brindale\\Data", f), 1);
  ASSERT_EQ(Store().WriteString("Folders", "temp", "tmp", f), 1);
  ASSERT_EQ(Store().WriteString("Recorder", "media", "5", f), 1);
  ASSERT_EQ(Store().WriteString("folders", "DATA", "D:\\x", f), 1);  // names ignore case
  EXPECT_EQ(Slurp(f), "[Folders]\r\ndata=D:\\x\r\ntemp=tmp\r\n\r\n[Recorder]\r\nmedia=5\r\n");
  EXPECT_EQ(Get(f, "FOLDERS", "Data"), "D:\\x");

  EXPECT_EQ(List(f, "Folders"), (std::vector<std::string>{"data", "temp"}));
  char sections[64];
  Store().GetString(nullptr, nullptr, nullptr, sections, sizeof sections, f);
  EXPECT_STREQ(sections, "Folders");
  EXPECT_STREQ(sections + strlen(sections) + 1, "Recorder");

  ASSERT_EQ(Store().WriteString("Folders", "temp", nullptr, f), 1);  // null value removes
  EXPECT_EQ(List(f, "Folders"), (std::vector<std::string>{"data"}));
  ASSERT_EQ(Store().WriteString("Folders", nullptr, nullptr, f), 1);  // null key erases
  EXPECT_EQ(Get(f, "Folders", "data"), "");
  EXPECT_EQ(Get(f, "Recorder", "media"), "5");
  EXPECT_EQ(Store().ReloadFile(f), 1);
}

TEST(SettingsStore, ForeignTextIsReadAndKept) {
  const char* f = "foreign.inx";
  Spit(f, "; written by hand\n[A]\n  key one  =  spaced value  \nother=1\n\n[B]\nx=2\n");
  EXPECT_EQ(Get(f, "A", "key one"), "spaced value");
  ASSERT_EQ(Store().WriteString("A", "new", "3", f), 1);
  EXPECT_EQ(Slurp(f),
            "; written by hand\r\n[A]\r\n  key one  =  spaced value  \r\nother=1\r\nnew=3\r\n\r\n"
            "[B]\r\nx=2\r\n");
}

TEST(SettingsStore, LongValuesAreCutNeverOverflow) {
  const char* f = "long.inx";
  DeleteFileA(f);
  std::string big(1000, 'v');
  ASSERT_EQ(Store().WriteString("S", "k", big.c_str(), f), 1);
  EXPECT_EQ(Get(f, "S", "k", 256), std::string(255, 'v'));
  EXPECT_EQ(Get(f, "S", "k", 1), "");
  // A key list cut to whole names still ends with an empty name.
  for (int i = 0; i < 40; ++i)
    Store().WriteString("L", ("key" + std::to_string(i)).c_str(), "1", f);
  char buf[20];
  memset(buf, 'X', sizeof buf);
  int n = Store().GetString("L", nullptr, nullptr, buf, sizeof buf, f);
  EXPECT_LE(n, 18);
  EXPECT_EQ(buf[n], '\0');
  EXPECT_EQ(buf[n + 1], '\0');
  EXPECT_STREQ(buf, "key0");
}

TEST(SettingsStore, TextThatWouldBreakTheFileIsRefused) {
  const char* f = "refused.inx";
  DeleteFileA(f);
  ASSERT_EQ(Store().WriteString("S", "k", "kept", f), 1);
  struct Case { const char* section; const char* key; const char* value; } cases[] = {
      {"S", "k", "two\r\nlines"}, {"S", "a=b", "1"}, {"S]", "k", "1"},
      {"S", "[x", "1"},           {"", "k", "1"},    {nullptr, "k", "1"},
  };
  for (const Case& c : cases) EXPECT_EQ(Store().WriteString(c.section, c.key, c.value, f), 0);
  EXPECT_EQ(Store().WriteString("S", "k", "1", nullptr), 0);
  EXPECT_EQ(Slurp(f), "[S]\r\nk=kept\r\n");
}

// Strings, each NUL terminated, then an empty one.
std::string NulList(const std::vector<std::string>& lines) {
  std::string list;
  for (const std::string& l : lines) list += l + '\0';
  return list + '\0';
}

std::vector<std::string> Section(const char* file, const char* section, int* result = nullptr) {
  std::vector<char> buf(4096, 'X');
  int n = Store().GetSection(section, buf.data(), static_cast<int>(buf.size()), file);
  if (result) *result = n;
  std::vector<std::string> lines;
  for (const char* p = buf.data(); *p; p += strlen(p) + 1) lines.push_back(p);
  return lines;
}

// A handle that lets no other program read the file, as a backup or a
// virus scanner may hold it.
HANDLE HoldExclusively(const char* file) {
  return CreateFileA(file, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

TEST(SettingsStore, WholeSectionsAreReadAndAWholeFileIsWrittenAtOnce) {
  const char* f = "whole.inx";
  DeleteFileA(f);
  ASSERT_EQ(Store().WriteString("Old", "gone", "1", f), 1);
  std::string longLink = "http://a/" + std::string(600, 'q');
  std::string list = NulList({"[Entry List]", "numberEntries=2", "[1]", "link=" + longLink,
                              "description=First", "[Empty]", "[2]", "k=v"});
  ASSERT_EQ(Store().WriteFile(list.c_str(), f), 1);
  EXPECT_EQ(Slurp(f), "[Entry List]\r\nnumberEntries=2\r\n\r\n[1]\r\nlink=" + longLink +
                          "\r\ndescription=First\r\n\r\n[2]\r\nk=v\r\n");
  int need = 0;
  EXPECT_EQ(Section(f, "1", &need),
            (std::vector<std::string>{"link=" + longLink, "description=First"}));
  EXPECT_EQ(need, static_cast<int>(5 + longLink.size() + 1 + 17 + 1 + 1));
  // Too small a buffer holds an empty list, and the answer says how much is needed.
  char small[16];
  memset(small, 'X', sizeof small);
  EXPECT_EQ(Store().GetSection("1", small, sizeof small, f), need);
  EXPECT_EQ(small[0], '\0');
  // Missing sections and files read as empty lists; a key read once, as a value is.
  EXPECT_EQ(Section(f, "Old", &need), std::vector<std::string>{});
  EXPECT_EQ(need, 1);
  DeleteFileA("nofile.inx");
  EXPECT_EQ(Section("nofile.inx", "S", &need), std::vector<std::string>{});
  EXPECT_EQ(need, 1);
  Spit("twice.inx", "[D]\nk = 1 \nK=2\nother=3\n");
  EXPECT_EQ(Section("twice.inx", "d"), (std::vector<std::string>{"k=1", "other=3"}));

  // A list with a line that would break the file writes nothing.
  const std::vector<std::vector<std::string>> refused = {
      {"k=v"}, {"[S]", "novalue"}, {"[S]", "a]b=1"}, {"[]", "k=v"}, {"[S", "k=v"},
      {"[S]", "=v"}, {"[;S]", "k=v"}};
  std::string before = Slurp(f);
  for (const auto& lines : refused) {
    SCOPED_TRACE(lines.back());
    EXPECT_EQ(Store().WriteFile(NulList(lines).c_str(), f), 0);
  }
  EXPECT_EQ(Slurp(f), before);
  EXPECT_EQ(Store().WriteFile(nullptr, f), 0);
  EXPECT_EQ(Store().WriteFile(list.c_str(), nullptr), 0);
}

TEST(SettingsStore, AFileThatCannotBeReadIsNotAMissingOne) {
  const char* f = "held.inx";
  Spit(f, "[S]\r\nk=kept\r\n");
  HANDLE held = HoldExclusively(f);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  int result = 0;
  EXPECT_EQ(Section(f, "S", &result), std::vector<std::string>{});
  EXPECT_EQ(result, -1);
  char buf[32];
  EXPECT_EQ(Store().GetString("S", "k", "dflt", buf, sizeof buf, f), 4);  // the default, as before
  EXPECT_STREQ(buf, "dflt");
  EXPECT_EQ(Store().WriteString("S", "k", "new", f), 0);
  EXPECT_EQ(Store().WriteFile(NulList({"[S]", "k=new"}).c_str(), f), 0);
  CloseHandle(held);
  EXPECT_EQ(Slurp(f), "[S]\r\nk=kept\r\n");
  EXPECT_EQ(Section(f, "S", &result), std::vector<std::string>{"k=kept"});
  EXPECT_EQ(result, 8);
}

TEST(SettingsStore, AFileChangedOutsideTheStoreIsReadAsItNowIs) {
  const char* f = "outside.inx";
  DeleteFileA(f);
  ASSERT_EQ(Store().WriteString("S", "k", "store", f), 1);
  EXPECT_EQ(Get(f, "S", "k"), "store");
  Spit(f, "[S]\r\nk=editor's value\r\n");
  EXPECT_EQ(Get(f, "S", "k"), "editor's value");
  DeleteFileA(f);
  EXPECT_EQ(Get(f, "S", "k"), "");
  Spit(f, "[S]\r\nk=installed\r\n");
  EXPECT_EQ(Get(f, "S", "k"), "installed");
  ASSERT_EQ(Store().WriteString("S", "other", "1", f), 1);
  EXPECT_EQ(Slurp(f), "[S]\r\nk=installed\r\nother=1\r\n");
}

// Puts the file's times back as they were before a change, so that to the
// file system the change falls in the same tick; the size must have stayed.
void PutTimesBack(const char* f, const WIN32_FILE_ATTRIBUTE_DATA& before) {
  HANDLE h = CreateFileA(f, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  SetFileTime(h, &before.ftCreationTime, nullptr, &before.ftLastWriteTime);
  CloseHandle(h);
  WIN32_FILE_ATTRIBUTE_DATA after;
  ASSERT_TRUE(GetFileAttributesExA(f, GetFileExInfoStandard, &after));
  EXPECT_EQ(CompareFileTime(&before.ftLastWriteTime, &after.ftLastWriteTime), 0);
  ASSERT_EQ(after.nFileSizeLow, before.nFileSizeLow);
}

// Another process's write is seen even where the file system would not
// tell: a value of the same length, the file's times put back as they were.
TEST(SettingsStore, AWriteOfAnotherProcessIsSeenWhenTheFileTimesStay) {
  const char* f = "sametime.inx";
  DeleteFileA(f);
  ASSERT_EQ(Store().WriteString("Recorder", "runKind", "run0", f), 1);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(Get(f, "Recorder", "runKind"), "run" + std::to_string(i - 1));
    WIN32_FILE_ATTRIBUTE_DATA before;
    ASSERT_TRUE(GetFileAttributesExA(f, GetFileExInfoStandard, &before));
    std::string v = "run" + std::to_string(i);
    ASSERT_EQ(RunPeer(std::string("write ") + f + " Recorder runKind " + v), 0u);
    ASSERT_NO_FATAL_FAILURE(PutTimesBack(f, before));
    EXPECT_EQ(Get(f, "Recorder", "runKind"), v);
  }
}

TEST(SettingsStore, AValueWrittenByOneProcessIsReadByAnotherRightAfter) {
  const char* f = "shared.inx";
  DeleteFileA(f);
  for (int i = 0; i < 5; ++i) {
    std::string v = "run" + std::to_string(i);
    ASSERT_EQ(RunPeer(std::string("write ") + f + " Recorder runKind " + v), 0u) << "peer failed";
    EXPECT_EQ(Get(f, "Recorder", "runKind"), v);
  }
}

TEST(SettingsStore, TwoWritersAtOnceLoseNothing) {
  const char* f = "contended.inx";
  DeleteFileA(f);
  HANDLE a, b;
  ASSERT_EQ(RunPeer(std::string("hammer ") + f + " S a 150", 0, &a), 0u);
  ASSERT_EQ(RunPeer(std::string("hammer ") + f + " S b 150", 0, &b), 0u);
  HANDLE both[] = {a, b};
  WaitForMultipleObjects(2, both, TRUE, 60000);
  for (HANDLE h : both) {
    DWORD code = 1;
    GetExitCodeProcess(h, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(h);
  }
  for (int i = 0; i < 150; ++i) {
    EXPECT_EQ(Get(f, "S", ("a" + std::to_string(i)).c_str()), "v" + std::to_string(i));
    EXPECT_EQ(Get(f, "S", ("b" + std::to_string(i)).c_str()), "v" + std::to_string(i));
  }
}

TEST(SettingsStore, AWriterKilledMidWriteLeavesAWholeFile) {
  const char* f = "killed.inx";
  DeleteFileA(f);
  Store().WriteString("Keep", "this", "1", f);
  HANDLE p;
  ASSERT_EQ(RunPeer(std::string("forever ") + f + " S", 0, &p), 0u);
  // Killed once it is writing.
  const DWORD start = GetTickCount();
  while (Get(f, "S", "k1").empty() && GetTickCount() - start < 60000) Sleep(10);
  EXPECT_FALSE(Get(f, "S", "k1").empty()) << "the writer wrote nothing in 60 s";
  TerminateProcess(p, 9);
  WaitForSingleObject(p, 5000);
  CloseHandle(p);
  // Whatever got in is a run k0..kN-1 with nothing torn, and the lock the
  // dead writer may have held is taken over.
  EXPECT_EQ(Get(f, "Keep", "this"), "1");
  int n = 0;
  while (!Get(f, "S", ("k" + std::to_string(n)).c_str()).empty()) ++n;
  EXPECT_GT(n, 0);
  EXPECT_EQ(Get(f, "S", ("k" + std::to_string(n + 1)).c_str()), "");
  ASSERT_EQ(Store().WriteString("Keep", "after", "2", f), 1);
  EXPECT_EQ(Get(f, "Keep", "after"), "2");
}

// Another program changes the file with the system's profile calls, at the
// same size and in the same file-time tick: the store's next write keeps
// that change rather than writing its own copy over it.
TEST(SettingsStore, AWriteKeepsAChangeMadeOutsideInTheSameTick) {
  char dir[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, dir);
  const std::string path = std::string(dir) + "\\profile.inx";
  const char* f = path.c_str();
  DeleteFileA(f);
  ASSERT_EQ(Store().WriteString("MediaTypes", "selected", "disk", f), 1);
  ASSERT_EQ(Get(f, "MediaTypes", "selected"), "disk");
  WIN32_FILE_ATTRIBUTE_DATA before;
  ASSERT_TRUE(GetFileAttributesExA(f, GetFileExInfoStandard, &before));
  ASSERT_TRUE(WritePrivateProfileStringA("MediaTypes", "selected", "card", f));
  ASSERT_NO_FATAL_FAILURE(PutTimesBack(f, before));
  ASSERT_EQ(Store().WriteString("Options", "saved", "1", f), 1);
  EXPECT_EQ(Get(f, "MediaTypes", "selected"), "card");
  EXPECT_EQ(Slurp(f), "[MediaTypes]\r\nselected=card\r\n\r\n[Options]\r\nsaved=1\r\n");
}

long long SizeOf(const char* file) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(file, GetFileExInfoStandard, &data)) return -1;
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The store reads files of up to 16 MiB; a write that would make one larger
// is refused and leaves the file as it was.
TEST(SettingsStore, AWriteOfAFileTooLargeToReadIsRefused) {
  const char* f = "large.inx";
  const size_t limit = 16 * 1024 * 1024;
  DeleteFileA(f);
  ASSERT_EQ(Store().WriteString("S", "k", "kept", f), 1);  // "[S]\r\nk=kept\r\n": 13 bytes
  const std::string value(limit - 13 - 6, 'v');            // "big=" value "\r\n" fills it
  ASSERT_EQ(Store().WriteString("S", "big", value.c_str(), f), 1);
  EXPECT_EQ(SizeOf(f), static_cast<long long>(limit));
  EXPECT_EQ(Store().GetSection("S", nullptr, 0, f), static_cast<int>(7 + 4 + value.size() + 2));

  // One byte more, by a key or by a whole file, and a 17 MB value.
  EXPECT_EQ(Store().WriteString("S", "k", "kept!", f), 0);
  EXPECT_EQ(Store().WriteFile(NulList({"[S]", "k=kept", "big=" + value + "v"}).c_str(), f), 0);
  const std::string huge(17 * 1024 * 1024, 'h');
  EXPECT_EQ(Store().WriteString("T", "huge", huge.c_str(), f), 0);
  EXPECT_EQ(SizeOf(f), static_cast<long long>(limit));
  EXPECT_EQ(Get(f, "S", "k"), "kept");
  EXPECT_EQ(Get(f, "T", "huge"), "");
  ASSERT_EQ(Store().WriteString("S", "big", nullptr, f), 1);
  EXPECT_EQ(Slurp(f), "[S]\r\nk=kept\r\n");
  // A whole file beyond the bound is refused the same way.
  EXPECT_EQ(Store().WriteFile(NulList({"[T]", "huge=" + huge}).c_str(), f), 0);
  EXPECT_EQ(Slurp(f), "[S]\r\nk=kept\r\n");
}

// Channel files as an editor or another program leaves them: a UTF-8 mark
// before the first section, lines ended by a lone CR, alone or mixed with
// other line ends. Each reads as it was meant, and is saved whole again.
TEST(SettingsStore, TextOtherProgramsWroteIsReadAsItWasMeant) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"marked", "\xEF\xBB\xBF[Entry List]\r\nnumberEntries=2\r\n\r\n[1]\r\nlink=http://h/a\r\n"
                 "description=News\r\n"},
      {"cr", "[Entry List]\rnumberEntries=2\r\r[1]\rlink=http://h/a\rdescription=News\r"},
      {"mixed", "[Entry List]\nnumberEntries=2\r\r\n[1]\r\nlink=http://h/a\rdescription=News"},
  };
  const std::vector<std::string> entries = {"numberEntries=2"};
  const std::vector<std::string> item = {"link=http://h/a", "description=News"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = std::string(c.name) + ".inx";
    const char* f = file.c_str();
    Spit(f, c.text);
    EXPECT_EQ(Section(f, "Entry List"), entries);
    EXPECT_EQ(Section(f, "1"), item);
    // A key written to the first section lands in it, not in a second one.
    ASSERT_EQ(Store().WriteString("Entry List", "numberEntries", "3", f), 1);
    EXPECT_EQ(Section(f, "Entry List"), std::vector<std::string>{"numberEntries=3"});
    EXPECT_EQ(List(f, nullptr), (std::vector<std::string>{"Entry List", "1"}));
    // The main program saves the channel from what it read.
    std::vector<std::string> lines = {"[Entry List]", "numberEntries=3", "[1]"};
    for (const std::string& line : Section(f, "1")) lines.push_back(line);
    ASSERT_EQ(Store().WriteFile(NulList(lines).c_str(), f), 1);
    EXPECT_EQ(Slurp(f), "[Entry List]\r\nnumberEntries=3\r\n\r\n[1]\r\nlink=http://h/a\r\n"
                        "description=News\r\n");
  }
}

// Names with blanks at either end are the names without them, as names read
// from a file are: each write finds the line the last one wrote.
TEST(SettingsStore, NamesAreTakenWithoutBlanksAtEitherEnd) {
  const char* f = "padded.inx";
  Spit(f, "[S]\r\nk=1\r\n");
  ASSERT_EQ(Store().WriteString(" S", "k\t", "2", f), 1);
  ASSERT_EQ(Store().WriteString("S ", " k ", "3", f), 1);
  ASSERT_EQ(Store().WriteString("T ", " k ", "4", f), 1);
  ASSERT_EQ(Store().WriteString(" T", " k", "5", f), 1);
  EXPECT_EQ(Get(f, " S ", " k"), "3");
  EXPECT_EQ(Get(f, "T", "k"), "5");
  EXPECT_EQ(List(f, " T "), std::vector<std::string>{"k"});
  EXPECT_EQ(Section(f, "\tS"), std::vector<std::string>{"k=3"});
  EXPECT_EQ(Slurp(f), "[S]\r\nk=3\r\n\r\n[T]\r\nk=5\r\n");
  ASSERT_EQ(Store().WriteString(" T ", " k ", nullptr, f), 1);
  ASSERT_EQ(Store().WriteString("S\t", nullptr, nullptr, f), 1);
  EXPECT_EQ(Slurp(f), "[T]\r\n");
  ASSERT_EQ(Store().WriteFile(NulList({"[ S ]", " k =v"}).c_str(), f), 1);
  EXPECT_EQ(Slurp(f), "[S]\r\nk=v\r\n");
}

bool Exists(const std::string& file) {
  return GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The temporary file a writer killed while writing leaves beside the file is
// removed by the next write; one that a live process may still use, and
// files the store does not make, stay.
TEST(SettingsStore, TemporaryFilesOfKilledWritersAreRemoved) {
  const std::string f = "stale.inx";
  DeleteFileA(f.c_str());
  ASSERT_EQ(Store().WriteString("Keep", "this", "1", f.c_str()), 1);
  // Started first, so that no killed writer's number can be this one's.
  HANDLE live = nullptr;
  ASSERT_EQ(RunPeer("window live.txt", 0, &live), 0u);
  const std::string alive = f + "." + std::to_string(GetProcessId(live)) + ".tmp";
  std::string left;
  for (int tries = 0; tries < 30 && left.empty(); ++tries) {
    HANDLE p = nullptr;
    ASSERT_EQ(RunPeer("forever " + f + " S", 0, &p), 0u);
    const std::string tmp = f + "." + std::to_string(GetProcessId(p)) + ".tmp";
    const DWORD start = GetTickCount();
    while (!Exists(tmp) && GetTickCount() - start < 60000) SwitchToThread();
    TerminateProcess(p, 9);
    WaitForSingleObject(p, 30000);
    CloseHandle(p);
    if (Exists(tmp)) left = tmp;
  }
  ASSERT_FALSE(left.empty()) << "no writer was killed while its new file was written";
  const std::vector<std::string> others = {alive, f + ".tmp", f + ".old.tmp", f + ".12x.tmp"};
  for (const std::string& other : others) Spit(other.c_str(), "x");

  ASSERT_EQ(Store().WriteString("Keep", "after", "2", f.c_str()), 1);
  EXPECT_FALSE(Exists(left));
  for (const std::string& other : others) EXPECT_TRUE(Exists(other)) << other;
  EXPECT_EQ(Get(f.c_str(), "Keep", "this"), "1");
  TerminateProcess(live, 0);
  WaitForSingleObject(live, 30000);
  CloseHandle(live);
}

LRESULT CALLBACK Quiet(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

// A message-only window that receives a queue's notices.
HWND OwnerWindow(const char* className) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = Quiet;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = className;
  RegisterClassA(&wc);
  return CreateWindowA(className, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                       nullptr);
}

TEST(SettingsStore, MailQueueCarriesRecordsBetweenProcessesAndNotifies) {
  HWND owner = OwnerWindow("StoreTestOwner");
  ASSERT_NE(owner, nullptr);
  const char* q = "\\\\.\\mailslot\\Store_Test_Queue";
  ASSERT_EQ(Store().CreateNewMail(q, owner, 1724), 1);
  EXPECT_EQ(Store().GetMailCount(q), 0);
  MailMessage m;
  int scratch = -1;
  EXPECT_EQ(Store().GetMail(q, &m, &scratch), 0);

  ASSERT_EQ(RunPeer(std::string("send ") + q + " 3 100"), 0u);
  EXPECT_EQ(Store().GetMailCount(q), 3);
  int notes = 0;
  MSG msg;
  while (PeekMessageA(&msg, owner, 1724, 1724, PM_REMOVE)) ++notes;
  EXPECT_EQ(notes, 3);

  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(Store().GetMail(q, &m, &scratch), 1);
    EXPECT_EQ(scratch, 184);
    MailMessage expect;
    memset(&expect, 0xA5, sizeof expect);
    expect.id = 100 + i;
    expect.category = 6169;
    expect.textLength = snprintf(expect.text, sizeof expect.text, "record %d", 100 + i);
    EXPECT_EQ(memcmp(&m, &expect, sizeof m), 0) << "record " << i << " changed on the way";
  }
  EXPECT_EQ(Store().GetMailCount(q), 0);
  EXPECT_EQ(Store().GetMail(q, &m, &scratch), 0);
  EXPECT_EQ(Store().CloseMail(q), 1);
  DestroyWindow(owner);
}

TEST(SettingsStore, RecordsWaitingBeforeTheOwnerOpensAreAnnounced) {
  HWND owner = OwnerWindow("StoreTestLate");
  const char* q = "late queue";
  MailMessage m = {};
  m.id = 7;
  int scratch;
  ASSERT_EQ(Store().SendMail(q, &m, &scratch), 1);  // this process keeps it alive
  ASSERT_EQ(Store().CreateNewMail(q, owner, 1734), 1);
  MSG msg;
  EXPECT_TRUE(PeekMessageA(&msg, owner, 1734, 1734, PM_REMOVE));
  ASSERT_EQ(Store().GetMail(q, &m, &scratch), 1);
  EXPECT_EQ(m.id, 7);
  EXPECT_EQ(Store().CloseMail(q), 1);
  EXPECT_EQ(Store().CloseMail(q), 0);
  DestroyWindow(owner);
}

TEST(SettingsStore, RecordsOfASenderThatEndedWaitForTheOwner) {
  HWND owner = OwnerWindow("StoreTestAfterSender");
  // A name no earlier run has used: the queue outlives its processes.
  std::string q = "after sender " + std::to_string(GetCurrentProcessId()) + "-" +
                  std::to_string(GetTickCount());
  // The peer is the only process that ever held the queue, and it has ended.
  ASSERT_EQ(RunPeer("send \"" + q + "\" 2 40"), 0u);
  ASSERT_EQ(Store().CreateNewMail(q.c_str(), owner, 1734), 1);
  int notes = 0;
  MSG msg;
  while (PeekMessageA(&msg, owner, 1734, 1734, PM_REMOVE)) ++notes;
  EXPECT_EQ(notes, 2);
  EXPECT_EQ(Store().GetMailCount(q.c_str()), 2);
  MailMessage m;
  int scratch;
  for (int id : {40, 41}) {
    ASSERT_EQ(Store().GetMail(q.c_str(), &m, &scratch), 1);
    EXPECT_EQ(m.id, id);
    EXPECT_STREQ(m.text, ("record " + std::to_string(id)).c_str());
  }
  EXPECT_EQ(Store().GetMail(q.c_str(), &m, &scratch), 0);
  EXPECT_EQ(Store().CloseMail(q.c_str()), 1);
  DestroyWindow(owner);
}

}  // namespace

namespace {

// The file that keeps a queue's block in the current folder.
std::string QueueFile(const std::string& queue) {
  std::string safe;
  for (char c : queue)
    if (isalnum(static_cast<unsigned char>(c)) && safe.size() < 48)
      safe += static_cast<char>(tolower(static_cast<unsigned char>(c)));
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA(("TezMailBox_" + safe + "_*.mbx").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return "";
  FindClose(h);
  return found.cFileName;
}

// The block's header: magic, capacity, head, count, owner window, owner
// message, owner process.
std::vector<uint32_t> Header(const std::string& file) {
  std::string bytes = Slurp(file.c_str());
  std::vector<uint32_t> h(7, 0xFFFFFFFF);
  if (bytes.size() >= 28) memcpy(h.data(), bytes.data(), 28);
  return h;
}

void WriteHeader(const std::string& file, const std::vector<uint32_t>& h) {
  std::string bytes = Slurp(file.c_str());
  ASSERT_GE(bytes.size(), 28u);
  memcpy(&bytes[0], h.data(), 28);
  Spit(file.c_str(), bytes);
}

std::string Unique(const char* stem) {
  return std::string(stem) + " " + std::to_string(GetCurrentProcessId()) + "-" +
         std::to_string(GetTickCount());
}

}  // namespace

TEST(SettingsStore, DamagedQueueFileIsResetAndCarriesRecordsAgain) {
  const std::string q = Unique("damaged");
  MailMessage m = {};
  int scratch;
  m.id = 1;
  ASSERT_EQ(Store().SendMail(q.c_str(), &m, &scratch), 1);
  ASSERT_EQ(Store().CloseMail(q.c_str()), 1);  // no process holds the block now
  const std::string file = QueueFile(q);
  ASSERT_FALSE(file.empty());
  // Head and count far outside the ring, as a broken write could leave them.
  std::vector<uint32_t> h = Header(file);
  h[2] = 99999;
  h[3] = 5000;
  WriteHeader(file, h);
  EXPECT_EQ(Store().GetMailCount(q.c_str()), 0);
  EXPECT_EQ(Store().GetMail(q.c_str(), &m, &scratch), 0);
  for (int id : {21, 22}) {
    m.id = id;
    ASSERT_EQ(Store().SendMail(q.c_str(), &m, &scratch), 1);
  }
  for (int id : {21, 22}) {
    ASSERT_EQ(Store().GetMail(q.c_str(), &m, &scratch), 1);
    EXPECT_EQ(m.id, id);
  }
  EXPECT_EQ(Store().GetMailCount(q.c_str()), 0);
  EXPECT_EQ(Store().CloseMail(q.c_str()), 1);
}

TEST(SettingsStore, OwnerThatHasEndedIsClearedAndNotNotified) {
  const std::string q = Unique("stale owner");
  HWND owner = OwnerWindow("StoreTestStale");
  ASSERT_EQ(Store().CreateNewMail(q.c_str(), owner, 1734), 1);
  ASSERT_EQ(Store().CloseMail(q.c_str()), 1);
  const std::string file = QueueFile(q);
  ASSERT_FALSE(file.empty());
  // The file names as owner a window of this process, registered by a
  // process that has ended.
  HANDLE ended = nullptr;
  ASSERT_EQ(RunPeer("nothing", 60000, &ended), 0u);
  WaitForSingleObject(ended, 60000);
  const DWORD endedId = GetProcessId(ended);
  CloseHandle(ended);
  std::vector<uint32_t> h = Header(file);
  h[4] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(owner));
  h[5] = 1734;
  h[6] = endedId;
  WriteHeader(file, h);
  MailMessage m = {};
  int scratch;
  m.id = 5;
  ASSERT_EQ(Store().SendMail(q.c_str(), &m, &scratch), 1);
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, owner, 1734, 1734, PM_REMOVE));
  ASSERT_EQ(Store().GetMail(q.c_str(), &m, &scratch), 1);
  // Registered anew, the owner gets the notices again.
  ASSERT_EQ(Store().CreateNewMail(q.c_str(), owner, 1734), 1);
  ASSERT_EQ(Store().SendMail(q.c_str(), &m, &scratch), 1);
  EXPECT_TRUE(PeekMessageA(&msg, owner, 1734, 1734, PM_REMOVE));
  EXPECT_EQ(Store().CloseMail(q.c_str()), 1);
  DestroyWindow(owner);
}

TEST(SettingsStore, NoticeGoesOnlyToAWindowOfTheOwnersProcess) {
  const std::string q = Unique("other window");
  char dir[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, dir);
  const std::string file = std::string(dir) + "\\peer window " + std::to_string(GetTickCount());
  DeleteFileA(file.c_str());
  HANDLE peer = nullptr;
  ASSERT_EQ(RunPeer("window \"" + file + "\"", 60000, &peer), 0u);
  HWND other = nullptr;
  const DWORD start = GetTickCount();
  while (!other && GetTickCount() - start < 60000) {
    unsigned long value = 0;
    FILE* in = fopen(file.c_str(), "r");
    if (in) {
      if (fscanf(in, "%lu", &value) != 1) value = 0;
      fclose(in);
    }
    other = reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
    if (!other) Sleep(20);
  }
  ASSERT_NE(other, nullptr);
  // A handle that names another process's window (as an ended owner's
  // handle may, once reused) is registered by this process.
  ASSERT_EQ(Store().CreateNewMail(q.c_str(), other, 1734), 1);
  MailMessage m = {};
  int scratch;
  m.id = 9;
  ASSERT_EQ(Store().SendMail(q.c_str(), &m, &scratch), 1);
  PostMessageA(other, WM_APP, 0, 0);  // after any notice: the peer counts and ends
  WaitForSingleObject(peer, 60000);
  DWORD notices = 99;
  GetExitCodeProcess(peer, &notices);
  CloseHandle(peer);
  EXPECT_EQ(notices, 0u);
  EXPECT_EQ(Store().GetMail(q.c_str(), &m, &scratch), 1);
  EXPECT_EQ(Store().CloseMail(q.c_str()), 1);
  DeleteFileA(file.c_str());
}
