#pragma once
// The base of all layers: a named, coloured group of items with visibility,
// a symmetry flag, the flags that decide where the layer takes part
// (intersections, hydrostatics, lines plan, loading conditions), a
// developable flag, the plating's density and thickness, an alpha value and
// the layer's file record, which is part of every model file.
//
// Every setter compares first and reports a real change through the virtual
// Changed; AlphaBlend, Density and Thickness are plain fields.
//
// Ownership: a layer's owner keeps its layers in an owning list and shows it
// to the layer as a TMavaLayerOwnerList (TMavaOwnedLayerList adapts a vector
// of unique_ptr). Delete takes the layer out of that list and destroys it;
// any pointer to the layer is invalid afterwards. Items are never owned.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/FasterList.h"
#include "foundation/MavaBaseUnit.h"
#include "foundation/MavaColorTypes.h"

class TMavaFileBuffer;
class TMavaLayerBase;
class IMavaOpenGLViewport;

// The owner's list of layers as a layer needs it.
class TMavaLayerOwnerList {
public:
  virtual ~TMavaLayerOwnerList() = default;
  virtual std::int32_t Count() const = 0;
  virtual std::int32_t IndexOf(const TMavaLayerBase* Layer) const = 0;
  virtual void Exchange(std::int32_t I, std::int32_t J) = 0;
  // Removes the layer at Index from the list and hands it over.
  virtual std::unique_ptr<TMavaLayerBase> Extract(std::int32_t Index) = 0;
};

// Area, weight and centre of a layer's plating.
struct TMavaLayerProperties {
  double Area = 0.0;
  double Weight = 0.0;
  double X = 0.0, Y = 0.0, Z = 0.0;
};

class TMavaLayerBase {
public:
  static constexpr TColor DefaultLayerColor = 0xFFFF00;  // red 0, green 255, blue 255

  // Identifies the layer; assigned by the owner, kept by Clear and Assign.
  std::int32_t LayerID = 0;
  double Density = 0.0;
  double Thickness = 0.0;  // weight = area * Thickness * Density
  std::uint8_t AlphaBlend = 255;
  // Box of the layer's items, kept by the descendant.
  T3DCoordinate Min, Max;

  static std::unique_ptr<TMavaLayerBase> Create();
  virtual ~TMavaLayerBase() = default;
  TMavaLayerBase(const TMavaLayerBase&) = delete;
  TMavaLayerBase& operator=(const TMavaLayerBase&) = delete;

  virtual TColor GetColor() const { return FColor; }
  virtual std::int32_t NumberOfItems() const { return 0; }
  // The name, or "Layer" and the id when the name is empty.
  virtual std::string GetName() const;
  // Index in the owner's list; -1 without one.
  virtual std::int32_t GetLayerIndex() const;
  virtual TMavaLayerOwnerList* GetOwnerList() const { return nullptr; }
  virtual void SetName(const std::string& Value);
  virtual void SetSymmetric(bool Value);
  virtual void SetUseInHydrostatics(bool Value);
  // Reports a change of a property; nothing in the base.
  virtual void Changed() {}
  // Copies the display and plating settings; the copy is visible, takes its
  // default name and keeps its own id, items and box.
  virtual void Assign(const TMavaLayerBase& Source);
  // Empties the items and resets every setting; LayerID, Min and Max stay.
  virtual void Clear();
  // Removes the layer from its owner's list, clears it, reports the change and
  // destroys it; always true. Without an owner list the layer is cleared and
  // reported but stays alive with whoever holds it.
  virtual bool Delete();
  virtual void ClearItems() {}
  virtual void Draw(IMavaOpenGLViewport&) {}
  virtual void Extents(T3DCoordinate&, T3DCoordinate&) {}
  virtual void LoadBinary(TMavaFileBuffer& Source);
  virtual void MoveDown();
  virtual void MoveUp();
  virtual void SaveBinary(TMavaFileBuffer& Destination) const;
  virtual void CalculateProperties(TMavaLayerProperties& Properties, const T3DPlanes& Planes);

  void SetColor(TColor Value);
  void SetVisible(bool Value);
  void SetDevelopable(bool Value);
  void SetUseForIntersections(bool Value);
  void SetShowInLinesplan(bool Value);
  void SetShowInLoadCase(bool Value);

  const std::string& Name() const { return FName; }  // as stored, possibly empty
  bool GetVisible() const { return FVisible; }
  bool GetSymmetric() const { return FSymmetric; }
  bool GetDevelopable() const { return FDevelopable; }
  bool GetUseForIntersections() const { return FUseForIntersections; }
  bool GetUseInHydrostatics() const { return FUseInHydrostatics; }
  bool GetShowInLinesplan() const { return FShowInLinesplan; }
  bool GetShowInLoadCase() const { return FShowInLoadCase; }

protected:
  TMavaLayerBase() = default;
  // Second phase of construction: Clear once the object is complete.
  void Initialize() { Clear(); }

  template <class T, class... TArgs>
  static std::unique_ptr<T> Make(TArgs&&... Args) {
    std::unique_ptr<T> layer(new T(std::forward<TArgs>(Args)...));
    layer->Initialize();
    return layer;
  }

  TColor FColor = DefaultLayerColor;
  bool FVisible = true;
  std::string FName;
  bool FSymmetric = true;
  bool FDevelopable = true;
  bool FUseForIntersections = true;
  bool FUseInHydrostatics = true;
  bool FShowInLinesplan = true;
  bool FShowInLoadCase = true;
};

// A layer whose items are of type TItem (never owned by the layer).
template <class TItem>
class TMavaLayerWithItems : public TMavaLayerBase {
public:
  TFasterList<TItem> Items;

  std::int32_t NumberOfItems() const override { return Items.Count(); }
  void Clear() override {
    Items.Clear();
    TMavaLayerBase::Clear();
  }

protected:
  TMavaLayerWithItems() = default;
};

// The owner list over an owner's vector of layers.
template <class TLayer>
class TMavaOwnedLayerList : public TMavaLayerOwnerList {
public:
  explicit TMavaOwnedLayerList(std::vector<std::unique_ptr<TLayer>>& Layers) : FLayers(Layers) {}
  std::int32_t Count() const override { return static_cast<std::int32_t>(FLayers.size()); }
  std::int32_t IndexOf(const TMavaLayerBase* Layer) const override {
    for (size_t i = 0; i < FLayers.size(); ++i)
      if (FLayers[i].get() == Layer) return static_cast<std::int32_t>(i);
    return -1;
  }
  void Exchange(std::int32_t I, std::int32_t J) override { std::swap(FLayers[I], FLayers[J]); }
  std::unique_ptr<TMavaLayerBase> Extract(std::int32_t Index) override {
    std::unique_ptr<TMavaLayerBase> layer(FLayers[Index].release());
    FLayers.erase(FLayers.begin() + Index);
    return layer;
  }

private:
  std::vector<std::unique_ptr<TLayer>>& FLayers;
};
