// The box compartment's part of the tank's property report: after the
// compartment's own table a "Geometry" table that tells what the box is cut
// from and lists its boundary expressions, numbers in the project's units.
#include <string>
#include <vector>

#include "foundation/FasterList.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"
#include "platform/Translate.h"
#include "reports/MavaReportWriter.h"
#include "surface/MavaSubdivisionLayer.h"
#include "surface/MavaSubdivisionSurface.h"
#include "tanks/MavaBoxCompartment.h"
#include "tanks/MavaTankParts.h"

namespace {

// Chooses which of the project's X, Y or Z formats a boundary number is printed in; text that is
// not a number ignores it.
enum class TAxis { X, Y, Z };

// A number through the project's units; any other text ("SHELL", a plane's
// name, a frame) as it stands.
std::string BoxValueText(const TTavren* M, const std::string& Expression, TAxis Axis) {
  double v = 0.0;
  const TMavaProjectUnits* units = M ? M->ProjectUnits.get() : nullptr;
  // IsNumber also fills v, so the switch below runs only with a parsed value. Without a model or
  // its project units even a number is printed exactly as it was typed.
  if (!units || !MavaBoxExpressions::IsNumber(Expression, v)) return HTMLText(Expression);
  switch (Axis) {
    case TAxis::X: return HTMLText(units->FormatX(v));
    case TAxis::Y: return HTMLText(units->FormatY(v));
    default: return HTMLText(units->FormatZ(v));
  }
}

std::string BoldLabel(const char* Text) { return HTMLBold(HTMLText(Translate(Text))); }

}  // namespace

void TMavaTankBoxCompartment::PropertyReport(TReportPictures& Pictures, IMavaPictureViewport* Viewport,
                                             TReportLines& Lines) {
  // The base class writes its table to Lines first. The rows gathered below reach Lines only
  // through AddTable at the end, so the geometry table follows it.
  TMavaTankCompartment::PropertyReport(Pictures, Viewport, Lines);
  TTavren* M = Model();
  TReportRows rows;
  const auto row = [&rows](const std::vector<std::string>& Cells, const std::vector<std::int32_t>& Spans,
                           const std::vector<std::string>& Alignments) {
    AddReportLine(AddTableRow(Cells, Spans, Alignments), rows);
  };
  const auto value = [M](const std::string& Expression, TAxis Axis) { return BoxValueText(M, Expression, Axis); };

  row({HTMLText(Translate("Geometry")), HTMLText(ExternalTank ? ExternalTank->Name : Translate("Hull"))}, {1, 1},
      {"left", "right", "right"});
  // Layers are listed only for a box cut from the hull itself, either because a boundary refers to
  // it or because the body is trimmed by it. A box with an external tank, or one that the hull
  // does not touch, gets a blank row instead.
  if (!ExternalTank && (IsBoundedByHull() || TrimByHull)) {
    TFasterList<TMavaSubdivisionLayer> used;
    CollectLayers(used);
    // Without a surface the count is -1, which no list length can equal, so "All" is never printed
    // on the strength of a missing hull.
    const std::int32_t hullLayers = M && M->Surface ? M->Surface->NumberOfLayers() : -1;
    // Only the counts are compared: with 5 layers in the hull, 5 used print "All", while 4 used
    // are listed by name, one to a row.
    if (used.Count() == hullLayers) {
      row({HTMLText(Translate("Layers used")), HTMLText("All")}, {1, 1}, {"left", "right"});
    } else {
      for (std::int32_t i = 0; i < used.Count(); ++i) {
        const std::string name = used.Items(i)->GetName();
        if (name.empty()) continue;
        if (i == 0)
          row({HTMLText(Translate("Layers used")), HTMLText(name)}, {1, 1}, {});
        else
          row({"", HTMLText(name), ""}, {1, 1, 3}, {});
      }
    }
  } else {
    row({""}, {2}, {});
  }

  // A simple box has one value per face, so six expressions describe it, each side, bottom and top
  // being read from a single aft corner.
  if (Kind == MavaTanks::KindSimpleBox) {
    row({"", BoldLabel("Aft"), value(AftBoundary, TAxis::X), BoldLabel("Forward"), value(ForwardBoundary, TAxis::X)},
        {}, {"right"});
    row({"", BoldLabel("Inside"), value(AftBottomInsideY, TAxis::Y), BoldLabel("Outside"),
         value(AftBottomOutsideY, TAxis::Y)},
        {}, {"right"});
    row({"", BoldLabel("Bottom"), value(AftBottomInsideZ, TAxis::Z), BoldLabel("Top"), value(AftTopInsideZ, TAxis::Z)},
        {}, {"right"});
  } else {
    // The spans 1, 2 and 2 make five columns: the label, then a breadth and height pair under each
    // end, matching the corner rows below.
    row({"", BoldLabel("Aft boundary"), BoldLabel("Forward boundary")}, {1, 2, 2}, {"right"});
    row({"", value(AftBoundary, TAxis::X), value(ForwardBoundary, TAxis::X)}, {1, 2, 2}, {"right"});
    row({"", BoldLabel("Breadth"), BoldLabel("Height"), BoldLabel("Breadth"), BoldLabel("Height")}, {}, {"right"});
    // Holds pointers to the compartment's own strings, not copies, so a TCorner is valid only
    // while those members live.
    struct TCorner {
      const char* Label;
      const std::string *AftY, *AftZ, *ForwardY, *ForwardZ;
    };
    const TCorner corners[4] = {
        {"Bottom inside", &AftBottomInsideY, &AftBottomInsideZ, &ForwardBottomInsideY, &ForwardBottomInsideZ},
        {"Bottom outside", &AftBottomOutsideY, &AftBottomOutsideZ, &ForwardBottomOutsideY, &ForwardBottomOutsideZ},
        {"Top inside", &AftTopInsideY, &AftTopInsideZ, &ForwardTopInsideY, &ForwardTopInsideZ},
        {"Top outside", &AftTopOutsideY, &AftTopOutsideZ, &ForwardTopOutsideY, &ForwardTopOutsideZ}};
    for (const TCorner& c : corners)
      row({BoldLabel(c.Label), value(*c.AftY, TAxis::Y), value(*c.AftZ, TAxis::Z), value(*c.ForwardY, TAxis::Y),
           value(*c.ForwardZ, TAxis::Z)},
          {}, {"left", "right", "right", "right", "right"});
  }
  // The rows make a table of their own after the compartment's, so that the
  // page stays valid HTML.
  AddTable(Lines, "", {}, rows, {}, "", "");
}
