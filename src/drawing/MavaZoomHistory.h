#pragma once
// The earlier camera states of one viewport, behind the "Zoom previous"
// button. The viewports add a record of their camera before each zoom or pan
// step and clear the history when they are made, when they read their
// settings and when their view changes.
#include <cstdint>
#include <vector>

struct TMavaZoomRecord {
  double Zoom = 1.0;
  double Angle = 0.0;
  double Elevation = 0.0;
  std::int32_t PanX = 0, PanY = 0;
};
static_assert(sizeof(TMavaZoomRecord) == 32);

// What the history needs of its viewport (the OpenGL or the 2D viewport).
class IMavaZoomHistoryViewport {
public:
  virtual ~IMavaZoomHistoryViewport() = default;
  // Whether the viewport turns with angle and elevation: an OpenGL viewport
  // in perspective. A 2D viewport keeps its angles when a record returns.
  virtual bool TurnsWithAngles() const = 0;
  virtual double GetAngle() const = 0;
  virtual double GetElevation() const = 0;
  // Takes back pan and zoom and, with Angles, angle and elevation (placing
  // the camera again on its box); then repaints.
  virtual void RestoreZoomRecord(const TMavaZoomRecord& Record, bool Angles) = 0;
};

class TMavaZoomHistory {
public:
  explicit TMavaZoomHistory(IMavaZoomHistoryViewport* Viewport) : FViewport(Viewport) {}

  void Add(double Zoom, double Angle, double Elevation, std::int32_t PanX, std::int32_t PanY);
  int Count() const { return static_cast<int>(FRecords.size()); }
  // Restores the newest record into the viewport and removes it. Angle and
  // elevation come back only when the viewport turns with them and one of
  // them moved by more than 1e-4 since the record was taken.
  void Previous();
  void Clear() { FRecords.clear(); }
  const std::vector<TMavaZoomRecord>& Records() const { return FRecords; }

private:
  IMavaZoomHistoryViewport* FViewport;
  std::vector<TMavaZoomRecord> FRecords;
};
