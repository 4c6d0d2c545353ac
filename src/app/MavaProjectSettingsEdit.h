#pragma once
// The project-settings dialog edits a copy: TMavaProjectSettingsValues holds
// every field of the project settings that a user edits, in stored units
// (metres, t/m³). Fill it from the settings, let the dialog change it, apply
// it back through the settings' setters, so that each change has the
// effects its setter gives it (modified flag, invalidated loading
// conditions, flowlines ...). Values equal to the stored ones change nothing.
#include <cstdint>
#include <string>

#include "model/MavaProjectSettings.h"

class TTavren;

inline bool operator==(const TMavaGZScale& A, const TMavaGZScale& B) {
  return A.UserDefined == B.UserDefined && A.MinHeel == B.MinHeel && A.MaxHeel == B.MaxHeel &&
         A.MinGZ == B.MinGZ && A.MaxGZ == B.MaxGZ;
}

struct TMavaProjectSettingsValues {
  // General
  std::string ProjectName, Designer, Comment, CreatedBy;
  std::uint8_t UnitSystem = 0;
  // Main particulars
  double Length = 1.0, Beam = 1.0, Draft = 1.0;
  double AftPerpendicular = 0.0, BasePlaneHeight = 0.0, CenterPlaneY = 0.0;
  bool DefaultMidship = true;
  double UserMidshipLocation = 0.0;
  double WaterDensity = 1.025, AppendageCoefficient = 1.0, MeanShellThickness = 0.0;
  std::uint8_t ShellThicknessMode = 0;
  // Conventions
  TMavaProjectRefPoint LongitudinalReference = TMavaProjectRefPoint::RpAftPP;
  double CustomOrigin = 0.0;
  TMavaProjectTrvRefPoint TransverseReference = TMavaProjectTrvRefPoint::TrPS;
  std::uint8_t TrimConvention = 0;
  // Hydrostatics and display
  std::uint8_t CoefficientsBasis = 0, TrimBalancing = 0, TankNamingMode = 2;
  bool ShadeUnderwater = true;
  std::uint32_t UnderwaterColor = 0;
  bool SimplifyIntersections = false, DisableSurfaceCheck = false, SnapToLine = true;
  // Reports
  std::string ReportHeader, ReportFooter, Notes;
  bool RotateLargeImages = false;
  // Stability graphs
  TMavaGZScale GZScale;
  bool ShowWindSilhouette = true, LimitGraphsToHull = true, CraneMomentsToBase = true;
  // Longitudinal strength
  double ResultInterval = 1.0, MomentOfInertia = 0.0, ElasticModulus = 205000.0;
  std::uint8_t EnvelopeDisplay = 0;
  bool UseReadoutPoints = false, AdjustBoundaries = true, TorsionMoment = false, RadiusOfGyration = false;
  bool operator==(const TMavaProjectSettingsValues&) const = default;
};

TMavaProjectSettingsValues ReadProjectSettings(const TMavaProjectSettings& Settings);
// The midship location the dialog shows: halfway between the
// perpendiculars while the default is ticked, else the user's own.
double ShownMidshipLocation(const TMavaProjectSettingsValues& Values);
// Applies Values. The aft perpendicular is set first and the length through
// SetLength afterwards, so that a moved AP keeps the length. A result
// interval that is not positive becomes 1. Returns whether anything changed.
bool ApplyProjectSettings(TMavaProjectSettings& Settings, const TMavaProjectSettingsValues& Values);

// The project settings' Edit (page index): one undo step around the dialog
// that the model asks for through OnDialogExecute; accepted: the snapshot
// is listed, the model marked modified and redrawn; cancelled: the model is
// put back as it was and the snapshot dropped. Nothing without the event.
// The command object's EditProjectSettings, which model commands call too.
void EditProjectSettings(TTavren& Model, int PageIndex);

// While the main particulars are not set, asks whether to enter them and
// opens the project settings when the user agrees. True when they are set
// afterwards. The command object's CheckMainParticulars.
bool CheckMainParticulars(TTavren& Model);
