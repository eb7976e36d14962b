// A change made to several item lists in memory that is written whole or
// not at all.
#pragma once

#include <string>
#include <vector>

#include "ContentSection.h"

class TListChange {
 public:
  // Each list is included before the change touches it; its items as they
  // were are kept.
  void Include(TContentSection* list);
  // Every list included gets its items back, and no file goes.
  void Undo();
  // Files that go with the change: deleted once it is written.
  void DeleteAfter(const std::vector<std::string>& files);
  // Writes the lists that changed, the last included first (an item is
  // written where it arrives before it leaves where it was). On the first
  // refusal every list gets its items back and those written already are
  // written again (a list whose write is refused again stays Unsaved, its
  // memory whole): false with the refusal's text in why, and no file is
  // deleted.
  bool Commit(std::string& why);

 private:
  struct TBefore {
    TContentSection* list;
    TContentSection::TItems items;
    bool unsaved;
  };
  std::vector<TBefore> lists_;
  std::vector<std::string> files_;
};
