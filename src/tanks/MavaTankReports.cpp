// The tank's sounding table and property report. The sounding table takes
// its levels from the kind-0 sounding device; a tank without one measures
// with a temporary automatic device that never joins the tank's list, so
// that printing a table leaves the model unmodified. All rows of one table
// share one liquid-plane normal: the volumes come from one
// VolumesAtParallelPlanes pass over the compartments' sorted tables, the
// free surfaces from one FreeSurfacesAtParallelPlanes pass over their faces.
#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <optional>

#include "foundation/MavaBaseUnitText.h"
#include "hydrostatics/MavaCalculationProgress.h"
#include "hydrostatics/MavaHydrostaticCalc.h"
#include "hydrostatics/MavaImportedTables.h"
#include "model/MavaPreferences.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"
#include "platform/Translate.h"
#include "reports/MavaReportWriter.h"
#include "tanks/MavaTankHelpers.h"
#include "tanks/MavaTankParts.h"
#include "tanks/MavaTanklist.h"

namespace {

std::string TankReportUnit(const TMavaProjectUnitParameter* Parameter) {
  return Parameter ? Parameter->GetUnitSymbolHTML() : std::string();
}

std::string TankReportValue(const TMavaProjectUnitParameter* Parameter, double Value) {
  return Parameter ? Parameter->FormatValue(Value) : FloatToStrFixed(Value, 15, 3);
}

void TankReportHandOver(TReportLines& From, TReportLines& To) {
  for (int i = 0; i < From.Count(); ++i) To.Add(std::move(From[i]));
}

}  // namespace

bool TMavaTank::SoundingTableReport(TReportLines& Output, double Step, double Heel, double Trim, std::uint8_t Mode,
                                    bool HeightAboveBottom, std::int32_t HeaderLevel, bool WithoutTitle,
                                    TMavaCalculationProgress* Progress) {
  TTavren* M = Model();
  if (!M || HasInvalidCompartment()) return true;
  const TMavaProjectUnits& U = *M->ProjectUnits;

  // The device to measure with; a temporary one stays outside the tank's list.
  TMavaSoundingDevice* device = FindSoundingDevice(0);
  std::unique_ptr<TMavaSoundingDevice> temporary;
  if (!device) {
    temporary = std::make_unique<TMavaSoundingDevice>(this);
    temporary->Manual = false;
    temporary->Active = true;
    device = temporary.get();
  }

  TMavaHydrostaticCalc calc(M, false);
  calc.SetTrim(Trim);
  calc.SetHeel(Heel);
  calc.SetDraft(0.0);
  const T3DPlane water = calc.WaterlinePlane();
  T3DCoordinate normal{water.A, water.B, water.C};
  if (!PlaneIsValid(water)) {
    // Without perpendiculars the water plane has no length to trim over:
    // the heel alone gives the normal.
    const double h = Heel * std::numbers::pi / 180.0;
    normal = {0.0, -std::sin(h), std::cos(h)};
  }
  NormalizeVector(normal);
  if (normal.Z < 0.0) normal = {-normal.X, -normal.Y, -normal.Z};
  const bool withTables = Mode == 2 && HasTankTables();
  const std::vector<T3DCoordinate> points = device->SoundingPoints(normal, Step, Mode == 2, true);

  // The table is made apart and handed over whole, so that a Cancel leaves
  // nothing of it behind.
  TReportLines Lines;
  std::optional<TMavaCalculationProgress> ownRun;
  if (!Progress && !points.empty()) {
    ownRun.emplace(*M, static_cast<std::int32_t>(std::min<std::size_t>(points.size(), INT32_MAX)),
                   Translate("Sounding table") + " " + GetNameText());
    Progress = &*ownRun;
  }
  // Asking for Cancel lets the window run its messages: every few rows.
  constexpr std::size_t kRowsPerPoll = 25;
  if (Progress && Progress->Aborted()) return false;

  if (!WithoutTitle) {
    Lines.Add(HTMLHeader(HTMLText(GetNameText()), HeaderLevel));
    if (!ShortName.empty()) Lines.Add(HTMLText(Translate("Short name") + " : " + ShortName) + HTMLLineBreaks(1));
    if (!TankNumber.empty()) Lines.Add(HTMLText(Translate("Tank number") + " : " + TankNumber) + HTMLLineBreaks(1));
  }
  if (points.empty()) {
    TankReportHandOver(Lines, Output);
    return true;
  }

  std::string first, second;
  if (Mode == 2) {
    first = Translate(HasTankTables() ? "Sounding" : "Height a.b.");
    if (HeightAboveBottom) second = Translate("Height ab. bottom");
  } else {
    first = Translate("Sounding");
    second = Translate("Ullage");
  }
  const std::string heelText = std::fabs(Heel) < 1e-5
                                   ? Translate("No Heel")
                                   : U.Angles()->FormatHeel(Heel, static_cast<int>(M->ProjectSettings->TransverseReference));
  const std::string trimText =
      std::fabs(Trim) < 1e-5 ? Translate("Level trim") : U.FormatTrim(Trim) + " " + U.Dimensions()->GetUnitSymbol();
  const bool withArea = (Mode == 2 || Mode == 3) && M->Preferences && M->Preferences->TanksIncludeWaterplaneArea;
  const std::int32_t columns = withArea ? 10 : 9;

  const std::string length = TankReportUnit(U.Dimensions());
  TReportRows head, body, foot;
  AddReportLine(AddTableRowWithClass({HTMLText(GetNameText())}, {columns}, {"left"}, "OV_Table_Title"), head);
  AddReportLine(AddTableRow({HTMLText(Translate("Density") + ":"), TankReportValue(U.TankDensity(), GetDensity()),
                             HTMLText(Translate("Trim") + ":"), HTMLText(trimText),
                             HTMLText(Translate("Heeling angle") + ":"), HTMLText(heelText)},
                            {2, 1, 1, 1, 2, columns - 7}, std::vector<std::string>(6, "left")),
                head);
  std::vector<std::string> captions = {HTMLText(first),
                                       HTMLText(second),
                                       HTMLText(Translate("Filling")),
                                       HTMLText(Translate("Volume")),
                                       HTMLText(Translate("Weight")),
                                       HTMLText(M->CoordinateText(0, "", "", "")),
                                       HTMLText(M->CoordinateText(1, "", "", "")),
                                       HTMLText(M->CoordinateText(2, "", "", ""))};
  std::vector<std::string> units = {length,
                                    Mode == 2 && !HeightAboveBottom ? std::string() : length,
                                    "%",
                                    TankReportUnit(U.TankVolumes()),
                                    TankReportUnit(U.TankWeight()),
                                    length,
                                    length,
                                    length};
  if (withArea) {
    captions.push_back(HTMLText(Translate("Free surface area")));
    units.push_back(TankReportUnit(U.Areas()));
  }
  captions.push_back(HTMLText(Translate("Free surface mom.")));
  units.push_back(TankReportUnit(U.FreeSurfaceMoment()));
  const std::vector<std::int32_t> ones(columns, 1);
  const std::vector<std::string> right(columns, "right");
  AddReportLine(AddTableRow(captions, ones, right), head);
  AddReportLine(AddTableRowWithClass(units, ones, right, "OV_Table_Units"), head);

  // One pass for all levels.
  T3DPlanes planes;
  planes.reserve(points.size());
  for (const T3DCoordinate& p : points) planes.push_back(PlaneFromPointAndNormal(p, normal));
  std::vector<TMavaTankVolumeData> volumes;
  std::vector<double> surfaces, areas, below, above;
  if (!withTables) {
    volumes = VolumesAtParallelPlanes(planes, MavaTanks::PermeabilityOwn);
    surfaces = FreeSurfacesAtParallelPlanes(planes, &calc, areas, MavaTanks::PermeabilityOwn);
    if (Mode != 2 && device->Points.size() >= 2) device->SoundingsAtLevels(planes, below, above);
  }
  if (Progress && Progress->Aborted()) return false;
  // The filling of a row measured by the bodies is against the bodies' full
  // volume: a tank with imported tables takes its capacity from them, and a
  // full tank would otherwise read the difference (98 % at the top).
  double fullVolume = 0.0;
  for (TMavaTankCompartment* c : Compartments()) fullVolume += (c->Negative ? -1.0 : 1.0) * c->GetVolume();
  const T3DCoordinate lo = GetMin(), hi = GetMax();
  const std::string emptyCell;

  for (std::size_t i = 0; i < points.size(); ++i) {
    if (Progress) {
      if (ownRun) Progress->Step();
      if ((i + 1) % kRowsPerPoll == 0 && Progress->Aborted()) return false;
    }
    const T3DCoordinate& p = points[i];
    const T3DPlane& liquid = planes[i];
    std::string c1, c2, filling, area, fsmText;
    double volume = 0.0, fsm = 0.0, freeArea = 0.0;
    T3DCoordinate centre;
    bool haveArea = false, haveFilling = false;
    if (withTables) {
      if (!TankTables->LookupAt(p.Z, calc.GetTrim(), volume, centre, fsm)) continue;
      c1 = HTMLBold(U.Dimensions()->FormatValue(p.Z));
      c2 = HTMLBold(U.Dimensions()->FormatValue(0.0));
    } else {
      volume = volumes[i].Volume;
      centre = volumes[i].Centre;
      if (std::fabs(volume) < 1e-5 && VectorLength(centre) < 1e-5) {
        const T3DCoordinate g = GetCenterOfGravity();
        const double d = DistanceToPlane(g, liquid);
        centre = {g.X - d * liquid.A, g.Y - d * liquid.B, g.Z - d * liquid.C};
      }
      if (Mode == 2) {
        c1 = HTMLBold(U.FormatZ(p.Z));
        if (HeightAboveBottom) c2 = U.Dimensions()->FormatValue(p.Z - lo.Z);
      } else {
        double sounding = -liquid.D - lo.Z, ullage = hi.Z + liquid.D;
        // Every row's level passes through a point of the pipe, its ends
        // included (sounding 0, ullage 0): the pipe measures it whenever it
        // has a length. The height along the level's normal is only for a
        // device without one, and is no sounding in a heeled or trimmed tank.
        if (i < below.size() && below[i] >= 0.0 && above[i] >= 0.0 && below[i] + above[i] > 0.0) {
          sounding = below[i];
          ullage = above[i];
        }
        c1 = HTMLBold(U.Dimensions()->FormatValue(sounding));
        c2 = HTMLBold(U.Dimensions()->FormatValue(ullage));
      }
      fsm = surfaces[i];
      freeArea = areas[i];
      haveArea = true;
      if (std::fabs(fullVolume) > 0.001) {
        filling = FloatToStrFixed(100.0 * volume / fullVolume, 15, 1);
        haveFilling = true;
      }
    }
    (void)haveFilling;
    std::vector<std::string> row = {c1,
                                    c2,
                                    filling,
                                    U.TankVolumes()->FormatValue(volume),
                                    U.TankWeight()->FormatValue(U.WeightFromVolume(volume, GetDensity(), 1.0)),
                                    M->FormatCoordinate(0, centre, false),
                                    M->FormatCoordinate(1, centre, false),
                                    M->FormatCoordinate(2, centre, false)};
    if (withArea) row.push_back(haveArea ? U.Areas()->FormatValue(freeArea) : emptyCell);
    row.push_back(U.FreeSurfaceMoment()->FormatValue(fsm));
    AddReportLine(AddTableRow(row, ones, right), body);
    if ((i + 1) % 5 == 0 && i + 1 < points.size())
      AddReportLine(AddTableRow({"&nbsp;"}, {columns}, {"left"}), body);
  }
  AddTable(Lines, "100%", head, body, foot, "", "");
  Lines.Add(HTMLLineBreaks(1));
  TankReportHandOver(Lines, Output);
  return true;
}

void TMavaTank::PropertyReport(TReportPictures& Pictures, IMavaPictureViewport* Viewport, TReportLines& Lines) {
  TTavren* M = Model();
  const TMavaProjectUnits* U = M ? M->ProjectUnits.get() : nullptr;
  const T3DCoordinate g = GetCenterOfGravity();
  // The centre with its unit, as the volume below: the table has no units
  // row, and a project in feet would not say which it is.
  const std::string centre = U ? U->FormatX(g.X) + ", " + U->FormatY(g.Y) + ", " + U->FormatZ(g.Z) + " " +
                                     U->Dimensions()->GetUnitSymbol()
                               : FloatToStrFixed(g.X, 15, 3) + ", " + FloatToStrFixed(g.Y, 15, 3) + ", " +
                                     FloatToStrFixed(g.Z, 15, 3);
  TReportRows head, body, foot;
  const std::vector<std::string> left(5, "left");
  const std::vector<std::int32_t> ones(5, 1);
  AddReportLine(AddTableRow({HTMLText(Translate("Short name")), HTMLText(ShortName), "",
                             HTMLText(Translate("Permeability")), FloatToStrFixed(GetPermeability(), 15, 4)},
                            ones, left),
                body);
  if (!TankNumber.empty())
    AddReportLine(AddTableRow({HTMLText(Translate("Tank number")), HTMLText(TankNumber), "", "", ""}, ones, left),
                  body);
  const std::string side = HTMLText(MavaTanks::SideText(GetSide()));
  if (NonBuoyant)
    AddReportLine(AddTableRow({HTMLText(Translate("Position")), side, "", HTMLText(Translate("Non-buoyant")),
                               HTMLText(Translate("Yes"))},
                              ones, left),
                  body);
  else
    AddReportLine(AddTableRow({HTMLText(Translate("Position")), side, "", HTMLText(Translate("Density")),
                               U ? TankReportValue(U->TankDensity(), GetDensity()) : FloatToStrFixed(GetDensity(), 15, 3)},
                              ones, left),
                  body);
  // With its unit, as each compartment's table below gives it: the table
  // has no units row, and a project in feet would not say which it is.
  AddReportLine(AddTableRow({HTMLBold(HTMLText(Translate("Volume"))),
                             HTMLBold(U ? U->TankVolumes()->FormatValue(GetVolume()) + " " +
                                              TankReportUnit(U->TankVolumes())
                                        : FloatToStrFixed(GetVolume(), 15, 3)),
                             ""},
                            {1, 1, 3}, {"left", "left", "left"}),
                body);
  AddReportLine(AddTableRow({HTMLBold(HTMLText(Translate("Center of gravity"))), HTMLBold(HTMLText(centre)), ""},
                            {1, 1, 3}, {"left", "left", "left"}),
                body);
  AddReportLine(AddTableRow({"&nbsp;"}, {5}, {"left"}), body);
  AddTable(Lines, "", head, body, foot, "", "");
  for (TMavaTankCompartment* c : Compartments()) {
    TReportRows title, none;
    AddReportLine(AddTableRowWithClass({HTMLText(c->GetNameText())}, {5}, {"left"}, "OV_Table_Title"), title);
    AddTable(Lines, "", title, none, none, "", "");
    c->PropertyReport(Pictures, Viewport, Lines);
  }
}
