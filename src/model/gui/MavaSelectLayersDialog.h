#pragma once
// The layer dialog: a check box per layer of the hull (TMavaLayerPicker
// holds the rows), OK and Cancel. OK is enabled while a layer is checked.
#include <QDialog>
#include <vector>

#include "model/MavaLayerPicker.h"

class QCheckBox;
class QDialogButtonBox;

class TMavaSelectLayersDialog : public QDialog {
  Q_OBJECT

public:
  explicit TMavaSelectLayersDialog(QWidget* Parent = nullptr);

  // Shows the layers of Model (Mode 0: pick layers; 2: a compartment's
  // choice, Chosen checked); true when accepted.
  bool Execute(TTavren& Model, std::int32_t Mode, const std::vector<TMavaSubdivisionLayer*>& Chosen = {});
  std::vector<TMavaSubdivisionLayer*> CheckedLayers() const { return FPicker.CheckedLayers(); }
  // Appends the control faces of the checked layers.
  void CollectFaces(std::vector<TMavaSubdivisionControlFace*>& List) const { FPicker.CollectFaces(List); }

  // Fills the check boxes without showing the dialog (Execute does both).
  void Prepare(TTavren& Model, std::int32_t Mode, const std::vector<TMavaSubdivisionLayer*>& Chosen = {});
  QCheckBox* LayerBox(int Index) const { return FBoxes.at((std::size_t)Index); }
  QDialogButtonBox* Buttons() const { return FButtons; }
  const TMavaLayerPicker& Picker() const { return FPicker; }

private:
  TMavaLayerPicker FPicker;
  std::vector<QCheckBox*> FBoxes;
  QWidget* FList = nullptr;
  QDialogButtonBox* FButtons = nullptr;
};
