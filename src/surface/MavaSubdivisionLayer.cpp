// Layers of the hull surface: named, coloured groups of control faces.
#include "surface/MavaSubdivisionSurface.h"

std::unique_ptr<TMavaSubdivisionLayer> TMavaSubdivisionLayer::Create(TMavaSubdivisionSurface* AOwner) {
  return Make<TMavaSubdivisionLayer>(AOwner);
}

TMavaLayerOwnerList* TMavaSubdivisionLayer::GetOwnerList() const { return Owner ? &Owner->LayerList_ : nullptr; }

void TMavaSubdivisionLayer::Changed() {
  if (Owner) Owner->FireChangeLayerData(this);
}

void TMavaSubdivisionLayer::SetName(const std::string& Value) {
  TMavaLayerBase::SetName(Value);
  if (Owner && Owner->ActiveLayer == this) Owner->FireChangeActiveLayer(this);
}

void TMavaSubdivisionLayer::Clear() {
  TMavaLayerWithItems<TMavaSubdivisionControlFace>::Clear();
  if (Owner) FColor = Owner->LayerColor;
}

void TMavaSubdivisionLayer::AddControlFace(TMavaSubdivisionControlFace* Face, bool CheckExisting) {
  if (Face->Layer && Face->Layer != this) Face->Layer->DeleteControlFace(Face);
  if (!CheckExisting || Items.IndexOf(Face) < 0) Items.Add(Face);
  Face->Layer = this;
}

void TMavaSubdivisionLayer::Extents(T3DCoordinate& BoxMin, T3DCoordinate& BoxMax) {
  if (!FVisible || Items.Count() == 0) return;
  MinMax(Min, BoxMin, BoxMax);
  MinMax(Max, BoxMin, BoxMax);
  if (FSymmetric && Owner && Owner->ShowBothSides) {
    MinMax(T3DCoordinate{Min.X, -Max.Y, Min.Z}, BoxMin, BoxMax);
    MinMax(T3DCoordinate{Max.X, -Min.Y, Max.Z}, BoxMin, BoxMax);
  }
}
