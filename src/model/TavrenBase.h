#pragma once
// TTavrenBase: the base of the model objects that the model document keeps
// in its lists and that the user can select, draw, move and store (markers,
// flowlines, CFD meshes, envelopes, tanks and compartments, weight groups,
// wind silhouettes, critical points ...). One set of virtual operations with
// harmless default bodies lets the model, the file reader and the commands
// treat all of them alike.
//
// Owners. Every model object keeps the object that owns it: the model itself
// for objects the model lists directly, or the owning module or list (the
// tank list, say). Owners derive from TTavrenOwner, which answers the
// checked cast to the model (GetOwnerModel) and the way back to the model
// through any owner (Model). The owner destroys the object; an object never
// destroys its owner.
//
// Lists. Model objects live in TTavrenObjectList, a TFasterList of base
// pointers. Owner lists are never sorted: GetIndex, Delete and MoveToIndex
// search them linearly. Selection lists may be kept sorted; TFasterList
// orders TSerialObject items by creation serial, never by address, so the
// order and the search are the same on every run.
//
// Construction is two-phase: Create<T>(Owner) constructs and then runs the
// object's virtual Clear for its defaults (a constructor cannot dispatch it).
// Destructors never call virtual operations.
#include <cstdint>
#include <memory>

#include "foundation/FasterList.h"
#include "foundation/MavaBaseUnit.h"
#include "foundation/MavaColorTypes.h"
#include "foundation/SerialObject.h"

class TTavren;
class TTavrenBase;
class TMavaFileBuffer;
class IMavaOpenGLViewport;

using TTavrenObjectList = TFasterList<TTavrenBase>;

// Anything that owns model objects: the model document, or a module or list
// the model owns.
class TTavrenOwner {
public:
  virtual ~TTavrenOwner() = default;
  // This owner as the model document; nil when it is something else.
  virtual TTavren* AsModel() noexcept { return nullptr; }
  // The model this owner belongs to (the model itself, or the model that owns
  // the module); nil while the owner is detached.
  virtual TTavren* Model() noexcept { return AsModel(); }
};

class TTavrenBase : public TSerialObject {
public:
  // The virtual constructor: makes an object of class T with its owner and
  // gives it its defaults through the virtual Clear. The object is in no
  // list yet: the creator appends it to its owner list.
  template <class T>
  static std::unique_ptr<T> Create(TTavrenOwner* Owner) {
    std::unique_ptr<T> Result(new T(Owner));
    Result->Clear();
    return Result;
  }

  virtual ~TTavrenBase();
  TTavrenBase(const TTavrenBase&) = delete;
  TTavrenBase& operator=(const TTavrenBase&) = delete;

  TTavrenOwner* GetOwner() const noexcept { return Owner; }
  // Used by helpers that move an object to another model (the arrangement
  // drawings set the owner of objects they create detached).
  void SetOwner(TTavrenOwner* Value) noexcept { Owner = Value; }
  // The owner as the model; nil when the owner is of another kind.
  TTavren* GetOwnerModel() const noexcept { return Owner ? Owner->AsModel() : nullptr; }
  // The model reached through the owner, whatever kind the owner is.
  TTavren* Model() const noexcept { return Owner ? Owner->Model() : nullptr; }

  // --- the virtual operations, in slot order
  // Selection colour of the model's preferences when selected, else red.
  virtual TColor GetColor();
  // Nil: objects of this kind cannot be selected.
  virtual TTavrenObjectList* GetSelectionList();
  // True: the selection list is kept in creation order.
  virtual bool SelectionListSorted();
  // Position in the owner list (linear search); -1 without list or when absent.
  virtual std::int32_t GetIndex();
  virtual TTavrenObjectList* GetOwnerList();
  virtual void SetColor(TColor Value);
  virtual void SetSelected(bool Value);
  // Every override first calls the base, then copies its own fields.
  virtual void Assign(const TTavrenBase& Source);
  virtual bool SupportedByFileVersion(std::uint16_t Version);
  virtual void Clear();
  virtual void CopyToClipboard();
  // (Slot 12 is the virtual constructor Create above.)
  // The origin and 1000000: the base object is never the nearest.
  virtual void DistanceToCursor(std::int32_t X, std::int32_t Y, IMavaOpenGLViewport& Viewport,
                                T3DCoordinate& Point, double& Distance);
  // Takes the object out of its selection and owner lists and destroys it.
  // The object must not be used afterwards.
  virtual void Delete();
  virtual void Draw(IMavaOpenGLViewport& Viewport);
  virtual void Extents(T3DCoordinate& Min, T3DCoordinate& Max);
  virtual bool InRectangle(IMavaOpenGLViewport& Viewport, std::int32_t Left, std::int32_t Top, std::int32_t Right,
                           std::int32_t Bottom, bool Crossing);
  virtual void LoadBinary(TMavaFileBuffer& Source);
  // Moves the object within its owner list (below 0 counts as 0, beyond the
  // end appends) and marks the model modified.
  virtual void MoveToIndex(std::int32_t Index);
  virtual void PasteFromClipboard();
  virtual void Rotate(double S1, double C1, double S2, double C2, double S3, double C3);
  virtual void SaveBinary(TMavaFileBuffer& Destination);
  virtual void Scale(const T3DCoordinate& Factors);
  virtual void Move(const T3DCoordinate& Offset);

  // DistanceToCursor with the window depth of the nearest point, as picking
  // compares candidates (returns the distance). The base has no depth: 1.
  virtual double DistanceToCursorDepth(std::int32_t X, std::int32_t Y, IMavaOpenGLViewport& Viewport,
                                       T3DCoordinate& Point, double& Depth);

  // --- non-virtual members
  bool IsSelected();
  // The rectangle test with the midship plane, used by the rectangle selection
  // in the end views of a one-sided model: no object answers it.
  bool InRectangle(IMavaOpenGLViewport& Viewport, std::int32_t Left, std::int32_t Top, std::int32_t Right,
                   std::int32_t Bottom, bool Crossing, const T3DPlane& MidshipPlane) {
    return false;
  }

protected:
  explicit TTavrenBase(TTavrenOwner* AOwner) noexcept : Owner(AOwner) {}

private:
  TTavrenOwner* Owner;
};

// Destroys every object of List and empties it (the owner's Clear of an
// owning list).
void DestroyObjects(TTavrenObjectList& List);
