// The drop target's registration on a real window and its drop effects.
#include <gtest/gtest.h>

#include "Application.h"
#include "../forms/ClipboardOpen.h"
#include "DropTarget.h"
#include "Forms.h"

namespace {

class TargetForm : public TForm {
 public:
  explicit TargetForm(TComponent* owner) : TForm(owner, "DropTargetTestForm") { FormCreated(); }
};

// Registration is seen through the window property that OLE's RegisterDragDrop sets on the window
// and RevokeDragDrop removes.
bool HasDropTargetProp(HWND w) { return GetPropA(w, "OleDropTargetInterface") != nullptr; }

}  // namespace

TEST(DropTarget, RegisteringTwiceAndUnregisteringUnregisteredRaiseNothing) {
  TargetForm form(nullptr);
  form.SetName("TargetForm");
  TDropTarget target(nullptr);
  // Unregister before any Register is expected to raise nothing and change nothing.
  EXPECT_NO_THROW(target.Unregister());
  EXPECT_NO_THROW(target.Register(&form));
  // A second Register on a form already registered must raise nothing and leave the target
  // registered.
  EXPECT_NO_THROW(target.Register(&form));
  EXPECT_TRUE(target.Registered());
  EXPECT_TRUE(HasDropTargetProp(form.Handle()));
  EXPECT_NO_THROW(target.Unregister());
  // After the first Unregister the property is gone, and the second must neither raise nor bring
  // it back.
  EXPECT_NO_THROW(target.Unregister());
  EXPECT_FALSE(HasDropTargetProp(form.Handle()));
  // Registered again after a revocation, and revoked when freed.
  {
    TDropTarget again(nullptr);
    again.Register(&form);
    EXPECT_TRUE(HasDropTargetProp(form.Handle()));
  }
  EXPECT_FALSE(HasDropTargetProp(form.Handle()));
}

TEST(DropTarget, EffectFollowsKeysAndAllowedTypes) {
  TDropTarget target(nullptr);
  // Taken as it comes: never moved, so a drag source keeps what it gave.
  EXPECT_EQ(target.GetValidDropEffect(MK_SHIFT), static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_EQ(target.GetValidDropEffect(0), static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_EQ(target.GetValidDropEffect(MK_SHIFT | MK_CONTROL), static_cast<DWORD>(DROPEFFECT_LINK));
  struct Case {
    TDragTypes allowed;
    DWORD keys, effect;
  } cases[] = {
      {dtCopy | dtMove | dtLink, MK_SHIFT | MK_CONTROL, DROPEFFECT_LINK},
      {dtCopy | dtMove | dtLink, MK_SHIFT, DROPEFFECT_MOVE},
      {dtCopy | dtMove | dtLink, 0, DROPEFFECT_COPY},
      {dtCopy | dtMove | dtLink, MK_CONTROL, DROPEFFECT_COPY},
      {dtMove, MK_SHIFT | MK_CONTROL, DROPEFFECT_MOVE},
      {dtLink, 0, DROPEFFECT_LINK},
      {dtCopy, MK_SHIFT, DROPEFFECT_COPY},
      {0, 0, DROPEFFECT_NONE},
  };
  // Traced cases: with all three types allowed, Shift alone gives move and Ctrl alone gives copy.
  // With only move allowed, Shift+Ctrl still gives move. With nothing allowed, the result is none.
  for (const Case& c : cases) {
    target.Dragtypes = c.allowed;
    EXPECT_EQ(target.GetValidDropEffect(c.keys), c.effect) << c.allowed << " " << c.keys;
  }
  // The handler gets the last word: copy would be computed for dtCopy with no keys, and the
  // handler turns it into none.
  target.OnGetDropEffect = [](TObject*, DWORD, DWORD& effect) { effect = DROPEFFECT_NONE; };
  target.Dragtypes = dtCopy;
  EXPECT_EQ(target.GetValidDropEffect(0), static_cast<DWORD>(DROPEFFECT_NONE));
}

TEST(DropTarget, DataWithoutATakenFormatIsRefusedAtEntry) {
  TDropTarget target(nullptr);
  bool entered = false;
  target.OnEnter = [&](TObject*, POINTL) { entered = true; };
  // Text on the clipboard gives a real data object of the system.
  ASSERT_TRUE(PutTextOnClipboard("hello"));
  IDataObject* data = nullptr;
  ASSERT_EQ(OleGetClipboard(&data), S_OK);
  DWORD effect = DROPEFFECT_COPY;
  // Plain text carries no format the target takes, so entry fails with E_FAIL, the effect is set
  // to none, and OnEnter is never raised.
  EXPECT_EQ(target.DragEnter(data, 0, POINTL{1, 1}, &effect), E_FAIL);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  EXPECT_FALSE(entered);
  effect = DROPEFFECT_COPY;
  // A refused entry still lets DragOver answer S_OK, with the effect kept at none.
  EXPECT_EQ(target.DragOver(0, POINTL{1, 1}, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  data->Release();
}

TEST(DropTarget, FreesItselfWhenTheLastReferenceGoes) {
  // Static, so the local struct's destructor can set it without a capture.
  static bool freed = false;
  struct Watched : TDropTarget {
    Watched() : TDropTarget(nullptr) {}
    ~Watched() override { freed = true; }
  };
  TargetForm form(nullptr);
  form.SetName("TargetForm");
  auto* target = new Watched;
  IDropTarget* iface = nullptr;
  // The creator holds one reference and QueryInterface adds a second, so the first Release returns
  // 1 and only the second frees the target.
  ASSERT_EQ(target->QueryInterface(IID_IDropTarget, reinterpret_cast<void**>(&iface)), S_OK);
  // The registration's references come and go without freeing it.
  target->Register(&form);
  target->Unregister();
  EXPECT_EQ(iface->Release(), 1u);
  EXPECT_FALSE(freed);
  // The creator's reference was the last.
  EXPECT_EQ(iface->Release(), 0u);
  EXPECT_TRUE(freed);
}
