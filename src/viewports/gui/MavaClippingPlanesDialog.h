#pragma once
// The clipping-planes dialog: the box that the six planes leave, as
// minimum and maximum of x, y and z, within the model's extents.
#include <array>
#include <cstdint>
#include <functional>

#include <QDialog>

#include "foundation/MavaBaseUnit.h"

class QDoubleSpinBox;

class TMavaViewportClippingPlanesDialog : public QDialog {
  Q_OBJECT

public:
  using TTransformation = std::function<void(const T3DCoordinate& Point, T3DCoordinate& Transformed)>;

  explicit TMavaViewportClippingPlanesDialog(QWidget* Parent = nullptr);

  // Shows the planes' box within Min..Max (both already as shown) with
  // Decimals decimals, the planes' corners converted by ModelToProject when
  // given; true when accepted, Planes then holding the edited planes (in the
  // shown coordinates).
  bool Execute(const T3DCoordinate& Min, const T3DCoordinate& Max, std::uint8_t Decimals,
               const TTransformation& ModelToProject, std::array<T3DPlane, 6>& Planes);

  // The steps of Execute around the modal loop.
  void Load(const T3DCoordinate& Min, const T3DCoordinate& Max, std::uint8_t Decimals,
            const TTransformation& ModelToProject, const std::array<T3DPlane, 6>& Planes);
  // False (with a message) when a minimum is not below its maximum.
  bool Store(std::array<T3DPlane, 6>& Planes) const;
  void accept() override;

  // x min, x max, y min, y max, z min, z max.
  QDoubleSpinBox* Edit(int Index) const { return FEdits[static_cast<std::size_t>(Index)]; }

private:
  std::array<QDoubleSpinBox*, 6> FEdits{};
};
