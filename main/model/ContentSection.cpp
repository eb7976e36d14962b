/*
 * Keeps a channel's item file in memory as a vector of items, each holding the name=value lines of
 * one section. The constructor reads the Entry List count and then each item's section by number.
 * If any read fails, the list stays empty and unread, and Save, AddItem and Reread try the read
 * again rather than writing. Save rebuilds the whole file text with the items renumbered from 1,
 * and the destructor saves unless doNotSave is set. Every getter and setter goes through At, so an
 * item number out of range reads as empty text and writes nothing.
 */
#include "ContentSection.h"

#include <windows.h>

#include <cstdio>

#include "Utils.h"

// CreateDirectoryA makes only the last level of the path, and its result is dropped, so an
// existing folder or a missing parent goes unreported.
void CreateFolder(const std::string& path) { CreateDirectoryA(path.c_str(), nullptr); }

// Get returns an empty name for a missing key; the empty check makes that count as no file without
// asking FileExists.
bool IsFile(const std::string& path) { return !path.empty() && FileExists(path); }

namespace {
// Strips spaces, tabs, CR and LF from both ends, e.g. " .wav\r" becomes ".wav"; text that is all
// blanks gives "".
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Gives 0 for an empty path, a path that cannot be queried, or a folder. The two 32-bit halves are
// joined, e.g. high 1 and low 5 give 4294967301.
int64_t FileSizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (path.empty() || !GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return 0;
  return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

void DeleteIfFile(const std::string& path) {
  if (IsFile(path)) DeleteFileA(path.c_str());
}
}  // namespace

// Lines with an empty name are skipped, so a section written here holds only key=value pairs.
void TContentItem::WriteSection(TStringList& file, const std::string& section) const {
  file.Add("[" + section + "]");
  for (int i = 0; i < Lines.Count(); ++i) {
    std::string name = Lines.Names(i);
    if (!name.empty()) file.Add(name + "=" + Lines.ValueFromIndex(i));
  }
}

// file_ is built from folder_, workingDir_ and iniFile_ after they are moved in. This works only
// because those fields are declared before file_; reordering the fields would hand it moved-from
// strings.
TContentSection::TContentSection(std::string folder, std::string section, std::string workingDir,
                                 std::string iniFile)
    : folder_(std::move(folder)),
      section_(std::move(section)),
      workingDir_(std::move(workingDir)),
      iniFile_(std::move(iniFile)),
      file_(folder_ + workingDir_ + iniFile_) {
  // The [Extensions] table of TezParam.inx in the current directory feeds IsStoredFormat.
  TIniFile param(GetCurrentDir() + "\\TezParam.inx");
  param.ReadSectionValues("Extensions", extensions_);
  // The working folder is made before loading so that a later Save has a place to write the file.
  CreateFolder(folder_ + workingDir_);
  // A failed load leaves read_ false. Save then refuses to write the empty list over the file.
  read_ = Load();
}

bool TContentSection::Load() {
  items_.clear();
  TStringList entries;
  // Either every item reads or the list is emptied, so a partial list never exists. For example,
  // numberEntries=90 loads 75 items, and a negative count loads none.
  if (!file_.ReadWholeSection("Entry List", entries)) return false;
  int32_t count = IniInteger(entries.Values("numberEntries"), 0);
  maxIndex_ = IniInteger(entries.Values("maxIndex"), 0);
  // A file that claims more entries than the list holds is cut.
  if (count < 0) count = 0;
  if (count > MaxItems) count = MaxItems;
  items_.resize(static_cast<size_t>(count));
  for (int n = 1; n <= count; ++n) {
    if (!LoadItems(n)) {
      items_.clear();
      return false;
    }
  }
  return true;
}

// Once the list has been read, this returns true without touching memory, so edits made in memory
// survive.
bool TContentSection::Reread() {
  if (!read_) read_ = Load();
  return read_;
}

// Any error from Save is swallowed here because a destructor must not throw.
TContentSection::~TContentSection() {
  if (!doNotSave && read_) {
    try {
      Save();
    } catch (const std::exception&) {
      // The old file stays whole; nothing else can be done while freeing.
    }
  }
}

std::string TContentSection::ItemSectionName(int n) { return Format("%d", n); }

// The Entry List key "n" may name another section for item n; when the key is missing, the number
// itself is used. For example, item 3 reads section "3" unless the Entry List holds 3=something
// else.
std::string TContentSection::ReadItemSectionName(int n) {
  std::string key = ItemSectionName(n);
  return file_.ReadString("Entry List", key, key);
}

// Items are numbered from 1, so At(0) and At(Count()+1) give null.
TContentItem* TContentSection::At(int n) const {
  if (n < 1 || n > Count()) return nullptr;
  return items_[static_cast<size_t>(n - 1)].get();
}

const TContentItem* TContentSection::Item(int n) const { return At(n); }

// The item is replaced only after its section has been read, so a failed read leaves the slot as
// it was.
bool TContentSection::LoadItems(int n) {
  if (n < 1 || n > Count()) return false;
  auto item = std::make_unique<TContentItem>();
  if (!file_.ReadWholeSection(ReadItemSectionName(n), item->Lines)) return false;
  items_[static_cast<size_t>(n - 1)] = std::move(item);
  return true;
}

bool TContentSection::ReloadItem(int n) {
  TContentItem* item = At(n);
  if (!item) return false;
  // An item whose read fails keeps the lines it had.
  TStringList lines;
  if (!file_.ReadWholeSection(ReadItemSectionName(n), lines)) return false;
  item->Lines.Assign(lines);
  return true;
}

void TContentSection::Save() {
  // A list that could not be read is never written over its file.
  if (!read_) {
    if (Reread()) return;  // it now holds what the file holds
    throw Exception(Format("Unable to read %s", FilePath().c_str()));
  }
  TStringList lines;
  // The written Entry List holds only the two counters and no number-to-section entries, so items
  // are read back from sections named by their numbers.
  lines.Add("[Entry List]");
  lines.Add("numberEntries=" + IntToStr(Count()));
  lines.Add("maxIndex=" + IntToStr(maxIndex_));
  // The items in order, renumbered from 1.
  for (int n = 1; n <= Count(); ++n) At(n)->WriteSection(lines, ItemSectionName(n));
  // The flag is raised before the write and cleared only after it. If WriteWholeFile throws,
  // Unsaved stays true.
  unsaved_ = true;
  file_.WriteWholeFile(lines);
  unsaved_ = false;
}

bool TContentSection::TrySave(std::string& why) {
  try {
    Save();
    return true;
  } catch (const std::exception& e) {
    why = e.what();
    return false;
  }
}

int TContentSection::AddItem() {
  // The re-read comes first so that an unread list takes the file's items before a new one is
  // appended behind them.
  if (!Reread() || Count() >= MaxItems) return 0;
  items_.push_back(std::make_unique<TContentItem>());
  return Count();
}

void TContentSection::Exchange(int a, int b) {
  if (a < 1 || b < 1 || a > Count() || b > Count() || a == b) return;
  // Only the owning pointers are swapped; the items themselves are not copied.
  std::swap(items_[static_cast<size_t>(a - 1)], items_[static_cast<size_t>(b - 1)]);
}

std::vector<std::string> TContentSection::ItemFiles(int n) const {
  std::vector<std::string> files;
  if (!At(n)) return files;
  // The local and preview files are counted only when the created flag is exactly 1. Temp files
  // are counted up to TempFileCount.
  if (GetInt(n, "fileCreatedByBrindale", 0) == 1) {
    files.push_back(GetLocalFileName(n));
    files.push_back(GetPreviewFileName(n));
  }
  int temps = TempFileCount(n);
  for (int k = 1; k <= temps; ++k) files.push_back(Get(n, Format("tempFile%d", k).c_str()));
  return files;
}

void TContentSection::DeleteItem(int n, bool withFiles) {
  if (n < 1 || n > Count()) return;
  // Item n is moved to the end by successive swaps so the rest keep their order. For example,
  // deleting item 2 of 4 leaves 1, 3, 4.
  for (int k = n; k < Count(); ++k) Exchange(k, k + 1);
  if (withFiles) {
    int last = Count();
    for (const std::string& file : ItemFiles(last)) DeleteIfFile(file);
    Set(last, "numberTempFiles", "0");
  }
  items_.pop_back();
}

TContentSection::TItems TContentSection::Items() const {
  TItems copy;
  // Each item becomes one text block, which Restore turns back into lines. Restore leaves read_ as
  // it is.
  for (const auto& item : items_) copy.push_back(item->Lines.Text());
  return copy;
}

void TContentSection::Restore(const TItems& items, bool unsaved) {
  unsaved_ = unsaved;
  items_.clear();
  for (const std::string& text : items) {
    items_.push_back(std::make_unique<TContentItem>());
    items_.back()->Lines.SetText(text);
  }
}

int64_t TContentSection::ItemStoredSize(int n) const {
  if (!At(n)) return 0;
  int64_t size = 0;
  // Unlike ItemFiles, this counts the local file but not the preview. Missing files add 0.
  if (GetInt(n, "fileCreatedByBrindale", 0) == 1) size += FileSizeOf(GetLocalFileName(n));
  int temps = TempFileCount(n);
  for (int k = 1; k <= temps; ++k) size += FileSizeOf(Get(n, Format("tempFile%d", k).c_str()));
  return size;
}

int64_t TContentSection::StoredSize() const {
  int64_t size = 0;
  for (int n = 1; n <= Count(); ++n) size += ItemStoredSize(n);
  return size;
}

int TContentSection::TempFileCount(int n) const {
  int count = GetInt(n, "numberTempFiles", 0);
  // The count is clamped, e.g. -2 gives 0 and 5000 gives 4096.
  return count < 0 ? 0 : count > MaxTempFiles ? MaxTempFiles : count;
}

std::string TContentSection::TempFileName(int n, int k) const {
  if (k < 1 || k > TempFileCount(n)) return "";
  std::string name = Get(n, Format("tempFile%d", k).c_str());
  return IsFile(name) ? name : "";
}

std::string TContentSection::LastTempFile(int n) const {
  // With a count of 0, this reads the key tempFile0.
  return Get(n, Format("tempFile%d", TempFileCount(n)).c_str());
}

bool TContentSection::ClearTempFiles(int n, bool deleteFiles) {
  TContentItem* item = At(n);
  if (!item) return false;
  int k = TempFileCount(n);
  // This refuses when there is no temp count or when the last numbered tempFile key is absent. In
  // either case nothing is changed.
  if (k < 1 || item->Lines.IndexOfName(Format("tempFile%d", k)) < 0) return false;
  if (deleteFiles) {
    for (int i = 1; i <= k; ++i) {
      std::string key = Format("tempFile%d", i);
      DeleteIfFile(item->Lines.Values(key));
      item->Lines.SetValue(key, "");
    }
  }
  item->Lines.SetValue("numberTempFiles", "");
  item->Lines.SetValue("currentExtension", "");
  item->Lines.SetValue("numberPlayableTempFiles", "");
  return true;
}

std::string TContentSection::GetDisplayText(int n) const {
  std::string text = GetDescription(n);
  // The text falls back from the description to the link, and then to a fixed text for created
  // files or to the local file name.
  if (text.empty()) text = GetLink(n);
  if (text.empty())
    text = GetInt(n, "fileCreatedByBrindale", 0) == 1 ? "No description for this item"
                                                      : GetLocalFileName(n);
  return text;
}

void TContentSection::SetExtension(int n, const std::string& text) {
  std::string ext = Trim(text);
  // One leading dot is removed, so ".mp3" becomes "mp3"; a lone "." is kept as it is.
  if (ext.size() > 1 && ext[0] == '.') ext.erase(0, 1);
  Set(n, "extension", ext);
}

int TContentSection::GetCreationDate(int n) const {
  // A missing or non-numeric date gives today's date.
  return GetInt(n, "creationDate", static_cast<int>(Date()));
}

bool TContentSection::IsStoredFormat(int n) const {
  std::string ext = GetCurrentExtension(n);
  // The current extension is used when the table lists it; otherwise the plain extension is used.
  // The format counts as stored only when field 2 of the table value, split at commas, reads 1.
  if (ext.empty() || extensions_.IndexOfName(ext) < 0) ext = GetExtension(n);
  if (ext.empty() || extensions_.IndexOfName(ext) < 0) return false;
  return StrToIntDef(Trim(GetField(2, ",", extensions_.Values(ext))), 0) == 1;
}

int TContentSection::GetRecordStatus(int n) const {
  int status = GetInt(n, "recStatus", 1);
  if (!At(n) || !IsStoredFormat(n)) return status;
  std::string local = GetLocalFileName(n);
  // A stored-format item that names a local file which is missing gives 13, whatever recStatus
  // says.
  if (!local.empty() && !IsFile(local)) return 13;
  switch (status) {
    case 1: return 10;
    case 4: return 9;
    case 5: return 11;
    case 7: return 12;
    default: return status;
  }
}

int TContentSection::GetPlayStatus(int n) const {
  int status = GetRecordStatus(n);
  // When the last temp file exists, the record status is returned unchanged. Otherwise, for stored
  // formats, 9 to 13 become 1000, 1002, 1001, 1003 and 1004.
  if (IsFile(LastTempFile(n))) return status;
  std::string local = GetLocalFileName(n);
  if (At(n) && IsStoredFormat(n) && !local.empty()) {
    if (!IsFile(local)) status = 13;
    switch (status) {
      case 9: return 1000;
      case 10: return 1002;
      case 11: return 1001;
      case 12: return 1003;
      case 13: return 1004;
      default: return status;
    }
  }
  return status;
}

void TContentSection::CopyItemTo(int n, TStringList& lines) const {
  lines.Clear();
  // An item number out of range leaves lines empty.
  if (const TContentItem* item = At(n)) lines.Assign(item->Lines);
}

void TContentSection::SetItemFrom(int n, const TStringList& lines) {
  if (TContentItem* item = At(n)) item->Lines.Assign(lines);
}

std::string TContentSection::Get(int n, const char* key) const {
  const TContentItem* item = At(n);
  return item ? item->Lines.Values(key) : std::string();
}

int TContentSection::GetInt(int n, const char* key, int def) const {
  // A missing key or a non-numeric value gives def.
  return StrToIntDef(Get(n, key), def);
}

void TContentSection::Set(int n, const char* key, const std::string& value) {
  if (TContentItem* item = At(n)) item->Lines.SetValue(key, value);
}
