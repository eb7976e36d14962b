/*
 * Connects the main window to TLinkFiler. Dropped files go straight into their channel; dropped or
 * pasted links go into Pending. A timer ticking every 2 seconds counts pendingCountdown down and
 * posts WM_TEZ_CHECK_PENDING, whose handler writes CheckAuth.inx and starts a TAuthThread given
 * the window and WM_TEZ_FINISHED_CHECK to run the check program. The handler of that message files
 * the reply. pendingBusy is set from request to reply so that only one check is open, and a reply
 * that arrives while the Recorder is busy is held in replyHeld_ and posted again by the timer.
 */
#include "MainLinks.h"

#include "Clipboard.h"
#include "MainForm.h"
#include "ModalScope.h"
#include "SmallDialogs.h"
#include "TezDropFileTarget.h"

namespace {
const char* const InactiveNote = "Note: Some files were added to inactive channels";

// Thrown out of the question about a link's type when a run began while it
// was shown: nothing is filed then.
struct TRunBegan {};

// The text without the blanks, tabs and line breaks around it.
std::string WithoutWhiteSpace(const std::string& text) {
  // Any byte up to the space character counts as white space, so control characters are trimmed as
  // well.
  size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return text.substr(first, last - first);
}

bool HoldsLineBreak(const std::string& text) {
  return text.find_first_of("\r\n") != std::string::npos;
}
}  // namespace

bool IsPastedLink(const std::string& text) {
  size_t at = UpperCase(text).find("://");
  return at != std::string::npos && at >= 3 && at <= 5;
}

// filer_ starts without a list. InitDragDrop and each handler set the current channel list before
// using it, since the list object changes on reload.
TMainLinks::TMainLinks(TForm1& form) : form_(form), filer_(nullptr) {
  timerCheckPending = new TTimer(&form);
  timerCheckPending->SetName("timerCheckPending");
  // Each tick is 2000 ms and pendingCountdown counts ticks, so a pendingDelay of 5 waits about 10
  // seconds.
  timerCheckPending->SetInterval(2000);
  timerCheckPending->SetOnTimer([this](TObject*) { timerCheckPendingTimer(); });
  form.SetMessageMethod(WM_TEZ_CHECK_PENDING, [this](TMessage&) { wmCheckPending(); });
  form.SetMessageMethod(WM_TEZ_FINISHED_CHECK, [this](TMessage&) { wmFinishedCheck(); });
  form.TezDropFileTarget1->OnDrop = [this](TObject*, TDragType, POINTL) { OnDrop(); };
  form.mnuPasteLink->OnClick = [this](TObject*) { mnuPasteLinkClick(); };
  form.SetMessageMethod(WM_TEZ_NO_INET_CONNECTION,
                        [this](TMessage&) { ShowNoInetConnection(&form_); });
  filer_.OnMovedToDeleted = [this] {
    if (form_.memoPreview) form_.memoPreview->SetCaption("");
  };
  // The default question is the file-type dialog, and its Extension and ChannelExtension become
  // the answers.
  AskFileType = [this](const std::string& link, const std::string& extension,
                       std::string& outExtension, std::string& outChannelExtension) {
    TfrmAskFileType dialog(&form_);
    dialog.Execute(link, extension);
    outExtension = dialog.Extension;
    outChannelExtension = dialog.ChannelExtension;
  };
}

TMainLinks::~TMainLinks() { Shutdown(); }

// The timer is stopped first so no new check starts, and then the check thread is freed. The
// destructor calls this again.
void TMainLinks::Shutdown() {
  timerCheckPending->SetEnabled(false);
  authThread_.reset();
}

void TMainLinks::InitDragDrop() {
  // A doorState of 0 lets the timer count down, and the countdown starts from the configured
  // delay.
  form_.doorState = 0;
  pendingBusy = false;
  pendingCountdown = form_.options.pendingDelay;
  filer_.SetList(form_.channelList.get());
  filer_.ReadExtensionTables(form_.extensionLists[0]);
}

// Recorder states 1, 2, 3 and 7 count as a run in progress. Sounds are muted and replies held
// during them.
bool TMainLinks::RunBusy() const {
  int s = form_.recorderState;
  return s == 1 || s == 2 || s == 3 || s == 7;
}

void TMainLinks::PlayWave(const std::string& name) {
  if (form_.options.audioEffects != 1 || RunBusy()) return;
  // The sound path joins the current directory, a backslash, the options' wave folder and the
  // name.
  PlaySoundFile(GetCurrentDir() + "\\" + form_.options.wavFolder + name);
}

void TMainLinks::Status(const std::string& text, int seconds) {
  if (ShowStatusLine) ShowStatusLine(text, seconds);
}

void TMainLinks::StartDoor() { form_.StartDoorAnimation(); }

void TMainLinks::OnDrop() {
  // Drops during recording are ignored. DropKind 1 carries a file list and 2 a link; any other
  // kind does nothing.
  if (form_.RecorderIsRecording()) return;
  auto* target = static_cast<TTezDropFileTarget*>(form_.TezDropFileTarget1);
  if (target->DropKind == 1)
    ProcessDraggedFiles(target->Files);
  else if (target->DropKind == 2)
    ProcessDraggedLink(target->Link);
}

// On a refusal the filer's reason is shown for 20 seconds. inactive is only ever set to true, so
// it collects over several adds.
bool TMainLinks::AddAndNote(const TTezAddFileStuct& record, bool& inactive) {
  if (!filer_.AddToList(record)) {
    Status("Could not add to " + record.listName + ": " + filer_.Refusal(), 20);
    return false;
  }
  if (filer_.IsInactiveChannel(record.listName)) inactive = true;
  return true;
}

void TMainLinks::ProcessDraggedLink(const std::string& text) {
  // With useDialer 2 the window is told there is no Internet connection and nothing is filed.
  if (form_.options.useDialer == 2) {
    PostMessageA(form_.Handle(), WM_TEZ_NO_INET_CONNECTION, 0, 0);
    return;
  }
  const std::string link = WithoutWhiteSpace(text);
  // Text of fewer than 3 characters is ignored without a sound.
  if (link.size() < 3) return;
  if (link.size() > TLinkFiler::MaxLinkLength) {
    Status(Format("Not taken: the link is longer than %d characters",
                  int(TLinkFiler::MaxLinkLength)),
           20);
    PlayWave(form_.options.linkRejectWave);
    return;
  }
  // No list can store a value of more than one line.
  if (HoldsLineBreak(link)) {
    Status("Not taken: the link holds a line break", 20);
    PlayWave(form_.options.linkRejectWave);
    return;
  }
  filer_.SetList(form_.channelList.get());
  bool inactive = false;
  TTezAddFileStuct record;
  // Text holding '://' or ':\\' goes to Pending as a link to check. Other text is taken as a local
  // path and filed directly when the table knows its extension and the file exists.
  if (link.find("://") != std::string::npos || link.find(":\\\\") != std::string::npos) {
    record.listName = "Pending";
    record.link = link;
    if (!AddAndNote(record, inactive)) {
      PlayWave(form_.options.linkRejectWave);
      return;
    }
    // The countdown restarts unless a check is running.
    PendingAdded();
    StartDoor();
    PlayWave(form_.options.linkDropWave);
  } else if (filer_.FileIsLegal(link) && FileExists(link)) {
    record.listName = filer_.FileSectionName(link);
    record.localFileName = link;
    if (!AddAndNote(record, inactive)) {
      PlayWave(form_.options.linkRejectWave);
      return;
    }
    StartDoor();
    if (inactive) Status(InactiveNote, 20);
    PlayWave(form_.options.linkAcceptWave);
  } else {
    PlayWave(form_.options.linkRejectWave);
  }
}

void TMainLinks::ProcessDraggedFiles(const TStringList& files) {
  filer_.SetList(form_.channelList.get());
  int added = 0;
  bool inactive = false;
  // Files with unknown extensions, and files that do not exist, are skipped without a message. One
  // accepted file is enough for the accept sound.
  for (int i = 0; i < files.Count(); ++i) {
    std::string file = files.Strings(i);
    if (!filer_.FileIsLegal(file) || !FileExists(file)) continue;
    TTezAddFileStuct record;
    record.listName = filer_.FileSectionName(file);
    record.localFileName = file;
    record.extension = LinkExtension(file);
    if (AddAndNote(record, inactive)) ++added;
  }
  if (inactive) Status(InactiveNote, 20);
  if (added > 0) {
    StartDoor();
    PlayWave(form_.options.linkAcceptWave);
  } else {
    PlayWave(form_.options.linkRejectWave);
  }
}

void TMainLinks::mnuPasteLinkClick() {
  std::string text;
  try {
    text = Clipboard()->AsText();
  } catch (const Exception&) {
    return;
  }
  // The whole clipboard text is trimmed before the check, so a link with blank lines around it
  // still passes.
  text = WithoutWhiteSpace(text);
  if (IsPastedLink(text)) ProcessDraggedLink(text);
}

void TMainLinks::PendingAdded() {
  // While a check is running the countdown is left alone; wmFinishedCheck restarts it when links
  // remain.
  if (!pendingBusy) pendingCountdown = form_.options.pendingDelay;
}

void TMainLinks::CopyLinkClick(TContentSection* contents, int item) {
  if (!contents || item < 1 || item > contents->Count()) return;
  std::string text = contents->GetLink(item);
  // The link is used unless it is empty or longer than 255 characters. In that case the local file
  // name is used, under the same limit.
  if (text.empty() || text.size() > 255) text = contents->GetLocalFileName(item);
  if (text.empty() || text.size() > 255) return;
  try {
    Clipboard()->Open();
  } catch (const Exception&) {
    return;  // the clipboard is another program's for now
  }
  try {
    Clipboard()->Clear();
    Clipboard()->SetAsText(text);
  } catch (const Exception&) {
    // Nothing is put there then.
  }
  // Close runs whether or not the copy succeeded, because Open did succeed.
  Clipboard()->Close();
}

void TMainLinks::timerCheckPendingTimer() {
  // A held reply is posted again on the first tick after the run ends, even while the countdown is
  // stopped.
  if (replyHeld_ && !RunBusy()) {
    replyHeld_ = false;
    PostMessageA(form_.Handle(), WM_TEZ_FINISHED_CHECK, 0, 0);
  }
  if (form_.doorState != 0 || pendingCountdown <= 0 || form_.RecorderIsRecording()) return;
  // The count goes down only while the door is idle and nothing records. Reaching 0 posts one
  // check, and the count stays at 0 until PendingAdded, wmFinishedCheck or InitDragDrop sets it
  // again.
  if (--pendingCountdown == 0) PostMessageA(form_.Handle(), WM_TEZ_CHECK_PENDING, 0, 0);
}

void TMainLinks::wmCheckPending() {
  filer_.SetList(form_.channelList.get());
  if (pendingBusy || filer_.PendingCount() < 1) return;
  std::string dir = GetCurrentDir();
  std::string request = dir + "\\CheckAuth.inx";
  std::string tezID, exe = "Ostrevar.exe";
  // Without paramIni, tezID stays empty and the default program name is used.
  if (form_.paramIni) {
    tezID = form_.paramIni->ReadString("DragDrop", "tezID", "");
    exe = form_.paramIni->ReadString("DragDrop", "authExe", exe);
  }
  // A request that cannot be written restarts the countdown rather than marking a check as
  // running.
  if (!filer_.WriteCheckRequest(request, tezID)) {
    pendingCountdown = form_.options.pendingDelay;  // tried again later
    return;
  }
  pendingBusy = true;
  authThread_.reset();
  authThread_ = std::make_unique<TAuthThread>(form_.Handle(), WM_TEZ_FINISHED_CHECK,
                                              "\"" + exe + "\" \"" + request + "\"");
  authThread_->Start();
}

void TMainLinks::wmFinishedCheck() {
  // A finished-check message that arrives while no check is open is ignored.
  if (!pendingBusy) return;
  // The Recorder works on the channels by their item numbers: a reply is
  // filed once the run is over (the link stays in Pending till then).
  if (RunBusy()) {
    replyHeld_ = true;
    return;
  }
  filer_.SetList(form_.channelList.get());
  TLinkFiler::TReplyResult result;
  try {
    TLinkFiler::TAskFileType ask;
    if (AskFileType)
      ask = [this](const std::string& link, const std::string& ext, std::string& outExt,
                   std::string& outChannelExt) {
        // The drop target is unregistered while the dialog is up, and the action given to
        // TModalScope registers it again and brings the window to the top.
        form_.TezDropFileTarget1->Unregister();
        // The dialog's message loop must not free the list being filed into.
        TModalScope modal(form_.modalDepth, [this] {
          form_.RegisterDropTarget();
          form_.BringToTop();
        });
        AskFileType(link, ext, outExt, outChannelExt);
        // Throwing out of ApplyReply leaves the link in Pending with nothing written, because the
        // question is asked before ApplyReply builds or commits its change.
        if (RunBusy()) throw TRunBegan();
      };
    result = filer_.ApplyReply(GetCurrentDir() + "\\CheckAuth.inx", ask);
  } catch (const TRunBegan&) {
    // The link stays in Pending and is checked again after the run.
  } catch (const std::exception&) {
    // A reply that cannot be read leaves the link pending for another check.
  }
  // Whatever the reply, the check is over: nothing keeps the list waiting.
  pendingBusy = false;
  if (result.inactive) Status(InactiveNote, 20);
  if (result.kept && !filer_.Refusal().empty())
    Status("The link stays in Pending: " + filer_.Refusal(), 20);
  // Links left in Pending restart the countdown, so each is checked in turn.
  if (filer_.PendingCount() > 0) pendingCountdown = form_.options.pendingDelay;
  PostMessageA(form_.Handle(), WM_TEZ_REFRESH_VIEW, 20, 0);
}
