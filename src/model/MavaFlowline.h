#pragma once
// TMavaFlowline: the path water takes along the underwater hull. It keeps
// the user's pick (a line of sight through a hull point) and the line traced
// from there over the wetted faces in the direction of the flow, from the
// bow towards the stern, until it leaves the wetted surface. The trace is
// derived data: the model's Rebuild and a change of draught drop it, and
// the next drawing traces it again.
#include <cstdint>
#include <memory>

#include "foundation/MavaBaseUnit.h"
#include "model/TavrenBase.h"

class TMavaSpline;

class TMavaFlowline : public TTavrenBase {
  friend class TTavrenBase;

public:
  // The trace ends after this many steps across triangles, whatever the hull.
  static constexpr int MaxSteps = 5001;

  ~TMavaFlowline() override;

  // --- overrides, in slot order
  TColor GetColor() override;
  TTavrenObjectList* GetSelectionList() override;
  TTavrenObjectList* GetOwnerList() override;
  void Clear() override;
  void DistanceToCursor(std::int32_t X, std::int32_t Y, IMavaOpenGLViewport& Viewport, T3DCoordinate& Point,
                        double& Distance) override;
  double DistanceToCursorDepth(std::int32_t X, std::int32_t Y, IMavaOpenGLViewport& Viewport, T3DCoordinate& Point,
                               double& Depth) override;
  void Draw(IMavaOpenGLViewport& Viewport) override;
  void LoadBinary(TMavaFileBuffer& Source) override;
  void SaveBinary(TMavaFileBuffer& Destination) override;

  // Traces the line over the current hull at the project's draught.
  void Rebuild();
  void SetBuild(bool Value);
  bool GetBuild() const noexcept { return Build; }
  // Whether the display settings show flowlines.
  bool IsVisible();

  T3DCoordinate StartPoint{};
  T3DCoordinate SecondPoint{};
  std::unique_ptr<TMavaSpline> Curve;

protected:
  explicit TMavaFlowline(TTavrenOwner* AOwner);

private:
  bool Build = false;
};
