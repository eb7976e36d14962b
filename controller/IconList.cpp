/*
 * Keeps an ordered list of icons that it owns, and builds icons from a module's group-icon
 * resources. LoadIconResource turns a group resource and its first image into an in-memory .ico
 * stream for a TIcon to load. TIconList stores its own copies made by MakeIcon, each wired to
 * Changed, so an edit through any stored icon notifies the owner unless BeginUpdate and EndUpdate
 * bracket it. ReadData and WriteData stream the list as a count followed by length-prefixed icon
 * data. DefineProperties registers them as the Icons binary property, written only when
 * NeedsStoring finds a difference.
 */
#include "IconList.h"

#include <cstdint>
#include <cstring>

#include "SysUtils.h"

namespace {

#pragma pack(push, 1)
// Packed to 1 byte so that the structures match the .ico header (6 bytes) and directory entry (16
// bytes).
struct IconDir {
  uint16_t reserved, type, count;
};
struct IconDirEntry {
  uint8_t width, height, colours, reserved;
  uint16_t planes, bitCount;
  uint32_t bytes, offset;
};
// A group-resource entry: the same fields as IconDirEntry, but with a 16-bit image resource id
// instead of a file offset, 14 bytes in all.
struct GroupEntry {
  uint8_t width, height, colours, reserved;
  uint16_t planes, bitCount;
  uint32_t bytes;
  uint16_t id;
};
#pragma pack(pop)

// Returns nullptr with size 0 when the resource is missing; the size is set even when loading
// fails.
const void* ResourceBytes(HINSTANCE instance, LPCSTR name, LPCSTR type, DWORD& size) {
  HRSRC found = FindResourceA(instance, name, type);
  HGLOBAL loaded = found ? LoadResource(instance, found) : nullptr;
  size = found ? SizeofResource(instance, found) : 0;
  return loaded ? LockResource(loaded) : nullptr;
}

// An empty icon gives an empty vector; otherwise the bytes are those SaveToStream writes.
std::vector<uint8_t> IconBytes(TIcon* icon) {
  if (icon->Empty()) return {};
  TMemoryStream stream;
  icon->SaveToStream(&stream);
  const auto* p = static_cast<const uint8_t*>(stream.Memory());
  return std::vector<uint8_t>(p, p + stream.Size());
}

}  // namespace

bool LoadIconResource(TIcon* icon, HINSTANCE instance, const char* name) {
  DWORD groupSize = 0, size = 0;
  const char* group = static_cast<const char*>(
      ResourceBytes(instance, name, MAKEINTRESOURCEA(14), groupSize));  // RT_GROUP_ICON
  IconDir head;
  GroupEntry g;
  // The group must hold a header and at least one entry: 6 + 14 = 20 bytes.
  if (!group || groupSize < sizeof head + sizeof g) return false;
  std::memcpy(&head, group, sizeof head);
  std::memcpy(&g, group + sizeof head, sizeof g);
  // Only the first entry's image is used; resource type 3 is RT_ICON.
  const void* bits = ResourceBytes(instance, MAKEINTRESOURCEA(g.id), MAKEINTRESOURCEA(3), size);
  if (head.count == 0 || !bits || size == 0) return false;
  // Type 1 marks an icon file holding one image, whose data starts after the header and one entry,
  // at 6 + 16 = 22.
  IconDir fileHead = {0, 1, 1};
  IconDirEntry entry = {g.width, g.height, g.colours, 0, g.planes, g.bitCount, size,
                        sizeof(IconDir) + sizeof(IconDirEntry)};
  TMemoryStream file;
  file.WriteBuffer(&fileHead, sizeof fileHead);
  file.WriteBuffer(&entry, sizeof entry);
  file.WriteBuffer(bits, static_cast<int32_t>(size));
  file.SetPosition(0);
  try {
    // A load failure is reported as false rather than passed on.
    icon->LoadFromStream(&file);
  } catch (const Exception&) {
    return false;
  }
  return true;
}

// The icon's OnChange calls Changed, so editing a stored icon notifies the list's owner.
std::unique_ptr<TIcon> TIconList::MakeIcon(TIcon* from) {
  auto icon = std::make_unique<TIcon>();
  if (from) icon->Assign(from);
  icon->OnChange = [this](TObject*) { Changed(); };
  return icon;
}

void TIconList::Check(int index) const {
  if (index < 0 || index >= GetCount()) throw EStringListError(Format(SListIndexError, index));
}

// Nothing is sent while updates_ is above 0. EndUpdate sends a single notice when the count falls
// back to 0, and an extra EndUpdate does nothing.
void TIconList::Changed() {
  if (updates_ == 0 && notify_) notify_(this, notifyData_);
}

void TIconList::EndUpdate() {
  if (updates_ > 0 && --updates_ == 0) Changed();
}

// A null source clears the list, since both casts are null and copies stays empty. Assigning the
// list to itself does nothing. Other source types go to the base Assign. The whole change sends
// one notice.
void TIconList::Assign(TPersistent* source) {
  auto* list = dynamic_cast<TIconList*>(source);
  auto* icon = dynamic_cast<TIcon*>(source);
  if (source && !list && !icon) {
    TPersistent::Assign(source);
    return;
  }
  if (list == this) return;
  BeginUpdate();
  // Copied first: the icon may be one of this list's own.
  std::vector<std::unique_ptr<TIcon>> copies;
  if (list)
    for (const auto& each : list->icons_) copies.push_back(MakeIcon(each.get()));
  if (icon) copies.push_back(MakeIcon(icon));
  icons_ = std::move(copies);
  EndUpdate();
}

TIcon* TIconList::Get(int index) const {
  Check(index);
  return icons_[static_cast<size_t>(index)].get();
}

// An index equal to the count appends an empty slot first, so Put can grow the list by one. A
// filled slot is reused, and its icon takes the new picture.
void TIconList::Put(int index, TIcon* icon) {
  if (index == GetCount()) icons_.push_back(nullptr);
  Check(index);
  auto& slot = icons_[static_cast<size_t>(index)];
  if (!slot) slot = MakeIcon(nullptr);
  slot->Assign(icon);  // notifies through the icon
}

int TIconList::Add(TIcon* icon) {
  icons_.push_back(MakeIcon(icon));
  Changed();
  return GetCount() - 1;
}

// A failed load is ignored and an empty icon is added anyway.
int TIconList::AddResource(HINSTANCE instance, const char* name) {
  TIcon icon;
  LoadIconResource(&icon, instance, name);
  return Add(&icon);
}

// Clearing an empty list sends no notice.
void TIconList::Clear() {
  if (icons_.empty()) return;
  icons_.clear();
  Changed();
}

void TIconList::Delete(int index) {
  Check(index);
  icons_.erase(icons_.begin() + index);
  Changed();
}

void TIconList::Exchange(int a, int b) {
  Check(a);
  Check(b);
  std::swap(icons_[static_cast<size_t>(a)], icons_[static_cast<size_t>(b)]);
  Changed();
}

// Compares pointers. The list keeps copies, so the icon given to Add or Insert is never found;
// only pointers returned by Get match.
int TIconList::IndexOf(TIcon* icon) const {
  for (int i = 0; i < GetCount(); ++i)
    if (icons_[static_cast<size_t>(i)].get() == icon) return i;
  return -1;
}

void TIconList::Insert(int index, TIcon* icon) {
  // Unlike Check, this allows index == count, which appends.
  if (index < 0 || index > GetCount()) throw EStringListError(Format(SListIndexError, index));
  icons_.insert(icons_.begin() + index, MakeIcon(icon));
  Changed();
}

void TIconList::InsertResource(int index, HINSTANCE instance, const char* name) {
  TIcon icon;
  LoadIconResource(&icon, instance, name);
  Insert(index, &icon);
}

// to is checked against the count before the removal. With 3 icons, Move(0, 2) erases to 2 icons
// and then inserts at 2, the end.
void TIconList::Move(int from, int to) {
  Check(from);
  Check(to);
  auto icon = std::move(icons_[static_cast<size_t>(from)]);
  icons_.erase(icons_.begin() + from);
  icons_.insert(icons_.begin() + to, std::move(icon));
  Changed();
}

// The format is a count, then for each icon a size and that many bytes; a size of 0 gives an empty
// icon. A size larger than the bytes left raises EReadError. On any failure, icons already read
// stay, the update count is restored and the exception passes on.
void TIconList::ReadData(TStream& stream) {
  BeginUpdate();
  icons_.clear();
  try {
    const int32_t count = static_cast<int32_t>(stream.ReadDWord());
    for (int32_t i = 0; i < count; ++i) {
      const int32_t size = static_cast<int32_t>(stream.ReadDWord());
      auto icon = MakeIcon(nullptr);
      if (size > 0) {
        if (size > stream.Size() - stream.Position()) throw EReadError(SReadError);
        TMemoryStream data;
        data.SetSize(size);
        stream.ReadBuffer(data.Memory(), size);
        icon->LoadFromStream(&data);
      }
      icons_.push_back(std::move(icon));
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// An empty icon is written as a size of 0 with no data, which ReadData reads back as an empty
// icon.
void TIconList::WriteData(TStream& stream) const {
  stream.WriteDWord(static_cast<uint32_t>(GetCount()));
  for (const auto& icon : icons_) {
    std::vector<uint8_t> data = IconBytes(icon.get());
    stream.WriteDWord(static_cast<uint32_t>(data.size()));
    if (!data.empty()) stream.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
  }
}

// With no ancestor, the list is stored only when it is non-empty. Otherwise it is stored when the
// counts differ or any icon's saved bytes differ at the same index.
bool TIconList::NeedsStoring(const TIconList* ancestor) const {
  if (!ancestor) return GetCount() > 0;
  if (ancestor->GetCount() != GetCount()) return true;
  for (int i = 0; i < GetCount(); ++i)
    if (IconBytes(icons_[static_cast<size_t>(i)].get()) !=
        IconBytes(ancestor->icons_[static_cast<size_t>(i)].get()))
      return true;
  return false;
}

void TIconList::DefineProperties(TFiler& filer, const TIconList* ancestor) {
  filer.DefineBinaryProperty(
      "Icons", [this](TStream& s) { ReadData(s); }, [this](TStream& s) { WriteData(s); },
      NeedsStoring(ancestor));
}
