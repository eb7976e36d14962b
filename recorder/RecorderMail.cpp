// Incoming mail sorted by sender category, the controller's commands and
// every report to the controller.
#include "RecorderDlg.h"

// Declared here and defined elsewhere; OnInternalMail calls it when the mailslot test mail
// arrives, before mapped mail is switched off.
void SwitchDeliverHookOff();

namespace {

// Maps the four event codes to their log words; any other code gives nullptr, which each caller
// logs as an undefined event.
const char* EventName(int event) {
  switch (event) {
    case TEZ_EVENT_START: return "Start.";
    case TEZ_EVENT_STOP: return "Stop.";
    case TEZ_EVENT_READY: return "Ready.";
    case TEZ_EVENT_RESUME: return "Resume.";
    default: return nullptr;
  }
}

// The line is taken by value and returned, so a mail without text (textLength zero or below)
// leaves the prefix unchanged, e.g. "... Status : " stays as it is.
std::string WithText(std::string line, const MailMessage& mail) {
  if (mail.textLength > 0) line += mail.Text();
  return line;
}

}  // namespace

// One posted message drains the whole queue; the message's own parameters carry nothing.
LRESULT CRecorderDlg::OnMailQueued(WPARAM, LPARAM) {
  DispatchMail();
  return 0;
}

// A command that arrives as a window message (wParam the command, lParam its argument) takes the
// same path as a controller mail.
LRESULT CRecorderDlg::OnCommandMessage(WPARAM wParam, LPARAM lParam) {
  OnControllerCommand(int(wParam), lParam);
  return 0;
}

void CRecorderDlg::DispatchMail() {
  if (!m_server) return;
  MailMessage mail;
  // The loop checks m_terminating and m_server on every pass, so draining stops as soon as
  // termination begins, even with mail still queued; the one MailMessage is reused for each fetch.
  while (!m_terminating && m_server && m_server->GetMail(&mail)) {
    switch (mail.category) {
      case TEZ_MAIL_INTERNAL: OnInternalMail(mail); break;
      case TEZ_MAIL_MEDIA: OnMediaMail(mail); break;
      case TEZ_MAIL_DIALER: OnDialerMail(mail); break;
      case TEZ_MAIL_CHANNEL_OPERATOR: OnChannelOperatorMail(mail); break;
      case TEZ_MAIL_ITEM_OPERATOR: OnItemOperatorMail(mail); break;
      case TEZ_MAIL_ITEM_PLAYER: OnItemPlayerMail(mail); break;
      // Controller mail carries the command in message and its argument in lParam[0].
      case TEZ_MAIL_CONTROLLER: OnControllerCommand(mail.message, mail.lParam[0]); break;
      default:
        // Mail of an unknown category is logged and dropped.
        LogF("undefined message: id=%ld, category=%ld, message=%ld", long(mail.id),
             long(mail.category), long(mail.message));
        break;
    }
  }
}

void CRecorderDlg::OnInternalMail(const MailMessage& mail) {
  std::string line = "\tRecorder <- Internal :";
  switch (mail.message) {
    case TEZ_MSG_STATUS: line = WithText(line + " Status : ", mail); break;
    case TEZ_MSG_ERROR: line = WithText(line + " Error : ", mail); break;
    case TEZ_MSG_TEST:
      // After a successful mailslot test, mapped mail is switched off on the server and, when
      // there is one, on the controller.
      SwitchDeliverHookOff();
      m_server->EnableMappedMail(0);
      if (m_controller) m_controller->EnableMappedMail(0);
      line = WithText(line + " Mailslot test succedded : ", mail);
      break;
    default: line += "undefined message (newMessage.message)"; break;
  }
  Log(line.c_str());
}

void CRecorderDlg::OnMediaMail(const MailMessage& mail) {
  std::string line = "\tRecorder <- Media :";
  switch (mail.message) {
    case TEZ_MSG_EVENT: {
      const int event = mail.lParam[0];
      line += " Event == ";
      // START and READY are kept in m_mediaEvent, which RunClock and the item player's blank
      // removal read. When blank removal is on and m_blankPauseMark is set, the event answers the
      // pause or resume that OnItemPlayerMail issued itself, so the mark is cleared and no step is
      // continued.
      if (event == TEZ_EVENT_START || event == TEZ_EVENT_READY) {
        m_mediaEvent = event;
        line += event == TEZ_EVENT_START ? "Record." : "Pause.";
        if (m_removeBlanks && m_blankPauseMark) {
          line += " Ignored.";
          m_blankPauseMark = false;
        } else {
          // The event is passed on so that a wait for one event (Pause waits for READY) is not
          // ended by another.
          Continue(TEZ_MAIL_MEDIA, event);
        }
      } else if (event == TEZ_EVENT_STOP) {
        m_mediaEvent = event;
        line += "Stop.";
        Continue(TEZ_MAIL_MEDIA, event);
      } else {
        line += "undefined message (newMessage.lParam[0])";
      }
      break;
    }
    case TEZ_MSG_STATUS: {
      const int kind = mail.lParam[0];
      // Four values are always sent: a count word, the kind, then two numbers. Kind 1 with lParam
      // {1, 10, 20, 2, 5000} gives {3, 1, 10, 20} and stores position 5000; any other kind gives
      // {2, kind, 0, 0}.
      int values[4] = {2, kind, 0, 0};
      line += " Status : ";
      if (kind == 1) {
        values[0] = 3;
        values[2] = mail.lParam[1];
        values[3] = mail.lParam[2];
        if (mail.lParam[3] == 2) {
          // The position is written under m_logLock because RunClock reads it under the same lock.
          // RunClock runs at once, so the display does not wait for the next timer tick.
          EnterCriticalSection(&m_logLock);
          m_mediaPosition = DWORD(mail.lParam[4]);
          m_mediaPositionArrived = true;
          LeaveCriticalSection(&m_logLock);
          RunClock();
          char numbers[64];
          snprintf(numbers, sizeof numbers, "%ld, %ld, %ld", long(mail.lParam[1]),
                   long(mail.lParam[2]), long(mail.lParam[4]));
          line += numbers;
        }
      }
      line = WithText(line, mail);
      ReportMail(TEZ_REPORT_MEDIA_STATUS, 4, values, mail.textLength > 0 ? mail.Text().c_str()
                                                                         : nullptr);
      break;
    }
    case TEZ_MSG_ERROR:
      line = WithText(line + " Error : ", mail);
      // Without text, only a plain error code is reported. In both cases WM_TEZ_ERROR is posted,
      // so OnErrorMessage halts the run after this handler returns.
      if (mail.textLength > 0) {
        ReportError(mail.Text().c_str());
        SetErrorHint(mail.Text().c_str());
      } else {
        Report(TEZ_REPORT_ERROR, 0);
      }
      PostMessage(WM_TEZ_ERROR);
      break;
    default: line += "undefined message (newMessage.message)"; break;
  }
  Log(line.c_str());
}

void CRecorderDlg::OnDialerMail(const MailMessage& mail) {
  // Indexed directly by the dialer state, 0 to 11; the range check below matches these twelve
  // entries.
  static const char* const kStates[] = {"Disconnected.",
                                        "Disconnected (continued).",
                                        "Count down.",
                                        "Connecting.",
                                        "Connected.",
                                        "Connected (continued).",
                                        "Pre disconnect.",
                                        "Connected (external).",
                                        "Disconnected (external).",
                                        "Disconnected (continued, external).",
                                        "Connected (continued, external).",
                                        "Pre disconnect (external)."};
  std::string line = "\tRecorder <- Dialer :";
  switch (mail.message) {
    case TEZ_MSG_EVENT: {
      const int state = mail.lParam[0];
      line += " State == ";
      if (state < 0 || state > 11) {
        line += "undefined message (newMessage.lParam[0])";
        break;
      }
      line += kStates[state];
      // Only disconnected, count down, connecting and connected go to the controller.
      if (state == 0 || state == 2 || state == 3 || state == 4) Report(TEZ_REPORT_DIALER, state);
      // States 6 and 11 post the pre-disconnect step instead of continuing. Count down and
      // connecting (2 and 3) continue nothing, and every other valid state ends the dialer wait;
      // e.g. state 4 is reported and then continues.
      if (state == 6 || state == 11)
        PostMessage(STEP_PRE_DISCONNECT);
      else if (state != 2 && state != 3)
        Continue(TEZ_MAIL_DIALER);
      break;
    }
    case TEZ_MSG_STATUS:
      // Status mail without text is neither logged nor reported.
      if (mail.textLength <= 0) return;
      line = WithText(line + " Status : ", mail);
      {
        std::string shown = mail.Text();
        // Kind 2 is a count down: lParam[1] seconds shown as mm:ss, e.g. 125 gives ", 02:05",
        // added to both the log and the dialog text.
        if (mail.lParam[0] == 2) {
          char countDown[32];
          snprintf(countDown, sizeof countDown, ", %02d:%02d", mail.lParam[1] / 60,
                   mail.lParam[1] % 60);
          line += countDown;
          shown += countDown;
        }
        SetDlgItemText(IDC_DIALER_TEXT, shown.c_str());
      }
      {
        const int values[2] = {mail.lParam[0], mail.lParam[1]};
        ReportMail(TEZ_REPORT_DIALER_STATUS, 2, values, mail.Text().c_str());
      }
      break;
    case TEZ_MSG_ERROR:
      line = WithText(line + " Error : ", mail);
      if (mail.textLength > 0)
        ReportError(mail.Text().c_str());
      else
        Report(TEZ_REPORT_ERROR, 0);
      if (m_hangUp == HangUp::kHangingUp) {
        // The dialer answered the hang-up with its error: the hang-up has
        // ended, in a run or between runs.
        line += " The hang-up has ended.";
        EndHangUp();
      }
      // In a run, the error stops it through its stop exits; between runs, only the error halt is
      // posted.
      if (m_running)
        StopOnDialerError();
      else
        PostMessage(WM_TEZ_ERROR);
      break;
    case TEZ_MSG_USER_COMMAND:
      line += " User command : ";
      // Only logged; no step depends on it.
      line += mail.lParam[0] == 0 ? "Cancel." : "Unknown.";
      break;
    default: line += "undefined message (newMessage.message)"; break;
  }
  Log(line.c_str());
}

void CRecorderDlg::OnChannelOperatorMail(const MailMessage& mail) {
  std::string line = "\tRecorder <- Channel Operator :";
  switch (mail.message) {
    case TEZ_MSG_EVENT: {
      // RESUME is logged as undefined here, and only STOP ends the channel operator's wait.
      const char* name = mail.lParam[0] == TEZ_EVENT_RESUME ? nullptr : EventName(mail.lParam[0]);
      line += " Event == ";
      line += name ? name : "undefined message (newMessage.lParam[0])";
      if (mail.lParam[0] == TEZ_EVENT_STOP) Continue(TEZ_MAIL_CHANNEL_OPERATOR);
      break;
    }
    case TEZ_MSG_STATUS:
      line = WithText(line + " Status : ", mail);
      // Shown and reported only while a channel is current; the values are the channel's number,
      // its record state and the mail's three numbers, with "Processing" when there is no text.
      if (m_channel) {
        char value[16];
        snprintf(value, sizeof value, ", %ld", long(mail.lParam[1]));
        EnterCriticalSection(&m_logLock);
        SetDlgItemText(IDC_CHANNEL_STATUS, (mail.Text() + value).c_str());
        LeaveCriticalSection(&m_logLock);
        const int values[5] = {int(m_channel->Number()), m_channel->RecordState(),
                               mail.lParam[0], mail.lParam[1], mail.lParam[2]};
        ReportMail(TEZ_REPORT_CHANNEL_STATUS, 5, values,
                   mail.textLength > 0 ? mail.Text().c_str() : "Processing");
      }
      break;
    case TEZ_MSG_ERROR:
      line = WithText(line + " Error : ", mail);
      // A null text is passed when the mail has none; no halt is posted here.
      ReportError(mail.textLength > 0 ? mail.Text().c_str() : nullptr);
      break;
    default: line += "undefined message (newMessage.message)"; break;
  }
  Log(line.c_str());
}

// The values of an item status record and its log line; kind 100 is
// logged only.
std::string CRecorderDlg::ItemStatusLine(const MailMessage& mail, const char* defaultText,
                                         int* kind) {
  *kind = mail.lParam[0];
  int first = 0, second = 0;
  // Kinds 1 and 2 carry two numbers and kinds 3 and 4 one; any other kind reports zeros.
  if (*kind == 1 || *kind == 2) {
    first = mail.lParam[1];
    second = mail.lParam[2];
  } else if (*kind == 3 || *kind == 4) {
    first = mail.lParam[1];
  }
  std::string line;
  // E.g. text "Play" with kind 1, 30 and 120 gives "Play: 30, 120".
  if (mail.textLength > 0) line = mail.Text() + ": ";
  char numbers[64] = "";
  if (*kind == 1 || *kind == 2)
    snprintf(numbers, sizeof numbers, "%ld, %ld", long(mail.lParam[1]), long(mail.lParam[2]));
  else if (*kind == 3)
    snprintf(numbers, sizeof numbers, "%ld", long(mail.lParam[1]));
  line += numbers;
  if (m_item && m_channel && *kind != 100) {
    const int values[6] = {int(m_channel->Number()), int(m_item->GetNumber()),
                           m_item->GetRecStatus(), *kind, first, second};
    ReportMail(TEZ_REPORT_ITEM_STATUS, 6, values,
               mail.textLength > 0 ? mail.Text().c_str() : defaultText);
  }
  // The dialog is updated even for kind 100, as long as an item and a channel are current.
  if (m_item && m_channel) {
    EnterCriticalSection(&m_logLock);
    SetDlgItemText(IDC_ITEM_STATUS, line.c_str());
    LeaveCriticalSection(&m_logLock);
  }
  return line;
}

void CRecorderDlg::OnItemOperatorMail(const MailMessage& mail) {
  std::string line = "\tRecorder <- Item Operator :";
  // The sender is a module handle carried as an integer; it is only compared, against the
  // libraries the run waits for.
  const HMODULE library = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(mail.Sender()));
  if (!AtWork(library)) {
    // Another library's mail (a window's own fetch, say), or a late one:
    // it answers no call of this run.
    Log(WithText(line + " Ignored, not from the library at work. ", mail).c_str());
    return;
  }
  int kind = 0;
  switch (mail.message) {
    case TEZ_MSG_EVENT:
      line += " Event == ";
      if (mail.lParam[0] == TEZ_EVENT_START) {
        line += "Start.";
      } else if (mail.lParam[0] == TEZ_EVENT_STOP) {
        line += "Stop.";
        // The library tells a hang-up's log operator from an item operator in Continue; event -1
        // ends only a wait that names no event.
        Continue(TEZ_MAIL_ITEM_OPERATOR, -1, library);
      } else {
        line += "undefined message (newMessage.lParam[0])";
      }
      break;
    case TEZ_MSG_STATUS:
      line += " Status : " + ItemStatusLine(mail, "Processing", &kind);
      break;
    case TEZ_MSG_ERROR:
      line = WithText(line + " Error : ", mail);
      // An operator that reports an error has failed its item, whether or
      // not it marked the item itself.
      if (m_item && m_runState == eStateMachineState_ItemOperator) SetRecStatus(m_item, 6);
      break;
    default: line += "undefined message (newMessage.message)"; break;
  }
  Log(line.c_str());
}

void CRecorderDlg::OnItemPlayerMail(const MailMessage& mail) {
  std::string line = "\tRecorder <- Item Player :";
  int kind = 0;
  switch (mail.message) {
    case TEZ_MSG_EVENT: {
      const int event = mail.lParam[0];
      const char* name = EventName(event);
      line += " Event == ";
      if (!name) {
        line += "undefined message (newMessage.lParam[0])";
        break;
      }
      // Kept for RunClock, which counts recording time in the item player state only after START
      // or RESUME.
      m_lastPlayerEvent = event;
      line += event == TEZ_EVENT_READY ? "Pause." : name;
      // STOP clears the blank mark, so a later medium event is not mistaken for the answer to a
      // blank pause.
      if (event == TEZ_EVENT_STOP) {
        m_blankPauseMark = false;
        Continue(TEZ_MAIL_ITEM_PLAYER);
      } else if ((event == TEZ_EVENT_START || event == TEZ_EVENT_RESUME) && m_removeBlanks &&
                 m_mediaEvent == TEZ_EVENT_READY) {
        line += "  Media -> Resume.";
        m_blankPauseMark = true;
        m_mediaEvent = TEZ_EVENT_START;
        m_pMedia->Resume();
      } else if (event == TEZ_EVENT_READY && m_removeBlanks && m_mediaEvent == TEZ_EVENT_START) {
        line += "  Media -> Pause.";
        m_blankPauseMark = true;
        m_mediaEvent = TEZ_EVENT_READY;
        m_pMedia->Pause();
      }
      break;
    }
    case TEZ_MSG_STATUS:
      line += " Status : " + ItemStatusLine(mail, m_statusWord.c_str(), &kind);
      // Kinds 1 and 2 carry the player's two second counts, which RunClock shows as mm:ss / mm:ss.
      if (kind == 1 || kind == 2) {
        EnterCriticalSection(&m_logLock);
        m_playerSeconds[0] = mail.lParam[1];
        m_playerSeconds[1] = mail.lParam[2];
        m_playerStatusArrived = true;
        LeaveCriticalSection(&m_logLock);
      }
      break;
    case TEZ_MSG_ERROR: line = WithText(line + " Error : ", mail); break;
    default: line += "undefined message (newMessage.message)"; break;
  }
  Log(line.c_str());
}

void CRecorderDlg::OnControllerCommand(int command, LPARAM argument) {
  // Commands are dropped without an echo while terminating or refusing.
  if (m_terminating || m_refuseCommands) return;
  const char* text = nullptr;
  char unknown[64];
  switch (command) {
    case 0:
      text = "Set control window.";
      // Only a window handle: used as a post target, never as memory.
      m_controlWindow = IsWindow(reinterpret_cast<HWND>(argument))
                            ? reinterpret_cast<HWND>(argument)
                            : nullptr;
      // The process id is kept so that ControllerGone can tell when the handle now belongs to
      // another process.
      m_controlProcess = 0;
      if (m_controlWindow) GetWindowThreadProcessId(m_controlWindow, &m_controlProcess);
      break;
    case 1:
      text = "Start.";
      // Counted so that a stop in recorder state 1 can mark every start posted so far as
      // cancelled.
      ++m_queuedStarts;
      PostMessage(WM_TEZ_START);
      break;
    case 2:
    case 3:
      text = command == 2 ? "Stop." : "Kill.";
      // m_kill is set before the state check, so both branches see it.
      if (command == 3) m_kill = true;
      if (m_recorderState == 1) {
        // A start still queued, or waiting for a halted run's plug-in, is
        // cancelled: the state reported now stays the last one.
        m_cancelledStarts = m_queuedStarts;
        m_startDeferred = false;
        ReportState(1);
        if (command == 3) PostMessage(WM_TEZ_RECORDER_TERMINATE);
      } else {
        // In any other recorder state, the stop goes through the posted WM_TEZ_STOP.
        PostMessage(WM_TEZ_STOP);
      }
      break;
    case 4:
      text = "Skip.";
      PostMessage(WM_TEZ_SKIP);
      break;
    default:
      // An unknown command is still logged and echoed with its number.
      snprintf(unknown, sizeof unknown, "Unknown message [wParam = %d.]", command);
      text = unknown;
      break;
  }
  LogF("\tRecorder <- Controller : %s", text);
  // Every command that is not dropped is echoed to the controller with its number.
  Report(TEZ_REPORT_ECHO, command);
}

void CRecorderDlg::Report(int code, int value) {
  // Sent both ways: posted to the control window when one is set, and as mail when a controller
  // exists. ReportMail uses mail only.
  if (m_controlWindow) ::PostMessageA(m_controlWindow, WM_TEZ_RECORDER_REPORT, code, value);
  if (m_controller) m_controller->SendMail(code, value);
}

void CRecorderDlg::ReportMail(int code, int count, const int* values, const char* text) {
  if (m_controller) m_controller->SendMail(code, count, values, text);
}

void CRecorderDlg::ReportState(int state) { Report(TEZ_REPORT_STATE, state); }

void CRecorderDlg::ReportError(const char* text) {
  // An error record carries a single zero value before its text.
  const int values[1] = {0};
  ReportMail(TEZ_REPORT_ERROR, 1, values, text);
}

void CRecorderDlg::ReportChannel(CRecorderChannel* channel) {
  if (!channel) return;
  const int values[2] = {int(channel->Number()), channel->RecordState()};
  ReportMail(TEZ_REPORT_CHANNEL, 2, values, channel->Name().c_str());
}

void CRecorderDlg::ReportItem(CDataItem* item) {
  if (!item) return;
  const int status = item->GetRecStatus();
  // The status goes in the high bits and the item number's low 16 bits below it; e.g. status 2 and
  // number 70000 give (2 << 16) | 4464 = 135536. The full number goes in the mail.
  const LPARAM value = (LPARAM(status) << 16) | (item->GetNumber() & 0xFFFF);
  if (m_controlWindow) ::PostMessageA(m_controlWindow, WM_TEZ_RECORDER_REPORT, TEZ_REPORT_ITEM, value);
  const int values[3] = {int(item->GetChannelNumber()), int(item->GetNumber()), status};
  ReportMail(TEZ_REPORT_ITEM, 3, values, nullptr);
}
