/*
 * Works out the friction coefficient of a duct between two tanks from its fittings, and draws,
 * moves, stores and reports that duct. Elements is indexed by kind: Clear gives slot i the kind i,
 * loading puts a record in the slot of its kind, and ElementK picks its formula by that kind.
 * LoadBinary and SaveBinary must keep the same field order, with the file version deciding whether
 * a kind byte is present. Report joins the rest: FrictionCoefficient fills the table, PlanHeight
 * and the installed renderer supply the picture. That renderer is one pointer shared by all
 * devices.
 */
#include "tanks/MavaCrossflooding.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "foundation/MavaBaseUnitText.h"
#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"
#include "platform/Translate.h"
#include "reports/MavaReportGraphic.h"
#include "reports/MavaReportWriter.h"
#include "drawing/MavaOpenGLVertex.h"
#include "drawing/MavaViewportDrawing.h"
#include "drawing/MavaViewportServices.h"
#include "tanks/MavaTankListModule.h"
#include "tanks/MavaTanklist.h"

namespace {

// Fittings whose parameter is stored with them.
bool CrossFloodingHasValue(std::uint8_t Kind) {
  // Loading and saving both ask this, so the set is part of the record layout: adding a kind here
  // would make the reader expect a float that existing files do not hold.
  return Kind == 1 || Kind == 3 || Kind == 4 || Kind == 5 || Kind == 6 || Kind == 11;
}

// Kind 11 (a k given directly) is unknown to files before version 1032.
bool CrossFloodingStorable(std::uint8_t Kind, std::uint16_t Version) { return Kind != 11 || Version >= Fv1032; }

}  // namespace

double CrossFloodingInterpolate(double X, const std::vector<double>& Xs, const std::vector<double>& Ys) {
  // Checked first because front() and back() below need filled lists.
  if (Xs.size() < 2 || Xs.size() != Ys.size()) throw std::invalid_argument(Translate("Invalid data"));
  if (X <= Xs.front()) return Ys.front();
  if (X >= Xs.back()) return Ys.back();
  // Relies on Xs ascending. For X = 0.015 between 0.01 and 0.02 with Y 0.83 and 0.68 the result is
  // 0.83 - 0.15 * 0.5 = 0.755.
  for (std::size_t i = 1; i < Xs.size(); ++i)
    if (Xs[i - 1] <= X && X <= Xs[i]) {
      const double w = Xs[i] - Xs[i - 1];
      return w <= 0.0 ? Ys[i] : Ys[i - 1] + (Ys[i] - Ys[i - 1]) * (X - Xs[i - 1]) / w;
    }
  // A NaN X fails every comparison above and ends here.
  return Ys.back();
}

void TMavaCrossfloodingDevice::Clear() {
  Name.clear();
  Point1 = {};
  Point2 = {};
  Tank1 = nullptr;
  Tank2 = nullptr;
  // With every count and value at 0 a cleared device has k = 0, kind 11 included, since that one
  // is taken from Value alone.
  for (std::int32_t i = 0; i < ElementKinds; ++i) Elements[i] = {0, static_cast<std::uint8_t>(i), 0.0};
  Diameter = 0.1;
  EdgeRadius = 0.01;
  StoredValues[0] = 0.1;
  StoredValues[1] = 0.0;
  StoredValues[2] = 0.006;
}

void TMavaCrossfloodingDevice::Assign(const TMavaCrossfloodingDevice& Source) {
  Name = Source.Name;
  Point1 = Source.Point1;
  Point2 = Source.Point2;
  // The pointers are copied, so both devices refer to the same tanks and each needs its own
  // ForgetTank call when one goes away.
  Tank1 = Source.Tank1;
  Tank2 = Source.Tank2;
  Elements = Source.Elements;
  Diameter = Source.Diameter;
  EdgeRadius = Source.EdgeRadius;
  for (int i = 0; i < 3; ++i) StoredValues[i] = Source.StoredValues[i];
}

void TMavaCrossfloodingDevice::Assign(const TTavrenBase& Source) {
  if (const auto* s = dynamic_cast<const TMavaCrossfloodingDevice*>(&Source); s && s != this) Assign(*s);
}

TTavrenObjectList* TMavaCrossfloodingDevice::GetOwnerList() {
  TMavaTankList* L = TankListOf(Model());
  return L ? &L->CrossfloodingDeviceObjects() : nullptr;
}

void TMavaCrossfloodingDevice::Delete() { TTavrenBase::Delete(); }

void TMavaCrossfloodingDevice::Draw(IMavaOpenGLViewport& Viewport) {
  const std::vector<T3DCoordinate> Ring = CylinderCircle(Point1, Point2, Diameter / 2, 255);
  const T3DCoordinate Axis{Point2.X - Point1.X, Point2.Y - Point1.Y, Point2.Z - Point1.Z};
  std::vector<TMavaOpenGLVertex> Side;
  Side.reserve(2 * Ring.size());
  auto Vertex = [](const T3DCoordinate& P, T3DCoordinate N) {
    const double l = std::sqrt(N.X * N.X + N.Y * N.Y + N.Z * N.Z);
    if (l > 0) N = {N.X / l, N.Y / l, N.Z / l};
    TMavaOpenGLVertex v{};
    v.SetPosition(P.X, P.Y, P.Z);
    v.Normal[0] = static_cast<float>(N.X);
    v.Normal[1] = static_cast<float>(N.Y);
    v.Normal[2] = static_cast<float>(N.Z);
    return v;
  };
  for (const T3DCoordinate& p : Ring) {
    // The ring is taken to lie round Point1, so the offset from there serves as the normal, and
    // adding Axis gives the matching point at the other end. Pushing the two alternately is the
    // order a triangle strip needs.
    const T3DCoordinate Out{p.X - Point1.X, p.Y - Point1.Y, p.Z - Point1.Z};
    Side.push_back(Vertex(p, Out));
    Side.push_back(Vertex({p.X + Axis.X, p.Y + Axis.Y, p.Z + Axis.Z}, Out));
  }
  if (Side.empty()) return;
  Viewport.SetColor(255, 0, 0, 255);
  Viewport.DrawFill(GfTriangleStrip, Side);
}

void TMavaCrossfloodingDevice::LoadBinary(TMavaFileBuffer& Source) {
  const TMavaTankList* L = TankListOf(Model());
  LoadBinary(Source, [L](std::int32_t Index) { return L ? L->Tank(Index) : nullptr; });
}

void TMavaCrossfloodingDevice::SaveBinary(TMavaFileBuffer& Destination) {
  const TMavaTankList* L = TankListOf(Model());
  // Without a tank list -1 is written, which loading reads as no tank.
  SaveBinary(Destination, [L](const TMavaTank* Tank) { return L ? L->IndexOf(Tank) : -1; });
}

void TMavaCrossfloodingDevice::ForgetTank(const TMavaTank* Tank) {
  if (!Tank) return;
  // Tested separately, as both ends may refer to the same tank.
  if (Tank1 == Tank) Tank1 = nullptr;
  if (Tank2 == Tank) Tank2 = nullptr;
}

bool TMavaCrossfloodingDevice::IsVisible() const {
  if (!Tank1 || !Tank2) return true;
  return Tank1->IsVisible() || Tank2->IsVisible();
}

double TMavaCrossfloodingDevice::ElementK(const TMavaCrossFloodingElement& Element) const {
  // A diameter that is no number (a damaged file) counts as none.
  if (!(Diameter > 1e-5)) return 0.0;
  // Converted before fabs so that even the lowest 32-bit count has a valid magnitude; a count of
  // -2 adds as much as 2.
  const double n = std::fabs(static_cast<double>(Element.Count));
  const double D = Diameter;
  double k = 0.0;
  switch (Element.Kind) {
    case 0: {
      const double rd = EdgeRadius / D;
      // Ratios below 0.01 stay at 0.83. The default radius 0.01 and diameter 0.1 give 0.1, past
      // the table, hence 0.43.
      k = rd <= 0.05 ? CrossFloodingInterpolate(rd, {0.01, 0.02, 0.03, 0.04, 0.05}, {0.83, 0.68, 0.53, 0.46, 0.44})
                     : 0.43;
      break;
    }
    // A Value of 5 in a duct of diameter 0.1 gives 0.02 * 5 / 0.1 = 1.0 for each count.
    case 1: k = 0.02 * Element.Value / D; break;
    case 2: k = 1.0; break;
    case 3:
      // Looked up relative to the diameter, so Value 0.25 at diameter 0.1 is 2.5 and gives 0.28.
      // Kinds 4 and 5 use Value as it stands.
      k = CrossFloodingInterpolate(Element.Value / D, {2, 3, 4, 5, 6, 7}, {0.3, 0.26, 0.23, 0.2, 0.18, 0.17});
      break;
    case 4:
      k = CrossFloodingInterpolate(Element.Value, {15, 30, 45, 60, 75, 90}, {0.06, 0.12, 0.18, 0.24, 0.27, 0.3});
      break;
    case 5:
      k = CrossFloodingInterpolate(Element.Value, {5, 15, 30, 45, 60, 90}, {0.02, 0.06, 0.17, 0.32, 0.68, 1.26});
      break;
    case 6:
      k = CrossFloodingInterpolate(Element.Value / D, {1, 2, 3, 4, 5, 6}, {0.41, 0.4, 0.43, 0.46, 0.46, 0.44});
      break;
    case 7: k = 0.5; break;
    case 8: k = 0.3; break;
    case 9: k = 0.8; break;
    case 10: k = 6.0; break;
    // Returns before the multiplication by n, so a count of 0 does not switch this kind off; only
    // a Value of 0 does.
    case 11: return Element.Value;
    default: return 0.0;
  }
  return n * k;
}

double TMavaCrossfloodingDevice::FrictionCoefficient() const {
  double sum = 0.0;
  for (const TMavaCrossFloodingElement& e : Elements) sum += ElementK(e);
  // The sign is dropped from the total, not from each term: 1.0 and -0.4 give 0.6.
  return std::fabs(sum);
}

// Only the end points change; diameter, edge radius and fitting values keep their size, and so
// does k.
void TMavaCrossfloodingDevice::Scale(const T3DCoordinate& F) {
  Point1 = {Point1.X * F.X, Point1.Y * F.Y, Point1.Z * F.Z};
  Point2 = {Point2.X * F.X, Point2.Y * F.Y, Point2.Z * F.Z};
}

void TMavaCrossfloodingDevice::Move(const T3DCoordinate& V) {
  Point1 = {Point1.X + V.X, Point1.Y + V.Y, Point1.Z + V.Z};
  Point2 = {Point2.X + V.X, Point2.Y + V.Y, Point2.Z + V.Z};
}

void TMavaCrossfloodingDevice::LoadBinary(TMavaFileBuffer& Source,
                                          const std::function<TMavaTank*(std::int32_t)>& TankAt) {
  // A record may lack kinds or name no tank, and whatever it leaves out must then hold the cleared
  // state instead of earlier data.
  Clear();
  Source.LoadString(Name);
  Source.LoadFloat(Diameter);
  Source.LoadFloat(EdgeRadius);
  for (double& v : StoredValues) Source.LoadFloat(v);
  std::int32_t index = -1;
  Source.LoadCoordinate(Point1);
  Source.LoadInteger(index);
  if (index != -1 && TankAt) Tank1 = TankAt(index);
  Source.LoadCoordinate(Point2);
  Source.LoadInteger(index);
  if (index != -1 && TankAt) Tank2 = TankAt(index);
  std::int32_t m = 0;
  Source.LoadInteger(m);
  // An element takes at least its count's four bytes.
  if (!Source.CheckCount(m, 4)) return;
  for (std::int32_t i = 0; i < m && !Source.ReadError; ++i) {
    TMavaCrossFloodingElement e;
    // Older records carry no kind byte, so their position is the kind. The cap at 255 keeps
    // position 256 from wrapping to 0 and overwriting the first slot.
    if (Source.Version >= Fv1032)
      Source.LoadByte(e.Kind);
    else
      e.Kind = static_cast<std::uint8_t>(std::min(i, 255));
    Source.LoadInteger(e.Count);
    if (CrossFloodingHasValue(e.Kind)) Source.LoadFloat(e.Value);
    // An element of an unknown kind is read to keep the buffer in step, then dropped, as it has no
    // slot.
    if (e.Kind < ElementKinds) Elements[e.Kind] = e;
  }
}

void TMavaCrossfloodingDevice::SaveBinary(TMavaFileBuffer& Destination,
                                          const std::function<std::int32_t(const TMavaTank*)>& IndexOf) const {
  Destination.AddString(Name);
  Destination.AddFloat(Diameter);
  Destination.AddFloat(EdgeRadius);
  for (double v : StoredValues) Destination.AddFloat(v);
  Destination.AddCoordinate(Point1);
  Destination.AddInteger(Tank1 && IndexOf ? IndexOf(Tank1) : -1);
  Destination.AddCoordinate(Point2);
  Destination.AddInteger(Tank2 && IndexOf ? IndexOf(Tank2) : -1);
  // The count precedes the elements, so it is made beforehand with the same test the writing loop
  // uses. With each slot holding its own kind that gives 11 elements before version 1032 and 12
  // from then on.
  std::int32_t m = 0;
  for (const TMavaCrossFloodingElement& e : Elements)
    if (CrossFloodingStorable(e.Kind, Destination.Version)) ++m;
  Destination.AddInteger(m);
  for (const TMavaCrossFloodingElement& e : Elements) {
    if (!CrossFloodingStorable(e.Kind, Destination.Version)) continue;
    // Without this byte the reader goes by position. Leaving out kind 11 shifts nothing because
    // its slot is the last.
    if (Destination.Version >= Fv1032) Destination.AddByte(e.Kind);
    Destination.AddInteger(e.Count);
    if (CrossFloodingHasValue(e.Kind)) Destination.AddFloat(e.Value);
  }
}

namespace {

class TNoTankArrangement final : public IMavaTankArrangementRenderer {
public:
  std::unique_ptr<TReportGraphic> RenderTankArrangement(double, const std::vector<const TMavaTank*>&) override {
    return nullptr;
  }
};

TNoTankArrangement NoTankArrangement;
IMavaTankArrangementRenderer* InstalledTankArrangement = nullptr;

}  // namespace

IMavaTankArrangementRenderer* SetTankArrangementRenderer(IMavaTankArrangementRenderer* Renderer) {
  IMavaTankArrangementRenderer* Previous = InstalledTankArrangement;
  // The pointer is not owned: whoever installs a renderer keeps it alive until another is put in
  // its place.
  InstalledTankArrangement = Renderer;
  return Previous;
}

IMavaTankArrangementRenderer& TankArrangementRenderer() {
  return InstalledTankArrangement ? *InstalledTankArrangement : NoTankArrangement;
}

double TMavaCrossfloodingDevice::PlanHeight() const {
  if (!Tank1 || !Tank2) return (Point1.Z + Point2.Z) / 2.0;
  // Boxes from 0 to 2 and from 1 to 5 give 0.5 + 1.5 = 2.0, the mean of their mid-heights 1 and 3.
  return (Tank1->GetMin().Z + Tank1->GetMax().Z) / 4.0 + (Tank2->GetMin().Z + Tank2->GetMax().Z) / 4.0;
}

void TMavaCrossfloodingDevice::Report(TReportLines& Lines, std::int32_t Level, TReportPictures* Pictures) const {
  // The device's own model first: a device whose ends are not chosen yet
  // prints its points in the project's reference system as well.
  TTavren* M = Model() ? Model() : Tank1 ? Tank1->Model() : Tank2 ? Tank2->Model() : nullptr;
  const TMavaProjectUnits* U = M ? M->ProjectUnits.get() : nullptr;
  auto coordinate = [U](double V, int Axis) {
    // Without project units the coordinates fall back to plain numbers with three decimals.
    if (!U) return FloatToStrFixed(V, 15, 3);
    return Axis == 0 ? U->FormatX(V) : Axis == 1 ? U->FormatY(V) : U->FormatZ(V);
  };
  TReportRows head, body, foot;
  // Adds two rows for one end, the tank and its connection point. The spans 1 + 3 and 1 + 1 + 1 +
  // 1 both fill the table's four columns.
  auto end = [&](const char* Caption, TMavaTank* Tank, const T3DCoordinate& P) {
    AddReportLine(AddTableRow({HTMLText(Translate(Caption)),
                               Tank ? HTMLBold(HTMLText(Tank->GetDisplayName())) : HTMLText(Translate("Not selected"))},
                              {1, 3}, {"left", "left"}),
                  body);
    AddReportLine(AddTableRow({HTMLText(Translate("Connection")), coordinate(P.X, 0), coordinate(P.Y, 1),
                               coordinate(P.Z, 2)},
                              {1, 1, 1, 1}, {"left", "right", "right", "right"}),
                  body);
  };
  Lines.Add(HTMLHeader(HTMLText(Name), Level));
  end("Compartment 1", Tank1, Point1);
  end("Compartment 2", Tank2, Point2);
  AddReportLine(AddTableRow({HTMLText(Translate("Friction coefficient k")),
                             HTMLBold(FloatToStrFixed(FrictionCoefficient(), 15, 3))},
                            {1, 3}, {"left", "right"}),
                body);
  AddTable(Lines, "60%", head, body, foot, "", "");
  Lines.Add(HTMLLineBreaks(1));
  if (!Pictures) return;
  std::vector<const TMavaTank*> highlighted;
  for (const TMavaTank* t : {Tank1, Tank2})
    if (t) highlighted.push_back(t);
  // A renderer may answer with null; the image is then skipped, but the page break still follows.
  if (std::unique_ptr<TReportGraphic> picture = TankArrangementRenderer().RenderTankArrangement(PlanHeight(), highlighted))
    HTMLImageCentered(std::move(picture), "tank arrangement", &Lines, *Pictures, -100, 0);
  Lines.Add(HTMLPageBreak());
}
