#include "drawing/MavaZoomHistory.h"

#include <cmath>

void TMavaZoomHistory::Add(double Zoom, double Angle, double Elevation, std::int32_t PanX, std::int32_t PanY) {
  FRecords.push_back(TMavaZoomRecord{Zoom, Angle, Elevation, PanX, PanY});
}

void TMavaZoomHistory::Previous() {
  if (FRecords.empty() || FViewport == nullptr) return;
  const TMavaZoomRecord record = FRecords.back();
  // Removed first, so that a viewport which records its camera while it
  // restores (a zoom setter pushing history) cannot bring the record back.
  FRecords.pop_back();
  const bool angles = FViewport->TurnsWithAngles() && (std::fabs(FViewport->GetAngle() - record.Angle) > 1e-4 ||
                                                      std::fabs(FViewport->GetElevation() - record.Elevation) > 1e-4);
  FViewport->RestoreZoomRecord(record, angles);
}
