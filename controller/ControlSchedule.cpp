// The daily recording: its settings, the check every 10 s, the tray item
// that shows and edits the time; and the media type's settings.
#include "AskSchedTime.h"
#include "ControlForm.h"
#include "ControlMessages.h"

namespace {

// Any non-zero value counts as PM.
const char* AmPmText(int pm) { return pm ? "PM" : "AM"; }

}  // namespace

// The media keys come from the section named by MediaTypes/selectedMediaType, "Virtual" when that
// key is absent. The method ends by refreshing the tray icon and hint from the values just read.
void TForm1::ReadSettings() {
  TIniFile& ini = *settings_;
  autoOpenBasketOnStart_ = ini.ReadInteger("DragDrop", "autoOpenBasketOnStart", 1);
  schedActive_ = ini.ReadInteger("AutoUpdate", "active", 1);
  schedHour_ = ini.ReadInteger("AutoUpdate", "hour", 6);
  // The hour is 1 to 12 on the clock, 0 standing for 12; anything else is
  // not a time of day and takes the default.
  if (schedHour_ < 0 || schedHour_ > 12) schedHour_ = 6;
  schedMin_ = ini.ReadInteger("AutoUpdate", "min", 30);
  // Minutes outside 0 to 59 fall back to 30.
  if (schedMin_ < 0 || schedMin_ > 59) schedMin_ = 30;
  // No range is checked here; any non-zero value is PM in AmPmText and CheckSchedule.
  schedPm_ = ini.ReadInteger("AutoUpdate", "amPm", 0);
  lastDate_ = ini.ReadInteger("AutoUpdate", "lastDate", 0);
  const std::string type = ini.ReadString("MediaTypes", "selectedMediaType", "Virtual");
  driverName_ = ini.ReadString(type, "driverName", "Caddrel.exe");
  mdSetEnabled_ = ini.ReadInteger(type, "mdSetEnabled", 0);
  mediaComPort_ = ini.ReadInteger(type, "mediaComPort", 1);
  // A zero or negative port becomes 1.
  if (mediaComPort_ <= 0) mediaComPort_ = 1;
  // Both availability flags are reduced to 0 or 1, because CheckSchedule compares them with == 1.
  recButAvailable_ = ini.ReadInteger(type, "recButAvailable", 1) != 0 ? 1 : 0;
  playButAvailable_ = ini.ReadInteger(type, "playButAvailable", 1) != 0 ? 1 : 0;
  showCaddrel_ = ini.ReadInteger("MediaTypes", "showCaddrel", 0);
  UpdateTrayIcon();
  SetTrayHint(schedActive_ == 1 ? "Brindale - Automatic recording active " + ScheduleTimeText()
                                : "Brindale - Automatic recording disabled");
}

// Hour 0 shows as 12: hour 0, minute 5 and PM give "12:05 PM".
std::string TForm1::ScheduleTimeText() const {
  return Format("%d:%2.2d %s", schedHour_ == 0 ? 12 : schedHour_, schedMin_, AmPmText(schedPm_));
}

// In states 0, 4, 5 and 6, none of them the 1 to 3 or 7 that RunUnderWay counts as a run, the
// schedule is checked. In any other state, with no Recorder window, no start in progress and no
// end wait, the state is reset.
void TForm1::timerCheckSchedulerTimer() {
  RestartCaddrelIfWaiting();
  const int state = recorderState_.state;
  if (state == 0 || state == 4 || state == 5 || state == 6) {
    CheckSchedule();
    return;
  }
  if (!FindWindowA(nullptr, "Recorder") && !startInProgress_ &&
      !m_timerWaitForRecorderEnd->Enabled()) {
    // A start whose answer has not come is dropped: should the answer come
    // after all, it starts nothing.
    if (answerAwaited_ >= 0) {
      // The dropped answer is counted, so AnswerTaken refuses it if it arrives and then takes the
      // count down.
      answerAwaited_ = -1;
      ++lateAnswers_;
    }
    SetRecorderState(recorderState_, recorderState_.kind, 0);
    UpdateTrayIcon();
    recorderState_.kind = 0;
  }
}

// checking_ makes a nested call return at once.
void TForm1::CheckSchedule() {
  if (checking_) return;
  checking_ = true;
  SYSTEMTIME now;
  GetLocalTime(&now);
  Label1->SetCaption(Format("%2.2d:%2.2d:%2.2d", now.wHour, now.wMinute, now.wSecond));
  // Converts the 12-hour setting to 24 hours: 12 AM gives 0, 0 PM gives 12, and 6 PM gives 18.
  targetHour_ = schedHour_ % 12 + (schedPm_ != 0 ? 12 : 0);
  targetMin_ = schedMin_;
  SetTrayHint(schedActive_ == 1
                  ? "Brindale " + Format("- Automatic recording active %s",
                                         ScheduleTimeText().c_str())
                  : "Brindale - Automatic recording disabled");
  // Any other minute re-arms the check. Within the target minute only the first check starts a
  // run, so a check every 10 s starts at most one run in that minute.
  if (now.wHour != targetHour_ || now.wMinute != targetMin_) {
    armed_ = true;
  } else if (schedActive_ == 1 && armed_) {
    armed_ = false;
    // Recording (mode 0) is preferred; playing (mode 100) is used only when recording is
    // unavailable. Nothing is posted while a Recorder window exists.
    if (!FindWindowA(nullptr, "Recorder")) {
      if (recButAvailable_ == 1)
        PostToSelf(WM_TEZ_START_SESSION, 0);
      else if (playButAvailable_ == 1)
        PostToSelf(WM_TEZ_START_SESSION, 100);
    }
  }
  checking_ = false;
}

// The dialog gets schedHour_ % 12, so 12 shows as 0. When the schedule is switched off, the time
// keys are left as they were.
void TForm1::mnuAutomaticRecClick() {
  TfrmAskSchedTime1 dialog(nullptr);
  dialog.SetCaption("Brindale Recording Time");
  dialog.AutoRec = schedActive_ == 1 ? 1 : 0;
  dialog.Hour = schedHour_ % 12;
  dialog.Minutes = schedMin_;
  dialog.AmPm = schedPm_ != 0 ? 1 : 0;
  if (dialog.Execute() != mrOk) return;
  schedActive_ = dialog.AutoRec ? 1 : 0;
  settings_->WriteInteger("AutoUpdate", "active", schedActive_);
  if (schedActive_) {
    schedHour_ = dialog.Hour;
    schedMin_ = dialog.Minutes;
    schedPm_ = dialog.AmPm;
    settings_->WriteInteger("AutoUpdate", "hour", schedHour_);
    settings_->WriteInteger("AutoUpdate", "min", schedMin_);
    settings_->WriteInteger("AutoUpdate", "amPm", schedPm_);
  }
  // The main program is told, and this form's own notice is posted, so OnSettingsChanged rereads
  // the file after this handler returns.
  SendToMain(WM_TEZ_SETTINGS_CHANGED);
  PostToSelf(WM_TEZ_SETTINGS_CHANGED);
}
