// The draught-mark report (TMavaEdit::DraughtMarkTables): the used marks,
// the arrangement picture and the conversion formulas between the moulded
// drafts at the perpendiculars and the drafts read at the marks. The
// formulas are text for the reader of the stability booklet.
//
// The formulas hold for any position of the aft perpendicular: a mark's
// fraction of the trim is (X - AP) / Lpp and the forward draft is carried
// over (FP - AP) / (XF - XA). The trim convention changes how trim is shown,
// never where a mark sits on the trim line, so the mark formulas do not
// depend on it.
#include "hydrostatics/MavaDraughtMarkTables.h"

#include <cmath>
#include <string>
#include <vector>

#include "model/MavaDraftMarkUnit.h"
#include "model/MavaEdit.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"
#include "platform/Translate.h"
#include "reports/MavaReportGraphic.h"
#include "reports/MavaReportWriter.h"

namespace {

// The drawings do not exist yet: the arrangement has no picture.
class TNoArrangementPicture : public IMavaArrangementRenderer {
public:
  std::unique_ptr<TReportGraphic> RenderArrangement(TMava2DDraftMarkArrangement&, bool) override { return nullptr; }
};

IMavaArrangementRenderer* GArrangementRenderer = nullptr;

}  // namespace

IMavaArrangementRenderer* SetArrangementRenderer(IMavaArrangementRenderer* Renderer) {
  IMavaArrangementRenderer* Previous = GArrangementRenderer;
  GArrangementRenderer = Renderer;
  return Previous;
}

IMavaArrangementRenderer& ArrangementRenderer() {
  static TNoArrangementPicture StandIn;
  return GArrangementRenderer ? *GArrangementRenderer : StandIn;
}

void TMavaEdit::DraughtMarkTables(TReportLines& Lines, TReportPictures& Pictures, bool Arrangement,
                                  const std::string& Title, std::int32_t HeaderLevel) {
  TTavren& M = Owner;
  const TMavaProjectSettings& P = *M.ProjectSettings;
  const TMavaProjectUnits& U = *M.ProjectUnits;
  const TMavaProjectUnitParameter& Len = *U.Dimensions();
  const auto L = [&Len](double V) { return Len.FormatValue(V); };
  const auto T = [](const std::string& Name) { return "T" + HTMLSubscript(HTMLText(Name)); };
  const auto Term = [&Len](double V) -> std::string {
    if (std::fabs(V) < 1e-5) return {};
    return V > 0 ? " + " + Len.FormatValue(V, 1) : " - " + Len.FormatValue(-V, 1);
  };
  const auto FormulaRow = [&Lines](const std::string& Label, const std::string& Formula) {
    Lines.Add("<tr><td>" + Label + "</td><td>" + Formula + "</td></tr>");
  };
  const std::string DraftAP = HTMLText(Translate("Draft AP")), DraftFP = HTMLText(Translate("Draft FP"));

  TMava2DDraftMarkArrangement& A = *M.DraftMarkArrangement;
  A.Option1 = false;
  A.Option2 = false;
  A.Invalidate();

  if (!Title.empty()) Lines.Add(HTMLHeader(HTMLText(Title), HeaderLevel));
  Lines.Add("<center>");
  {
    const std::vector<std::int32_t> Spans(4, 1);
    const std::vector<std::string> Aligns = {"left", "right", "right", "right"};
    TReportRows Head, Body, Foot;
    AddReportLine(AddTableRow({HTMLText(Translate("Draft mark")), HTMLText(Translate("Location")),
                               HTMLText(Translate("H keel a.b.")), HTMLText(Translate("Keel plate thickness"))},
                              Spans, Aligns),
                  Head);
    const std::string Unit = Len.GetUnitSymbolHTML();
    AddReportLine(AddTableRowWithClass({"", Unit, Unit, Unit}, Spans, Aligns, "OV_Table_Units"), Head);
    for (std::int32_t i = 0; i < P.NumberOfDraughtMarks(); ++i) {
      const TMavaDraughtMark& K = *P.DraughtMark(i);
      if (!K.Use) continue;
      AddReportLine(AddTableRow({HTMLText(K.Name), U.FormatX(K.X), L(K.KeelHeight), Len.FormatValue(K.KeelPlateThickness, 1)},
                                Spans, Aligns),
                    Body);
    }
    Lines.Add(HTMLLineBreaks(2));
    AddTable(Lines, "70%", Head, Body, Foot, "", "");
    Lines.Add(HTMLLineBreaks(2));
  }
  // No picture (the stand-in, or a drawing with nothing to show): the
  // tables go on without it.
  if (std::unique_ptr<TReportGraphic> Picture = ArrangementRenderer().RenderArrangement(A, Arrangement))
    HTMLImageCentered(std::move(Picture), "tank arrangement", &Lines, Pictures, -95, 0);
  Lines.Add("</center>");
  Lines.Add(HTMLLineBreaks(2));

  const double AP = P.AftPerpendicular, FP = P.ForwardPerpendicular, Lpp = P.LengthBetweenPerpendiculars();
  Lines.Add(HTMLText(Translate("Conversion from moulded drafts at perpendiculars to draft at marks:")));
  Lines.Add(HTMLLineBreaks(2));
  Lines.Add("<center>");
  Lines.Add("<table border=\"0\">");
  for (std::int32_t i = 0; i < P.NumberOfDraughtMarks(); ++i) {
    const TMavaDraughtMark& K = *P.DraughtMark(i);
    if (!K.Use) continue;
    FormulaRow(T(K.Name), "= " + DraftAP + " + (" + DraftFP + " - " + DraftAP + ") * (" + L(K.X - AP) + "/" + L(Lpp) +
                              ")" + Term(K.KeelPlateThickness - K.KeelHeight));
  }
  Lines.Add("</table>");

  const TMavaProjectSettings::TSelectedMarks Marks = P.SelectDraughtMarks();
  if (Marks.Aft && Marks.Forward) {
    const TMavaDraughtMark& Aft = *Marks.Aft;
    const TMavaDraughtMark& Fwd = *Marks.Forward;
    Lines.Add(HTMLLineBreaks(2));
    Lines.Add(HTMLText(Translate("Conversion from draft at marks to moulded drafts:")));
    Lines.Add(HTMLLineBreaks(2));
    Lines.Add("<table border=\"0\">");
    const std::string TA = T(Aft.Name + "_abb"), TF = T(Fwd.Name + "_abb");
    const std::string Span = L(Fwd.X - Aft.X);
    FormulaRow(TA, "= " + T(Aft.Name) + Term(Aft.KeelHeight - Aft.KeelPlateThickness));
    FormulaRow(TF, "= " + T(Fwd.Name) + Term(Fwd.KeelHeight - Fwd.KeelPlateThickness));
    FormulaRow(DraftAP, "= " + TA + " - (" + TF + " - " + TA + ") * (" + L(Aft.X - AP) + " / " + Span + ")");
    FormulaRow(DraftFP, "= " + DraftAP + " + (" + TF + " - " + TA + ") * (" + L(FP - AP) + " / " + Span + ")");
    FormulaRow(HTMLText(Translate("Mean draft")), "= (" + DraftAP + " + " + DraftFP + ") / 2");
    FormulaRow(HTMLText(Translate("Trim")),
               P.TrimConvention == 1 ? "= " + DraftAP + " - " + DraftFP : "= " + DraftFP + " - " + DraftAP);
    Lines.Add("</table>");
  }
  Lines.Add("</center>");
  Lines.Add(HTMLLineBreaks(1));
}

void TMavaEdit::ShowDraughtMarkTables() {
  TReportLines Lines;
  TReportPictures Pictures;
  const std::string Title = Translate("Draught marks");
  DraughtMarkTables(Lines, Pictures, false, Title, 1);
  ShowReport(Lines, Title, Pictures);
}
