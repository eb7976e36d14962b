// Start-up of the dialog: settings, mail, the plug-in lists of the medium
// and the libraries every run needs; and their release at the end.
#include <algorithm>
#include <cstdlib>
#include <type_traits>

#include "RecorderDlg.h"
#include "TextReport.h"

namespace {

// OnInitDialog loads the ini manager, derives every folder and file path from the current
// directory, opens the mailslots, then reads the settings and builds the three plug-in lists, the
// wav player, log operator, media and dialer. A failed plug-in only sets m_initError; start-up
// goes on and the dialog stays open. Plug-ins get init params whose DeliverHook passes their mail
// to m_server through g_hookTarget until SwitchDeliverHookOff clears it. DeleteAll releases these
// in a fixed order, with the hook switched off before the server mailslot is destroyed and the
// items library freed last. The recorder state in the parameter file is 0 while starting and 1
// once loading is done.
const char kRecorderSlot[] = "\\\\.\\mailslot\\Brindale_Recorder_Mailslot";
const char kControllerSlot[] = "\\\\.\\mailslot\\Pellomar";

// In-process delivery of the plug-ins' mail until the self-test arrives.
CMailSlot* g_hookTarget = nullptr;

// Mail is dropped when the hook is off or the message is null; otherwise it goes straight to
// PutMail of the server mailslot.
void TEZAPI DeliverHook(const MailMessage* mail) {
  if (g_hookTarget && mail) g_hookTarget->PutMail(mail);
}

// Adds a backslash unless the text is empty or already ends in either slash, so "data" becomes
// "data\" while an empty setting stays empty. Callers prefix the program folder, so an unset
// folder setting yields the program folder itself.
std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}

}  // namespace

// DeleteAll calls this before resetting m_server, so DeliverHook stops forwarding before the
// object it points to is destroyed.
void SwitchDeliverHookOff() { g_hookTarget = nullptr; }

// Reads from the parameter file. With no ini manager the result is an empty string, which ParamInt
// turns into 0.
std::string CRecorderDlg::Param(const char* section, const char* key) {
  return m_ini ? m_ini->GetString(m_paramFile.c_str(), section, key) : std::string();
}

// atoi gives 0 for a missing or non-numeric value, so every unset flag reads as off.
int CRecorderDlg::ParamInt(const char* section, const char* key) {
  return atoi(Param(section, key).c_str());
}

// The member changes even when there is no ini manager; DeleteAll tests it to decide whether the
// mixer still needs restoring.
void CRecorderDlg::WriteRecorderState(int state) {
  m_recorderState = state;
  if (m_ini) m_ini->WriteInt(m_paramFile.c_str(), "Recorder", "recorderState", state);
}

// A null text logs only the prefix, and the same null is still passed on to WriteString.
void CRecorderDlg::SetErrorHint(const char* text) {
  LogF("SetErrorHint%s%s", text ? " " : "", text ? text : "");
  if (m_ini) m_ini->WriteString(m_paramFile.c_str(), "Recorder", "errorHint", text);
}

// Every path returns TRUE. Only a missing ini manager or recorder mailslot ends the dialog with
// IDCANCEL; later failures are only recorded in m_initError.
BOOL CRecorderDlg::OnInitDialog() {
  HICON icon = LoadIconA(nullptr, MAKEINTRESOURCEA(32512));
  SendMessageA(m_hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  SendMessageA(m_hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  // Skip is enabled only when a run reaches the edition header pause, and both buttons are
  // disabled again by FinishRun.
  EnableDlgItem(IDC_SKIP, FALSE);
  EnableDlgItem(IDC_STOP, FALSE);

  // If the ini manager DLL fails to load, the object is released before ending, so Param and
  // WriteRecorderState see a null m_ini and do nothing.
  m_ini.reset(new CIniManager("TezIniManager.dll", 1));
  if (!m_ini->GetDllLoadState()) {
    MessageBoxA(m_hwnd, "Brindale error 120. Terminating.", nullptr, MB_OK);
    m_ini.reset();
    EndDialog(IDCANCEL);
    return TRUE;
  }
  // The array is zeroed and one larger than the size passed, so the text is always terminated.
  char folder[257] = {};
  GetCurrentDirectoryA(256, folder);
  m_programFolder = WithSlash(folder);
  m_paramFile = m_programFolder + "TezParam.inx";
  // Folder settings are relative to the program folder, e.g. dataFolder "data" gives program
  // folder plus "data\".
  m_dataFolder = m_programFolder + WithSlash(Param("Folders", "dataFolder"));
  m_wavFolder = m_programFolder + WithSlash(Param("Folders", "wavFolder"));
  m_tempFolder = m_programFolder + WithSlash(Param("Folders", "tempFolder"));
  const std::string files = Param("Folders", "filesFolder");
  // Unlike the other folders, an unset files folder stays empty; ReadSettings takes that as the
  // sign to switch recording to files off.
  m_filesFolder = files.empty() ? std::string() : m_programFolder + WithSlash(files);
  m_dataFile = m_dataFolder + "TezData.inx";
  // Only the temp folder is created here; the files folder is created in ReadSettings when
  // recording to files.
  CreateDirectoryA(m_tempFolder.c_str(), nullptr);
  // State 0 stays in the parameter file until all plug-ins have been tried and state 1 is written.
  WriteRecorderState(0);

  if (!OpenMail()) {
    MessageBoxA(m_hwnd, "Brindale error 130. Terminating.", nullptr, MB_OK);
    EndDialog(IDCANCEL);
    return TRUE;
  }
  // The log file is opened before ReadSettings so that the settings' log lines are kept.
  if (ParamInt("Recorder", "logFile")) OpenLogFile();
  ReadSettings();
  LoadPluginLists();
  // The wav player and the media are skipped once an earlier load has failed, while the log
  // operator and the dialer are always tried.
  if (!m_initError) LoadWavPlayer();
  LoadLogOperator();
  if (!m_initError) LoadMedia();
  LoadDialer();
  // State 1 is written even when m_initError is set.
  WriteRecorderState(1);
  m_refuseCommands = false;
  m_runState = eStateMachineState_Idle;
  // The once-a-second watch timer is armed only when the controller started the recorder.
  if (m_startedByController) SetTimer(m_hwnd, kControllerWatch, 1000, nullptr);
  return TRUE;
}

// Only a failure of the server slot makes OpenMail fail; a missing controller slot or test slot is
// logged and start-up goes on.
bool CRecorderDlg::OpenMail() {
  m_server.reset(new CMailSlot());
  m_server->EnableMappedMail(1);
  if (!m_server->Initialize(kRecorderSlot, TEZ_MAIL_RECORDER, 0, m_hwnd)) {
    m_server.reset();
    return false;
  }
  // From here on, mail that plug-ins hand to DeliverHook reaches the server mailslot.
  g_hookTarget = m_server.get();

  m_controller.reset(new CMailSlot());
  m_controller->EnableMappedMail(1);
  if (!m_controller->Initialize(kControllerSlot, TEZ_MAIL_TO_CONTROLLER, 1, nullptr))
    Log("Failed to initialize pellomar mailslot");

  // A second handle on the recorder's own slot sends one test message to it; the local object is
  // destroyed when OpenMail returns.
  CMailSlot test;
  if (test.Initialize(kRecorderSlot, TEZ_MAIL_INTERNAL, 1, m_hwnd))
    test.SendMail(TEZ_MSG_TEST, 0, "internal test");
  else
    Log("Failed to open internal mailslot for testing");
  return true;
}

// The media type read from MediaTypes names the section that all per-media keys below come from;
// type points into m_mediaType, which stays unchanged for the rest of this method.
void CRecorderDlg::ReadSettings() {
  m_logFile = ParamInt("Recorder", "logFile");
  ParamInt("Recorder", "waitFlag");
  m_sendActivityLog = ParamInt("Recorder", "sendActivityLog");
  m_storeRecState = ParamInt("Recorder", "storeRecState");
  m_playOpeningSetting = ParamInt("Recorder", "playOpening");
  m_showDialog = ParamInt("Recorder", "showRecorderDialog");
  m_removeBlanks = ParamInt("Recorder", "removeBlanks");
  m_useVirtualMedia = ParamInt("Recorder", "useVirtualMedia");
  m_playSelectedItem = ParamInt("Recorder", "playSelectedItem");
  // playSelectedItem is set back to 0 in the file right after it is read, so a stored 1 applies to
  // one start only.
  m_ini->WriteInt(m_paramFile.c_str(), "Recorder", "playSelectedItem", 0);
  m_startRecordMusic = Param("Recorder", "startRecordMusic");
  m_startCassetteMessage = Param("Recorder", "startCassetteMessage");
  m_endCassetteMessage = Param("Recorder", "endCassetteMessage");
  // A level that is not set stays as the mixer has it; a stored 0 is silence.
  auto level = [this](const char* key) {
    const std::string text = Param("Recorder", key);
    return text.empty() ? -1.0 : atof(text.c_str());
  };
  m_masterVolume = level("masterVolume");
  m_wavOutVolume = level("wavOutVolume");
  m_defaultExtension = Param("Extensions", "defaultExtension");
  char dialerKey[32];
  // The key comes from useDialer, e.g. useDialer 2 reads dialerDll2, and an unset useDialer reads
  // dialerDll0.
  snprintf(dialerKey, sizeof dialerKey, "dialerDll%d", ParamInt("Dialer", "useDialer"));
  m_dialerDll = Param("Dialer", dialerKey);
  // minRecSpace is counted in millions of bytes: 50 gives 50000000. The value is widened to 64
  // bits before multiplying.
  m_minRecSpace = uint64_t(ParamInt("Notifications", "minRecSpace")) * 1000000u;

  m_mediaType = Param("MediaTypes", m_useVirtualMedia ? "virtualMediaType" : "selectedMediaType");
  const char* type = m_mediaType.c_str();
  // Virtual media never sets doNotPlay, whatever its section says.
  m_doNotPlay = m_useVirtualMedia ? 0 : ParamInt(type, "doNotPlay");
  m_doNotPlayOpening = ParamInt(type, "doNotPlayOpening");
  m_mediaDll = Param(type, "dllName");
  m_mediaLengthMinutes = ParamInt(type, "mediaLength");
  // Minutes become milliseconds for the length limit, e.g. 90 gives 5400000; a length of 0 means
  // no limit.
  m_lengthLimit = DWORD(m_mediaLengthMinutes) * 60000u;
  m_lengthLimited = m_mediaLengthMinutes != 0;
  // An empty key leaves the member's earlier value in place instead of clearing it.
  auto fileOr = [this, type](const char* key, std::string& file) {
    std::string value = Param(type, key);
    if (!value.empty()) file = value;
  };
  fileOr("itemOperatorsFile", m_itemOperatorsFile);
  fileOr("itemPlayersFile", m_itemPlayersFile);
  fileOr("channelOperatorsFile", m_channelOperatorsFile);
  fileOr("playerFormat", m_playerFormat);
  m_record2File = ParamInt(type, "record2File");
  m_tezAudioDevice = ParamInt(type, "tezAudioDevice");

  // Sending the activity log needs both sendActivityLog and storeRecState; openings play only when
  // playOpening is set and neither no-play flag is.
  m_activityLogSending = m_sendActivityLog && m_storeRecState;
  m_playOpening = m_playOpeningSetting && !m_doNotPlay && !m_doNotPlayOpening;
  m_statusWord = (m_playSelectedItem || !m_storeRecState) ? "Playing" : "Recording";

  if (m_showDialog) ShowWindow(m_hwnd, SW_SHOW);
  char length[16];
  // The seconds field is always zero, e.g. 90 minutes shows as 90:00.
  snprintf(length, sizeof length, "%02d:%02d", m_mediaLengthMinutes, 0);
  SetDlgItemText(IDC_MEDIA_LENGTH, length);

  ReadDisabledFormats(Param(type, "disabledFormats"));

  // Recording to files deletes earlier files named tez plus four characters plus .wav from the
  // files folder and restarts the counter; with no files folder it falls back to the speaker.
  if (m_record2File && !m_filesFolder.empty()) {
    CreateDirectoryA(m_filesFolder.c_str(), nullptr);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((m_filesFolder + "tez????.wav").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do DeleteFileA((m_filesFolder + found.cFileName).c_str());
      while (FindNextFileA(search, &found));
      FindClose(search);
    }
    m_fileCounter = 0;
  } else if (m_record2File) {
    m_record2File = 0;
    Log("Empty files path. Switching to speaker output");
  }

  // Remember takes the mixer's current levels, which FinishRun and DeleteAll later restore.
  m_mixer.reset(new CTezMixer());
  m_mixer->Remember();

  ReadDisabledIds(Param("Recorder", "disabledIds"), ParamInt("Recorder", "audioTrap"),
                  Param("Recorder", "audioTrapId"));
}

// The literal "(null)" counts as empty. Entries are lowered, split at commas and trimmed, and
// empty ones are dropped, e.g. " WAV, ,Mp3" gives wav and mp3; duplicates are kept.
void CRecorderDlg::ReadDisabledFormats(const std::string& text) {
  const std::string value = text == "(null)" ? std::string() : text;
  LogF("media disabled formats: %s", value.c_str());
  m_disabledFormats.clear();
  for (const std::string& part : SplitText(ToLower(value), ',')) {
    std::string entry = Trim(part);
    if (!entry.empty()) m_disabledFormats.push_back(entry);
  }
  LogF("%s [total=%ld]", value.c_str(), long(m_disabledFormats.size()));
}

// A linear search keeps the first occurrence and its order, so repeated ids are stored once.
static void AddOnce(CStringList& list, const std::string& id) {
  if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
}

// With audioTrap set, the trap ids join the disabled list and the audio switch turns on. Otherwise
// the whole lowered, trimmed trap string is removed as a single id, and the switch follows
// tezAudioDevice.
void CRecorderDlg::ReadDisabledIds(const std::string& ids, int audioTrap,
                                   const std::string& trapIds) {
  m_disabledIds.clear();
  for (const std::string& part : SplitText(ToLower(ids), ',')) {
    std::string id = Trim(part);
    if (!id.empty()) AddOnce(m_disabledIds, id);
  }
  const std::string trap = ToLower(Trim(trapIds));
  if (audioTrap) {
    m_audioSwitch = true;
    for (const std::string& part : SplitText(trap, ',')) {
      std::string id = Trim(part);
      if (!id.empty()) AddOnce(m_disabledIds, id);
    }
  } else {
    if (!trap.empty())
      m_disabledIds.erase(std::remove(m_disabledIds.begin(), m_disabledIds.end(), trap),
                          m_disabledIds.end());
    m_audioSwitch = m_tezAudioDevice != 0;
  }
}

// The item, operator and player factories come from TezItems.dll when it loads. A null operator or
// player factory falls back to MakeItemOperator or MakeItemPlayer, and channel operators are
// always built here.
void CRecorderDlg::LoadPluginLists() {
  m_items = LoadLibraryA("TezItems.dll");
  if (m_items) {
    // The generic lambda casts GetProcAddress's result through void* to the member's own function
    // pointer type.
    auto bind = [this](auto& entry, const char* name) {
      entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(
          reinterpret_cast<void*>(GetProcAddress(m_items, name)));
    };
    bind(m_createItem, "CreateNewItem");
    bind(m_createOperator, "CreateNewOperator");
    bind(m_createPlayer, "CreateNewPlayer");
  }
  auto record = [this](const std::string& index) {
    // Each list gets params naming the window, the recorder slot, the deliver hook and that list's
    // index file.
    return CTezDllInitParams(m_hwnd, kRecorderSlot, DeliverHook, 0, 1, index.c_str());
  };
  m_channelOperators.SetParams(record(m_channelOperatorsFile));
  m_itemOperators.SetParams(record(m_itemOperatorsFile));
  m_itemPlayers.SetParams(record(m_itemPlayersFile));
  // An index file lists names as entry1 to entryN under Entry List, with N from numberEntries;
  // empty names are skipped, and a missing or zero count adds nothing.
  auto each = [this](const std::string& indexFile, auto add) {
    const std::string index = m_programFolder + indexFile;
    const int count = m_ini->GetInt(index.c_str(), "Entry List", "numberEntries");
    for (int n = 1; n <= count; ++n) {
      char key[32];
      snprintf(key, sizeof key, "entry%d", n);
      std::string name = m_ini->GetString(index.c_str(), "Entry List", key);
      if (!name.empty()) add(name);
    }
  };
  // Every plug-in gets the addresses of m_disabledIds and of its list's stored params, so both
  // have to outlive it; DeleteAll clears the lists before either goes away.
  each(m_channelOperatorsFile, [this](const std::string& name) {
    m_channelOperators.Add(name, new CChannelOperator(name.c_str(), &m_disabledIds, 0,
                                                      &m_channelOperators.GetParams()));
  });
  each(m_itemOperatorsFile, [this](const std::string& name) {
    const CTezDllInitParams* params = &m_itemOperators.GetParams();
    m_itemOperators.Add(name, m_createOperator
                                  ? m_createOperator(name.c_str(), &m_disabledIds, 0, params)
                                  : MakeItemOperator(name.c_str(), &m_disabledIds, 0, params));
  });
  each(m_itemPlayersFile, [this](const std::string& name) {
    const CTezDllInitParams* params = &m_itemPlayers.GetParams();
    m_itemPlayers.Add(name, m_createPlayer
                                ? m_createPlayer(name.c_str(), &m_disabledIds, 0, params)
                                : MakeItemPlayer(name.c_str(), &m_disabledIds, 0, params));
  });
}

void CRecorderDlg::LoadWavPlayer() {
  // The player is the first in the players list that supports playerFormat, cast to CWavPlayer.
  m_pWavPlayer = static_cast<CWavPlayer*>(m_itemPlayers.FirstSupporting(m_playerFormat.c_str()));
  const char* what = nullptr;
  // The first failing check is named in the log, and any failure sets m_initError.
  if (!m_pWavPlayer)
    what = "m_pWavPlayer == NULL";
  else if (!m_pWavPlayer->GetDllLoadState())
    what = "GetDllLoadState";
  else if (!m_pWavPlayer->GetState())
    what = "GetState";
  if (!what) return;
  m_initError = true;
  LogF("Error loading WavPlayer DLL (format=%s, file=%s): %s", m_playerFormat.c_str(),
       m_itemPlayersFile.c_str(), what);
}

void CRecorderDlg::LoadLogOperator() {
  // The log operator is the first item operator that supports actLog.
  m_logOperator = static_cast<CLogOperator*>(m_itemOperators.FirstSupporting("actLog"));
  if (m_logOperator && m_logOperator->GetDllLoadState() && m_logOperator->GetState()) return;
  m_initError = true;
  Log("Error loading Log Operator DLL: ");
}

void CRecorderDlg::LoadMedia() {
  // The media plug-in's params name TezParam.inx as its index file.
  const CTezDllInitParams record(m_hwnd, kRecorderSlot, DeliverHook, 0, 1, "TezParam.inx");
  m_pMedia.reset(new CMediaWrapper(m_mediaDll.c_str(), nullptr, 1, &record));
  const char* what = nullptr;
  if (!m_pMedia->GetDllLoadState())
    what = "GetDllLoadState";
  else if (!m_pMedia->GetState())
    what = "GetState";
  if (!what) return;
  m_initError = true;
  LogF("Error loading Media DLL [%s]: %s", m_mediaDll.c_str(), what);
}

void CRecorderDlg::LoadDialer() {
  const CTezDllInitParams record(m_hwnd, kRecorderSlot, DeliverHook, 0, 1, "");
  m_dialer.reset(new CDialer(m_dialerDll.c_str(), nullptr, 1, &record));
  // The dialer is told to send a pre-disconnect message only when the activity log is being sent.
  if (m_dialer->GetDllLoadState() && m_dialer->GetState()) {
    m_dialer->SetPreDisconnectMessage(m_activityLogSending);
    return;
  }
  Log("Dialer - Error loading Dialer DLL");
  m_initError = true;
}

// Clearing m_channels frees the channels, so the cursor and the raw pointers into them are reset
// at the same time.
void CRecorderDlg::DeleteChannels() {
  m_channels.clear();
  m_channelCursor = m_channels.end();
  m_channel = nullptr;
  m_item = nullptr;
  m_operator = nullptr;
}

void CRecorderDlg::DeleteAll() {
  // The run clock timer is killed only when it is running and the window still exists.
  if (m_clockRunning && m_hwnd) KillTimer(m_hwnd, kRunClockTimer);
  m_clockRunning = false;
  Log("DeleteAll - ItemOperators");
  // Cached pointers into a list are nulled before that list is cleared.
  m_logOperator = nullptr;
  m_itemOperators.Clear();
  Log("DeleteAll - ItemPlayers");
  m_pWavPlayer = nullptr;
  m_itemPlayers.Clear();
  Log("DeleteAll - ChannelList");
  DeleteChannels();
  Log("DeleteAll - ChannelOperators");
  m_channelOperators.Clear();
  Log("DeleteAll - Dialer");
  m_dialer.reset();
  RestorePreferredAudio();
  Log("DeleteAll - Media");
  m_pMedia.reset();
  Log("DeleteAll - Local mailSlot");
  SwitchDeliverHookOff();
  m_server.reset();
  Log("DeleteAll - Parent mailSlot");
  m_controller.reset();
  Log("DeleteAll - Mixer");
  // The mixer is restored only when the state is not already 1, i.e. start-up or a run was cut
  // short; a finished run has restored it in FinishRun already.
  if (m_recorderState != 1 && m_ini) {
    WriteRecorderState(1);
    if (m_mixer) m_mixer->Restore();
  }
  m_mixer.reset();
  // The items library is freed last, after the operators and players that its factories may have
  // made.
  if (m_items) {
    FreeLibrary(m_items);
    m_items = nullptr;
  }
}
