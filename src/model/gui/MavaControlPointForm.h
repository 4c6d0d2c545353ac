#pragma once
// The control-point window: a small tool window beside the hull viewports
// that shows the active control point's coordinates (typed values move the
// point) and the "Snap to line" setting. The model drives it through
// IMavaControlPointWindow; what it shows and does is TMavaControlPointEditor.
#include <QWidget>

#include "model/MavaControlPointEditor.h"
#include "model/TavrenUnit.h"

class QCheckBox;
class QLabel;
class QLineEdit;

class TMavaControlPointForm : public QWidget, public IMavaControlPointWindow {
  Q_OBJECT

public:
  explicit TMavaControlPointForm(TTavren& Model, QWidget* Parent = nullptr);

  // --- IMavaControlPointWindow
  void SetControlPoint(TMavaSubdivisionControlPoint* Point) override;
  void RefreshContent() override;
  bool IsVisible() const override { return isVisible(); }
  void ShowInactive() override;
  void Hide() override { hide(); }

  QLineEdit* CoordinateEdit(int Axis) const { return FEdits[Axis]; }
  // The length unit shown beside the field of Axis.
  QLabel* UnitLabel(int Axis) const { return FUnits[Axis]; }
  QCheckBox* SnapToLineBox() const { return FSnap; }
  TMavaControlPointEditor& Editor() { return FEditor; }

private:
  void Apply(int Axis);
  TMavaControlPointEditor FEditor;
  QLineEdit* FEdits[3] = {nullptr, nullptr, nullptr};
  QLabel* FUnits[3] = {nullptr, nullptr, nullptr};
  QCheckBox* FSnap = nullptr;
};
