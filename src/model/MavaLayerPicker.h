#pragma once
// The layer picker: one row per layer of the hull with a check mark, and
// the control faces of the checked layers. The dialog that shows it
// (TMavaSelectLayersDialog) only wires these rows to check boxes.
#include <cstdint>
#include <string>
#include <vector>

class TTavren;
class TMavaSubdivisionLayer;
class TMavaSubdivisionControlFace;

class TMavaLayerPicker {
public:
  // Mode 0: the user picks layers; the rows are every layer with faces, in
  // the surface's order, checked when the layer is visible. Mode 2: a
  // compartment's layer choice; the rows are every layer of the hull,
  // checked when in Chosen.
  void Fill(TTavren& Model, std::int32_t Mode, const std::vector<TMavaSubdivisionLayer*>& Chosen = {});

  std::int32_t Count() const { return (std::int32_t)Rows.size(); }
  // The layer's name, or its number when it has none.
  const std::string& Caption(std::int32_t Index) const { return Rows.at((std::size_t)Index).Caption; }
  bool Checked(std::int32_t Index) const { return Rows.at((std::size_t)Index).Checked; }
  void SetChecked(std::int32_t Index, bool Value) { Rows.at((std::size_t)Index).Checked = Value; }
  bool AnyChecked() const;
  // Appends the control faces of the checked layers, layer by layer in row
  // order, each layer's faces in its own order.
  void CollectFaces(std::vector<TMavaSubdivisionControlFace*>& List) const;
  // The checked layers in row order.
  std::vector<TMavaSubdivisionLayer*> CheckedLayers() const;

private:
  struct TRow {
    TMavaSubdivisionLayer* Layer = nullptr;
    std::string Caption;
    bool Checked = false;
  };
  std::vector<TRow> Rows;
};
