// Layers of the hull surface: named, coloured groups of control faces.
#include "surface/MavaSubdivisionSurface.h"

TMavaSubdivisionLayer* TMavaSubdivisionLayer::Create(TMavaSubdivisionSurface* AOwner) {
  auto* layer = new TMavaSubdivisionLayer(AOwner);
  layer->Clear();
  return layer;
}

TMavaSubdivisionLayer::~TMavaSubdivisionLayer() = default;

TFasterList<TMavaLayerBase>* TMavaSubdivisionLayer::GetOwnerList() { return Owner ? &Owner->Layers : nullptr; }

void TMavaSubdivisionLayer::Changed() {
  if (Owner) Owner->FireChangeLayerData(this);
}

void TMavaSubdivisionLayer::SetName(const std::string& Value) {
  TMavaLayerBase::SetName(Value);
  if (Owner && Owner->ActiveLayer == this) Owner->FireChangeActiveLayer(this);
}

void TMavaSubdivisionLayer::Clear() {
  TMavaLayerBase::Clear();
  if (Owner) Color = Owner->LayerColor;
}

TMavaSubdivisionControlFace* TMavaSubdivisionLayer::GetItem(std::int32_t Index) const {
  return static_cast<TMavaSubdivisionControlFace*>(Items.Items(Index));
}

void TMavaSubdivisionLayer::AddControlFace(TMavaSubdivisionControlFace* Face, bool CheckExisting) {
  if (Face->Layer && Face->Layer != this) Face->Layer->DeleteControlFace(Face);
  if (!CheckExisting || Items.IndexOf(Face) < 0) Items.Add(Face);
  Face->Layer = this;
}

void TMavaSubdivisionLayer::DeleteControlFace(TMavaSubdivisionControlFace* Face) { Items.Remove(Face); }

void TMavaSubdivisionLayer::Extents(T3DCoordinate& BoxMin, T3DCoordinate& BoxMax) {
  if (!Visible || Items.Count() == 0) return;
  MinMax(Min, BoxMin, BoxMax);
  MinMax(Max, BoxMin, BoxMax);
  if (Symmetric && Owner && Owner->ShowBothSides) {
    MinMax(T3DCoordinate{Min.X, -Max.Y, Min.Z}, BoxMin, BoxMax);
    MinMax(T3DCoordinate{Max.X, -Min.Y, Max.Z}, BoxMin, BoxMax);
  }
}
