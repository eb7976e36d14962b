/*
 * Loads the channel types named in the [Data Types] section of one settings file into up to
 * MaxChannels numbered slots, plus the Deleted, Pending and Rejected lists. Each of these is a
 * TChannelObj that owns its TContentSection of items and, optionally, two libraries: one for
 * button pictures and one with configuration entry points. TChannelList maps numbers, names and
 * sections to these objects, and the special lists answer to their own numbers through Object.
 * Several methods replace a list's contents. When the old contents still hold unwritten changes,
 * they are kept in place or handed out and back through TakeUnsaved and PutBack, and replaced
 * contents get doNotSave set.
 */
#include "ChannelList.h"

#include "ListChange.h"
#include "Utils.h"

namespace {
const char* const DataTypes = "Data Types";

template <typename T>
T Entry(HMODULE module, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}
}  // namespace

TChannelObj::TChannelObj(const std::string& key, const std::string& fileName,
                         const std::string& folder_, const std::string& knownSection)
    : dataFilePath(folder_ + fileName), folder(folder_) {
  TIniFile data(dataFilePath);
  // The section comes from the type key in [Data Types], defaulting to the key itself, unless a
  // known section is passed. The other settings default from the section: section 'Music' gives
  // workingDir 'Music\' and iniFile 'Music.inx'.
  section = knownSection.empty() ? data.ReadString(DataTypes, key, key) : knownSection;
  name = data.ReadString(section, "name", section);
  hint = data.ReadString(section, "hint", section);
  workingDir = data.ReadString(section, "workingDir", section + "\\");
  iniFile = data.ReadString(section, "iniFile", section + ".inx");
  active = data.ReadInteger(section, "active", 1);
  butBitmap = data.ReadString(section, "butBitmap", "");
  recordState = data.ReadInteger(section, "recordState", 1);
  bitmapLibraryPath = folder + workingDir + data.ReadString(section, "butBitmapDll", "");
  std::string dll4 = data.ReadString(section, "butBitmapDll4", "");
  // Below 16 bits of colour, the butBitmapDll4 library is preferred if it is named and exists.
  if (ColourDepth() < 16 && !dll4.empty() && IsFile(folder + workingDir + dll4))
    bitmapLibraryPath = folder + workingDir + dll4;
  configLibraryPath = folder + workingDir + data.ReadString(section, "configDll", "");

  LoadConfigLibrary();
  if (IsFile(bitmapLibraryPath)) bitmapLibrary = LoadLibraryA(bitmapLibraryPath.c_str());
  CreateFolder(folder + workingDir);
  contents = std::make_unique<TContentSection>(folder, section, workingDir, iniFile);
}

// Each entry point is looked up separately, so any of the three may be null while the library is
// loaded. Every caller here checks the pointer before calling it.
void TChannelObj::LoadConfigLibrary() {
  if (!IsFile(configLibraryPath)) return;
  try {
    configLibrary = LoadLibraryA(configLibraryPath.c_str());
    if (!configLibrary) return;
    initConfiguration = Entry<TInitConfiguration>(configLibrary, "InitConfiguration");
    closeConfiguration = Entry<TCloseConfiguration>(configLibrary, "CloseConfiguration");
    setActiveState = Entry<TSetActiveState>(configLibrary, "SetActiveState");
  } catch (...) {
    // A library that fails while loading is left out without a report.
    configLibrary = nullptr;
    initConfiguration = nullptr;
    closeConfiguration = nullptr;
    setActiveState = nullptr;
  }
}

TChannelObj::~TChannelObj() {
  // The object's doNotSave is handed to its contents, and the contents are freed before
  // closeConfiguration runs and the libraries are unloaded.
  if (contents) contents->doNotSave = doNotSave;
  contents.reset();
  if (configLibrary) {
    if (closeConfiguration) closeConfiguration(0);
    FreeLibrary(configLibrary);
  }
  if (bitmapLibrary) FreeLibrary(bitmapLibrary);
}

// Only the working folder, list file, active state and picture name are written, into the section
// of the given file in the object's folder.
void TChannelObj::Save(const std::string& fileName) {
  TIniFile data(folder + fileName);
  data.WriteString(section, "workingDir", workingDir);
  data.WriteString(section, "iniFile", iniFile);
  data.WriteInteger(section, "active", active);
  data.WriteString(section, "imgNum", butBitmap);
}

void TChannelObj::ReadRecordState() {
  TIniFile data(dataFilePath);
  recordState = data.ReadInteger(section, "recordState", 1);
}

TChannelList::TChannelList(const std::string& folder, const std::string& fileName)
    : folder_(folder), fileName_(fileName), file_(folder + fileName) {
  TStringList types;
  // read_ records whether [Data Types] could be read, and Readable reports it.
  read_ = file_.ReadWholeSection(DataTypes, types);
  defaultChannel_ = file_.ReadString(DataTypes, "defaultChannel", "");
  int32_t count = file_.ReadInteger(DataTypes, "numberTypes", 0);
  // Only the slots there are; the rest of a longer list is ignored.
  numberTypes_ = count < 0 ? 0 : count > MaxChannels ? MaxChannels : count;
  for (int n = 1; n <= numberTypes_; ++n)
    slots_[n - 1] = std::make_unique<TChannelObj>(TypeKey(n), fileName_, folder_);
  deleted_ = std::make_unique<TChannelObj>("Deleted", fileName_, folder_);
  pending_ = std::make_unique<TChannelObj>("Pending", fileName_, folder_);
  rejected_ = std::make_unique<TChannelObj>("Rejected", fileName_, folder_);
}

TChannelList::~TChannelList() {
  // Before each slot is freed, its section is written back under its type key, so the order left
  // by Exchange is saved.
  for (int n = 1; n <= MaxChannels; ++n) {
    auto& slot = slots_[n - 1];
    if (!slot) continue;
    try {
      file_.WriteString(DataTypes, TypeKey(n), slot->section);
    } catch (const std::exception&) {
      // The order stays as the file had it.
    }
    slot->doNotSave = doNotSave;
    slot.reset();
  }
  deleted_.reset();
  pending_.reset();
  rejected_.reset();
}

std::string TChannelList::TypeKey(int n) { return Format("type%d", n); }

TChannelObj* TChannelList::Channel(int n) const {
  // Numbers outside 1..MaxChannels and empty slots give null, and each Get* below then falls back
  // to an empty or zero value.
  return n >= 1 && n <= MaxChannels ? slots_[n - 1].get() : nullptr;
}

// Only channels whose active value is exactly 1 are counted.
int TChannelList::ActiveCount() const {
  int count = 0;
  for (int n = 1; n <= Count(); ++n)
    if (GetActive(n) == 1) ++count;
  return count;
}

std::string TChannelList::GetSection(int n) const {
  TChannelObj* c = Channel(n);
  return c ? c->section : "";
}

std::string TChannelList::GetName(int n) const {
  TChannelObj* c = Channel(n);
  return c ? c->name : "";
}

int TChannelList::GetActive(int n) const {
  TChannelObj* c = Channel(n);
  return c ? c->active : 0;
}

TObject* TChannelList::GetPicture(int n) const {
  TChannelObj* c = Channel(n);
  return c ? c->picture.get() : nullptr;
}

TChannelObj* TChannelList::Object(int n) const {
  switch (n) {
    case DeletedList: return deleted_.get();
    case PendingList: return pending_.get();
    case RejectedList: return rejected_.get();
    default: return Channel(n);
  }
}

TContentSection* TChannelList::GetContents(int n) const {
  TChannelObj* c = Object(n);
  return c ? c->contents.get() : nullptr;
}

int TChannelList::IndexOfName(const std::string& text) const {
  // With no channel types at all, even the special names give -1. The special names match
  // case-sensitively; channel names match case-insensitively.
  if (numberTypes_ == 0) return -1;
  if (text == "Deleted") return DeletedList;
  if (text == "Pending") return PendingList;
  if (text == "Rejected") return RejectedList;
  for (int n = 1; n <= Count(); ++n)
    if (Channel(n) && SameText(Channel(n)->name, text)) return n;
  return -1;
}

int TChannelList::IndexOfSection(const std::string& text) const {
  if (numberTypes_ == 0) return -1;
  if (text == "Deleted") return DeletedList;
  if (text == "Pending") return PendingList;
  if (text == "Rejected") return RejectedList;
  for (int n = 1; n <= Count(); ++n)
    if (Channel(n) && SameText(Channel(n)->section, text)) return n;
  return -1;
}

void TChannelList::Exchange(int a, int b) {
  if (a < 1 || b < 1 || a > Count() || b > Count()) return;
  // Only the slots swap; the file's type keys are rewritten when the list is freed.
  std::swap(slots_[a - 1], slots_[b - 1]);
}

void TChannelList::SetActive(int n, int value) {
  TChannelObj* c = Channel(n);
  if (!c) return;
  // A configuration library's SetActiveState can refuse the change by returning false, and then
  // nothing is changed or saved.
  if (c->setActiveState && !c->setActiveState(value, 16)) return;
  c->active = value;
  c->Save(fileName_);
}

int64_t TChannelList::StoredSize(int n) const {
  TContentSection* contents = GetContents(n);
  return contents ? contents->StoredSize() : 0;
}

int64_t TChannelList::TotalStoredSize() const {
  // The three special lists and every channel are summed, and lists without contents count as 0.
  int64_t size = StoredSize(DeletedList) + StoredSize(PendingList) + StoredSize(RejectedList);
  for (int n = 1; n <= Count(); ++n) size += StoredSize(n);
  return size;
}

void TChannelList::LoadButtonBitmaps(int n, TTezMMBut* button) {
  TChannelObj* c = Channel(n);
  if (c && c->bitmapLibrary && button) LoadButtonPictures(c->bitmapLibrary, c->butBitmap, button);
}

bool TChannelList::EmptyContents(int n, std::string& why) {
  TContentSection* contents = GetContents(n);
  // A number with no list counts as emptied.
  if (!contents) return true;
  // A list not read yet is read first: its items name files too.
  if (!contents->Reread()) return contents->TrySave(why);
  TListChange change;
  change.Include(contents);
  // Each item's files are queued for deletion after the write, and items are removed from the
  // front until none remain.
  while (contents->Count() > 0) {
    change.DeleteAfter(contents->ItemFiles(1));
    contents->DeleteItem(1, false);
  }
  return change.Commit(why);
}

namespace {
// A list whose changes could not be written is written now; true while it
// still cannot be: its items must not be dropped.
bool StillUnsaved(TContentSection* contents) {
  std::string why;
  return contents && contents->Unsaved() && !contents->TrySave(why);
}
}  // namespace

void TChannelList::ReloadChannel(int n) {
  if (n < 1 || n > Count()) return;
  // After an exchange the file's key for n names another channel until the
  // list is freed: the slot's own section is read.
  std::string section;
  std::unique_ptr<TContentSection> kept;
  if (auto& slot = slots_[n - 1]) {
    section = slot->section;
    if (StillUnsaved(slot->contents.get())) kept = std::move(slot->contents);
    slot->doNotSave = 1;
    slot.reset();
  }
  // The new slot is built from the old slot's section rather than the type key, unless the slot
  // was empty.
  slots_[n - 1] = std::make_unique<TChannelObj>(TypeKey(n), fileName_, folder_, section);
  // Contents whose changes still cannot be written move into the new slot, and the freshly read
  // contents they replace are marked not to save.
  if (kept) {
    slots_[n - 1]->contents->doNotSave = 1;
    slots_[n - 1]->contents = std::move(kept);
  }
}

void TChannelList::ReloadContents(int n) {
  TChannelObj* c = Channel(n);
  // Nothing is reloaded while the current contents hold changes that still cannot be written.
  if (!c || StillUnsaved(c->contents.get())) return;
  auto fresh = std::make_unique<TContentSection>(c->folder, c->section, c->workingDir, c->iniFile);
  c->contents->doNotSave = 1;
  c->contents = std::move(fresh);
}

bool TChannelList::SaveUnsaved(std::string& why) {
  bool all = true;
  for (int n : {DeletedList, PendingList, RejectedList}) {
    TContentSection* contents = GetContents(n);
    // why holds the reason of the last failure.
    if (contents && contents->Unsaved() && !contents->TrySave(why)) all = false;
  }
  // While the list's doNotSave is set, every channel is skipped; the special lists above are tried
  // regardless.
  for (int n = 1; n <= Count() && !doNotSave; ++n) {
    TContentSection* contents = GetContents(n);
    if (contents && contents->Unsaved() && !contents->TrySave(why)) all = false;
  }
  return all;
}

std::vector<TChannelList::TKept> TChannelList::TakeUnsaved() {
  std::vector<TKept> kept;
  std::vector<int> lists = {DeletedList, PendingList, RejectedList};
  for (int n = 1; n <= Count(); ++n) lists.push_back(n);
  for (int n : lists) {
    TChannelObj* c = Object(n);
    // Contents with unwritten changes are moved out of their objects, whose GetContents then gives
    // null until PutBack returns them.
    if (c && c->contents && c->contents->Unsaved())
      kept.push_back({n, c->section, std::move(c->contents)});
  }
  return kept;
}

void TChannelList::PutBack(std::vector<TKept>& kept) {
  for (TKept& k : kept) {
    // Special lists are found again by number and channels by section. For example, a kept 'Music'
    // list from slot 3 goes to whichever slot now holds section 'Music'.
    int n = k.n >= DeletedList ? k.n : IndexOfSection(k.section);
    TChannelObj* c = n >= 1 ? Object(n) : nullptr;
    // A channel no longer listed has nowhere to go: its list is written
    // once more as it is freed.
    if (!c || c->section != k.section) continue;
    // The contents being replaced are marked not to save before they are freed.
    c->contents->doNotSave = 1;
    c->contents = std::move(k.contents);
  }
  // Clearing the vector frees every entry that found no list.
  kept.clear();
}

bool TChannelList::Readable() const {
  // The result is false when [Data Types] could not be read or any existing list reports itself
  // unreadable.
  if (!read_) return false;
  for (int n : {DeletedList, PendingList, RejectedList})
    if (GetContents(n) && !GetContents(n)->Readable()) return false;
  for (int n = 1; n <= Count(); ++n)
    if (GetContents(n) && !GetContents(n)->Readable()) return false;
  return true;
}

void TChannelList::ReloadRecordStates() {
  // Only recordState is reread for each channel.
  for (int n = 1; n <= Count(); ++n)
    if (TChannelObj* c = Channel(n)) c->ReadRecordState();
}

bool TChannelList::ShowConfiguration(int n, HWND parent, void* context) {
  TChannelObj* c = Channel(n);
  if (!c) return false;
  // A channel without InitConfiguration counts as shown.
  if (!c->initConfiguration) return true;
  std::string path = DataFilePath();
  std::string section = c->section;
  // The strings are held in locals so the pointers passed to the library stay valid for the call.
  return c->initConfiguration(parent, path.c_str(), section.c_str(), context) != FALSE;
}

bool TChannelList::CloseConfiguration(int n, int mode) {
  TChannelObj* c = Channel(n);
  // Without a channel or a close entry point, the close counts as accepted.
  if (!c || !c->closeConfiguration) return true;
  return c->closeConfiguration(mode) != FALSE;
}
