// Item operators of the Recorder tests. RecPeerFetch "fetches" links
// peer://<host>/<name> by copying <name> from the folder "source" of the
// current directory into a temp file of the item; a missing source fails
// the item; a source named "mailerror..." only mails an error, without
// marking the item. RecPeerLog keeps the item log as RecPeerLog.txt. Both
// answer every operation with a stop mail. By the marker files of the
// current directory:
//   RecPeerFetch.dead       its Initialize fails
//   RecPeerFetch.late       a fetch answers once RecPeerFetch.go exists (or
//                           at its Stop, with the item as it was)
//   RecPeerFetch.mediafails with .late: the medium's error is mailed just
//                           before the answer, and the host takes both at once
//   RecPeerLog.slow         SendLog answers after three seconds, as a slow
//                           log receiver would
//   RecPeerLog.hold         SendLog answers once RecPeerLog.go exists
#include <cstdio>
#include <string>

#include "DataItem.h"
#include "StandInLink.h"
#include "TezItemOperatorApi.h"
#include "TezLogOperatorApi.h"

static CStandInLink g_link(TEZ_MAIL_ITEM_OPERATOR);

static bool Marked(const char* name) {
  return GetFileAttributesA(InCurrentDirectory(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

static int Start(HWND parent, const char* name, TezMailHook hook, int useMappedMail,
                 int useMailslot, const char* indexFile) {
#ifdef PEER_FETCH
  if (Marked("RecPeerFetch.dead")) return 0;
#endif
  return g_link.Initialize(parent, name, hook, useMappedMail, useMailslot, indexFile);
}

#ifdef PEER_FETCH
namespace {

CDataItem* g_pending = nullptr;  // the item whose answer waits for RecPeerFetch.go
UINT_PTR g_lateTimer = 0;

// The fetch and its answer; returns the number of records mailed.
int Fetch(CDataItem* item) {
  CUrlParts parts;
  SplitUrl(item->GetLink().c_str(), parts);
  const std::string source = InCurrentDirectory(("source\\" + parts.path).c_str());
  std::string temp;
  if (parts.path.rfind("mailerror", 0) == 0) {
    g_link.SendError("The peer failed without marking the item.");
  } else if (GetFileAttributesA(source.c_str()) == INVALID_FILE_ATTRIBUTES ||
             !item->GetNewTempFile(temp, "wav", 1, nullptr) ||
             !CopyFileA(source.c_str(), temp.c_str(), FALSE)) {
    item->SetErrorHint("File not found on the server.", 1);
    item->SetRecStatus(6);
    g_link.SendError("File not found on the server.");
  } else {
    item->AddTempFile(nullptr);
    item->IncPlayableTempFiles();
    item->SetCurrentExtension("wav");
    const int values[3] = {1, 100, 100};
    g_link.SendStatus(3, values, "Downloading");
  }
  g_link.SendEvent(TEZ_EVENT_STOP);
  return 2;
}

// Takes the host's notices of queued mail (this is the host's thread).
int TakeMailNotices(HWND host) {
  MSG msg;
  int taken = 0;
  while (PeekMessageA(&msg, host, WM_TEZ_MAIL_QUEUED, WM_TEZ_MAIL_QUEUED, PM_REMOVE)) ++taken;
  return taken;
}

// The medium's error, then the fetch's answer; the host's thread (this one)
// is held until the host's reader has queued all of them, so that the host
// takes them in one go: the halt the error posts comes before the step the
// answer posts.
void FetchAfterTheMediumFailed(CDataItem* item) {
  const HWND host = g_link.Parent();
  int taken = TakeMailNotices(host);
  int sent = 0;
  CMailSlot media;
  if (media.Initialize("\\\\.\\mailslot\\Brindale_Recorder_Mailslot", TEZ_MAIL_MEDIA, 1, nullptr))
    sent += media.SendMail(TEZ_MSG_ERROR, 0, "The medium failed with the answer");
  sent += Fetch(item);
  const int expected = taken + sent;
  for (const DWORD start = GetTickCount(); taken < expected && GetTickCount() - start < 20000;) {
    Sleep(5);
    taken += TakeMailNotices(host);
  }
  for (int i = 0; i < taken; ++i) PostMessageA(host, WM_TEZ_MAIL_QUEUED, 0, 0);
}

void CALLBACK LateAnswer(HWND, UINT, UINT_PTR, DWORD) {
  if (!g_pending || !Marked("RecPeerFetch.go")) return;
  KillTimer(nullptr, g_lateTimer);
  CDataItem* item = g_pending;
  g_pending = nullptr;
  if (Marked("RecPeerFetch.mediafails"))
    FetchAfterTheMediumFailed(item);
  else
    Fetch(item);
}

}  // namespace
#endif

#ifdef PEER_LOG
static void CALLBACK LogSent(HWND, UINT, UINT_PTR timer, DWORD) {
  if (Marked("RecPeerLog.hold") && !Marked("RecPeerLog.go")) return;
  KillTimer(nullptr, timer);
  g_link.SendEvent(TEZ_EVENT_STOP);
}
#endif

extern "C" {
TEZ_STAND_IN_INITIALIZE(TezItemOperator_Initialize, TezItemOperator_Initialize2, TezItemOperator_Initialize3, Start)
int TEZAPI TezItemOperator_Close() {
  g_link.Close();
  return 1;
}
void TEZAPI TezItemOperator_Operate(CDataItem* item) {
  if (!g_link.IsReady() || !item) return;
  g_link.SendEvent(TEZ_EVENT_START);
#ifdef PEER_FETCH
  if (Marked("RecPeerFetch.late")) {
    g_pending = item;
    g_lateTimer = SetTimer(nullptr, 0, 50, LateAnswer);
    return;
  }
  Fetch(item);
#else
  g_link.SendEvent(TEZ_EVENT_STOP);
#endif
}
int TEZAPI TezItemOperator_Stop() {
#ifdef PEER_FETCH
  if (g_pending) {
    KillTimer(nullptr, g_lateTimer);
    g_pending = nullptr;
    g_link.SendEvent(TEZ_EVENT_STOP);
    return 1;
  }
#endif
  return 0;
}
void TEZAPI TezItemOperator_Pause() {}
int TEZAPI TezItemOperator_GetVersion() { return g_link.IsReady() ? 1 : 0; }
int TEZAPI TezItemOperator_GetState() { return g_link.IsReady(); }
int TEZAPI TezItemOperator_GetLinkEnabled() { return g_link.IsReady(); }
const char* TEZAPI TezItemOperator_GetOutputType(const char* type) {
  return g_link.IsReady() ? type : nullptr;
}
#ifdef PEER_LOG
void TEZAPI TezLogOperator_LogItem(CDataItem* item, const char* text) {
  if (!g_link.IsReady() || !item) return;
  FILE* log = fopen(InCurrentDirectory("RecPeerLog.txt").c_str(), "ab");
  if (log) {
    item->WriteLog(log, item->GetChannel().c_str(), text ? text : "");
    fclose(log);
  }
  g_link.SendEvent(TEZ_EVENT_STOP);
}
void TEZAPI TezLogOperator_SendLog() {
  if (!g_link.IsReady()) return;
  if (Marked("RecPeerLog.slow"))
    SetTimer(nullptr, 0, 3000, LogSent);
  else if (Marked("RecPeerLog.hold"))
    SetTimer(nullptr, 0, 50, LogSent);
  else
    g_link.SendEvent(TEZ_EVENT_STOP);
}
#endif
}
