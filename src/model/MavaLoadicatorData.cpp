/*
 * Keeps, stores, reports and draws the loading-computer section of a model. The constructor has
 * the owner's factories make the views, ports and tabulated hydrostatics, and the later methods
 * use these parts without a null test. Loading and saving walk the same sequence of fields, each
 * gated by the buffer's version, so a change to one needs the same change in the other. Tank
 * numbers that were read wait in TankIds until ResolveTanks turns them into tanks, and saving
 * picks its source by that state. Drawing shows the two views and, for a calculated condition, a
 * water band built by the free functions above it.
 */
#include "model/MavaLoadicatorData.h"
#include "model/MavaPortList.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/MavaFileBuffer.h"
#include "model/MavaLoadicatorView.h"
#include "model/MavaWaveSettings.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"
#include "drawing/MavaOpenGLVertex.h"
#include "drawing/MavaViewportServices.h"

// --- tank-parameter records ---------------------------------------------

void TMavaTankParameterRecord::Init() {
  ParameterFactor = 1.0;
  ParameterValue = 0.0;
  ParameterOption = 0;
}

void TMavaSingleTankRecord::Clear() {
  Items.clear();
  TankOption = 3;
  TankFlag1 = false;
  TankFlag2 = false;
}

bool TMavaSingleTankRecord::AddItem(const TMavaTankParameterRecord& Item) {
  // The limit is tested before the append, so a list of 254 still takes one more and a list of 255
  // is left unchanged.
  if (ItemCount() >= MaxItems) {
    MessageDlg(Translate("A tank holds at most 255 parameters; this one is not added."), mtError, mbOK);
    return false;
  }
  Items.push_back(Item);
  return true;
}

namespace {
// The smallest stored item at a version: index and flag, then the optional
// fields.
std::int64_t TankParameterItemSize(int Version, bool Single) {
  // Floats take 4 bytes in single precision and 8 in double. Version 285 in double precision gives
  // 2 + 8 + 8 + 2 = 20 bytes, version 201 in single precision 2 + 4 = 6, and versions before 201
  // just 2.
  const std::int64_t f = Single ? 4 : 8;
  return 2 + (Version >= 201 ? f : 0) + (Version >= 285 ? f : 0) + (Version >= 209 ? 2 : 0);
}
}  // namespace

void TMavaSingleTankRecord::LoadBinary(TMavaFileBuffer& Buffer, int Version) {
  Clear();
  // This integer is read only to move past it; SaveBinary writes 0 in its place.
  if (Version >= 208) {
    std::int32_t ignored = 0;
    Buffer.LoadInteger(ignored);
  }
  if (Version >= 220) Buffer.LoadBoolean(TankFlag1);
  if (Version >= 223) Buffer.LoadBoolean(TankFlag2);
  std::uint8_t n = 0;
  Buffer.LoadByte(n);
  // The count is checked against the smallest item size before the list is resized. When it is
  // refused, the list stays empty and TankOption keeps the 3 set by Clear.
  if (!Buffer.CheckCount(n, TankParameterItemSize(Version, Buffer.SinglePrecision))) return;
  Items.resize(n);
  for (TMavaTankParameterRecord& item : Items) {
    // Fields that the version does not hold keep these defaults: factor 1, value 0, option 0.
    item.Init();
    Buffer.LoadByte(item.ParameterIndex);
    Buffer.LoadByte(item.ParameterFlag);
    if (Version >= 201) Buffer.LoadFloat(item.ParameterFactor);
    if (Version >= 285) Buffer.LoadFloat(item.ParameterValue);
    if (Version >= 209) {
      Buffer.LoadByte(item.ParameterOption);
      std::uint8_t ignored = 0;
      Buffer.LoadByte(ignored);
    }
  }
  // The option byte follows the items only when there are some. An empty list has no such byte in
  // the file, and reading one would shift everything after it.
  if (n > 0 && Version >= 171) Buffer.LoadByte(TankOption);
}

void TMavaSingleTankRecord::SaveBinary(TMavaFileBuffer& Buffer, int Version) const {
  if (Version >= 208) Buffer.AddInteger(0);
  if (Version >= 220) Buffer.AddBoolean(TankFlag1);
  if (Version >= 223) Buffer.AddBoolean(TankFlag2);
  // The count byte and the loop share this limited n, so the count written matches the items that
  // follow it.
  const std::size_t n = std::min<std::size_t>(Items.size(), 255);
  Buffer.AddByte(static_cast<std::uint8_t>(n));
  for (std::size_t i = 0; i < n; ++i) {
    const TMavaTankParameterRecord& item = Items[i];
    Buffer.AddByte(item.ParameterIndex);
    Buffer.AddByte(item.ParameterFlag);
    if (Version >= 201) Buffer.AddFloat(item.ParameterFactor);
    if (Version >= 285) Buffer.AddFloat(item.ParameterValue);
    if (Version >= 209) {
      Buffer.AddByte(item.ParameterOption);
      Buffer.AddByte(0);
    }
  }
  if (n > 0 && Version >= 171) Buffer.AddByte(TankOption);
}

// --- parts of other subsystems ------------------------------------------

std::unique_ptr<IMavaLoadicatorRecordPart> IMavaLoadicatorOwner::CreateView() {
  return std::make_unique<TMavaLoadicatorView>(this);
}
std::unique_ptr<IMavaLoadicatorRecordPart> IMavaLoadicatorOwner::CreatePortList() {
  return std::make_unique<TMavaPortList>();
}
std::unique_ptr<IMavaLoadicatorRecordPart> IMavaLoadicatorOwner::CreateTabulatedHydrostatics() {
  return CreateImportedTables(nullptr);
}

// --- the loading-computer data ------------------------------------------

namespace {
IMavaLoadicatorOwner& DefaultOwner() {
  static IMavaLoadicatorOwner owner;
  return owner;
}
}  // namespace

TMavaLoadicatorData::TMavaLoadicatorData(IMavaLoadicatorOwner* AOwner, TTavren* Model) : FOwner(AOwner) {
  // Without an owner the shared default one makes the parts, but FOwner itself stays null, and
  // SaveBinary tests it again.
  IMavaLoadicatorOwner& owner = FOwner ? *FOwner : DefaultOwner();
  FirstView = owner.CreateView();
  SecondView = owner.CreateView();
  Ports = owner.CreatePortList();
  // The base factory passes no model to the imported tables, so without an owner they are created
  // directly to hand Model on.
  TabulatedHydrostatics = FOwner ? FOwner->CreateTabulatedHydrostatics() : CreateImportedTables(Model);
  // Must come after the four parts are made, because Clear calls each of them.
  Clear();
}

TMavaLoadicatorData::~TMavaLoadicatorData() = default;

void TMavaLoadicatorData::Clear() {
  FirstView->Clear();
  SecondView->Clear();
  Ports->Clear();
  for (TMavaSingleTankRecord& r : TankParameters) r.Clear();
  TabulatedHydrostatics->Clear();
  DesignNotes.Clear();
  ReservedText.clear();
  CargoPlanes.clear();
  Tanks.clear();
  TavrenUnit::ClearMaxDeckLoads(MaxDeckLoads);
  TankIds.clear();
  // From here on saving writes TankIds back again, as long as Tanks is empty.
  FTanksResolved = false;
}

void TMavaLoadicatorData::RemoveTank(const TTavrenBase* Tank) {
  // Searches from the end and erases one entry: of a tank listed twice, the later entry goes and
  // the earlier one stays.
  for (std::size_t i = Tanks.size(); i-- > 0;) {
    if (Tanks[i] == Tank) {
      Tanks.erase(Tanks.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

// The pointer leads into the vector itself. Sorting may put another plane at that place, and
// loading or clearing invalidates it, so don't keep it across those calls or a save.
TMavaCargoPositioningPlane* TMavaLoadicatorData::CargoPlane(int Index) {
  if (Index < 0 || Index >= NumberOfCargoPlanes()) return nullptr;
  return &CargoPlanes[static_cast<std::size_t>(Index)];
}

void TMavaLoadicatorData::SortCargoPlanes() {
  // Each pass brings the largest remaining D to position i: 1, 3, 2 becomes 3, 1, 2 and then 3, 2,
  // 1. Writing i + 1 < n instead of i < n - 1 keeps an empty list from wrapping the unsigned size.
  const std::size_t n = CargoPlanes.size();
  for (std::size_t i = 0; i + 1 < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j)
      if (CargoPlanes[j].Plane.D > CargoPlanes[i].Plane.D) std::swap(CargoPlanes[i], CargoPlanes[j]);
}

void TMavaLoadicatorData::LoadBinary(TMavaFileBuffer& Buffer) {
  // Everything is emptied first, so each early return below leaves the later fields at their
  // cleared state and not at those of an earlier load.
  Clear();
  TankParameters[0].Clear();
  TankParameters[0].TankOption = 0;  // the first record starts zero-filled
  const int v = Buffer.Version;
  FirstView->LoadBinary(Buffer);
  SecondView->LoadBinary(Buffer);
  if (v < 56) return;
  Ports->LoadBinary(Buffer);
  if (v < 159) return;
  // The number of records grew with the version: version 165 holds one, version 180 two and
  // version 200 three. From 352 on there are none.
  if (v >= 160 && v < 352) {
    TankParameters[0].LoadBinary(Buffer, v);
    if (v > 170) TankParameters[1].LoadBinary(Buffer, v);
    if (v > 190) TankParameters[2].LoadBinary(Buffer, v);
  }
  bool tables = false;
  Buffer.LoadBoolean(tables);
  if (tables) TabulatedHydrostatics->LoadBinary(Buffer);
  if (v > 186) DesignNotes.LoadFromStream(Buffer, v);
  if (v > 221) Buffer.LoadString(ReservedText);
  if (Buffer.ReadError || v < 334) return;

  std::int32_t n = 0;
  Buffer.LoadInteger(n);
  // The smallest stored plane: 4 + 4 * 4 = 20 bytes in single precision, 4 + 4 * 8 = 36 in double.
  const std::int64_t planeSize = 4 + 4 * (Buffer.SinglePrecision ? 4 : 8);
  if (!Buffer.CheckCount(n, planeSize)) return;
  CargoPlanes.resize(static_cast<std::size_t>(n));
  for (TMavaCargoPositioningPlane& p : CargoPlanes) {
    Buffer.LoadString(p.Name);
    Buffer.LoadPlane(p.Plane);
  }
  // Planes read before the error are dropped too, so no partly filled list remains.
  if (Buffer.ReadError) {
    CargoPlanes.clear();
    return;
  }
  SortCargoPlanes();
  if (v < 338) return;

  Buffer.LoadInteger(n);
  if (!Buffer.CheckCount(n, 4)) return;
  Tanks.reserve(static_cast<std::size_t>(n));
  // Only the numbers are kept here. Tanks gets its room but stays empty until ResolveTanks is
  // called with a lookup.
  TankIds.assign(static_cast<std::size_t>(n), -1);
  for (std::int32_t& id : TankIds) Buffer.LoadInteger(id);
  TavrenUnit::LoadMaxDeckLoads(MaxDeckLoads, Buffer, static_cast<std::uint16_t>(v));
}

std::vector<std::int32_t> IMavaLoadicatorOwner::TankNumbers(const std::vector<TTavrenBase*>& Tanks) const {
  std::vector<std::int32_t> Numbers;
  Numbers.reserve(Tanks.size());
  // A nil entry still yields a number, so the result has the length and order of Tanks.
  for (const TTavrenBase* Tank : Tanks) Numbers.push_back(Tank ? TankNumber(Tank) : -1);
  return Numbers;
}

void TMavaLoadicatorData::SaveBinary(TMavaFileBuffer& Buffer) {
  const int v = Buffer.Version;
  FirstView->SaveBinary(Buffer);
  SecondView->SaveBinary(Buffer);
  if (v < 56) return;
  Ports->SaveBinary(Buffer);
  if (v < 159) return;
  if (v >= 160 && v < 352) {
    TankParameters[0].SaveBinary(Buffer, v);
    if (v > 170) TankParameters[1].SaveBinary(Buffer, v);
    if (v > 190) TankParameters[2].SaveBinary(Buffer, v);
  }
  // This flag tells the loader whether table data follows; without data, nothing but the flag is
  // written.
  const bool tables = TabulatedHydrostatics->HasData();
  Buffer.AddBoolean(tables);
  if (tables) TabulatedHydrostatics->SaveBinary(Buffer);
  if (v > 186) DesignNotes.SaveToStream(Buffer, v);
  if (v > 221) Buffer.AddString(ReservedText);
  if (v < 334) return;

  // Sorting changes the member list, which is why saving is not const.
  SortCargoPlanes();
  Buffer.AddInteger(NumberOfCargoPlanes());
  for (const TMavaCargoPositioningPlane& p : CargoPlanes) {
    Buffer.AddString(p.Name);
    Buffer.AddPlane(p.Plane);
  }
  if (v < 338) return;

  // Numbers read but not yet turned into tanks are written back as read, so
  // that a model saved before its tank list resolved them keeps them.
  if (!FTanksResolved && Tanks.empty()) {
    Buffer.AddInteger(static_cast<std::int32_t>(TankIds.size()));
    for (std::int32_t id : TankIds) Buffer.AddInteger(id);
  } else {
    // Also taken when resolved tanks have all been removed: a count of 0 is then written and the
    // numbers once read do not return.
    Buffer.AddInteger(static_cast<std::int32_t>(Tanks.size()));
    // A large model may list most of its tanks: numbered all at once, not
    // by a search of the tank list per tank.
    const std::vector<std::int32_t> Numbers =
        FOwner ? FOwner->TankNumbers(Tanks) : std::vector<std::int32_t>(Tanks.size(), -1);
    // The count is already written, so exactly that many numbers must follow. An owner's override
    // that returns a shorter list is filled up with -1.
    for (std::size_t i = 0; i < Tanks.size(); ++i) Buffer.AddInteger(i < Numbers.size() ? Numbers[i] : -1);
  }
  TavrenUnit::SaveMaxDeckLoads(MaxDeckLoads, Buffer, static_cast<std::uint16_t>(v));
}

// --- report -------------------------------------------------------------

namespace {
std::string EscapeHtml(const std::string& S) {
  std::string r;
  r.reserve(S.size());
  for (std::size_t i = 0; i < S.size(); ++i) {
    const char c = S[i];
    // Control characters (C0 but tab and line breaks, DEL, C1) cannot stand
    // in an HTML document: blanks, as the report writer writes them.
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\t' && c != '\n' && c != '\f' && c != '\r') || u == 0x7F) {
      r += ' ';
      continue;
    }
    // C1 characters are two bytes in UTF-8, 0xC2 and then 0x80 to 0x9F. The mask keeps the top
    // three bits, so C2 85 becomes one blank, while C2 A0 passes unchanged. Skipping the second
    // byte keeps it from being left on its own.
    if (u == 0xC2 && i + 1 < S.size() && (static_cast<unsigned char>(S[i + 1]) & 0xE0) == 0x80) {
      r += ' ';
      ++i;
      continue;
    }
    switch (c) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '"': r += "&quot;"; break;
      case '\'': r += "&#39;"; break;
      default: r += c;
    }
  }
  return r;
}

void ReplaceAll(std::string& S, const std::string& From, const std::string& To) {
  // The search goes on behind the inserted text, so a To that contains From is not replaced again.
  for (std::size_t p = S.find(From); p != std::string::npos; p = S.find(From, p + To.size())) S.replace(p, From.size(), To);
}
}  // namespace

std::string MaxDeckLoadValuesHtml(const std::string& Values) {
  // Escaping comes first, or the "<br>" put in below would itself be escaped. Replacing ", "
  // before "," takes the blank along: "1, 2,3" becomes "1<br>2<br>3".
  std::string r = EscapeHtml(Values);
  ReplaceAll(r, ", ", "<br>");
  ReplaceAll(r, ",", "<br>");
  return r;
}

void TMavaLoadicatorData::Report(std::vector<std::string>& Lines) const {
  // Escaped once for both uses, as the attribute value and as the cell text.
  const std::string title = EscapeHtml(Translate("Loading limitations"));
  Lines.push_back("<center>");
  Lines.push_back("<table width=\"75%\" title=\"" + title + "\">");
  Lines.push_back("<tr class=\"OV_Table_Title\"><td colspan=\"2\">" + title + "</td></tr>");
  for (const TavrenUnit::TMavaMaxDeckLoad& e : MaxDeckLoads)
    Lines.push_back("<tr><td>" + EscapeHtml(e.Text1) + "</td><td>" + MaxDeckLoadValuesHtml(e.Text2) + "</td></tr>");
  Lines.push_back("</table>");
  Lines.push_back("</center>");
  Lines.push_back("<br>");
}

// --- the wave of the water surface ----------------------------------------

int LoadicatorWavePointCount(double X1, double X2, double WaveLength) {
  // A wave without a positive length is no wave (and would divide by zero).
  if (!(WaveLength > 0.0) || !std::isfinite(WaveLength)) return 0;
  // Fifty points per wave length: a range of 200 with a wave length of 50 gives 200 points. The
  // absolute value lets X1 and X2 come in either order.
  const double n = std::fabs(std::nearbyint((X2 - X1) * 50.0 / WaveLength));
  if (!(n >= 100.0)) return 100;  // also a range that is not a number
  // Limited while still a double, because converting a value too large for int is undefined.
  if (n > 500.0) return 500;
  return static_cast<int>(n);
}

TMavaLoadicatorWaterSurface LoadicatorWaterSurface(double X1, double X2, double Bottom, double Y, double Draft,
                                                   const TMavaWaveSettings* Wave) {
  TMavaLoadicatorWaterSurface S;
  S.Y = Y;
  S.Bottom = Bottom;
  // The count is 0 or 100 to 500, so the test below separates wave from no wave, and n - 1 is
  // never zero in the division.
  const int n = Wave ? LoadicatorWavePointCount(X1, X2, Wave->WaveLength) : 0;
  if (n >= 2) {
    S.Wavy = true;
    S.Top.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      // Dividing by n - 1 puts the first point on X1 and the last on X2: 100 points from 0 to 198
      // lie 2 apart.
      const double x = X1 + (X2 - X1) * i / (n - 1);
      S.Top.push_back({x, Y, Draft + Wave->ElevationAt(x)});
    }
  } else {
    S.Top = {{X1, Y, Draft}, {X2, Y, Draft}};
  }
  return S;
}

namespace {

// The model point under a window position, on the plane y = Y (the near
// end of the ray when it runs parallel to that plane).
T3DCoordinate PointUnder(const IMavaOpenGLViewport& Viewport, std::int32_t X, std::int32_t Y, double PlaneY) {
  T3DCoordinate Near{}, Far{};
  Viewport.PickRay(X, Y, Near, Far);
  const double D = Far.Y - Near.Y;
  // A ray this close to parallel has no usable crossing, and dividing by D would give huge or
  // infinite coordinates.
  if (std::fabs(D) < 1e-12) return Near;
  // The share of the way from Near to Far: with Near.Y = -10, Far.Y = 10 and the plane at -5, T is
  // 5 / 20 = 0.25.
  const double T = (PlaneY - Near.Y) / D;
  return {Near.X + (Far.X - Near.X) * T, PlaneY, Near.Z + (Far.Z - Near.Z) * T};
}

}  // namespace

void TMavaLoadicatorData::Draw(IMavaOpenGLViewport& Viewport, const IMavaLoadicatorCondition* Condition) {
  // Lighting is remembered so that it is switched back on at the end only if it was on before.
  const bool Lit = Viewport.GetLighting();
  if (Lit) Viewport.SetLighting(false);
  Viewport.SetPolygonFill(true);
  TMavaTransformationMatrix First, Second;
  IdentityMatrix(First);
  IdentityMatrix(Second);
  // A null condition counts as not calculated: both views are then drawn with identity matrices
  // and without water.
  const bool Calculated = Condition && Condition->Calculated();
  if (Calculated) {
    First = Condition->TrimViewMatrix();
    Second = Condition->HeelViewMatrix(SecondView->LongitudinalPosition());
  }
  const bool Quantities = FirstView->HasQuantities() || SecondView->HasQuantities();
  FirstView->Draw(Viewport, First, 0);
  // The first view always gets 0; the second gets 1 only when neither view holds quantities.
  SecondView->Draw(Viewport, Second, Quantities ? 0 : 1);

  if (Calculated) {
    const TMavaClipBox Box = Viewport.GetClippingBox();
    // The band lies 5 units beyond the box's lowest Y, on the side its normals of -1 in Y point
    // to.
    const double Y = Box.Min.Y - 5.0;
    double X1, X2, Bottom;
    if (Viewport.GetClippingEnabled()) {
      X1 = Box.Min.X;
      X2 = Box.Max.X;
      Bottom = Box.Min.Z;
    } else {
      // Without clipping, the band spans the window: the positions at x = 0 and x = width, both at
      // y = client height, are projected onto the band's plane.
      const T3DCoordinate Left = PointUnder(Viewport, 0, Viewport.ClientHeight(), Y);
      const T3DCoordinate Right = PointUnder(Viewport, Viewport.ClientWidth(), Viewport.ClientHeight(), Y);
      X1 = Left.X;
      X2 = Right.X;
      Bottom = Left.Z;
    }
    const TMavaLoadicatorWaterSurface S =
        LoadicatorWaterSurface(X1, X2, Bottom, Y, Condition->Draft(), Condition->ActiveWave());
    TMavaOpenGLVertices Band;
    Band.reserve(S.Top.size() * 2);
    for (const T3DCoordinate& P : S.Top)
      for (double Z : {S.Bottom, P.Z}) {
        TMavaOpenGLVertex V;
        // Each water line point gives a bottom and then a top vertex, the alternation a triangle
        // strip needs. Two points make four vertices and so two triangles.
        V.SetPosition(P.X, S.Y, Z);
        V.Normal[1] = -1.0f;
        Band.push_back(V);
      }
    Viewport.SetColor(0, 128, 192, 150);
    Viewport.DrawFill(GfTriangleStrip, Band);
    Viewport.SetColor(0, 128, 192, 255);
    Viewport.SetLineWidth(2.1f);
    if (S.Wavy) {
      Viewport.DrawPrimitive(GpLineStrip, S.Top);
    } else {
      // GpLines takes the points in pairs, so these four make two separate lines: the bottom edge
      // and the level water line. Top holds exactly two points in this branch.
      const T3DCoordinate Edges[4] = {{X1, S.Y, S.Bottom}, {X2, S.Y, S.Bottom}, S.Top[0], S.Top[1]};
      Viewport.DrawPrimitive(GpLines, Edges);
    }
  }
  if (Lit) Viewport.SetLighting(true);
}
