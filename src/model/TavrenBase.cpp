/*
 * Gives model objects their shared behaviour: finding themselves in their lists, joining and
 * leaving the selection, changing place and being destroyed, with bodies for the other operations
 * that do nothing or give a neutral answer. The shared code reaches the lists through the virtual
 * GetSelectionList and GetOwnerList, which are nil here, so a derived class takes part in
 * selection and ordering by overriding them. An override of Delete must do its own work before
 * calling the base, which frees the object.
 */
#include "model/TavrenBase.h"

#include "model/TavrenUnit.h"
#include "surface/MavaSubdivisionSurface.h"

TTavrenBase::~TTavrenBase() = default;

TColor TTavrenBase::GetColor() {
  if (IsSelected())
    if (TTavren* M = Model()) return M->Preferences->SelectColor;
  return 255;
}

TTavrenObjectList* TTavrenBase::GetSelectionList() { return nullptr; }
bool TTavrenBase::SelectionListSorted() { return true; }

std::int32_t TTavrenBase::GetIndex() {
  // Owner lists are searched linearly: their order is the user's, not a key's.
  TTavrenObjectList* List = GetOwnerList();
  return List ? List->IndexOf(this) : -1;
}

TTavrenObjectList* TTavrenBase::GetOwnerList() { return nullptr; }
void TTavrenBase::SetColor(TColor) {}

// The search must fit the list's order, so sorted and unsorted lists each have their own. The list
// changes only when the state does, but OnSelectItem is called either way.
void TTavrenBase::SetSelected(bool Value) {
  TTavrenObjectList* List = GetSelectionList();
  if (!List) return;
  const bool Sorted = SelectionListSorted();
  const int Index = Sorted ? List->SortedIndexOf(this) : List->IndexOf(this);
  if (Value && Index < 0) {
    if (Sorted)
      List->AddSorted(this);
    else
      List->Add(this);
  } else if (!Value && Index >= 0) {
    List->Delete(Index);
  }
  if (TTavren* M = Model(); M && M->Surface && M->Surface->OnSelectItem) M->Surface->OnSelectItem(this);
}

void TTavrenBase::Assign(const TTavrenBase&) {}
bool TTavrenBase::SupportedByFileVersion(std::uint16_t) { return true; }
void TTavrenBase::Clear() {}
void TTavrenBase::CopyToClipboard() {}

void TTavrenBase::DistanceToCursor(std::int32_t, std::int32_t, IMavaOpenGLViewport&, T3DCoordinate& Point,
                                   double& Distance) {
  Point = T3DCoordinate{0.0, 0.0, 0.0};
  Distance = 1000000.0;
}

// The virtual DistanceToCursor does the work, so a class that overrides only that still gets a
// distance here, with depth 1.
double TTavrenBase::DistanceToCursorDepth(std::int32_t X, std::int32_t Y, IMavaOpenGLViewport& Viewport,
                                          T3DCoordinate& Point, double& Depth) {
  double Distance = 1000000.0;
  DistanceToCursor(X, Y, Viewport, Point, Distance);
  Depth = 1.0;
  return Distance;
}

void TTavrenBase::Delete() {
  if (TTavrenObjectList* List = GetSelectionList()) {
    const int i = List->Sorted() ? List->SortedIndexOf(this) : List->IndexOf(this);
    if (i >= 0) List->Delete(i);
  }
  if (TTavrenObjectList* List = GetOwnerList()) {
    const int i = GetIndex();
    if (i != -1) List->Delete(i);
  }
  // The model must not keep a destroyed object as picked, and the owner can be reached only until
  // the delete below.
  if (TTavren* M = Model(); M && M->PickedObject == this) M->PickedObject = nullptr;
  delete this;
}

void TTavrenBase::Draw(IMavaOpenGLViewport&) {}
void TTavrenBase::Extents(T3DCoordinate&, T3DCoordinate&) {}
bool TTavrenBase::InRectangle(IMavaOpenGLViewport&, std::int32_t, std::int32_t, std::int32_t, std::int32_t, bool) {
  return false;
}
void TTavrenBase::LoadBinary(TMavaFileBuffer&) {}

void TTavrenBase::MoveToIndex(std::int32_t Index) {
  if (Index < 0) Index = 0;
  TTavrenObjectList* List = GetOwnerList();
  if (!List) return;
  const int Current = List->IndexOf(this);
  if (Current < 0) return;
  // Index counts places after this removal: in A B C D, moving A to 2 leaves B C D and gives B C A
  // D, while 3 equals the remaining count and appends.
  List->Delete(Current);
  if (Index >= List->Count())
    List->Add(this);
  else
    List->Insert(Index, this);
  if (TTavren* M = Model()) M->SetFileChanged(true);
}

void TTavrenBase::PasteFromClipboard() {}
void TTavrenBase::Rotate(double, double, double, double, double, double) {}
void TTavrenBase::SaveBinary(TMavaFileBuffer&) {}
void TTavrenBase::Scale(const T3DCoordinate&) {}
void TTavrenBase::Move(const T3DCoordinate&) {}

bool TTavrenBase::IsSelected() {
  TTavrenObjectList* List = GetSelectionList();
  if (!List) return false;
  return (SelectionListSorted() ? List->SortedIndexOf(this) : List->IndexOf(this)) >= 0;
}

void DestroyObjects(TTavrenObjectList& List) {
  // Empty the list first, so that no destructor finds a half-emptied list.
  std::vector<TTavrenBase*> Items(List.begin(), List.end());
  List.Clear();
  for (auto It = Items.rbegin(); It != Items.rend(); ++It) delete *It;
}
