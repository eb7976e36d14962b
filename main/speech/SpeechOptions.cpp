/*
 * Holds the speech page's state over the text-to-speech control: the system voice names, the
 * program voices, the chosen voice's record in current, and the pitch and speed bars. Program
 * voices sit in three parallel vectors (names, records, library sources) that every add, remove
 * and store changes together, so they keep one entry per voice in the same order. An entry's
 * record is made only when it is first clicked or when the voices are stored. Bar changes go into
 * current and into the chosen program voice's record; adds and removes reach the library only
 * through StoreVoices, and DropEdits reads the list again.
 */
#include "SpeechOptions.h"

#include <algorithm>
#include <cstring>

#include "SysUtils.h"

namespace {
// Written into each record before the library fills it, so whatever name the library call leaves
// unset shows this text.
constexpr const char* kPlaceholder = "(voice)";

// strcpy needs the record's name array to hold at least eight bytes: seven characters plus the
// terminator.
TezTtsVoice NamedRecord() {
  TezTtsVoice v = {};
  strcpy(v.name, kPlaceholder);
  return v;
}

// A negative high end means the voice does not offer this setting, so the bar goes back to its
// disabled defaults. For example, low 50, high 200 and value 100 give the labels "50", "200" and
// "100".
void SetBar(TVoiceBar& bar, int low, int high, int value) {
  if (high >= 0) {
    bar.enabled = true;
    bar.min = low;
    bar.max = high;
    bar.position = value;
    bar.minText = Format("%d", low);
    bar.maxText = Format("%d", high);
    bar.curText = Format("%d", value);
  } else {
    bar = TVoiceBar();
  }
}
}  // namespace

bool TSpeechOptions::Load(HWND parent, const std::string& libraryPath,
                          const std::string& makerAddress) {
  // A second call returns at once, so it does not read the lists again or drop edits made on the
  // page.
  if (loaded_) return true;
  errorText.clear();
  loadingText = "Loading TTS...";
  if (!tts_.Init(parent)) {
    // When Init fails, a missing library file gets the install message and an existing file gets
    // the loading error.
    if (!FileExists(libraryPath))
      errorText = "TTS not installed\rEnable TTS features at: " + makerAddress;
    else
      loadingText = "Error Loading TTS";
    return false;
  }
  systemNames.clear();
  for (int i = 0; i < tts_.NumberSystemVoices(); ++i) {
    TezTtsVoice v = NamedRecord();
    tts_.SystemVoiceName(i, v);
    systemNames.push_back(v.name);
  }
  loaded_ = true;
  ReadTezVoices();
  loadingText.clear();
  return true;
}

// Records stay empty and each source is the library index i, so a record is fetched only when
// needed. The choice, the bars and current are reset with the lists.
void TSpeechOptions::ReadTezVoices() {
  tezNames.clear();
  tezVoices.clear();
  tezSources.clear();
  for (int i = 0; i < tts_.NumberBrindaleVoices(); ++i) {
    TezTtsVoice v = NamedRecord();
    tts_.BrindaleVoiceName(i, v);
    tezNames.push_back(v.name);
    tezVoices.emplace_back();
    tezSources.push_back(i);
  }
  systemIndex = tezIndex = -1;
  systemSelected = false;
  controlsEnabled = addEnabled = removeEnabled = false;
  settingsCaption.clear();
  pitch = speed = TVoiceBar();
  current = {};
}

void TSpeechOptions::DropEdits() {
  // Before a successful Load there are no library voices to read.
  if (loaded_) ReadTezVoices();
}

void TSpeechOptions::SystemNamesClick(int index) {
  if (index < 0 || index >= static_cast<int>(systemNames.size())) return;
  systemIndex = index;
  tezIndex = -1;
  addEnabled = true;
  removeEnabled = false;
  systemSelected = true;
  settingsCaption = systemNames[static_cast<size_t>(index)] + " Settings";
  // ShowVoiceInfo reads systemSelected and systemIndex, so both are set before it runs. A system
  // voice can be added as a program voice but not removed.
  ShowVoiceInfo();
  controlsEnabled = true;
}

void TSpeechOptions::TezNamesClick(int index) {
  if (index < 0 || index >= static_cast<int>(tezNames.size())) return;
  tezIndex = index;
  systemIndex = -1;
  auto& slot = tezVoices[static_cast<size_t>(index)];
  const int source = tezSources[static_cast<size_t>(index)];
  TezTtsVoice read = NamedRecord();
  // A voice added on the page is not in the library yet: its record is all.
  if (source < 0 && slot)
    TTTsControl1::CopyVoice(read, *slot);
  else
    tts_.BrindaleVoiceName(source, read);
  // For example, the first click on an entry with source 2 reads library voice 2 and creates its
  // record. A later click reads it again but keeps the page's pitch, speed and kept.
  if (slot) {
    // A voice read again keeps what the page changed.
    read.pitch = slot->pitch;
    read.speed = slot->speed;
    read.kept = slot->kept;
  } else {
    slot = std::make_unique<TezTtsVoice>();
  }
  TTTsControl1::CopyVoice(*slot, read);
  addEnabled = false;
  removeEnabled = true;
  systemSelected = false;
  settingsCaption = tezNames[static_cast<size_t>(index)] + " Settings";
  ShowVoiceInfo();
  controlsEnabled = true;
}

// A system voice is filled by the library and a program voice is copied from its record. With
// nothing chosen, current stays as it was. The bars then take current's ranges.
void TSpeechOptions::ShowVoiceInfo() {
  if (systemSelected)
    tts_.SetSystemVoice(systemIndex, current);
  else if (tezIndex >= 0 && tezVoices[static_cast<size_t>(tezIndex)])
    TTTsControl1::CopyVoice(current, *tezVoices[static_cast<size_t>(tezIndex)]);
  SetBar(pitch, current.minPitch, current.maxPitch, current.pitch);
  SetBar(speed, current.minSpeed, current.maxSpeed, current.speed);
}

void TSpeechOptions::SaveVoiceInfo() {
  // Edits to a system voice live only in current. A program entry without a record has nowhere to
  // keep them.
  if (systemSelected || tezIndex < 0) return;
  TezTtsVoice* v = tezVoices[static_cast<size_t>(tezIndex)].get();
  if (!v) return;
  // The bar position is narrowed to the record's 16-bit pitch.
  v->pitch = static_cast<int16_t>(pitch.position);
  v->speed = speed.position;
}

void TSpeechOptions::PitchChange(int position) {
  if (!pitch.enabled) return;
  // For example, with min 50 and max 200, a position of 250 becomes 200.
  pitch.position = position < pitch.min ? pitch.min : position > pitch.max ? pitch.max : position;
  pitch.curText = Format("%d", pitch.position);
  current.pitch = static_cast<int16_t>(pitch.position);
  SaveVoiceInfo();
}

void TSpeechOptions::SpeedChange(int position) {
  if (!speed.enabled) return;
  speed.position = position < speed.min ? speed.min : position > speed.max ? speed.max : position;
  speed.curText = Format("%d", speed.position);
  current.speed = speed.position;
  SaveVoiceInfo();
}

void TSpeechOptions::DefaultsClick() {
  // Goes through the change handlers so the defaults are clamped and saved like a bar move.
  PitchChange(current.defaultPitch);
  SpeedChange(current.defaultSpeed);
}

// The new entry is a copy of the chosen voice, and names are compared as exact text. A source of
// -1 marks it as added on the page, so TezNamesClick copies its own record instead of asking the
// library.
void TSpeechOptions::AddVoiceClick() {
  auto voice = std::make_unique<TezTtsVoice>();
  TTTsControl1::CopyVoice(*voice, current);
  for (const std::string& name : tezNames)
    if (name == voice->name) {
      Message("Voice Already Exists");
      return;
    }
  tezNames.push_back(voice->name);
  tezVoices.push_back(std::move(voice));
  tezSources.push_back(-1);
  addEnabled = removeEnabled = false;
  TezNamesClick(static_cast<int>(tezNames.size()) - 1);
}

void TSpeechOptions::RemoveVoiceClick() {
  if (tezIndex < 0 || tezIndex >= static_cast<int>(tezNames.size())) return;
  // The removed entry's source disappears from tezSources, and StoreVoices removes the library
  // voice whose index is no longer listed.
  if (tezNames.size() < 2) {
    Message("Can't Remove Last Voice.\rYou need at least One Voice in order for TextToSpeech to "
            "work.");
    return;
  }
  tezVoices.erase(tezVoices.begin() + tezIndex);
  tezNames.erase(tezNames.begin() + tezIndex);
  tezSources.erase(tezSources.begin() + tezIndex);
  tezIndex = -1;
  controlsEnabled = addEnabled = removeEnabled = false;
}

void TSpeechOptions::TestSpeechClick(const std::string& text) {
  // Uses current, so unsaved bar positions of a system voice are heard as well.
  tts_.SetVoiceParams(current);
  tts_.PlayString(text);
}

void TSpeechOptions::StoreVoices() {
  if (!loaded_) return;
  // The records not read yet are read while the library's indexes still
  // name them.
  for (size_t i = 0; i < tezNames.size(); ++i) {
    if (tezVoices[i]) continue;
    tezVoices[i] = std::make_unique<TezTtsVoice>(NamedRecord());
    tts_.BrindaleVoiceName(tezSources[i], *tezVoices[i]);
  }
  // The voices removed on the page leave the library, the last first;
  // the library's list is then the page's kept voices, in order.
  for (int n = tts_.NumberBrindaleVoices() - 1; n >= 0; --n)
    if (std::find(tezSources.begin(), tezSources.end(), n) == tezSources.end())
      tts_.RemoveBrindaleVoice(n);
  // The voices added on the page follow them; one the library refuses is
  // not kept.
  for (size_t i = 0; i < tezNames.size();) {
    if (tezSources[i] >= 0 || tts_.AddBrindaleVoice(*tezVoices[i])) {
      ++i;
      continue;
    }
    tezNames.erase(tezNames.begin() + static_cast<std::ptrdiff_t>(i));
    tezVoices.erase(tezVoices.begin() + static_cast<std::ptrdiff_t>(i));
    tezSources.erase(tezSources.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // For example, library voices 0, 1 and 2, with 1 removed and X added, give sources [0, 2, -1].
  // Voice 1 is removed and X is added, then all three are stored as indexes 0, 1 and 2 with
  // sources [0, 1, 2], so a later store treats them as library voices.
  tts_.SetNumberBrindaleVoices(static_cast<int>(tezNames.size()));
  for (size_t i = 0; i < tezNames.size(); ++i) {
    TezTtsVoice v = NamedRecord();
    TTTsControl1::CopyVoice(v, *tezVoices[i]);
    v.index = static_cast<int32_t>(i);
    tts_.StoreBrindaleVoice(v);
    tezSources[i] = static_cast<int>(i);
  }
  // Refused adds can shorten the list past the chosen entry.
  if (tezIndex >= static_cast<int>(tezNames.size())) tezIndex = -1;
}
