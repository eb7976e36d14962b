// Times the settings store on channel item files of 25, 100 and 400 items of
// 23 keys each: every key read through the store, the channel loaded and
// saved through the main program's model, each item read through the
// Recorder's item record, and one key written. Prints the best of a few
// passes: store_bench [passes].
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ContentSection.h"
#include "DataItem.h"
#include "IniFiles2.h"
#include "IniManager.h"
#include "TezIniManager.h"

namespace {

// The 23 key names written into every item section; a key's index here is the case number that
// Value switches on.
const char* const kKeys[] = {
    "requestId",  "creationTime",  "link",       "startDownload",   "finishDownload",
    "lengthBytes", "localFileName", "startPlay", "finishPlay",      "lengthSeconds",
    "itemStatus", "recStatus",     "type",       "fileCreatedByBrindale", "numberTempFiles",
    "numberPlayableTempFiles", "tempFile1", "previewFileName", "previewFileType", "errorHint",
    "description", "extension",    "creationDate"};
const int kKeyCount = sizeof kKeys / sizeof kKeys[0];

// Gives each key a value that differs per item: keys 2, 6, 16 and 20 get item-numbered text, 12
// and 21 fixed words, 10, 11, 13, 14 and 15 "1", and any other key 1000 + item * 7 + key, so item
// 3, key 0 gives "1021". snprintf cuts text longer than 159 characters.
std::string Value(int item, int key) {
  char text[160];
  switch (key) {
    case 2: snprintf(text, sizeof text, "http://www.example.com/news/2024/story%d.mp3", item); break;
    case 6: snprintf(text, sizeof text, "C:\\Brindale\\Data\\News\\item%d.mp3", item); break;
    case 16: snprintf(text, sizeof text, "C:\\Brindale\\Temp\\t%d_1.tzx", item); break;
    case 20: snprintf(text, sizeof text, "Story number %d of the day's news", item); break;
    case 12: return "basic";
    case 21: return "mp3";
    case 10: case 11: case 13: case 14: case 15: return "1";
    default: snprintf(text, sizeof text, "%d", 1000 + item * 7 + key); break;
  }
  return text;
}

// The channel's item file as the Recorder and the main program leave it.
void WriteChannel(const std::string& path, int items) {
  // numberEntries and maxIndex both equal the item count; sections follow as [1] to [items], each
  // after a blank line, with CRLF line ends kept by the binary stream.
  std::string text = "[Entry List]\r\nnumberEntries=" + std::to_string(items) +
                     "\r\nmaxIndex=" + std::to_string(items) + "\r\n";
  for (int n = 1; n <= items; ++n) {
    text += "\r\n[" + std::to_string(n) + "]\r\n";
    for (int k = 0; k < kKeyCount; ++k) text += std::string(kKeys[k]) + "=" + Value(n, k) + "\r\n";
  }
  std::ofstream(path, std::ios::binary) << text;
}

// Seconds since an arbitrary start: only differences between two calls mean anything.
double Now() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  return double(t.QuadPart) / double(f.QuadPart);
}

// Every time starts at 1e9 so that Keep takes the first pass's figure; held and heldKeys are
// overwritten by each pass.
struct Figures {
  double storeRead = 1e9;     // s, every key of every item
  double modelLoad = 1e9;     // s
  double modelSave = 1e9;     // s
  double recorderRead = 1e9;  // s, every item
  double write = 1e9;         // s, one key
  int held = 0;               // items the model holds
  int heldKeys = 0;
};

// Keeps the smaller time, so the figures end as the best of all passes.
void Keep(double* best, double seconds) {
  if (seconds < *best) *best = seconds;
}

// Runs the four timed groups once for one channel size. The store read, the recorder read and the
// model load each start from a freshly written file; the write group uses the file the recorder
// read left.
void Pass(int items, Figures* f, TezGetString_t getString) {
  const std::string folder = GetCurrentDir() + "\\data\\";
  const std::string name = "Chan" + std::to_string(items);
  const std::string path = folder + name + "\\" + name + ".inx";
  // The results are not checked: after the first pass the folders already exist.
  CreateDirectoryA(folder.c_str(), nullptr);
  CreateDirectoryA((folder + name).c_str(), nullptr);
  char buffer[256];

  // Each group starts from a file written outside the store, as after a run.
  WriteChannel(path, items);
  double t = Now();
  for (int n = 1; n <= items; ++n) {
    std::string section = std::to_string(n);
    for (int k = 0; k < kKeyCount; ++k)
      getString(section.c_str(), kKeys[k], nullptr, buffer, sizeof buffer, path.c_str());
  }
  Keep(&f->storeRead, Now() - t);

  WriteChannel(path, items);
  t = Now();
  for (int n = 1; n <= items; ++n) {
    // A load that fails is reported, but its time still counts in recorderRead.
    CDataItem item;
    item.Init(n, 1, name.c_str(), path.c_str(), "TezParam.inx", "", 0, nullptr, nullptr, nullptr,
              "mp3", 0, nullptr);
    if (!item.Load()) std::fprintf(stderr, "item %d did not load\n", n);
  }
  Keep(&f->recorderRead, Now() - t);

  const int writes = 10;
  t = Now();
  // Ten writes alternate recStatus between 1 and 4 (i odd gives 4), and the average of one write
  // is kept.
  for (int i = 0; i < writes; ++i)
    CIniManager::Instance()->WriteInt(path.c_str(), "1", "recStatus", i % 2 ? 4 : 1);
  Keep(&f->write, (Now() - t) / writes);

  WriteChannel(path, items);
  t = Now();
  // The timed load is the construction of the list itself.
  TContentSection list(folder, name, name + "\\", name + ".inx");
  Keep(&f->modelLoad, Now() - t);
  f->held = list.Count();
  f->heldKeys = 0;
  for (int n = 1; n <= list.Count(); ++n) f->heldKeys += list.Item(n)->Lines.Count();
  // The list is changed before the save is timed.
  list.SetRecStatus(1, 4);
  t = Now();
  list.Save();
  Keep(&f->modelSave, Now() - t);
  list.doNotSave = 1;
}

}  // namespace

int main(int argc, char** argv) {
  int passes = argc > 1 ? std::atoi(argv[1]) : 3;
  // A missing, non-numeric or non-positive argument gives at least one pass, since atoi returns 0
  // for text.
  if (passes < 1) passes = 1;
  if (!IniManagerLoad()) {
    std::fprintf(stderr, "TezIniManager.dll did not load\n");
    return 1;
  }
  CIniManager recorderIni("TezIniManager.dll", 1);
  // TezGetString is taken straight from the loaded DLL, so the store read bypasses CIniManager;
  // without that export the bench ends with 1.
  auto getString = reinterpret_cast<TezGetString_t>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("TezIniManager.dll"), "TezGetString")));
  if (!getString) return 1;
  std::printf("best of %d passes; %d keys an item; times in ms\n", passes, kKeyCount);
  std::printf("%6s | %12s %8s | %10s %6s %8s | %10s | %12s %8s | %9s\n", "items", "store read",
              "per key", "model load", "held", "per key", "model save", "recorder", "per item",
              "one write");
  const int sizes[] = {25, 100, 400};
  for (int items : sizes) {
    Figures f;
    for (int p = 0; p < passes; ++p) Pass(items, &f, getString);
    // Keys read in the store group, e.g. 400 items give 9200.
    int keys = items * kKeyCount;
    // The model's per-key time divides by the held lines plus 2, the two header keys WriteChannel
    // writes; 25 items of 23 held lines give 577.
    std::printf("%6d | %12.1f %8.3f | %10.1f %6d %8.3f | %10.1f | %12.1f %8.3f | %9.2f\n", items,
                f.storeRead * 1e3, f.storeRead * 1e3 / keys, f.modelLoad * 1e3, f.held,
                f.modelLoad * 1e3 / (f.heldKeys + 2), f.modelSave * 1e3, f.recorderRead * 1e3,
                f.recorderRead * 1e3 / items, f.write * 1e3);
    // Each row shows as soon as its size is done.
    std::fflush(stdout);
  }
  IniManagerUnload();
  return 0;
}
