// The steps of a run, one self-posted window message each.
#include "RecorderDlg.h"

// Runs a recording as a chain of self-posted step messages: each accepted step either posts its
// follow-up with Next or calls a plug-in after Await names the mail source and the step that
// continues once it answers. A run loads channels, sets up dialer needs, records the edition
// header, then for each channel operates it and loops over its items through item operators,
// dialer, player and log, and ends with the footer, dialer and media finish and FinishRun.
// m_stepDue makes only one step acceptable at a time, and Stopping routes each step toward the
// run's end. A hang-up runs beside the chain, tracked in m_hangUp, and holds the due step in
// m_heldStep until EndHangUp posts it again.
LRESULT CRecorderDlg::OnStep(UINT message) {
  // Steps belong to a run of this dialog; one posted at another time (a
  // late post, or another process) does nothing. The hang-up steps also
  // serve a Disconnect of the user between runs.
  const bool hangUp = message == STEP_PRE_DISCONNECT || message == STEP_SEND_LOG_FINISHED;
  // Terminating drops every step; between runs only the two hang-up steps get through.
  if (m_terminating || (!m_running && !hangUp)) return 0;
  if (!hangUp) {
    // Any step other than the due one is dropped, so a message posted twice runs once.
    if (message != m_stepDue) {
      LogF("Step %u out of turn ignored", message);
      return 0;
    }
    if (m_hangUp != HangUp::kNone) {
      // The step stays due and is posted again when the hang-up has ended.
      LogF("Step %u waits for the hang-up", message);
      m_heldStep = message;
      if (m_hangUp == HangUp::kDue) StartHangUp();
      return 0;
    }
    // The due step is cleared before its case runs, so the same message posted again is refused
    // unless the case makes it due again.
    m_stepDue = 0;
  }
  // pass logs the step and leaves the run state undefined; acts logs it under the given run state.
  auto pass = [this](const char* name) {
    m_runState = eStateMachineState_NotDefined;
    LogF("%s()", name);
  };
  auto acts = [this](int state, const char* name) {
    m_runState = state;
    LogF("%s()", name);
  };
  switch (message) {
    case STEP_LOAD_CHANNELS:
      OnLoadChannels();
      break;
    case STEP_SET_DIALER:
      OnSetDialer();
      break;
    case STEP_CHANNEL_LOOP:
      m_runState = eStateMachineState_NotDefined;
      // The return form posts the follow-up step and returns 0 in one statement; every stop exit
      // below uses it.
      if (Stopping("ChannelLoop")) return Next(STEP_RECORD_LOOP_FINISHED), 0;
      Log("ChannelLoop()");
      // Run levels are set once per run, before the first channel.
      if (m_mixer) m_mixer->SetRunLevels(m_masterVolume, m_wavOutVolume);
      m_channelCursor = m_channels.begin();
      if (m_channels.empty()) {
        Log("Channel list is empty.");
        Next(STEP_RECORD_LOOP_FINISHED);
      } else {
        Next(STEP_INITIALIZE_MEDIA);
      }
      break;
    case STEP_INITIALIZE_MEDIA:
      if (Stopping("InitializeMedia")) return Next(STEP_RECORD_LOOP_FINISHED), 0;
      acts(eStateMachineState_InitializeMedia, "InitializeMedia");
      // The wait is set up before the call, so the media's start answer leads to the edition
      // header resume step.
      Await(TEZ_MAIL_MEDIA, STEP_EDITION_HEADER_RESUME, TEZ_EVENT_START);
      m_mediumRecording = true;
      MediaCalled(m_pMedia->StartRecord(1, 1), "InitializeMedia");
      break;
    case STEP_EDITION_HEADER_RESUME:
      if (Stopping("EditionHeader_MediaResume")) return Next(STEP_FINISH_MEDIA), 0;
      pass("EditionHeader_MediaResume");
      // m_resumeMark keeps the recorded length at the moment the medium resumes.
      m_resumeMark = m_recorded;
      WriteRecorderState(3);
      ReportState(3);
      // Without openings, the music and the start message are skipped and the header goes straight
      // to its pause.
      Next(m_playOpening ? STEP_EDITION_HEADER_MUSIC : STEP_EDITION_HEADER_PAUSE);
      break;
    case STEP_EDITION_HEADER_MUSIC:
      if (Stopping("EditionHeader_PlayMusic")) return Next(STEP_FINISH_MEDIA), 0;
      acts(eStateMachineState_PlayHeader, "EditionHeader_PlayMusic");
      PlayWave(m_startRecordMusic, STEP_EDITION_HEADER_MESSAGE);
      break;
    case STEP_EDITION_HEADER_MESSAGE:
      if (Stopping("EditionHeader_PlayMessage")) return Next(STEP_FINISH_MEDIA), 0;
      acts(eStateMachineState_PlayHeader, "EditionHeader_PlayMessage");
      PlayWave(m_startCassetteMessage, STEP_EDITION_HEADER_PAUSE);
      break;
    case STEP_EDITION_HEADER_PAUSE:
      if (Stopping("EditionHeader_MediaPause")) return Next(STEP_FINISH_MEDIA), 0;
      pass("EditionHeader_MediaPause");
      EnableDlgItem(IDC_SKIP, TRUE);
      Pause(STEP_NEXT_CHANNEL);
      break;
    case STEP_NEXT_CHANNEL:
      m_runState = eStateMachineState_NotDefined;
      // A stop or the end of the list leaves the channel loop; the footer is recorded only when
      // openings play.
      if (m_stop || m_channelCursor == m_channels.end()) {
        Stopping("NextChannel");
        m_channel = nullptr;
        Next(m_playOpening ? STEP_EDITION_FOOTER_RESUME : STEP_FINISH_DIALER);
        break;
      }
      Log("NextChannel()");
      m_channel = m_channelCursor->get();
      ++m_channelCursor;
      m_channel->SetRecordState(2);
      ReportChannel(m_channel);
      SetDlgItemText(IDC_CHANNEL_STATUS, m_channel->Section().c_str());
      // A channel with an operator connects first, using its own dialer need, then operates; one
      // without goes straight to its items.
      if (m_channel->Operator())
        Connect(m_channel->DialerRequired(), STEP_CHANNEL_OPERATE);
      else
        Next(STEP_ITEM_LOOP);
      break;
    case STEP_CHANNEL_OPERATE:
      if (Stopping("ChannelOperate")) return Next(STEP_NEXT_CHANNEL), 0;
      m_runState = eStateMachineState_ChannelOperator;
      // A disk that is too full stops the whole run and leaves a hint in the parameter file.
      if (DiskShort()) {
        Log("ChannelOperate(): Not EnoughDiskSpace ");
        m_stop = true;
        SetErrorHint("Not enough disk space, stopped");
        Next(STEP_NEXT_CHANNEL);
        break;
      }
      LogF("ChannelOperate() : %s", m_channel->Section().c_str());
      Await(TEZ_MAIL_CHANNEL_OPERATOR, STEP_ITEM_LOOP);
      // A missing operator or a refused Operate clears the wait and goes to the items at once.
      if (!m_channel->Operator() || !m_channel->Operator()->Operate(m_channel)) {
        m_continuation = 0;
        Next(STEP_ITEM_LOOP);
      }
      break;
    case STEP_ITEM_LOOP:
      if (Stopping("ItemLoop")) return Next(STEP_NEXT_CHANNEL), 0;
      pass("ItemLoop");
      // ItemLoop only checks that a kept item exists; NextItem then takes it and moves the cursor
      // past it.
      m_itemCursor = 0;
      if (NextKeptItem()) {
        m_channel->SetRecordState(3);
        ReportChannel(m_channel);
        Next(m_playOpening ? STEP_CHANNEL_HEADER_RESUME : STEP_NEXT_ITEM);
      } else {
        m_channel->SetRecordState(4);
        ReportChannel(m_channel);
        Next(STEP_NEXT_CHANNEL);
      }
      break;
    case STEP_CHANNEL_HEADER_RESUME:
      // On stop each channel header step hands on to the next one, so the channel still passes
      // through the pause step's own check.
      if (Stopping("ChannelHeader_MediaResume")) return Next(STEP_CHANNEL_HEADER_PLAY), 0;
      acts(eStateMachineState_ChannelHeader, "ChannelHeader_MediaResume");
      m_resumeMark = m_recorded;
      Await(TEZ_MAIL_MEDIA, STEP_CHANNEL_HEADER_PLAY, TEZ_EVENT_START);
      MediaCalled(m_pMedia->Resume(), "ChannelHeader_MediaResume");
      break;
    case STEP_CHANNEL_HEADER_PLAY:
      if (Stopping("ChannelHeader_Play")) return Next(STEP_CHANNEL_HEADER_PAUSE), 0;
      acts(eStateMachineState_ChannelHeader, "ChannelHeader_Play");
      // A channel with no wav file records no spoken header.
      if (m_channel->WavFile().empty())
        Next(STEP_CHANNEL_HEADER_PAUSE);
      else
        PlayWave(m_channel->WavFile(), STEP_CHANNEL_HEADER_PAUSE);
      break;
    case STEP_CHANNEL_HEADER_PAUSE:
      if (Stopping("ChannelHeader_MediaPause")) return Next(STEP_NEXT_ITEM), 0;
      pass("ChannelHeader_MediaPause");
      Pause(STEP_NEXT_ITEM);
      break;
    case STEP_NEXT_ITEM: {
      if (Stopping("NextItem")) return Next(STEP_NEXT_CHANNEL), 0;
      pass("NextItem");
      CDataItem* item = NextKeptItem();
      m_item = item;
      if (item) {
        SetRecStatus(item, 2);
        ++m_itemCursor;
        ReportItem(item);
        Next(STEP_ITEM_OPERATORS_LOOP);
      } else {
        m_channel->SetRecordState(4);
        ReportChannel(m_channel);
        Next(STEP_NEXT_CHANNEL);
      }
      break;
    }
    case STEP_ITEM_OPERATORS_LOOP:
      if (Stopping("ItemOperatorsLoop")) return Next(STEP_ITEM_PLAY_DIALER), 0;
      pass("ItemOperatorsLoop");
      m_operatorCursor = 0;
      m_operator = nullptr;
      // An item with operators connects according to the first flag set by OnSetDialer; one
      // without goes to its log under doNotPlay, and to the player otherwise.
      if (m_item && !m_item->GetOperators().empty()) {
        // operator[] adds a zero pair for an item that OnSetDialer did not see, so such an item
        // connects with a flag of 0.
        Connect(m_connectFlags[m_item].first, STEP_NEXT_ITEM_OPERATOR);
      } else if (m_doNotPlay) {
        SetRecStatus(m_item, 1);
        ReportItem(m_item);
        Next(STEP_ITEM_LOG);
      } else {
        Next(STEP_ITEM_PLAY_DIALER);
      }
      break;
    case STEP_NEXT_ITEM_OPERATOR:
      StepNextItemOperator();
      break;
    case STEP_ITEM_PLAY_DIALER:
      m_runState = eStateMachineState_NotDefined;
      // A skip request is consumed by the first step that sees it and sends the item to its log.
      if (m_skip) {
        m_skip = false;
        ReportItem(m_item);
        Log("ItemPlay_Dialer() : Skip. Skip to next Item.");
        Next(STEP_ITEM_LOG);
      } else if (!m_item || Stopping("ItemPlay_Dialer")) {
        Next(STEP_ITEM_PLAY_RESUME);
      } else {
        Log("ItemPlay_Dialer()");
        // The player's dialer need is the second flag set by OnSetDialer.
        Connect(m_connectFlags[m_item].second, STEP_ITEM_PLAY_RESUME);
      }
      break;
    case STEP_ITEM_PLAY_RESUME:
      m_runState = eStateMachineState_NotDefined;
      if (m_skip) {
        m_skip = false;
        ReportItem(m_item);
        Log("ItemPlay_MediaResume() : Skip to next Item.");
        Next(STEP_ITEM_LOG);
      } else if (!m_item) {
        Next(STEP_ITEM_PLAY);
      } else if (Stopping("ItemPlay_MediaResume")) {
        ReportItem(m_item);
        Next(STEP_ITEM_PLAY);
      } else {
        Log("ItemPlay_MediaResume()");
        m_resumeMark = m_recorded;
        // Each item starts with stop as its last player event.
        m_lastPlayerEvent = TEZ_EVENT_STOP;
        Await(TEZ_MAIL_MEDIA, STEP_ITEM_PLAY, TEZ_EVENT_START);
        MediaCalled(m_pMedia->Resume(), "ItemPlay_MediaResume");
      }
      break;
    case STEP_ITEM_PLAY:
      StepItemPlay();
      break;
    case STEP_ITEM_PLAY_PAUSE:
      m_runState = eStateMachineState_NotDefined;
      // Status 6 is kept as it is; any other status becomes 7 on stop and 4 otherwise.
      if (m_item && m_item->GetRecStatus() != 6) SetRecStatus(m_item, m_stop ? 7 : 4);
      if (m_item) ReportItem(m_item);
      if (!m_item || Stopping("ItemPlay_MediaPause")) {
        Next(STEP_ITEM_LOG);
        break;
      }
      Log("ItemPlay_MediaPause()");
      Pause(STEP_ITEM_LOG);
      break;
    case STEP_ITEM_LOG:
      if (!m_item || Stopping("ItemPlay_LogItem")) return Next(STEP_NEXT_ITEM), 0;
      acts(eStateMachineState_ItemLog, "ItemPlay_LogItem");
      // The wait is tied to the log operator's module; a missing operator or a refused LogItem
      // clears it and moves on at once.
      Await(TEZ_MAIL_ITEM_OPERATOR, STEP_NEXT_ITEM, -1,
            m_logOperator ? m_logOperator->GetModule() : nullptr);
      if (!m_logOperator || !m_logOperator->LogItem(m_item, m_mediaType.c_str())) {
        m_continuation = 0;
        Next(STEP_NEXT_ITEM);
      }
      break;
    case STEP_EDITION_FOOTER_RESUME:
      // Skip is disabled once the footer starts, whether or not the run is stopping.
      EnableDlgItem(IDC_SKIP, FALSE);
      if (Stopping("EditionFooter_MediaResume")) return Next(STEP_EDITION_FOOTER_MESSAGE), 0;
      pass("EditionFooter_MediaResume");
      m_resumeMark = m_recorded;
      Await(TEZ_MAIL_MEDIA, STEP_EDITION_FOOTER_MESSAGE, TEZ_EVENT_START);
      MediaCalled(m_pMedia->Resume(), "EditionFooter_MediaResume");
      break;
    case STEP_EDITION_FOOTER_MESSAGE:
      if (Stopping("EditionFooter_PlayMessage")) return Next(STEP_FINISH_DIALER), 0;
      acts(eStateMachineState_PlayFooter, "EditionFooter_PlayMessage");
      PlayWave(m_endCassetteMessage, STEP_FINISH_DIALER);
      break;
    case STEP_FINISH_DIALER:
      acts(eStateMachineState_DialerDisconnect, "FinishRecordLoop_Dialer");
      // Connect(0) drops the line before the medium is finished.
      Connect(0, STEP_FINISH_MEDIA);
      break;
    case STEP_FINISH_MEDIA:
      acts(eStateMachineState_Finishrecord, "FinishRecordLoop_Media");
      Await(TEZ_MAIL_MEDIA, STEP_RECORD_LOOP_FINISHED, TEZ_EVENT_STOP);
      m_mediumRecording = false;
      // A stop ends the medium with Stop; otherwise it is finished with the recorded wav files
      // when recording to files, or plainly.
      MediaCalled(m_stop            ? m_pMedia->Stop()
                  : m_record2File ? m_pMedia->FinishRecordWithWavs(1, m_recordFiles)
                                  : m_pMedia->FinishRecord(1),
                  "FinishRecordLoop_Media");
      break;
    case STEP_RECORD_LOOP_FINISHED:
      FinishRun();
      break;
    case STEP_PRE_DISCONNECT:
      // One hang-up at a time: a second pre-disconnect is served by the
      // one under way.
      if (m_hangUp != HangUp::kNone) {
        Log("PreDisconnect() : a hang-up is under way, ignored");
        break;
      }
      if (m_activityLogSending && m_logOperator && m_continuation &&
          m_continuationFrom == TEZ_MAIL_ITEM_OPERATOR) {
        // The item operator at work may be fetching over the line, and
        // the log send ends in the hang-up: the log goes after its answer.
        Log("PreDisconnect() : after the item operator's answer");
        // kDue defers the hang-up to the next ordinary step that arrives, which then starts it and
        // is held until the hang-up ends.
        m_hangUp = HangUp::kDue;
        break;
      }
      StartHangUp();
      break;
    case STEP_SEND_LOG_FINISHED:
      // Only a hang-up that has been answered can be finished; any other arrival is logged and
      // dropped.
      if (m_hangUp != HangUp::kAnswered) {
        LogF("Step %u out of turn ignored", message);
        break;
      }
      Log("SendLogFinished()");
      EndHangUp();
      // The line goes now; a run that waits for the dialer takes its answer.
      if ((!m_dialer || m_dialer->Connect(0) <= 0) && m_continuationFrom == TEZ_MAIL_DIALER)
        Continue(TEZ_MAIL_DIALER);
      break;
    default:
      break;
  }
  return 0;
}

// Sends the activity log first when it is enabled, otherwise drops the line at once. A call that
// fails, or a Connect that returns at most 0, counts as answered right away and posts the
// finishing step itself.
void CRecorderDlg::StartHangUp() {
  Log("PreDisconnect()");
  if (m_activityLogSending && m_logOperator) {
    m_hangUp = HangUp::kSendingLog;
    // The run state is saved so EndHangUp can put it back after the log send.
    m_hangUpRunState = m_runState;
    m_runState = eStateMachineState_SendLog;
    if (!m_logOperator->SendLog()) {
      m_hangUp = HangUp::kAnswered;
      PostMessage(STEP_SEND_LOG_FINISHED);
    }
  } else {
    m_hangUp = HangUp::kHangingUp;
    if (!m_dialer || m_dialer->Connect(0) <= 0) {
      m_hangUp = HangUp::kAnswered;
      PostMessage(STEP_SEND_LOG_FINISHED);
    }
  }
}

// The run state is restored only if it is still SendLog, so a state set meanwhile stands; a held
// step is posted once and forgotten.
void CRecorderDlg::EndHangUp() {
  m_hangUp = HangUp::kNone;
  if (m_runState == eStateMachineState_SendLog) m_runState = m_hangUpRunState;
  if (m_heldStep) {
    PostMessage(m_heldStep);
    m_heldStep = 0;
  }
}

// Works through the item's operator chain one operator per pass, each answer posting this step
// again, until the chain ends and the item goes to the player, or to its log under doNotPlay.
void CRecorderDlg::StepNextItemOperator() {
  m_runState = eStateMachineState_NotDefined;
  // The disk check runs only while not yet stopped, so the hint is written once.
  if (!m_stop && DiskShort()) {
    m_stop = true;
    Log("NextItemOperator(): Not EnoughDiskSpace ");
    SetErrorHint("Not enough disk space, stopped");
  }
  if (Stopping("NextItemOperator")) return Next(STEP_ITEM_PLAY_DIALER);
  if (!m_item) {
    Log("NextItemOperator(): null item ");
    return Next(STEP_ITEM_PLAY_DIALER);
  }
  if (m_skip) {
    m_skip = false;
    ReportItem(m_item);
    Log("NextItemOperator() : Skip to next Item.");
    return Next(STEP_ITEM_LOG);
  }
  // An item already in status 6 skips its remaining operators and goes to its log.
  if (m_item->GetRecStatus() == 6) {
    ReportItem(m_item);
    Log("NextItemOperator() : error. Skip to next Item.");
    return Next(STEP_ITEM_LOG);
  }
  const std::vector<CTezItemOperator*>& chain = m_item->GetOperators();
  if (m_operatorCursor < chain.size()) {
    m_operator = chain[m_operatorCursor++];
    LogF("NextItemOperator() : %s", m_operator->GetDllName().c_str());
    Await(TEZ_MAIL_ITEM_OPERATOR, STEP_NEXT_ITEM_OPERATOR, -1, m_operator->GetModule());
    // Seconds left: a limit of 5400000 ms with 5000000 recorded gives 400; media without a limit
    // pass -1, and a recording past the limit gives a negative count.
    m_item->SetSecondsLeft(m_lengthLimited ? int32_t((int64_t(m_lengthLimit) - m_recorded) / 1000)
                                           : -1);
    // A refused Operate clears the wait and posts this step again for the next operator.
    if (!m_operator->Operate(m_item)) {
      m_continuation = 0;
      return Next(STEP_NEXT_ITEM_OPERATOR);
    }
    m_runState = eStateMachineState_ItemOperator;
    return;
  }
  m_operator = nullptr;
  if (m_doNotPlay) {
    Log("NextItemOperator(): doNotPlay - skip to next item");
    SetRecStatus(m_item, 1);
    ReportItem(m_item);
    return Next(STEP_ITEM_LOG);
  }
  Log("NextItemOperator() - no more operators");
  Next(STEP_ITEM_PLAY_DIALER);
}

// Plays the item through its own player, recording to a new file when record2File is on; the
// player's answer leads to the item pause step.
void CRecorderDlg::StepItemPlay() {
  m_runState = eStateMachineState_ItemPlayer;
  if (!m_stop && DiskShort()) {
    m_stop = true;
    Log("ItemPlay(): Not EnoughDiskSpace ");
    SetErrorHint("Not enough disk space, stopped");
  }
  if (Stopping("ItemPlay")) return Next(STEP_ITEM_PLAY_PAUSE);
  if (!m_item) {
    Log("ItemPlay(): null item ");
    return Next(STEP_ITEM_PLAY_PAUSE);
  }
  if (m_skip) {
    m_skip = false;
    ReportItem(m_item);
    Log("ItemPlay() : Skip. Skip to next Item.");
    return Next(STEP_ITEM_LOG);
  }
  if (m_item->GetRecStatus() == 6) {
    // An item that an operator failed is never played.
    ReportItem(m_item);
    Log("ItemPlay() : error. Skip to next Item.");
    return Next(STEP_ITEM_LOG);
  }
  Await(TEZ_MAIL_ITEM_PLAYER, STEP_ITEM_PLAY_PAUSE);
  SetRecStatus(m_item, 3);
  ReportItem(m_item);
  CTezItemPlayer* player = m_item->GetPlayer();
  if (!player) {
    LogF("ItemPlay() : name=%ld, NULL player - skipped", m_item->GetNumber());
    m_continuation = 0;
    return Next(STEP_ITEM_PLAY_PAUSE);
  }
  LogF("ItemPlay() : name=%ld, player=%s", m_item->GetNumber(), player->GetDllName().c_str());
  // Each played item takes the next record file name; without file recording the item gets a null
  // name.
  const std::string record = m_record2File ? NextRecordFile() : std::string();
  m_item->SetRecordFile(m_record2File, m_record2File ? record.c_str() : nullptr);
  if (!player->Play(m_item)) {
    m_continuation = 0;
    return Next(STEP_ITEM_PLAY_PAUSE);
  }
}

// Puts the recorder back to idle: mixer levels restored, buttons off, state 1 written and
// reported, clock stopped and the continuation cleared.
void CRecorderDlg::FinishRun() {
  m_runState = eStateMachineState_Idle;
  Log("RecordLoopFinished()");
  if (m_mixer) m_mixer->Restore();
  EnableDlgItem(IDC_SKIP, FALSE);
  EnableDlgItem(IDC_STOP, FALSE);
  WriteRecorderState(1);
  ReportState(1);
  m_continuation = 0;
  Log("Finished the channel list.");
  if (m_clockRunning) KillTimer(m_hwnd, kRunClockTimer);
  m_clockRunning = false;
  m_running = false;
  // A kill request made during the run is acted on only now, by posting terminate.
  if (m_kill) PostMessage(WM_TEZ_RECORDER_TERMINATE);
}

// On stop no channels are loaded, but the set dialer step is still posted so the stop passes down
// the chain.
void CRecorderDlg::OnLoadChannels() {
  if (!Stopping("OnLoadChannels")) {
    Log("OnLoadChannels()");
    DeleteChannels();
    m_connectFlags.clear();
    const int count = m_ini->GetInt(m_dataFile.c_str(), "Entry List", "numberEntries");
    LogF("Number of channels : %d", count);
    // Loading ends early when terminating or stopping, keeping the channels loaded so far.
    for (int n = 1; n <= count && !m_terminating && !m_stop; ++n) {
      char key[32];
      snprintf(key, sizeof key, "entry%d", n);
      const std::string section = m_ini->GetString(m_dataFile.c_str(), "Entry List", key);
      const std::string name = m_ini->GetString(m_dataFile.c_str(), section.c_str(), "name");
      LogF("Channel #%d : number = %s, name = %s", n, section.c_str(), name.c_str());
      std::unique_ptr<CRecorderChannel> channel(new CRecorderChannel());
      channel->Init(m_hwnd, m_paramFile.c_str(), m_dataFolder.c_str(), m_tempFolder.c_str(),
                    m_dataFile.c_str(), name.c_str(), section.c_str(), &m_channelOperators,
                    &m_itemOperators, &m_itemPlayers, m_defaultExtension.c_str(),
                    m_storeRecState, m_playSelectedItem, &m_disabledFormats, m_createItem);
      // A channel whose Load fails is logged and freed with its unique_ptr.
      if (channel->Load())
        m_channels.push_back(std::move(channel));
      else
        Log("Non Active channel");
    }
    LogF("Actual number of channels : %d", int(m_channels.size()));
  }
  Next(STEP_SET_DIALER);
}

// Marks where the line must be up: each item's operator and player connection flags are recorded,
// the last channel needing the line is found, and every flag from the first need up to that point
// is turned on.
void CRecorderDlg::OnSetDialer() {
  if (Stopping("OnSetDialer")) return Next(STEP_CHANNEL_LOOP);
  Log("OnSetDialer()");
  for (const auto& channel : m_channels)
    for (CDataItem* item : channel->Items())
      m_connectFlags[item] = {item->GetOperatorConnection(), item->GetPlayerConnection()};
  // Reports whether a channel needs the line and, through lastItem, the last item with any flag,
  // or -1 when only the channel's own dialer need counts.
  auto needs = [this](CRecorderChannel* channel, int* lastItem) {
    const std::vector<CDataItem*>& items = channel->Items();
    for (int i = int(items.size()) - 1; i >= 0; --i) {
      const auto& flags = m_connectFlags[items[i]];
      if (flags.first || flags.second) {
        *lastItem = i;
        return true;
      }
    }
    *lastItem = -1;
    return channel->DialerRequired() != 0;
  };
  std::vector<CRecorderChannel*> channels;
  for (const auto& channel : m_channels) channels.push_back(channel.get());
  int last = -1, lastItem = -1;
  // The search runs from the last channel backwards and stops at the first match, so lastItem
  // belongs to channel last.
  for (int c = int(channels.size()) - 1; c >= 0 && last < 0; --c)
    if (needs(channels[c], &lastItem)) last = c;
  if (last >= 0) {
    // running is an OR carried in order through channels and items: once any of them needs the
    // line, every later one up to the end point gets it too.
    int running = 0;
    for (int c = 0; c < last; ++c) {
      running |= channels[c]->DialerRequired();
      channels[c]->SetDialerRequired(running);
      for (CDataItem* item : channels[c]->Items()) {
        auto& flags = m_connectFlags[item];
        running |= flags.first;
        flags.first = running;
        running |= flags.second;
        flags.second = running;
      }
    }
    CRecorderChannel* channel = channels[last];
    // Only the last channel needing the line is marked with SetConnectHere; channels and items
    // after it keep their recorded flags.
    channel->SetConnectHere(1);
    running |= channel->DialerRequired();
    channel->SetDialerRequired(running);
    const std::vector<CDataItem*>& items = channel->Items();
    // Example: items flagged (0,0), (1,0), (0,1) give lastItem 2 and become (0,0), (1,1), (1,1).
    for (int i = 0; i <= lastItem; ++i) {
      auto& flags = m_connectFlags[items[i]];
      running |= flags.first;
      flags.first = running;
      if (i == lastItem) {
        // For the last needing item the player flag is left as recorded, and the operator flag
        // takes it when it is set.
        if (flags.second) flags.first = flags.second;
      } else {
        running |= flags.second;
        flags.second = running;
      }
    }
  }
  Next(STEP_CHANNEL_LOOP);
}
