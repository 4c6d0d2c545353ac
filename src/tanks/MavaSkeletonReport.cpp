/*
 * Turns a ship's skeleton into HTML report tables and its frame table into graph series. For the
 * report, one helper runs once per plane kind: it collects, filters and sorts the planes, builds
 * the rows in memory and only then appends to the shared line list, so the order of the calls is
 * the order of the sections. The frame ruler is independent of that path: it works in model
 * positions and converts each coordinate just before handing it to the graph.
 */
#include "tanks/MavaSkeletonReport.h"

#include <algorithm>
#include <cctype>

#include "model/MavaSkeleton.h"
#include "model/TavrenUnit.h"
#include "platform/Translate.h"
#include "reports/MavaGraph.h"
#include "reports/MavaReportWriter.h"

namespace {

std::string UpperAscii(std::string Text) {
  // The cast to unsigned char is needed because std::toupper is undefined for negative values,
  // which a plain char can hold for non-ASCII bytes.
  for (char& c : Text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return Text;
}

// Relies on the caller having checked that the ship and its project units exist, since both are
// dereferenced here without a test.
void SkeletonSection(TMavaSkeleton& Skeleton, std::uint8_t Kind, const std::string& Caption, TReportLines& Lines,
                     std::int32_t Level) {
  std::vector<TMavaSkeletonPlane*> Planes;
  Skeleton.PlanesOfType(Kind, Planes);
  Planes.erase(std::remove_if(Planes.begin(), Planes.end(),
                              [](TMavaSkeletonPlane* P) { return P->CompartmentCount() == 0; }),
               Planes.end());
  if (Planes.empty()) return;
  // Names that differ only in case compare equal, and the stable sort leaves them in the order the
  // skeleton delivered them.
  std::stable_sort(Planes.begin(), Planes.end(), [](TMavaSkeletonPlane* A, TMavaSkeletonPlane* B) {
    return UpperAscii(A->Name) < UpperAscii(B->Name);
  });
  TTavren* M = Skeleton.OwnerShip();
  const TMavaProjectUnits& U = *M->ProjectUnits;
  const std::string Length = HTMLText(U.Dimensions()->GetUnitName());
  const bool Sloped = Kind == MavaSkeletonKinds::SlopedPlane;
  TReportRows Head, Body, Foot;
  if (Sloped) {
    std::vector<std::string> Titles = {Translate("Description")};
    for (const char* T : {"X1", "Y1", "Z1", "X2", "Y2", "Z2", "X3", "Y3", "Z3"}) Titles.push_back(T);
    Titles.push_back(Translate("Used"));
    // Eleven columns: the name, three points of three coordinates, and the use count. The first
    // and last carry no length, so their unit cells are blanked.
    std::vector<std::string> Units(11, Length);
    Units.front().clear();
    Units.back().clear();
    std::vector<std::string> Align(11, "right");
    Align.front() = "left";
    AddReportLine(AddTableRowWithClass(Titles, std::vector<std::int32_t>(11, 1), Align, "OV_Table_Title"), Head);
    AddReportLine(AddTableRowWithClass(Units, std::vector<std::int32_t>(11, 1), Align, "OV_Table_Units"), Head);
    for (TMavaSkeletonPlane* P : Planes) {
      std::vector<std::string> Row = {HTMLText(P->Name)};
      // Three cells per point, so a row matches the eleven column spans and alignments only when
      // the plane holds exactly three points.
      for (const T3DCoordinate& Q : P->Points) {
        Row.push_back(U.FormatX(Q.X));
        Row.push_back(U.FormatY(Q.Y));
        Row.push_back(U.FormatZ(Q.Z));
      }
      Row.push_back(std::to_string(P->CompartmentCount()));
      AddReportLine(AddTableRow(Row, std::vector<std::int32_t>(11, 1), Align), Body);
    }
  } else {
    const std::vector<std::string> Align = {"left", "right", "right"};
    AddReportLine(AddTableRowWithClass({Translate("Description"), Translate("Distance"), Translate("Used")}, {1, 1, 1},
                                       Align, "OV_Table_Title"),
                  Head);
    AddReportLine(AddTableRowWithClass({"", Length, ""}, {1, 1, 1}, Align, "OV_Table_Units"), Head);
    for (TMavaSkeletonPlane* P : Planes) {
      // For a plane A*x + B*y + C*z + D = 0 with a unit normal along a positive axis, the position
      // on that axis is -D: x - 12.5 = 0 has D = -12.5 and prints 12.5.
      const double d = -P->GetPlane().D;
      const std::string Distance = Kind == MavaSkeletonKinds::Deck                   ? U.FormatZ(d)
                                   : Kind == MavaSkeletonKinds::LongitudinalBulkhead ? U.FormatY(d)
                                                                                     : U.FormatX(d);
      AddReportLine(AddTableRow({HTMLText(P->Name), Distance, std::to_string(P->CompartmentCount())}, {1, 1, 1}, Align),
                    Body);
    }
  }
  Lines.Add(HTMLHeader(Caption, Level));
  Lines.Add("<center>");
  AddTable(Lines, Sloped ? "75%" : "60%", Head, Body, Foot, "", "");
  Lines.Add("</center>");
  Lines.Add(HTMLPageBreak());
}

}  // namespace

void SkeletonReport(TMavaSkeleton& Skeleton, TReportLines& Lines, const std::string& Title, std::int32_t Level) {
  if (!Skeleton.OwnerShip() || !Skeleton.OwnerShip()->ProjectUnits) return;
  std::int32_t SectionLevel = Level;
  // With Level 2 and a title, the title is a level 2 header and the sections are level 3; without
  // one the sections take level 2 themselves.
  if (!Title.empty()) {
    Lines.Add(HTMLHeader(HTMLText(Title), Level));
    ++SectionLevel;
  }
  SkeletonSection(Skeleton, MavaSkeletonKinds::TransverseBulkhead, Translate("Transverse bulkheads"), Lines, SectionLevel);
  SkeletonSection(Skeleton, MavaSkeletonKinds::LongitudinalBulkhead, Translate("Longitudinal bulkheads"), Lines, SectionLevel);
  SkeletonSection(Skeleton, MavaSkeletonKinds::Deck, Translate("Decks"), Lines, SectionLevel);
  SkeletonSection(Skeleton, MavaSkeletonKinds::SlopedPlane, Translate("Sloped planes"), Lines, SectionLevel);
}

void DrawFrameTableInGraph(const TMavaFrameTable& Table, double XFrom, double XTo, TMavaGraph& Graph) {
  if (Table.Count() == 0) return;
  TTavren* M = Table.Model();
  // Without a model or project units the raw model value is plotted.
  auto X = [&](double V) {
    return M && M->ProjectUnits ? M->ProjectUnits->Dimensions()->ToDisplay(M->ConvertX(V)) : V;
  };
  auto Z = [&](double V) {
    return M && M->ProjectUnits ? M->ProjectUnits->Dimensions()->ToDisplay(M->ConvertZ(V)) : V;
  };
  const double t = Table.MinSpacing();
  const double z0 = Table.BaseHeight();
  // Takes unconverted model positions and converts them itself, so passing converted values would
  // convert them twice. Each segment is its own series, which keeps neighbouring ticks from being
  // joined.
  auto Line = [&](double X1, double Z1, double X2, double Z2) {
    TMavaGraphSeries* S = TMavaGraphSeries::Create(Graph);
    S->Kind = SkPolyline;
    S->Color = clBlack;
    S->Width = 1;
    S->AddPoint(X(X1), Z(Z1));
    S->AddPoint(X(X2), Z(Z2));
  };
  Line(XFrom, z0, XTo, z0);
  for (const TMavaFrameTick& Tick : Table.RulerTicks(XFrom, XTo)) {
    // With a base height of 0 and a spacing of 0.6, a major tick ends at -0.6 and a minor one at
    // -0.3; the label sits at -0.6 and its unlabelled second point at -1.2.
    Line(Tick.Position, z0, Tick.Position, z0 - (Tick.Major ? t : 0.5 * t));
    if (!Tick.Major) continue;
    TMavaGraphSeries* Label = TMavaGraphSeries::Create(Graph);
    Label->Kind = SkLabels;
    Label->Color = clBlack;
    Label->AddLabeledPoint(X(Tick.Position), Z(z0 - t), std::to_string(Tick.Frame), false);
    Label->AddPoint(X(Tick.Position), Z(z0 - 2.0 * t));
  }
}
