/*
 * Keeps each list's items and unsaved flag as they were when it was first included, so that Undo
 * can put them back. Commit writes the changed lists in reverse order, and deletes the queued
 * files only once every write has succeeded.
 */
#include "ListChange.h"

#include <windows.h>

void TListChange::Include(TContentSection* list) {
  if (!list) return;
  for (const TBefore& b : lists_)
    if (b.list == list) return;
  lists_.push_back({list, list->Items(), list->Unsaved()});
}

void TListChange::DeleteAfter(const std::vector<std::string>& files) {
  files_.insert(files_.end(), files.begin(), files.end());
}

void TListChange::Undo() {
  for (TBefore& b : lists_) b.list->Restore(b.items, b.unsaved);
  files_.clear();
}

bool TListChange::Commit(std::string& why) {
  std::vector<TBefore*> written;
  for (auto b = lists_.rbegin(); b != lists_.rend(); ++b) {
    if (b->list->Items() == b->items && !b->list->Unsaved()) continue;
    if (b->list->TrySave(why)) {
      written.push_back(&*b);
      continue;
    }
    Undo();
    std::string again;
    // A second refusal here is ignored and goes into again, so why still holds the first refusal.
    for (TBefore* w : written) w->list->TrySave(again);
    return false;
  }
  for (const std::string& file : files_)
    if (IsFile(file)) DeleteFileA(file.c_str());
  return true;
}
