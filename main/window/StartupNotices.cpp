// The notices of the start: low free disk space and too many stored bytes,
// each offering the channel cleanup and able to switch itself off; the
// cleanup dialog as the program opens it.
#include "ChannelCleanup.h"
#include "MainForm.h"
#include "ModalScope.h"
#include "NoSpaceMessage.h"
#include "Utils.h"

namespace {
constexpr int64_t kMegabyte = 1048576;
}

bool TForm1::ShowStartupNotices() {
  // Ticking the box turns the notice off, here and in the stored settings.
  auto ask = [this](const std::string& text, int32_t& option, const char* key) {
    // The boxes' message loops must not free the list they clean.
    ++modalDepth;
    NoticeAnswer answer = ShowNoSpaceNotice(this, text);
    option = answer.doNotShowAgain ? 0 : 1;
    try {
      if (paramIni) paramIni->WriteInteger("Notifications", key, option);
    } catch (const Exception&) {
      // The field keeps the answer; the options save at exit writes it.
    }
    std::string refusal;
    if (answer.modalResult == mrYes && RunChannelCleanup(refusal) && !refusal.empty())
      ShowStatusLine(refusal, 20);
    --modalDepth;
  };
  if (options.shouldNotifyMinSpace) {
    int64_t freeMB = FreeDiskSpaceMB();
    if (freeMB < 0) return false;
    if (freeMB <= StrToIntDef(options.minSpaceText, 0))
      ask("", options.shouldNotifyMinSpace, "shouldNotifyMinSpace");
  }
  if (options.shouldNotifyMaxSize && channelList) {
    int64_t stored = channelList->TotalStoredSize() / kMegabyte;
    if (stored >= StrToIntDef(options.maxSizeText, 0))
      ask("Brindale files exceeded size limit. Perform cleanup?", options.shouldNotifyMaxSize,
          "shouldNotifyMaxSize");
  }
  return true;
}

bool TForm1::RunChannelCleanup(std::string& refusal) {
  // The dialog's message loop must not free the list it cleans.
  TModalScope modal(modalDepth);
  if (RunCleanupDialog(this, channelList.get(), [this] { return RecorderIsRecording(); },
                       &refusal))
    return true;
  RefusedWhileRunning();  // says why
  return false;
}
