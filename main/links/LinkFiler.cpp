/*
 * Keeps an extension-to-section table read from name=value lines and files records into the
 * channel list's sections through TListChange, which groups the in-memory edits of one or more
 * lists and either writes them in Commit or reverts them in Undo. AddToList and ApplyReply both go
 * through Append, which checks the texts, rereads the target list, makes room in a channel by
 * moving its oldest items to Deleted, then adds and fills the item. refusal_ and forNow_ carry the
 * reason of the last failure to the caller. WriteCheckRequest records the link it asked about in
 * checkedLink_, and ApplyReply consumes it, so a request comes before its reply.
 */
#include "LinkFiler.h"

#include "ListChange.h"
#include "SysUtils.h"

// The table is rebuilt on each call and lines without '=' are skipped. For 'mp3=Music,xyz' the
// entry becomes ('mp3', 'Music'), and a value with no comma is kept whole. Duplicate names stay in
// order, and the lookups below take the first match.
void TLinkFiler::ReadExtensionTables(const TStringList& lines) {
  table_.clear();
  for (int i = 0; i < lines.Count(); ++i) {
    std::string line = lines.Strings(i);
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string value = line.substr(eq + 1);
    size_t comma = value.find(',');
    if (comma != std::string::npos) value.resize(comma);
    table_.emplace_back(line.substr(0, eq), value);
  }
}

// The extension is taken after the last dot, without the dot, so both 'song.MP3' and '.mp3' look
// up 'mp3' case-insensitively. A name without a dot looks up the empty extension.
std::string TLinkFiler::FileSectionName(const std::string& name) const {
  size_t dot = name.rfind('.');
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  for (const auto& entry : table_)
    if (SameText(entry.first, ext)) return entry.second;
  return "";
}

// The 'defaultExtension' line shares the table with the extensions, so it is found by name like
// any other entry.
std::string TLinkFiler::DefaultFileExtension() const {
  for (const auto& entry : table_)
    if (SameText(entry.first, "defaultExtension")) return entry.second;
  return "";
}

std::string LinkExtension(const std::string& link) {
  std::string path = link.substr(0, link.find_first_of("?#"));
  size_t dot = path.rfind('.');
  size_t slash = path.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return path.substr(dot);
}

// The result is null when there is no channel list, the name is empty, or IndexOfSection finds
// nothing. IndexOfSection returns -1 for every name while the list holds no channel types.
TContentSection* TLinkFiler::ListOf(const std::string& section) const {
  if (!list_ || section.empty()) return nullptr;
  int n = list_->IndexOfSection(section);
  return n < 0 ? nullptr : list_->GetContents(n);
}

// Only list numbers 1..MaxChannels are checked. Any other number, including -1 for an unknown
// section, gives false.
bool TLinkFiler::IsInactiveChannel(const std::string& section) const {
  if (!list_) return false;
  int n = list_->IndexOfSection(section);
  return n >= 1 && n <= TChannelList::MaxChannels && list_->GetActive(n) != 1;
}

// Nothing is written unless Append succeeds, and OnMovedToDeleted fires only after Commit has
// written the change.
bool TLinkFiler::AddToList(const TTezAddFileStuct& record) {
  TListChange change;
  bool moved = false;
  if (!Append(record, change, moved) || !Commit(change)) return false;
  if (moved && OnMovedToDeleted) OnMovedToDeleted();
  return true;
}

bool TLinkFiler::Commit(TListChange& change) {
  std::string why;
  if (change.Commit(why)) return true;
  refusal_ = why;
  forNow_ = true;
  return false;
}

bool TLinkFiler::Append(const TTezAddFileStuct& record, TListChange& change, bool& moved) {
  // forNow_ is cleared first so that the flag from an earlier call does not carry over.
  forNow_ = false;
  for (const std::string* text : {&record.localFileName, &record.link, &record.originalLink,
                                  &record.extension}) {
    if (text->find_first_of("\r\n") != std::string::npos) {
      refusal_ = "a text of it holds a line break";
      return false;
    }
    if (text->size() > MaxLinkLength) {
      refusal_ = Format("a text of it is longer than %d characters", int(MaxLinkLength));
      return false;
    }
  }
  // This reason is set ahead of the lookup so that a missing list, and an AddItem that returns 0
  // further down, both report it.
  refusal_ = "the list is missing or full";
  TContentSection* target = ListOf(record.listName);
  if (!target) return false;
  // The target is reread before it is changed. A failed read is a for-now refusal, not a
  // rejection.
  if (!target->Reread()) {
    refusal_ = "the list could not be read now";
    forNow_ = true;
    return false;
  }
  change.Include(target);
  // A channel is brought below its bound first, so that a full one takes
  // the new item too.
  bool channel = !SameText(record.listName, "Deleted") && !SameText(record.listName, "Pending");
  if (channel && !TrimChannel(target, record.listName, change, moved)) {
    refusal_ = "Deleted could not be read now";
    forNow_ = true;
    // Undo reverts the lists included so far, here the target and Deleted, to their state before
    // this call.
    change.Undo();
    return false;
  }
  // AddItem returns the new item's number, or 0 when the list cannot take another. Every setter
  // below uses this number.
  int n = target->AddItem();
  if (n == 0) {
    change.Undo();
    return false;
  }
  refusal_.clear();
  target->SetLocalFileName(n, record.localFileName);
  target->SetLink(n, record.link);
  target->SetDescription(n, record.originalLink);
  // The creation date is stored as the whole-day part of Date().
  target->SetCreationDate(n, static_cast<int>(Date()));
  target->SetRecStatus(n, 1);
  target->SetErrorHint(n, "");
  target->SetRequestId(n, record.requestId);
  target->SetExtension(n, record.extension);
  return true;
}

// Moves the oldest items to Deleted until one more fits below the bound;
// Deleted keeps its newest 20 (the files of those that drop out go once
// the change is written).
bool TLinkFiler::TrimChannel(TContentSection* target, const std::string& section,
                             TListChange& change, bool& moved) {
  // Without a Deleted list nothing can be moved, so the channel takes the item only if it is
  // already below TContentSection::MaxItems.
  TContentSection* deleted = ListOf("Deleted");
  if (!deleted) return target->Count() < TContentSection::MaxItems;
  change.Include(deleted);
  // The lambda drops Deleted's item 1. Its files are queued with DeleteAfter, so they are removed
  // only once the change is written.
  auto dropOldest = [&] {
    change.DeleteAfter(deleted->ItemFiles(1));
    deleted->DeleteItem(1, false);
  };
  // With MaxChannelItems at 50 and a channel of 50 items, one pass moves item 1 to Deleted and
  // leaves 49, so the new item makes 50.
  while (target->Count() >= MaxChannelItems) {
    // Deleted is kept below its own MaxItems so that AddItem can take the moved item.
    if (deleted->Count() >= TContentSection::MaxItems) dropOldest();
    TStringList lines;
    target->CopyItemTo(1, lines);
    int d = deleted->AddItem();
    if (d == 0) return false;
    deleted->SetItemFrom(d, lines);
    // The moved item keeps its lines and also records the channel it came from.
    deleted->SetOriginalChannel(d, section);
    target->DeleteItem(1, false);
    moved = true;
  }
  while (deleted->Count() > MaxDeletedItems) dropOldest();
  return true;
}

int TLinkFiler::PendingCount() const {
  TContentSection* pending = ListOf("Pending");
  return pending ? pending->Count() : 0;
}

std::string TLinkFiler::PendingLink() const {
  TContentSection* pending = ListOf("Pending");
  return pending && pending->Count() > 0 ? pending->GetLink(1) : "";
}

// The function returns false without touching the file when Pending is empty. The old file is
// removed first so that no key of an earlier request or reply is left in it.
bool TLinkFiler::WriteCheckRequest(const std::string& path, const std::string& tezID) {
  if (PendingCount() < 1) return false;
  DeleteFileA(path.c_str());
  // A fresh file with empty [Params] and [Reply] sections.
  TIniFile file(path);
  try {
    file.WriteString("Params", "Bla", "Bla");
    file.WriteString("Reply", "Bla", "Bla");
    file.EraseSection("Params");
    file.EraseSection("Reply");
    file.WriteString("Params", "tezID", tezID);
    file.WriteString("Params", "link", PendingLink());
  } catch (const std::exception&) {
    return false;
  }
  // The link is remembered only once the file has been written, and ApplyReply files its reply
  // against this link.
  checkedLink_ = PendingLink();
  return true;
}

namespace {
// Extensions are compared with or without a leading dot and case-insensitively, so '.MP3' and
// 'mp3' match.
bool SameExtension(std::string a, std::string b) {
  if (!a.empty() && a[0] == '.') a.erase(0, 1);
  if (!b.empty() && b[0] == '.') b.erase(0, 1);
  return SameText(a, b);
}
}  // namespace

TLinkFiler::TReplyResult TLinkFiler::ApplyReply(const std::string& path, const TAskFileType& ask) {
  TReplyResult result;
  // The reply answers the link the request named: when the list changed
  // meanwhile, that link is looked for; a link no longer pending is dropped.
  const std::string checked = checkedLink_;
  // The link is cleared before anything can fail, so a later reply is not matched against it.
  checkedLink_.clear();
  TContentSection* pending = nullptr;
  int item = 0;
  // The lambda fetches the Pending list again and searches it for the checked link by exact
  // comparison. item stays 0 when the link has left Pending.
  auto findChecked = [&] {
    pending = ListOf("Pending");
    item = 0;
    for (int n = 1; pending && n <= pending->Count() && item == 0; ++n)
      if (pending->GetLink(n) == checked) item = n;
    return item != 0;
  };
  if (!findChecked()) return result;
  std::string itemLink = pending->GetLink(item);
  TTezAddFileStuct record;
  record.localFileName = pending->GetLocalFileName(item);
  TIniFile reply(path);
  // Only authorize=1 accepts the link; a missing key reads as 0 and counts as a rejection.
  bool accepted = reply.ReadInteger("Reply", "authorize", 0) == 1;
  record.originalLink = reply.ReadString("Reply", "originalLink", "");
  record.requestId = reply.ReadInteger("Reply", "requestId", -1);
  std::string channelExt;
  // The reply's link, or else the pending one, supplies the default extension, and
  // extensionForChannel defaults to that extension and falls back to it when the table has no
  // section for it. For example, a link ending in '.zzz' with no reply keys gives '.zzz' for both.
  // The question is asked only if '.zzz' is unknown and equals the default extension.
  if (accepted) {
    record.link = reply.ReadString("Reply", "link", "");
    if (record.link.empty()) record.link = itemLink;
    std::string ext = reply.ReadString("Reply", "extension", LinkExtension(record.link));
    if (ext.empty()) ext = LinkExtension(record.link);
    channelExt = reply.ReadString("Reply", "extensionForChannel", ext);
    if (!FileIsLegal(channelExt)) channelExt = ext;
    if (!FileIsLegal(channelExt) && ask && SameExtension(ext, DefaultFileExtension())) {
      // The question receives ext as the extension, and its two answers overwrite ext and
      // channelExt.
      ask(itemLink, ext, ext, channelExt);
      // The lists went on changing while the question waited.
      if (!findChecked()) return result;
    }
    record.extension = ext;
  }
  // The link leaves Pending in the same change that files it.
  TListChange change;
  change.Include(pending);
  bool moved = false;
  // A channel that refuses for good falls through to Rejected below. One that refuses for now
  // keeps the link in Pending with nothing written.
  if (accepted && FileIsLegal(channelExt)) {
    record.listName = FileSectionName(channelExt);
    if (Append(record, change, moved)) {
      result.filed = true;
    } else if (forNow_) {
      // Not a rejection: checked again once the list can be written.
      result.kept = true;
      return result;
    }
  }
  if (!result.filed) {
    // A rejected link keeps the reply's link if one is given, otherwise the pending one, and takes
    // only the reply's own extension.
    record.link = reply.ReadString("Reply", "link", itemLink);
    record.extension = reply.ReadString("Reply", "extension", "");
    record.listName = "Rejected";
    if (!Append(record, change, moved)) {
      result.kept = true;
      return result;
    }
    result.rejected = true;
  }
  pending->DeleteItem(item, false);
  // A failed write resets the result so that only kept is set, and the caller reports the link as
  // still pending.
  if (!Commit(change)) {
    result = TReplyResult();
    result.kept = true;
    return result;
  }
  if (moved && OnMovedToDeleted) OnMovedToDeleted();
  result.section = record.listName;
  result.inactive = result.filed && IsInactiveChannel(record.listName);
  return result;
}
