/*
 * Copies the project settings into a plain value set and writes an edited set back. Reading is a
 * field-by-field copy that flips one flag; applying calls setters for some fields and Put for
 * those it assigns directly, and brings selector values into range on the way. Put gathers its
 * changes in one flag, so the model is marked once at the end. A field added to the value set has
 * to appear in both the read and the apply function, because the change test compares two reads.
 * The last two functions only forward to the model's command object.
 */
#include "app/MavaProjectSettingsEdit.h"

#include "model/MavaEdit.h"
#include "model/TavrenUnit.h"

TMavaProjectSettingsValues ReadProjectSettings(const TMavaProjectSettings& S) {
  TMavaProjectSettingsValues V;
  V.ProjectName = S.ProjectName(), V.Designer = S.Designer(), V.Comment = S.Comment(), V.CreatedBy = S.CreatedBy();
  V.UnitSystem = S.UnitSystem;
  V.Length = S.LengthBetweenPerpendiculars(), V.Beam = S.Beam(), V.Draft = S.Draft();
  V.AftPerpendicular = S.AftPerpendicular, V.BasePlaneHeight = S.BasePlaneHeight, V.CenterPlaneY = S.CenterPlaneY;
  V.DefaultMidship = S.DefaultMidship(), V.UserMidshipLocation = S.UserMidshipLocation();
  V.WaterDensity = S.WaterDensity(), V.AppendageCoefficient = S.AppendageCoefficient();
  V.MeanShellThickness = S.MeanShellThickness(), V.ShellThicknessMode = S.ShellThicknessMode;
  V.LongitudinalReference = S.LongitudinalReference, V.CustomOrigin = S.CustomOrigin;
  V.TransverseReference = S.TransverseReference, V.TrimConvention = S.TrimConvention;
  V.CoefficientsBasis = S.CoefficientsBasis(), V.TrimBalancing = S.TrimBalancing();
  V.TankNamingMode = S.TankNamingMode;
  V.ShadeUnderwater = S.ShadeUnderwater(), V.UnderwaterColor = S.UnderwaterColor();
  V.SimplifyIntersections = S.SimplifyIntersections, V.DisableSurfaceCheck = S.DisableSurfaceCheck();
  V.SnapToLine = S.SnapToLine();
  V.ReportHeader = S.ReportHeader, V.ReportFooter = S.ReportFooter, V.Notes = S.Notes;
  V.RotateLargeImages = S.RotateLargeImages;
  V.GZScale = S.GZScale;
  // The stored flag says hide and the value set's says show, so it is negated here and negated
  // back in ApplyProjectSettings; change one only together with the other.
  V.ShowWindSilhouette = !S.HideWindSilhouette, V.LimitGraphsToHull = S.LimitGraphsToHull;
  V.CraneMomentsToBase = S.CraneMomentsToBase;
  V.ResultInterval = S.ResultInterval, V.MomentOfInertia = S.MomentOfInertia, V.ElasticModulus = S.ElasticModulus;
  V.EnvelopeDisplay = S.EnvelopeDisplay, V.UseReadoutPoints = S.UseReadoutPoints;
  V.AdjustBoundaries = S.AdjustBoundaries, V.TorsionMoment = S.TorsionMoment;
  V.RadiusOfGyration = S.RadiusOfGyration;
  return V;
}

namespace {

// Direct fields: store and note the change.
template <class T>
void Put(T& Field, const T& Value, bool& Changed) {
  // An equal value leaves Changed as it was, so one flag can be passed through a whole run of
  // calls and ends true if any of them stored something.
  if (Field == Value) return;
  Field = Value;
  Changed = true;
}


}  // namespace

// With the aft perpendicular at 2 and a length of 100 the default gives 2 + 100 / 2 = 52; without
// the default the user's value is returned as it is.
double ShownMidshipLocation(const TMavaProjectSettingsValues& V) {
  return V.DefaultMidship ? V.AftPerpendicular + V.Length / 2.0 : V.UserMidshipLocation;
}

bool ApplyProjectSettings(TMavaProjectSettings& S, const TMavaProjectSettingsValues& V) {
  // The setters mark the model modified themselves; the direct fields are
  // collected here and marked once at the end.
  bool Direct = false;
  // Taken before the first setter runs, since the result compares the settings as they were with
  // what they hold afterwards, not with what was asked for.
  const TMavaProjectSettingsValues Before = ReadProjectSettings(S);

  S.SetProjectName(V.ProjectName), S.SetDesigner(V.Designer), S.SetComment(V.Comment);
  S.SetCreatedBy(V.CreatedBy);
  // Units other than 0 and 1 are stored as 0. The conditional yields an int, so the cast back is
  // needed for Put to deduce one type from both arguments.
  Put(S.UnitSystem, std::uint8_t(V.UnitSystem <= 1 ? V.UnitSystem : 0), Direct);
  // AP first, then the length with the previous value: a moved AP keeps
  // the length; then the length typed.
  const double PreviousLength = S.LengthBetweenPerpendiculars();
  if (S.AftPerpendicular != V.AftPerpendicular) {
    S.AftPerpendicular = V.AftPerpendicular;
    S.SetLength(PreviousLength);
    Direct = true;
  }
  S.SetLength(V.Length);
  S.SetBeam(V.Beam), S.SetDraft(V.Draft);
  Put(S.BasePlaneHeight, V.BasePlaneHeight, Direct);
  Put(S.CenterPlaneY, V.CenterPlaneY, Direct);
  S.SetDefaultMidship(V.DefaultMidship);
  S.SetMidshipLocation(V.UserMidshipLocation);
  S.SetWaterDensity(V.WaterDensity), S.SetAppendageCoefficient(V.AppendageCoefficient);
  S.SetShellThickness(V.MeanShellThickness);
  Put(S.ShellThicknessMode, V.ShellThicknessMode, Direct);
  Put(S.LongitudinalReference, V.LongitudinalReference, Direct);
  Put(S.CustomOrigin, V.CustomOrigin, Direct);
  Put(S.TransverseReference, V.TransverseReference, Direct);
  Put(S.TrimConvention, V.TrimConvention, Direct);
  S.SetCoefficientsBasis(V.CoefficientsBasis), S.SetTrimBalancing(V.TrimBalancing);
  // 6 and above fall back to 2, which is also the value set's default.
  Put(S.TankNamingMode, std::uint8_t(V.TankNamingMode <= 5 ? V.TankNamingMode : 2), Direct);
  S.SetShadeUnderwater(V.ShadeUnderwater), S.SetUnderwaterColor(V.UnderwaterColor);
  Put(S.SimplifyIntersections, V.SimplifyIntersections, Direct);
  S.SetDisableSurfaceCheck(V.DisableSurfaceCheck), S.SetSnapToLine(V.SnapToLine);
  Put(S.ReportHeader, V.ReportHeader, Direct), Put(S.ReportFooter, V.ReportFooter, Direct);
  Put(S.Notes, V.Notes, Direct), Put(S.RotateLargeImages, V.RotateLargeImages, Direct);
  if (!(S.GZScale == V.GZScale)) S.GZScale = V.GZScale, Direct = true;
  Put(S.HideWindSilhouette, !V.ShowWindSilhouette, Direct);
  Put(S.LimitGraphsToHull, V.LimitGraphsToHull, Direct);
  Put(S.CraneMomentsToBase, V.CraneMomentsToBase, Direct);
  // NaN is not positive either.
  Put(S.ResultInterval, V.ResultInterval > 0.0 ? V.ResultInterval : 1.0, Direct);
  Put(S.MomentOfInertia, V.MomentOfInertia, Direct), Put(S.ElasticModulus, V.ElasticModulus, Direct);
  Put(S.EnvelopeDisplay, std::uint8_t(V.EnvelopeDisplay <= 2 ? V.EnvelopeDisplay : 0), Direct);
  Put(S.UseReadoutPoints, V.UseReadoutPoints, Direct), Put(S.AdjustBoundaries, V.AdjustBoundaries, Direct);
  Put(S.TorsionMoment, V.TorsionMoment, Direct), Put(S.RadiusOfGyration, V.RadiusOfGyration, Direct);
  // Owner may be null, and then there is no model to mark.
  if (Direct && S.Owner()) S.Owner()->MarkModified();
  return !(ReadProjectSettings(S) == Before);
}

void EditProjectSettings(TTavren& Model, int PageIndex) { Model.Edit->EditProjectSettings(PageIndex); }

bool CheckMainParticulars(TTavren& Model) { return Model.Edit->CheckMainParticulars(); }
