/*
 * Keeps a tree of menu items mirrored into Windows menus and routes the messages those menus send
 * back to the items. Each item owns its children and a Windows menu for them, made on first use.
 * Any change refills the Windows menu of the item that shows it, and through a merge one item can
 * show another's children by group index. While a menu loop shows a popup, refills are marked and
 * done when the outermost loop ends, and menu handles freed meanwhile are kept until then. Popup
 * menus register in one list whose hidden owner window hands commands, submenu openings, hints and
 * F1 to them.
 */
#include "Menus.h"

#include <algorithm>
#include <set>

#include "Application.h"
#include "Forms.h"

namespace {

std::set<UINT>& UsedCommands() {
  // Never freed: items of forms freed at exit still give theirs back.
  static auto* used = new std::set<UINT>;
  return *used;
}

// Hands out command IDs from 1 to 0xFFFF, round-robin from the last one given, skipping any still
// in use; after 0xFFFF it wraps to 1, and when all are taken it throws.
UINT NewCommand() {
  static UINT next = 0;
  auto& used = UsedCommands();
  for (int tries = 0; tries < 0xFFFF; ++tries) {
    next = next >= 0xFFFF ? 1 : next + 1;
    if (used.insert(next).second) return next;
  }
  throw EOutOfResources("Too many menu items");
}

std::vector<TPopupMenu*>& PopupMenus() {
  static auto* list = new std::vector<TPopupMenu*>;
  return *list;
}

const char kMenuWindowClass[] = "TPopupListWindow";

}  // namespace

TShortCut ShortCut(WORD key, TShiftState shift) {
  // Only the key's low byte is kept and the modifiers sit in the high bits: Ctrl with 'S' (0x53)
  // gives 0x4053.
  TShortCut s = static_cast<TShortCut>(key & 0xFF);
  if (shift & ssShift) s |= scShift;
  if (shift & ssCtrl) s |= scCtrl;
  if (shift & ssAlt) s |= scAlt;
  return s;
}

std::string ShortCutToText(TShortCut shortCut) {
  WORD key = shortCut & 0xFF;
  if (key == 0) return "";
  std::string name;
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) {
    name = std::string(1, static_cast<char>(key));
  } else if (key >= VK_F1 && key <= VK_F24) {
    // VK_F1 gives "F1" and VK_F5 gives "F5".
    name = "F" + std::to_string(key - VK_F1 + 1);
  } else {
    static const struct {
      WORD key;
      const char* name;
    } names[] = {{VK_BACK, "BkSp"}, {VK_TAB, "Tab"},     {VK_ESCAPE, "Esc"},  {VK_RETURN, "Enter"},
                 {VK_SPACE, "Space"}, {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"},  {VK_END, "End"},
                 {VK_HOME, "Home"},  {VK_LEFT, "Left"},  {VK_UP, "Up"},       {VK_RIGHT, "Right"},
                 {VK_DOWN, "Down"},  {VK_INSERT, "Ins"}, {VK_DELETE, "Del"}};
    for (const auto& n : names)
      if (n.key == key) name = n.name;
    if (name.empty()) {
      // Keys not in the table are named by the keyboard layout; GetKeyNameTextA wants the scan
      // code in bits 16 to 23, hence the shift.
      UINT scan = MapVirtualKeyA(key, 0);
      char buf[64] = {};
      if (scan && GetKeyNameTextA(static_cast<LONG>(scan << 16), buf, sizeof buf) > 0) name = buf;
    }
    if (name.empty()) return "";
  }
  std::string text;
  // Modifiers are written in the order Shift, Ctrl, Alt, so scCtrl|scShift with VK_F5 reads
  // "Shift+Ctrl+F5".
  if (shortCut & scShift) text += "Shift+";
  if (shortCut & scCtrl) text += "Ctrl+";
  if (shortCut & scAlt) text += "Alt+";
  return text + name;
}

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner), command_(NewCommand()) {}

TMenuItem::~TMenuItem() {
  // Comes first so that children detaching through Remove find this item destroying and skip their
  // rebuilds.
  Destroying();
  // Taken before unmerging and detaching, which would cut the path up to the showing menu.
  TMenu* showing = ShowingMenu();
  if (mergedInto_) mergedInto_->Merge(nullptr);
  if (merged_) merged_->mergedInto_ = nullptr;
  while (!items_.empty()) delete items_.back();
  if (parent_) parent_->Remove(this);
  // An open menu may still lead to this submenu, so its destruction waits for EndLoop or the
  // menu's destructor.
  if (handle_ && showing && showing->Showing())
    showing->freedWhileShown_.push_back(handle_);
  else if (handle_)
    DestroyMenu(handle_);
  UsedCommands().erase(command_);
}

void TMenuItem::Insert(int index, TMenuItem* item) {
  if (!item || item->parent_) throw EComponentError("Menu item is already inserted");
  // The index is clamped: with three children, 10 inserts at 3 and -2 at 0.
  index = std::max(0, std::min(index, Count()));
  items_.insert(items_.begin() + index, item);
  item->parent_ = this;
  Rebuild();
  // An item that gains its first child becomes a submenu in its parent.
  if (Count() == 1) Changed();
}

void TMenuItem::Remove(TMenuItem* item) {
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it == items_.end()) return;
  items_.erase(it);
  item->parent_ = nullptr;
  // While this item is being freed its Windows menu is about to go, so refilling is pointless.
  if (ComponentState() & csDestroying) return;
  Rebuild();
  // The last child gone, the parent must refill so this entry loses its submenu.
  if (items_.empty()) Changed();
}

void TMenuItem::Delete(int index) {
  if (index < 0 || index >= Count()) throw EComponentError("Menu index out of range");
  TMenuItem* item = items_[static_cast<size_t>(index)];
  // Detached first, so the item's destructor finds no parent to remove itself from again.
  Remove(item);
  delete item;
}

void TMenuItem::Clear() {
  while (!items_.empty()) Delete(Count() - 1);
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

std::vector<TMenuItem*> TMenuItem::ShownItems() const {
  std::vector<TMenuItem*> shown;
  std::set<int> mergedGroups;
  // The groups the merged item brings replace this item's children of the same group: children in
  // groups 0, 1, 2 merged with items in groups 1 and 3 show as child 0, merged 1, child 2, merged
  // 3.
  if (merged_)
    for (TMenuItem* i : merged_->items_)
      if (i->visible_) mergedGroups.insert(i->GroupIndex);
  for (TMenuItem* i : items_)
    if (i->visible_ && !mergedGroups.count(i->GroupIndex)) shown.push_back(i);
  if (merged_)
    for (TMenuItem* i : merged_->items_) {
      if (!i->visible_) continue;
      // Each merged item goes before the first shown item of a higher group, so merged items of
      // one group keep their order.
      auto at = std::find_if(shown.begin(), shown.end(),
                             [i](TMenuItem* o) { return o->GroupIndex > i->GroupIndex; });
      shown.insert(at, i);
    }
  return shown;
}

void TMenuItem::Merge(TMenuItem* menu) {
  // Merging the current menu again or the item into itself changes nothing.
  if (menu == merged_ || menu == this) return;
  if (merged_) merged_->mergedInto_ = nullptr;
  // An item merged elsewhere is taken out of that merge first, so it is merged into one item at
  // most.
  if (menu && menu->mergedInto_) menu->mergedInto_->Merge(nullptr);
  merged_ = menu;
  if (menu) menu->mergedInto_ = this;
  Rebuild();
}

TMenuItem* TMenuItem::ShownParent() const {
  if (!parent_) return nullptr;
  return parent_->mergedInto_ ? parent_->mergedInto_ : parent_;
}

int TMenuItem::VisibleIndex() const {
  TMenuItem* shownParent = ShownParent();
  if (!shownParent || !visible_) return -1;
  std::vector<TMenuItem*> shown = shownParent->ShownItems();
  auto it = std::find(shown.begin(), shown.end(), this);
  return it == shown.end() ? -1 : static_cast<int>(it - shown.begin());
}

bool TMenuItem::IsMenuBarItem() const {
  TMenuItem* p = ShownParent();
  return p && p->menu_ && p->menu_->IsMenuBar();
}

TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* i = this;
  while (i->parent_) i = i->parent_;
  return i->menu_;
}

UINT TMenuItem::StateFlags() const {
  UINT f = MF_BYPOSITION;
  if (caption_ == "-") f |= MF_SEPARATOR;
  if (checked_) f |= MF_CHECKED;
  if (!enabled_) f |= MF_GRAYED;
  if (break_ == mbBreak) f |= MF_MENUBREAK;
  if (break_ == mbBarBreak) f |= MF_MENUBARBREAK;
  if (!items_.empty()) f |= MF_POPUP;
  return f;
}

std::string TMenuItem::DisplayText() const {
  std::string t = caption_;
  if (shortCut_ && items_.empty()) t += "\t" + ShortCutToText(shortCut_);
  return t;
}

HMENU TMenuItem::Handle() {
  if (!handle_) {
    // Only the root of a menu bar gets a bar; every other item gets a popup menu.
    handle_ = menu_ && menu_->IsMenuBar() ? CreateMenu() : CreatePopupMenu();
    // handle_ is set before Fill, which works on it.
    Fill();  // a new menu shows nowhere yet
  }
  return handle_;
}

TMenu* TMenuItem::ShowingMenu() const {
  const TMenuItem* i = this;
  while (TMenuItem* p = i->ShownParent()) i = p;
  return i->menu_;
}

bool TMenuItem::Pickable() const {
  // The root, which has no shown parent, is not checked; every level below must be enabled and
  // present among its shown parent's items.
  for (const TMenuItem* i = this; i->ShownParent(); i = i->ShownParent())
    if (!i->enabled_ || i->VisibleIndex() < 0) return false;
  return true;
}

// An open menu is never refilled: the loop keeps the highlighted position,
// and Enter or a click would take whatever item sits there now. Only the
// submenu that WM_INITMENUPOPUP prepares (not shown yet) changes at once.
void TMenuItem::Rebuild() {
  // This item's children show in the menu it is merged into, so that one refills too.
  if (mergedInto_) mergedInto_->Rebuild();
  // With no Windows menu yet there is nothing to refill; Handle fills it when made.
  if (!handle_) return;
  TMenu* showing = ShowingMenu();
  if (showing && showing->Showing() && handle_ != showing->opening_) {
    refillAfterLoop_ = true;
    return;
  }
  Fill();
}

// Refills this item's Windows menu from its visible children.
void TMenuItem::Fill() {
  refillAfterLoop_ = false;
  // Only the entries made here go, known by command or submenu: those
  // Windows added (an MDI window menu's children, a maximised child's
  // buttons in the bar) stay where they are.
  UINT pos = static_cast<UINT>(-1);
  // Removed from the end so the positions still to be read stay valid; pos ends at the lowest
  // removed entry, where the new entries then go.
  for (int i = GetMenuItemCount(handle_) - 1; i >= 0; --i) {
    MENUITEMINFOA mi = {};
    mi.cbSize = sizeof mi;
    mi.fMask = MIIM_ID | MIIM_SUBMENU;
    if (!GetMenuItemInfoA(handle_, static_cast<UINT>(i), TRUE, &mi)) continue;
    const bool ours = mi.hSubMenu ? std::count(built_.subMenus.begin(), built_.subMenus.end(), mi.hSubMenu) > 0
                                  : std::count(built_.commands.begin(), built_.commands.end(), mi.wID) > 0;
    if (!ours) continue;
    RemoveMenu(handle_, static_cast<UINT>(i), MF_BYPOSITION);
    pos = static_cast<UINT>(i);
  }
  // No earlier entries found: the new ones go at the start.
  if (pos == static_cast<UINT>(-1)) pos = 0;
  built_ = {};
  for (TMenuItem* i : ShownItems()) {
    std::string text = i->DisplayText();
    MENUITEMINFOA mi = {};
    mi.cbSize = sizeof mi;
    mi.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_DATA | MIIM_SUBMENU | MIIM_STRING;
    mi.fType = i->caption_ == "-" ? MFT_SEPARATOR : MFT_STRING;
    if (i->radio_) mi.fType |= MFT_RADIOCHECK;
    if (i->break_ == mbBreak) mi.fType |= MFT_MENUBREAK;
    if (i->break_ == mbBarBreak) mi.fType |= MFT_MENUBARBREAK;
    mi.fState = (i->checked_ ? MFS_CHECKED : 0) | (i->enabled_ ? 0 : MFS_GRAYED) |
                (i->default_ ? MFS_DEFAULT : 0);
    mi.wID = i->command_;
    // Handle makes the child's submenu on demand and fills it.
    mi.hSubMenu = i->items_.empty() ? nullptr : i->Handle();
    // The item pointer rides in the item data; ContainsItem can check such a pointer without
    // following it.
    mi.dwItemData = reinterpret_cast<ULONG_PTR>(i);
    mi.dwTypeData = &text[0];
    // A failed insert is left out of built_ and does not advance the position.
    if (!InsertMenuItemA(handle_, pos, TRUE, &mi)) continue;
    ++pos;
    if (mi.hSubMenu)
      built_.subMenus.push_back(mi.hSubMenu);
    else
      built_.commands.push_back(mi.wID);
  }
  // Set on the root only, so each refill of the root's Windows menu is reported, as a bar redraw
  // for a main menu.
  if (menu_) menu_->MenuChanged();
}

void TMenuItem::Changed() {
  // The item's own entry lives in its parent's Windows menu; an item without a parent refills
  // nothing.
  if (parent_) parent_->Rebuild();
}

// A setter that changes nothing leaves the Windows menu as it is: rebuilt
// while it is open, a menu has no item where the mouse can take it.
void TMenuItem::SetCaption(const std::string& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  Changed();
}
void TMenuItem::SetShortCut(TShortCut shortCut) {
  if (shortCut == shortCut_) return;
  shortCut_ = shortCut;
  Changed();
}
void TMenuItem::SetChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  // A checked radio item unchecks the others of its group.
  if (checked && radio_ && parent_)
    for (TMenuItem* i : parent_->items_)
      if (i != this && i->radio_ && i->GroupIndex == GroupIndex) i->checked_ = false;
  Changed();
}
void TMenuItem::SetRadioItem(bool radio) {
  if (radio == radio_) return;
  radio_ = radio;
  Changed();
}
void TMenuItem::SetDefault(bool isDefault) {
  if (isDefault == default_) return;
  if (isDefault && parent_)
    for (TMenuItem* i : parent_->items_) i->default_ = false;
  default_ = isDefault;
  Changed();
}
void TMenuItem::SetBreak(TMenuBreak value) {
  if (value == break_) return;
  break_ = value;
  Changed();
}
void TMenuItem::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Changed();
}
void TMenuItem::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  Changed();
}

void TMenuItem::Click() {
  // A disabled item or one without a handler does nothing.
  if (enabled_ && OnClick) OnClick(this);
}

TMenu::TMenu(TComponent* owner) : TComponent(owner), items_(new TMenuItem(this)) {
  // menu_ marks this item as the root.
  items_->menu_ = this;
}

TMenu::~TMenu() {
  *alive_ = false;
  for (HMENU h : freedWhileShown_) DestroyMenu(h);
  Destroying();
  // The items outlive this object while the owned components are freed.
  items_->menu_ = nullptr;
}

TMenuItem* TMenu::FindItem(UINT_PTR value, TFindItemKind kind) const {
  std::vector<TMenuItem*> stack{items_};
  while (!stack.empty()) {
    TMenuItem* i = stack.back();
    stack.pop_back();
    // The root holds a command too but has no entry, so it never matches a command.
    if (kind == fkCommand && i != items_ && i->command_ == value) return i;
    if (kind == fkHandle && i->handle_ && reinterpret_cast<UINT_PTR>(i->handle_) == value) return i;
    stack.insert(stack.end(), i->items_.begin(), i->items_.end());
    // Only merged_'s children are pushed for this search.
    if (i->merged_) stack.insert(stack.end(), i->merged_->items_.begin(), i->merged_->items_.end());
  }
  return nullptr;
}

// Searched from the root down: the pointer may come from outside (another
// program's item data) and is only compared, never followed.
bool TMenu::ContainsItem(const TMenuItem* item) const {
  if (!item) return false;
  std::vector<const TMenuItem*> stack{items_};
  while (!stack.empty()) {
    const TMenuItem* i = stack.back();
    stack.pop_back();
    if (i == item) return true;
    stack.insert(stack.end(), i->items_.begin(), i->items_.end());
    if (i->merged_) stack.push_back(i->merged_);
  }
  return false;
}

int TMenu::HelpContextOf(UINT_PTR commandOrHandle) const {
  TMenuItem* i = FindItem(commandOrHandle, fkCommand);
  if (!i) i = FindItem(commandOrHandle, fkHandle);
  // A command is tried before a handle, and an item without help gives 0.
  return i ? i->HelpContext : 0;
}

bool TMenu::DispatchCommand(UINT command) {
  TMenuItem* i = FindItem(command, fkCommand);
  if (!i) return false;
  if (i->Pickable()) i->Click();
  // True even when the item cannot be picked, so the caller stops offering the command to other
  // menus.
  return true;
}

bool TMenu::DispatchPopup(HMENU menu) {
  TMenuItem* i = FindItem(reinterpret_cast<UINT_PTR>(menu), fkHandle);
  if (!i) return false;
  const HMENU outer = opening_;
  // While its item's click runs, Rebuild refills this submenu at once instead of deferring; the
  // outer value comes back even when the click throws.
  opening_ = menu;
  try {
    i->Click();
  } catch (...) {
    opening_ = outer;
    throw;
  }
  opening_ = outer;
  // Only inside a loop does a shown popup make Showing true and defer later changes.
  if (loops_ > 0) popupShown_ = true;
  return true;
}

void TMenu::BeginLoop() { ++loops_; }

void TMenu::EndLoop() {
  // An unmatched end does nothing, and only the outermost end applies the deferred work.
  if (loops_ == 0 || --loops_ > 0) return;
  popupShown_ = false;
  opening_ = nullptr;
  // The changes made while the menu showed apply now.
  std::vector<TMenuItem*> stack{items_};
  while (!stack.empty()) {
    TMenuItem* i = stack.back();
    stack.pop_back();
    // The walk follows merged items, whose refills were deferred too.
    if (i->refillAfterLoop_) i->Fill();
    stack.insert(stack.end(), i->items_.begin(), i->items_.end());
    if (i->merged_) stack.push_back(i->merged_);
  }
  for (HMENU h : freedWhileShown_) DestroyMenu(h);
  freedWhileShown_.clear();
}

TMenuLoop::TMenuLoop(TMenu* menu) : menu_(menu), alive_(menu->alive_) { menu_->BeginLoop(); }

TMenuLoop::~TMenuLoop() {
  // The menu may have been freed during the loop.
  if (*alive_) menu_->EndLoop();
}

namespace {
// The path from below the root to the shown item without children that
// has the shortcut; empty when none.
bool FindShortCut(const TMenuItem* parent, TShortCut shortCut, std::vector<TMenuItem*>& path) {
  for (TMenuItem* i : parent->ShownItems()) {
    path.push_back(i);
    // Depth-first in shown order: the first match wins, and the path keeps the submenu items
    // leading to it.
    if (i->Count() == 0 ? i->ShortCut() == shortCut : FindShortCut(i, shortCut, path)) return true;
    path.pop_back();
  }
  return false;
}
}  // namespace

bool TMenu::IsShortCut(TShortCut shortCut) {
  // A shortcut with no key never matches.
  if (!(shortCut & 0xFF)) return false;
  std::vector<TMenuItem*> path;
  if (!FindShortCut(items_, shortCut, path)) return false;
  // With File > Save on Ctrl+S, File's click runs first, as when its submenu opens, then Save's.
  for (size_t i = 0; i + 1 < path.size(); ++i) path[i]->Click();
  // Those clicks may have changed the items: look again.
  path.clear();
  // Every item on the new path must be enabled, not just the last one.
  if (!FindShortCut(items_, shortCut, path)) return false;
  for (TMenuItem* i : path)
    if (!i->Enabled()) return false;
  path.back()->Click();
  return true;
}

TMenuItem* TMenu::MenuSelectItem(WPARAM wp, LPARAM lp) const {
  const UINT flags = HIWORD(wp);
  // Flags 0xFFFF with no menu handle means the menu closed.
  if (flags == 0xFFFF && !lp) return nullptr;  // the menu closed
  if (flags & MF_POPUP) {
    // For a submenu the low word is its position in the menu in lp, not a command.
    HMENU sub = GetSubMenu(reinterpret_cast<HMENU>(lp), LOWORD(wp));
    return sub ? FindItem(reinterpret_cast<UINT_PTR>(sub), fkHandle) : nullptr;
  }
  return FindItem(LOWORD(wp), fkCommand);
}

void MenuSelectHint(const std::vector<TMenu*>& menus, WPARAM wp, LPARAM lp) {
  for (TMenu* m : menus)
    if (TMenuItem* i = m->MenuSelectItem(wp, lp)) {
      Application->SetHint(i->Hint);
      return;
    }
  Application->SetHint("");
}

bool MenuItemHelp(const std::vector<TMenu*>& menus, const HELPINFO& info) {
  if (info.iContextType != HELPINFO_MENUITEM) return false;
  for (TMenu* m : menus) {
    bool holds = m->FindItem(static_cast<UINT_PTR>(info.iCtrlId), fkCommand) ||
                 m->FindItem(reinterpret_cast<UINT_PTR>(info.hItemHandle), fkHandle);
    if (!holds) continue;
    int context = m->HelpContextOf(static_cast<UINT_PTR>(info.iCtrlId));
    if (!context) context = m->HelpContextOf(reinterpret_cast<UINT_PTR>(info.hItemHandle));
    TForm* form = Screen->ActiveForm();
    // With no active form there is nothing to show help on, yet the item was found, so true.
    if (!form) return true;
    const LONG_PTR ex = GetWindowLongPtrA(form->Handle(), GWL_EXSTYLE);
    if (ex & WS_EX_CONTEXTHELP)
      Application->HelpCommand(HELP_CONTEXTPOPUP, static_cast<ULONG_PTR>(context), form->Handle());
    else
      Application->HelpContext(context);
    return true;
  }
  return false;
}

HWND AllocateMenuWindow(std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> handler) {
  return AllocateHandlerWindow(kMenuWindowClass, WS_EX_TOOLWINDOW, WS_POPUP, nullptr,
                               std::move(handler));
}

HWND PopupListWindow() {
  // Made once, on the first call.
  static HWND window = AllocateMenuWindow([](HWND w, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    switch (msg) {
      case WM_COMMAND:
        // Iterates a copy, so a click that creates or frees popup menus does not disturb the loop.
        for (TPopupMenu* m : std::vector<TPopupMenu*>(PopupMenus()))
          if (m->DispatchCommand(LOWORD(wp))) return 0;
        break;
      case WM_INITMENUPOPUP:
        for (TPopupMenu* m : std::vector<TPopupMenu*>(PopupMenus()))
          if (m->DispatchPopup(reinterpret_cast<HMENU>(wp))) return 0;
        break;
      case WM_MENUSELECT:
        MenuSelectHint(std::vector<TMenu*>(PopupMenus().begin(), PopupMenus().end()), wp, lp);
        break;
      case WM_HELP:
        // lp points to the HELPINFO that WM_HELP carries.
        if (MenuItemHelp(std::vector<TMenu*>(PopupMenus().begin(), PopupMenus().end()),
                         *reinterpret_cast<HELPINFO*>(lp)))
          return TRUE;
        break;
      default:
        break;
    }
    return DefWindowProcA(w, msg, wp, lp);
  });
  return window;
}

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner) { PopupMenus().push_back(this); }

TPopupMenu::~TPopupMenu() {
  auto& list = PopupMenus();
  // Unregisters so the popup list window no longer dispatches to a freed menu.
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TPopupMenu::DoPopup() {
  if (OnPopup) OnPopup(this);
}

UINT TPopupMenu::AlignmentFlags() const {
  switch (Alignment) {
    case paRight: return TPM_RIGHTALIGN;
    case paCenter: return TPM_CENTERALIGN;
    // paLeft and any other value align left.
    default: return TPM_LEFTALIGN;
  }
}

void TPopupMenu::Popup(int x, int y) {
  // OnPopup runs before Handle, so items it changes are in the Windows menu shown.
  DoPopup();
  HWND owner = PopupListWindow();
  // The owner is made foreground so that clicking elsewhere closes the menu; the WM_NULL posted
  // afterwards belongs to the same known Windows practice.
  SetForegroundWindow(owner);
  {
    // The scope ends when TrackPopupMenu returns, so changes deferred during the loop are applied
    // before WM_NULL is posted.
    TMenuLoop loop(this);
    TrackPopupMenu(Handle(), AlignmentFlags() | TPM_RIGHTBUTTON, x, y, 0, owner, nullptr);
  }
  PostMessageA(owner, WM_NULL, 0, 0);
}

TMainMenu::TMainMenu(TComponent* owner) : TMenu(owner) {}

TMainMenu::~TMainMenu() {
  // The bar must not show a menu that is gone.
  if (window_ && IsWindow(window_) && Items()->HasHandle() && GetMenu(window_) == Items()->Handle())
    ::SetMenu(window_, nullptr);
}

void TMainMenu::SetWindowHandle(HWND window) {
  window_ = window;
  UpdateBar();
}

// No menu unmerges.
void TMainMenu::Merge(TMainMenu* menu) { Items()->Merge(menu ? menu->Items() : nullptr); }

void TMainMenu::Unmerge(TMainMenu* menu) {
  // Only the menu currently merged is taken out; unmerging another leaves the merge.
  if (menu && Items()->Merged() == menu->Items()) Items()->Merge(nullptr);
}

void TMainMenu::UpdateBar() const {
  // Without a live window there is no bar to redraw.
  if (window_ && IsWindow(window_)) DrawMenuBar(window_);
}
