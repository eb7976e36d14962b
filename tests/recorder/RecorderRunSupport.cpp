/*
 * Builds and inspects a folder for one Recorder test. RunFolder's constructor wipes the folder and
 * rebuilds it with settings, plug-in lists, one channel and three fixed wave files. Tests then add
 * items and settings and call Run, which starts the controller in the folder and splits its log
 * into RunReports. StartRecorder starts Recorder.exe on its own. The log and wave helpers read
 * what a run left behind: the text of Recorder.log, and runs of left-channel samples that are
 * compared with Runs built from seconds at 44.1 kHz.
 */
#include "RecorderRunSupport.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

bool RunReports::Has(const std::string& line) const { return Find(line) >= 0; }

int RunReports::Count(const std::string& line) const {
  int n = 0;
  // Only exact matches count; the bool adds 0 or 1.
  for (const std::string& l : lines) n += l == line;
  return n;
}

int RunReports::Find(const std::string& line) const {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == line) return int(i);
  return -1;
}

// The folder of the running test executable, with its trailing backslash kept, so callers can
// append a program name directly.
std::string BinFolder() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, n);
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

// Deletes files depth-first, then removes the folder, which can only go once it is empty; a path
// that does not exist just finds nothing.
static void RemoveTree(const std::string& path) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      const std::string child = path + "\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(child);
      else
        DeleteFileA(child.c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(path.c_str());
}

// The opening and closing settings name music, hello and bye, which the constructor writes as
// constant waves of 100, 200 and 300. That is why every expected recording in the tests starts
// with 100, 200 and ends with 300.
static const char kParam[] =
    "[Folders]\r\ndataFolder=data\r\nwavFolder=wav\r\ntempFolder=temp\r\nfilesFolder=files\r\n"
    "[Recorder]\r\nlogFile=1\r\nstoreRecState=1\r\nplayOpening=1\r\nstartRecordMusic=music\r\n"
    "startCassetteMessage=hello\r\nendCassetteMessage=bye\r\n"
    "[Extensions]\r\ndefaultExtension=wav\r\n"
    "[Dialer]\r\nuseDialer=1\r\ndialerDll1=TezRasDialer.dll\r\n"
    "[Notifications]\r\nminRecSpace=1\r\n"
    "[MediaTypes]\r\nselectedMediaType=FileDisk\r\n"
    "[FileDisk]\r\ndllName=TezFileMedia.dll\r\nrecord2File=1\r\nplayerFormat=wav\r\n"
    "outputFolder=out\r\n";

RunFolder::RunFolder(const std::string& name) {
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, cwd);
  m_path = std::string(cwd) + "\\" + name;
  // Every test starts from an empty folder, so files from an earlier run with the same name cannot
  // leak in.
  RemoveTree(m_path);
  // The empty entry creates the root first, and data comes before data\news, because
  // CreateDirectoryA does not create missing parents.
  for (const char* folder : {"", "\\data", "\\data\\news", "\\wav", "\\items", "\\source"})
    CreateDirectoryA((m_path + folder).c_str(), nullptr);
  Write("TezParam.inx", kParam);
  Write("TezPlayers.inx",
        "[Entry List]\r\nnumberEntries=1\r\nentry1=TezWavPlayer.dll\r\n"
        "[TezWavPlayer.dll]\r\nid=wav\r\nidentifiers=wav,mp3,mp2\r\n");
  Write("TezItemOperators.inx",
        "[Entry List]\r\nnumberEntries=2\r\nentry1=RecPeerFetch.dll\r\nentry2=RecPeerLog.dll\r\n"
        "[RecPeerFetch.dll]\r\nid=fetch\r\nidentifiers=peer\r\n"
        "[RecPeerLog.dll]\r\nid=log\r\nidentifiers=actLog\r\n");
  Write("TezChannelOperators.inx",
        "[Entry List]\r\nnumberEntries=1\r\nentry1=TezChannelOp.dll\r\n"
        "[TezChannelOp.dll]\r\nid=channel\r\nidentifiers=channel\r\n");
  // The single active channel, News, keeps its items in data\news\news.inx, the file that
  // WriteItems writes.
  Write("data\\TezData.inx",
        "[Entry List]\r\nnumberEntries=1\r\nentry1=1\r\n"
        "[1]\r\nname=News\r\nactive=1\r\nworkingDir=news\\\r\niniFile=news.inx\r\n"
        "dllName=TezChannelOp.dll\r\n");
  WriteWave("wav\\music.wav", 100, 0.2);
  WriteWave("wav\\hello.wav", 200, 0.2);
  WriteWave("wav\\bye.wav", 300, 0.2);
}

void RunFolder::Write(const std::string& relative, const std::string& text) const {
  std::ofstream out(File(relative), std::ios::binary);
  out << text;
}

std::string RunFolder::Read(const std::string& relative) const {
  std::ifstream in(File(relative), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

static void Put32(std::string& s, uint32_t v) {
  // Little-endian, low byte first; for example 35316 goes out as 0xF4 0x89 0x00 0x00.
  for (int i = 0; i < 4; ++i) s += char(v >> (8 * i));
}
static void Put16(std::string& s, uint16_t v) {
  s += char(v);
  s += char(v >> 8);
}

void RunFolder::WriteWave(const std::string& relative, int value, double seconds, int rate,
                          int channels) const {
  // For value 100, 0.2 s, 44100 Hz and stereo: 8820 frames and 35280 data bytes.
  const uint32_t frames = uint32_t(seconds * rate);
  const uint32_t bytes = frames * channels * 2;
  std::string w = "RIFF";
  // The RIFF size counts everything after this field: the 36 bytes of header before the data plus
  // the data itself, 35316 in the example above.
  Put32(w, 36 + bytes);
  w += "WAVEfmt ";
  Put32(w, 16);
  Put16(w, 1);
  Put16(w, uint16_t(channels));
  Put32(w, uint32_t(rate));
  // Byte rate and block align for 16-bit samples: rate*channels*2 and channels*2.
  Put32(w, uint32_t(rate * channels * 2));
  Put16(w, uint16_t(channels * 2));
  Put16(w, 16);
  w += "data";
  Put32(w, bytes);
  // Every sample of every channel holds the same value; a negative value keeps its
  // two's-complement bits through the uint16_t cast.
  for (uint32_t i = 0; i < frames * uint32_t(channels); ++i) Put16(w, uint16_t(value));
  Write(relative, w);
}

void RunFolder::WriteItems(const std::vector<std::string>& sections) const {
  // numberEntries and maxIndex both equal the section count, and sections are numbered from 1 in
  // list order, so the first item is section "1".
  std::string text = "[Entry List]\r\nnumberEntries=" + std::to_string(sections.size()) +
                     "\r\nmaxIndex=" + std::to_string(sections.size()) + "\r\n";
  for (size_t i = 0; i < sections.size(); ++i)
    text += "[" + std::to_string(i + 1) + "]\r\n" + sections[i];
  Write("data\\news\\news.inx", text);
}

void RunFolder::SetParam(const std::string& section, const std::string& key,
                         const std::string& value) {
  // Edits TezParam.inx in place, so it only works after the constructor has written that file, and
  // the change holds for the next run.
  WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(),
                             File("TezParam.inx").c_str());
}

std::string RunFolder::Key(const std::string& file, const std::string& section,
                           const std::string& key) const {
  // A missing key or file reads as an empty string.
  char value[512] = {};
  GetPrivateProfileStringA(section.c_str(), key.c_str(), "", value, sizeof value,
                           File(file).c_str());
  return value;
}

// The lastRecording key is read as the path of the recorded file.
std::string RunFolder::Recording() const { return Key("TezParam.inx", "FileDisk", "lastRecording"); }

bool RunProcess(const std::string& commandLine, const std::string& folder, DWORD timeoutMs,
                DWORD* exitCode) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // CreateProcessA needs a writable command-line buffer, so the const string is copied first.
  std::string line = commandLine;
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                      &startup, &process))
    return false;
  const bool ended = WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0;
  // On timeout the process is killed with exit code 99 and false is returned; the exit code is
  // still read. When creation fails, exitCode is left untouched.
  if (!ended) TerminateProcess(process.hProcess, 99);
  GetExitCodeProcess(process.hProcess, exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return ended;
}

RunReports RunFolder::Run(const std::string& options) const {
  RunReports reports;
  DWORD code = 0;
  const std::string log = File("controller.log");
  // The controller gets its log path and the options on its command line and runs in the run
  // folder, with a 120 s limit. Its result is not checked: the parsed log is all the caller sees.
  RunProcess("\"" + BinFolder() + "RecTestController.exe\" \"" + log + "\" " + options, m_path,
             120000, &code);
  std::istringstream text(Read("controller.log"));
  std::string line;
  while (std::getline(text, line)) {
    // The log may hold CRLF line ends; dropping the CR keeps exact comparisons such as "EXIT 0"
    // working.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    reports.lines.push_back(line);
  }
  return reports;
}

HANDLE StartRecorder(const std::string& folder, HWND* window) {
  *window = nullptr;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  std::string line = "\"" + BinFolder() + "Recorder.exe\"";
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                      &startup, &process))
    return nullptr;
  // Only the process handle is needed, and the caller owns it.
  CloseHandle(process.hThread);
  // Polls for a window titled "Recorder" for up to 200 × 50 ms, about 10 s. The process handle is
  // returned even when no window came.
  for (int i = 0; i < 200 && !*window; ++i) {
    Sleep(50);
    *window = FindWindowA(nullptr, "Recorder");
  }
  return process.hProcess;
}

size_t LogAt(const RunFolder& run, const std::string& text, size_t from) {
  return run.Read("Recorder.log").find(text, from);
}

int LogCount(const RunFolder& run, const std::string& text) {
  const std::string log = run.Read("Recorder.log");
  int n = 0;
  // Searching on from at + 1 also counts matches that overlap.
  for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
  return n;
}

bool LogShows(const RunFolder& run, const std::string& text, int times) {
  // Polls for up to 600 × 50 ms, about 30 s, and rereads the whole log each time.
  for (int i = 0; i < 600; ++i) {
    if (LogCount(run, text) >= times) return true;
    Sleep(50);
  }
  return false;
}

// Truncates; for example 0.2 s gives 8820 frames and 0.25 s gives 11025.
uint32_t Frames(double seconds) { return uint32_t(seconds * 44100); }

std::vector<int16_t> LeftSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> left;
  // Skips a 44-byte header and takes the first 16-bit sample of each 4-byte stereo frame; a
  // trailing partial frame is dropped.
  for (size_t at = 44; at + 4 <= bytes.size(); at += 4)
    left.push_back(int16_t(uint8_t(bytes[at]) | (uint8_t(bytes[at + 1]) << 8)));
  return left;
}

SampleRuns ReadRuns(const std::string& path) {
  SampleRuns runs;
  // Run-length encodes the samples: 100, 100, 200 becomes (100, 2), (200, 1).
  for (const int value : LeftSamples(path)) {
    if (!runs.empty() && runs.back().first == value)
      ++runs.back().second;
    else
      runs.emplace_back(value, 1);
  }
  return runs;
}

SampleRuns Runs(std::initializer_list<std::pair<int, double>> parts) {
  SampleRuns runs;
  // Seconds go through Frames, so expected runs match exact frame counts.
  for (const auto& part : parts) runs.emplace_back(part.first, Frames(part.second));
  return runs;
}

std::string LocalItem(const std::string& file) {
  // A local item points into the run's items folder.
  return "localFileName=items\\" + file + "\r\nrecStatus=1\r\nitemStatus=1\r\ntype=basic\r\n";
}

std::string LinkItem(const std::string& file) {
  // Unlike LocalItem, this has no localFileName and no type; the peer scheme routes it to
  // RecPeerFetch.dll.
  return "link=peer://local/" + file + "\r\nrecStatus=1\r\nitemStatus=1\r\n";
}

std::string ItemReport(int status, int number) {
  // Status sits in the high 16 bits and item number in the low ones: status 3, item 2 gives "W 5
  // 196610".
  return "W 5 " + std::to_string((status << 16) | number);
}
