/*
 * Loads and saves the program's option fields from Halvorn.inx, TezParam.inx and
 * TezItemOperators.inx in the current directory. SerializeParameters always reads the folders,
 * links and trace settings, and returns false when TezData.inx is missing from the data folder. It
 * then reads or writes the window state and calls SerializeOptionsParameters. Loading clamps
 * out-of-range values to defaults. After a load, a dry save with noting_ set records what each key
 * would be written as and what the file held. Put uses these to skip keys another program changed
 * while the user left them alone.
 */
#include "HalvornOptions.h"

#include <cstdio>
#include <cstdlib>

#include "ContentSection.h"
#include "IniFiles2.h"
#include "SavePos.h"
#include "Utils.h"

namespace {
const char* const DefaultHost = "http://www.brindale.example";

// Strips only spaces and tabs from both ends; an all-blank text gives "".
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// Any nonzero value, e.g. -3 or 7, becomes 1.
int32_t OneIfSet(int32_t v) { return v != 0 ? 1 : 0; }

// This is the folder of the running executable, which may differ from the current directory that
// ProgramFile uses.
std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  return ExtractFilePath(path);
}

// "Data" becomes "Data\\". An empty text stays empty, so no lone backslash is added.
std::string WithSlash(const std::string& folder) {
  return folder.empty() || folder.back() == '\\' ? folder : folder + "\\";
}
}  // namespace

// Names are resolved against the current directory, not the executable's folder.
std::string ProgramFile(const std::string& name) { return GetCurrentDir() + "\\" + name; }

std::string THalvornOptions::DataFolderPath() const {
  // For example, "..\\Data" gives the current directory + "\\..\\Data\\".
  return GetCurrentDir() + "\\" + WithSlash(dataFolder);
}

bool THalvornOptions::SerializeParameters(bool save) {
  // A save before any successful load writes nothing and still reports success, so defaults never
  // overwrite the files. The reads below also run on save, which refreshes those fields from the
  // files.
  if (save && !loaded_) return true;
  TIniFile halvorn(ProgramFile("Halvorn.inx"));
  TIniFile param(ProgramFile("TezParam.inx"));

  dataFolder = param.ReadString("Folders", "dataFolder", "..\\Data\\");
  wavFolder = param.ReadString("Folders", "wavFolder", "..\\Wavs\\");
  tempWavFolder = param.ReadString("Folders", "tempWavFolder", "..\\Data\\Temp\\");
  caption = param.ReadString("GlobalParams", "halvornCaption", "Brindale Media Manager");
  linkDropWave = halvorn.ReadString("Wavs", "linkDropWave", "LinkDrop.wav");
  linkAcceptWave = halvorn.ReadString("Wavs", "linkAcceptWave", "LinkAccept.wav");
  linkRejectWave = halvorn.ReadString("Wavs", "linkRejectWave", "LinkReject.wav");
  homePage = param.ReadString("Links", "homePage", std::string(DefaultHost) + "/");
  helpPage = param.ReadString(
      "Links", "helpPage",
      std::string(DefaultHost) +
          "/cgi-bin/CssP.exe?CsspApp=BrindaleClient&CsspFn=@Help.html:@:getForm");
  updatePage = param.ReadString("Links", "updatePage", std::string(DefaultHost) + "/update.html");
  remarksUrl = param.ReadString("Links", "remarksUrl",
                                std::string(DefaultHost) + "/remarks.html?id=%s&ver=%s");
  traceFileName = halvorn.ReadInteger("Params", "logToFile", 1) != 0
                      ? halvorn.ReadString("Params", "logFileName", "")
                      : "";
  traceToMailSlot = halvorn.ReadInteger("Params", "logToMailSlot", 1) != 0;

  // Returning here leaves loaded_ false, so later saves write nothing.
  if (!FileExists(DataFolderPath() + "TezData.inx")) return false;
  CreateFolder(GetCurrentDir() + "\\" + wavFolder);

  // On both load and save, posSection follows the position object's current section name when one
  // is attached.
  if (position) posSection = position->SectionName;
  if (save) {
    halvorn.WriteInteger("Params", "windowState", viewState);
    halvorn.WriteString("Params", "posSection", posSection);
  } else {
    viewState = halvorn.ReadInteger("Params", "windowState", 1);
    std::string stored = halvorn.ReadString("Params", "posSection", posSection);
    // An empty name would leave the position nowhere to be kept.
    if (!stored.empty()) posSection = stored;
    if (position && !posSection.empty()) position->SectionName = posSection;
    pendingDelay = param.ReadInteger("DragDrop", "pendingDelay", 1);
    // A count-down that never reaches its check: the shortest one instead.
    if (pendingDelay < 1) pendingDelay = 1;
  }
  SerializeOptionsParameters(save);
  loaded_ = true;
  return true;
}

void THalvornOptions::Put(TIniFile& file, const std::string& section, const std::string& key,
                          const std::string& value) {
  // The text of a key as the file holds it, or this when it is missing.
  static const std::string missing = "\x01";
  // The id joins the file name, section and key, so equal keys in different files or sections are
  // tracked apart.
  const std::string id = file.FileName + "|" + section + "|" + key;
  const std::string held = file.ReadString(section, key, missing);
  // The noting pass records both the value a save would write and the text the file held, and
  // writes nothing.
  if (noting_) {
    loadedValues_[id] = value;
    readTexts_[id] = held;
    return;
  }
  // A key that another program changed since the load, and that was not
  // changed here, keeps what that program wrote.
  auto loaded = loadedValues_.find(id);
  auto read = readTexts_.find(id);
  // A key never recorded counts as changed here. For example, with loaded "6", value "6", noted
  // text "6" and the file now "8", the write is skipped; a value of "7" would be written.
  bool changedHere = loaded == loadedValues_.end() || loaded->second != value;
  bool changedThere = read != readTexts_.end() && held != read->second;
  if (!changedHere && changedThere) return;
  file.WriteString(section, key, value);
  // After a write, both records match the written text, so the next save compares against it.
  loadedValues_[id] = readTexts_[id] = value;
}

void THalvornOptions::SerializeOptionsParameters(bool save) {
  // The noting pass runs before SerializeParameters sets loaded_, so saves made while noting are
  // let through.
  if (save && !loaded_ && !noting_) return;
  TIniFile halvorn(ProgramFile("Halvorn.inx"));
  TIniFile param(ProgramFile("TezParam.inx"));
  TIniFile operators(ProgramFile("TezItemOperators.inx"));

  if (save) {
    Put(param, "AutoUpdate", "active", IntToStr(autoRecActive));
    Put(param, "AutoUpdate", "hour", IntToStr(autoRecHour));
    Put(param, "AutoUpdate", "min", IntToStr(autoRecMin));
    Put(param, "AutoUpdate", "amPm", IntToStr(autoRecAmPm));
    Put(param, "AutoUpdate", "retries", IntToStr(autoRecRetries));
  } else {
    autoRecActive = param.ReadInteger("AutoUpdate", "active", 1);
    autoRecHour = param.ReadInteger("AutoUpdate", "hour", 6);
    // Twelve o'clock is stored as 0; other values outside the clock give the default.
    if (autoRecHour == 12) autoRecHour = 0;
    if (autoRecHour < 0 || autoRecHour > 11) autoRecHour = 6;
    autoRecMin = param.ReadInteger("AutoUpdate", "min", 30);
    autoRecAmPm = param.ReadInteger("AutoUpdate", "amPm", 0);
    autoRecRetries = param.ReadInteger("AutoUpdate", "retries", 3);
  }

  // The media type count is read on both paths; a save writes media keys only when the count is
  // above 0.
  int32_t mediaCount = param.ReadInteger("MediaTypes", "count", 0);
  if (save) {
    if (mediaCount > 0) {
      Put(param, "MediaTypes", "selectedMediaType", selectedMediaType);
      // This is read from the file, not taken from the field, so the port is written only when the
      // file says the media type uses one.
      mediaUsingComPort = param.ReadInteger(selectedMediaType, "mediaUsingComPort", 0);
      if (mediaUsingComPort == 1)
        Put(param, selectedMediaType, "mediaComPort", IntToStr(mediaComPort));
      int32_t minutes = 30;
      // "unlimited" in any case gives 0, " 45 " gives 45, and "abc" gives 30. minutes is reset
      // because a failed parse may have changed it.
      if (SameText(Trim(mediaLengthText), "UNLIMITED"))
        minutes = 0;
      else if (!TryStrToInt(Trim(mediaLengthText), minutes))
        minutes = 30;
      Put(param, selectedMediaType, "mediaLength", IntToStr(minutes));
    }
  } else {
    mediaTypes.clear();
    // Names run from recor001 to recor999; the list ends at the first one
    // missing, whatever the count claims.
    const std::string missing = "\x01";
    for (int32_t i = 1; i <= mediaCount && i <= 999; ++i) {
      std::string name = param.ReadString("MediaTypes", Format("recor%3.3d", i), missing);
      if (name == missing) break;
      mediaTypes.push_back(name);
    }
    selectedMediaType = param.ReadString("MediaTypes", "selectedMediaType", "Virtual");
    if (selectedMediaType.empty()) selectedMediaType = "Virtual";
    mediaUsingComPort = param.ReadInteger(selectedMediaType, "mediaUsingComPort", 0);
    mediaComPort = param.ReadInteger(selectedMediaType, "mediaComPort", 1);
    if (mediaComPort < 0 || mediaComPort > 8) mediaComPort = 1;
    int32_t minutes = param.ReadInteger(selectedMediaType, "mediaLength", 30);
    if (minutes < 0) minutes = 30;
    // 0 shows as "Unlimited", which the save path parses back to 0.
    mediaLengthText = minutes == 0 ? "Unlimited" : IntToStr(minutes);
  }

  if (save) {
    Put(param, "Dialer", "useDialer", IntToStr(useDialer));
    if (useDialer == 1) {
      Put(param, "Dialer", "dialerName", dialerName);
      Put(param, "Dialer", "user", user);
      // A password the file cannot keep leaves the stored one as it was.
      if (PasswordStorable(pwd)) Put(param, "Dialer", "pwd", ScramblePassword(pwd));
    }
    Put(param, "Update", "autoUpdateActive", IntToStr(autoUpdateActive));
    // SavedProxy empties the hosts and ports when no proxy is used, so those keys are written
    // empty.
    TProxyKeys proxy = SavedProxy();
    Put(param, "Proxies", "useProxy", IntToStr(proxy.use ? 1 : 0));
    Put(param, "Proxies", "httpHost", proxy.httpHost);
    Put(param, "Proxies", "httpPort", proxy.httpPort);
    Put(param, "Proxies", "ftpHost", proxy.ftpHost);
    Put(param, "Proxies", "ftpPort", proxy.ftpPort);
    // Both volume keys get the same text.
    Put(param, "Recorder", "masterVolume", VolumeText());
    Put(param, "Recorder", "wavOutVolume", VolumeText());
  } else {
    useDialer = param.ReadInteger("Dialer", "useDialer", 0);
    dialerName = param.ReadString("Dialer", "dialerName", "");
    user = param.ReadString("Dialer", "user", "");
    pwd = ScramblePassword(param.ReadString("Dialer", "pwd", ""));
    autoUpdateActive = param.ReadInteger("Update", "autoUpdateActive", 1);
    useProxy = param.ReadInteger("Proxies", "useProxy", 0) != 0;
    httpHost = param.ReadString("Proxies", "httpHost", "");
    httpPort = param.ReadString("Proxies", "httpPort", "80");
    ftpHost = param.ReadString("Proxies", "ftpHost", "");
    ftpPort = param.ReadString("Proxies", "ftpPort", "21");
    httpTestUrl =
        param.ReadString("Links", "httpTestUrl", std::string(DefaultHost) + "/testinifile.html");
    std::string volume = param.ReadString("Recorder", "masterVolume", "0.5");
    char* end = nullptr;
    double v = std::strtod(volume.c_str(), &end);
    // An unparsable volume counts as 0.5.
    if (end == volume.c_str()) v = 0.5;
    // The small addition keeps a product just under a whole tenth from dropping a step. For
    // example, "0.73" gives 7 tenths and position 3, while values above 1 give position 0.
    int tenths = static_cast<int>(v * 10.0 + 1e-9);
    tenths = tenths < 0 ? 0 : tenths > 10 ? 10 : tenths;
    volumePosition = 10 - tenths;
  }

  if (save) {
    Put(halvorn, "Params", "slideSound", slideSound);
    Put(halvorn, "Params", "slideNumJumps", IntToStr(slideNumJumps));
    Put(halvorn, "Params", "audioEffects", IntToStr(audioEffects));
    Put(param, "Recorder", "optionPlayOpening", IntToStr(optionPlayOpening));
    Put(param, "Recorder", "audioTrap", IntToStr(audioTrap));
    Put(halvorn, "Params", "startWithWindows", IntToStr(startWithWindows));
    Put(param, "DragDrop", "autoOpenBasketOnStart", IntToStr(autoOpenBasketOnStart));
    Put(param, "Notifications", "shouldNotifyMinSpace", IntToStr(shouldNotifyMinSpace ? 1 : 0));
    // Text that is not a number is written as 0.
    Put(param, "Notifications", "MinSpace", IntToStr(StrToIntDef(minSpaceText, 0)));
    Put(param, "Notifications", "shouldNotifyMaxSize", IntToStr(shouldNotifyMaxSize ? 1 : 0));
    Put(param, "Notifications", "MaxSize", IntToStr(StrToIntDef(Trim(maxSizeText), 0)));
    Put(operators, "TezHtmlConvert.dll", "detailLevel", IntToStr(detailLevel));
    // The length is stored in seconds, e.g. 2 minutes are written as 120.
    Put(param, "Recorder", "maxItemLength", IntToStr(liveStreamMinutes * 60));
  } else {
    slideSound = halvorn.ReadString("Params", "slideSound", "SlideSound.wav");
    // A bare file name is resolved into the wav folder; any name with a backslash is used as it
    // is.
    slideSoundPath = slideSound.find('\\') == std::string::npos
                         ? GetCurrentDir() + "\\" + WithSlash(wavFolder) + slideSound
                         : slideSound;
    slideJumpLength = halvorn.ReadInteger("Params", "slideJumpLength", 20);
    slideNumJumps = halvorn.ReadInteger("Params", "slideNumJumps", 2);
    if (slideNumJumps < 0) slideNumJumps = 2;
    // The hop list offers 0 to the slide's most; more would hold the window.
    if (slideNumJumps > TSavePos::MaxJumps) slideNumJumps = TSavePos::MaxJumps;
    audioEffects = OneIfSet(halvorn.ReadInteger("Params", "audioEffects", 1));
    optionPlayOpening = OneIfSet(param.ReadInteger("Recorder", "optionPlayOpening", 1));
    audioTrap = OneIfSet(param.ReadInteger("Recorder", "audioTrap", 0));
    startWithWinCmd = halvorn.ReadString("Params", "startWithWinCmd", "pellomar.exe");
    startWithWindows = OneIfSet(halvorn.ReadInteger("Params", "startWithWindows", 1));
    autoOpenBasketOnStart = OneIfSet(param.ReadInteger("DragDrop", "autoOpenBasketOnStart", 1));
    shouldNotifyMinSpace = param.ReadInteger("Notifications", "shouldNotifyMinSpace", 0);
    minSpaceText = IntToStr(param.ReadInteger("Notifications", "MinSpace", 0));
    shouldNotifyMaxSize = param.ReadInteger("Notifications", "shouldNotifyMaxSize", 0);
    maxSizeText = IntToStr(param.ReadInteger("Notifications", "MaxSize", 0));
    minRecSpace = param.ReadInteger("Notifications", "minRecSpace", 10);
    numberOfLevels = operators.ReadInteger("TezHtmlConvert.dll", "numberOfLevels", 5);
    detailLevel = operators.ReadInteger("TezHtmlConvert.dll", "detailLevel", 2);
    // Any level outside 1..numberOfLevels becomes 2.
    if (detailLevel < 1 || detailLevel > numberOfLevels) detailLevel = 2;
    int32_t seconds = param.ReadInteger("Recorder", "maxItemLength", 30);
    if (seconds < 1) seconds = 30;
    // Integer division rounds down, e.g. 90 seconds give 1 minute and the default 30 gives 0.
    liveStreamMinutes = seconds / 60;
    ttsTestText = halvorn.ReadString("Params", "ttsTestText", "This is a test");
    if (position) {
      position->SlideSound = slideSoundPath;
      position->NumJumps = slideNumJumps;
      position->SoundEffects = audioEffects == 1;
    }
  }

  if (!save) {
    // What a save would write now, and what the files hold: a later save
    // tells the user's changes from another program's by them.
    loadedValues_.clear();
    readTexts_.clear();
    noting_ = true;
    // This noting pass only records values; it neither writes the files nor changes the autostart
    // entry.
    SerializeOptionsParameters(true);
    noting_ = false;
  } else if (!noting_) {
    // The autostart entry is changed only on a real save, never during the noting pass.
    if (startWithWindows)
      SetAutoStart("\"" + ProgramFolder() + startWithWinCmd + "\" /GETDIR", true);
    else
      SetAutoStart(startWithWinCmd, false);
  }
}

THalvornOptions::TProxyKeys THalvornOptions::SavedProxy() const {
  TProxyKeys keys;
  // A proxy is saved as used only when useProxy is set and useDialer is not 1, 2 or 3.
  keys.use = useProxy && useDialer != 1 && useDialer != 2 && useDialer != 3;
  if (keys.use) {
    keys.httpHost = httpHost;
    keys.httpPort = httpPort;
    keys.ftpHost = ftpHost;
    keys.ftpPort = ftpPort;
  }
  return keys;
}

std::string THalvornOptions::VolumeText() const {
  char text[32];
  // %.15g hides the rounding noise, e.g. position 3 gives (10-3)*0.1 = 0.7000000000000001, printed
  // as "0.7".
  std::snprintf(text, sizeof text, "%.15g", (10 - volumePosition) * 0.1);
  return text;
}

void THalvornOptions::InitPlayerParams() {
  TIniFile param(ProgramFile("TezParam.inx"));
  // Every key is read from the section named by selectedMediaType, so a load must have set it
  // first.
  const std::string& media = selectedMediaType;
  playerAvailable = param.ReadInteger(media, "playerAvailable", 0);
  recButAvailable = OneIfSet(param.ReadInteger(media, "recButAvailable", 1));
  playButAvailable = OneIfSet(param.ReadInteger(media, "playButAvailable", 1));
  // The formats are kept upper-cased.
  disabledFormats = UpperCase(param.ReadString(media, "disabledFormats", ""));
  disabledText = param.ReadString(media, "disabledText", "Can't be recorded");
  // The image key is chosen by colour depth: disabledImg16 at 16 bits or more, otherwise
  // disabledImg4.
  disabledImage =
      param.ReadString(media, ColourDepth() >= 16 ? "disabledImg16" : "disabledImg4", "");
  playItemButAvailable = OneIfSet(param.ReadInteger(media, "playItemButAvailable", 1));
}
