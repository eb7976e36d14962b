// Halvorn.exe beside a window of this test captioned "Brindale Control",
// installed with three channels and started with the full window shown.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "HalvornRun.h"
#include "RunSupport.h"

// The controller's window: notes every message of the program range.
struct Peer {
  static std::vector<std::pair<UINT, WPARAM>>& Got() {
    static std::vector<std::pair<UINT, WPARAM>> got;
    return got;
  }
  // The lParam of each message of Got(), in the same order.
  static std::vector<LPARAM>& LParams() {
    static std::vector<LPARAM> got;
    return got;
  }
  static LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg >= WM_USER) {
      Got().emplace_back(msg, wp);
      LParams().push_back(lp);
    }
    return DefWindowProcA(w, msg, wp, lp);
  }
  Peer() {
    Got().clear();
    LParams().clear();
    window = OwnWindow("MainRunTestControl", "Brindale Control", Proc);
  }
  ~Peer() { DestroyWindow(window); }
  static bool Has(UINT msg, WPARAM wp) {
    for (auto& m : Got())
      if (m.first == msg && m.second == wp) return true;
    return false;
  }
  static bool Has(UINT msg, WPARAM wp, LPARAM lp) {
    for (size_t i = 0; i < Got().size() && i < LParams().size(); ++i)
      if (Got()[i].first == msg && Got()[i].second == wp && LParams()[i] == lp) return true;
    return false;
  }
  HWND window;
};

inline const char kItems[] =
    "[Entry List]\r\nnumberEntries=3\r\nmaxIndex=3\r\n"
    "[1]\r\nlink=http://example.invalid/a/first.wav\r\nrecStatus=4\r\nitemStatus=1\r\n"
    "description=First\r\n"
    "[2]\r\nlink=http://example.invalid/b/second.wav\r\nrecStatus=1\r\nitemStatus=1\r\n"
    "description=Second\r\n"
    "[3]\r\nlink=http://example.invalid/c/third.wav\r\nrecStatus=1\r\nitemStatus=1\r\n"
    "description=Third\r\n";

// kItems with item n (1 to 3) recorded and stored in the file stored.
inline std::string ItemsStoredIn(int n, const std::string& stored) {
  std::string items = kItems;
  const size_t status = items.find("recStatus=", items.find("[" + std::to_string(n) + "]"));
  items.replace(status, items.find("\r\n", status) - status,
                "recStatus=9\r\nnumberTempFiles=1\r\ntempFile1=" + stored);
  return items;
}

// Halvorn installed with channels 1 "News" (active, three items),
// 2 "Sports" (inactive) and 3 "Weather" (active, one item), and started
// with the full window shown. diskKeys are more keys of the media type
// "Disk"; with them the file medium's player library is installed too.
// files are more files of the installation (name, text), written last;
// beforeStart is done with the installation just before the program starts.
struct Halvorn {
  Install in{AllFiles()};
  HANDLE process = nullptr;
  explicit Halvorn(const std::string& newsItems = kItems, const std::string& diskKeys = "",
                   const std::vector<std::pair<std::string, std::string>>& files = {},
                   const std::function<void(const Install&)>& beforeStart = nullptr) {
    WriteSettings(in, 0);
    if (!diskKeys.empty()) {
      WriteText(in.Path("TezParam.inx"), ReadText(in.Path("TezParam.inx")) + diskKeys);
      CopyFileA((BinDir() + "TezDiskPlayer.dll").c_str(), in.Path("TezDiskPlayer.dll").c_str(),
                FALSE);
    }
    WriteText(in.Path("data\\TezData.inx"),
              "[Data Types]\r\nnumberTypes=3\r\ntype1=1\r\ntype2=2\r\ntype3=3\r\n"
              "defaultChannel=1\r\n"
              "[1]\r\nname=News\r\nactive=1\r\nworkingDir=news\\\r\niniFile=news.inx\r\n"
              "[2]\r\nname=Sports\r\nactive=0\r\nworkingDir=sports\\\r\niniFile=sports.inx\r\n"
              "configDll=ChannelConfig.dll\r\n"
              "[3]\r\nname=Weather\r\nactive=1\r\nworkingDir=weather\\\r\niniFile=w.inx\r\n"
              "[Deleted]\r\nname=Deleted\r\nworkingDir=deleted\\\r\niniFile=deleted.inx\r\n");
    for (const char* d : {"news", "sports", "weather", "deleted"})
      CreateDirectoryA(in.Path(std::string("data\\") + d).c_str(), nullptr);
    WriteText(in.Path("data\\news\\news.inx"), newsItems);
    CopyFileA((BinDir() + "ChannelConfig.dll").c_str(),
              in.Path("data\\sports\\ChannelConfig.dll").c_str(), FALSE);
    WriteText(in.Path("data\\weather\\w.inx"),
              "[Entry List]\r\nnumberEntries=1\r\nmaxIndex=1\r\n"
              "[1]\r\nlink=http://example.invalid/w.wav\r\nrecStatus=1\r\nitemStatus=1\r\n");
    for (const auto& f : files) WriteText(in.Path(f.first), f.second);
    if (beforeStart) beforeStart(in);
    process = StartHalvorn(in);
  }
  ~Halvorn() {
    if (MainWindow()) PostMessageA(MainWindow(), WM_CLOSE, 0, 0);
    WaitUntil([this] { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }, 30000);
    ProcessGuard guard(process);
  }
  bool Ready() {
    return WaitUntil([] { return MainWindow() && Shown("speedRecordNow") && Shown("chanBut1"); },
                     60000);
  }
  // The items grid once the program has started and shows it; null when
  // it does not.
  HWND Grid() {
    HWND grid = Ready() ? Control("gridItems") : nullptr;
    return grid && WaitUntil([grid] { return IsWindowVisible(grid) != FALSE; }, 30000) ? grid
                                                                                     : nullptr;
  }
  std::string Key(const char* file, const char* section, const char* key) {
    char value[256] = {};
    GetPrivateProfileStringA(section, key, "", value, sizeof value, in.Path(file).c_str());
    return value;
  }
};

// The controller's report of a run state (the packed kind and state),
// handled when this returns: sent, it is taken inside a box's or a menu's
// loop too.
inline bool Report(BYTE state) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutA(MainWindow(), 0x4D6, state, 0, SMTO_NORMAL, 10000, &result) != 0;
}

// The message box of the program once it shows, answered with a click on
// its button of that caption.
inline bool AnswerBox(const char* button, std::string& text) {
  HWND box = WaitForMessageBox(text, 30000);
  if (!box) return false;
  HWND b = FindWindowExA(box, nullptr, "Button", button);
  if (!b) return false;
  return Click(b) && WaitUntil([box] { return !IsWindow(box) || !IsWindowVisible(box); }, 30000);
}

// Waits until the status line shows a text that begins with start; false
// after 30 s, with the text it showed last in shown.
inline bool StatusLineSays(const std::string& start, std::string* shown = nullptr) {
  std::string text;
  bool said = WaitUntil([&] {
    text = Shown("lblStatusLine") ? TextOf("lblStatusLine") : "";
    return text.compare(0, start.size(), start) == 0;
  }, 30000);
  if (shown) *shown = text;
  return said;
}
