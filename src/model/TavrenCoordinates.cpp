// Conversion between the model's own axes and the project's reference system
// (x from the chosen longitudinal reference, y positive to port or to
// starboard, z from the base plane), and the order and labels in which the
// three coordinates are listed.
#include "model/TavrenUnit.h"
#include "platform/Translate.h"

namespace {
bool FromForwardPP(const TMavaProjectSettings& S) {
  return S.LongitudinalReference == TMavaProjectRefPoint::RpForwardPP;
}
bool StarboardPositive(const TMavaProjectSettings& S) {
  return S.TransverseReference == TMavaProjectTrvRefPoint::TrSB;
}
}  // namespace

double TTavren::ConvertX(double X) const {
  const double O = ProjectSettings->Origin().X;
  return FromForwardPP(*ProjectSettings) ? O - X : X - O;
}

double TTavren::ConvertY(double Y) const {
  const double O = ProjectSettings->Origin().Y;
  return StarboardPositive(*ProjectSettings) ? O - Y : Y - O;
}

double TTavren::ConvertZ(double Z) const { return Z - ProjectSettings->Origin().Z; }

double TTavren::ConvertXBack(double X) const {
  const double O = ProjectSettings->Origin().X;
  return FromForwardPP(*ProjectSettings) ? O - X : X + O;
}

double TTavren::ConvertYBack(double Y) const {
  const double O = ProjectSettings->Origin().Y;
  return StarboardPositive(*ProjectSettings) ? O - Y : Y + O;
}

double TTavren::ConvertZBack(double Z) const { return Z + ProjectSettings->Origin().Z; }

T3DCoordinate TTavren::ConvertPoint(const T3DCoordinate& P) const {
  return T3DCoordinate{ConvertX(P.X), ConvertY(P.Y), ConvertZ(P.Z)};
}

namespace {
// The axis (0 x, 1 y, 2 z) listed at Index, or -1.
int AxisAt(TMavaCoordinateOrder Order, std::int32_t Index) {
  static constexpr int ZXY[3] = {2, 0, 1};
  static constexpr int XYZ[3] = {0, 1, 2};
  if (Index < 0 || Index > 2) return -1;
  return Order == CoZXY ? ZXY[Index] : XYZ[Index];
}
}  // namespace

std::string TTavren::FormatCoordinate(std::int32_t Index, const T3DCoordinate& P, bool WithSide) {
  switch (AxisAt(Preferences->CoordinateOrder, Index)) {
    case 0:
      return ProjectUnits->Dimensions()->FormatValue(ConvertX(P.X));
    case 1:
      return WithSide ? ProjectUnits->Dimensions()->FormatTransverseWithSide(P.Y)
                      : ProjectUnits->Dimensions()->FormatValue(ConvertY(P.Y));
    case 2:
      return ProjectUnits->Dimensions()->FormatValue(ConvertZ(P.Z));
    default:
      return std::string();
  }
}

std::string TTavren::CoordinateText(std::int32_t Index, const std::string& XLabel, const std::string& YLabel,
                                    const std::string& ZLabel) const {
  switch (AxisAt(Preferences->CoordinateOrder, Index)) {
    case 0:
      return XLabel.empty() ? Translate("LCG") : XLabel;
    case 1:
      return YLabel.empty() ? Translate("TCG") : YLabel;
    case 2:
      return ZLabel.empty() ? Translate("VCG") : ZLabel;
    default:
      return std::string();
  }
}
