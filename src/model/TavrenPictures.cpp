// Services of the model for the viewports, the reports and the exports:
// pictures of the model (preview, report pictures), the drag constraint per
// view and the dragged displacement, boxes around the hull, and the station
// outlines an export writes.
#include <algorithm>
#include <cmath>

#include "geometry/MavaJoinCurves.h"
#include "geometry/MavaSpline.h"
#include "model/TavrenUnit.h"
#include "surface/MavaSubdivisionSurface.h"
#include "drawing/MavaBitmapTools.h"
#include "drawing/MavaOpenGLModelServices.h"

namespace {
IMavaPictureService* GPictureService = nullptr;

bool IsBodyPlanView(TMavaView V) { return V == VFront || V == VAft; }

// Changes display settings for a picture without the settings' side effects
// (the model marked modified, selections dropped, viewports refitted): the
// display has no owner while the guard lives.
class TQuietDisplay {
public:
  explicit TQuietDisplay(TMavaDisplay& D) : FDisplay(D), FOwner(D.Owner()) { D.SetOwner(nullptr); }
  ~TQuietDisplay() { FDisplay.SetOwner(FOwner); }
  TQuietDisplay(const TQuietDisplay&) = delete;
  TQuietDisplay& operator=(const TQuietDisplay&) = delete;

private:
  TMavaDisplay& FDisplay;
  IMavaDisplayOwner* FOwner;
};
}  // namespace

IMavaPictureService* SetPictureService(IMavaPictureService* Service) {
  IMavaPictureService* Old = GPictureService;
  GPictureService = Service;
  return Old;
}

IMavaPictureService* PictureService() { return GPictureService; }

// --- dragging ------------------------------------------------------------------------------

std::uint8_t EffectiveDragConstraint(std::uint8_t Code, TMavaView View) {
  // Rows: the set code 0..7, then "8 and above"; columns: side, body plan, plan.
  static constexpr std::uint8_t Table[9][3] = {
      {3, 2, 4}, {3, 2, 4}, {7, 2, 6}, {3, 7, 5}, {5, 6, 4}, {5, 8, 5}, {8, 6, 6}, {7, 7, 8}, {3, 2, 4},
  };
  int Column;
  switch (View) {
    case VLeft:
    case VRight: Column = 0; break;
    case VFront:
    case VAft: Column = 1; break;
    case VTop:
    case VBottom: Column = 2; break;
    default: return Code;  // the perspective view keeps every movement
  }
  return Table[std::min<int>(Code, 8)][Column];
}

T3DCoordinate DragVector(std::uint8_t Code, const T3DPlane& DragPlane, const IMavaOpenGLModelViewport& Viewport,
                         const T3DCoordinate& Start, bool Mirror, std::int32_t X, std::int32_t Y) {
  const TMavaView View = Viewport.GetView();
  const std::uint8_t Effective = EffectiveDragConstraint(Code, View);
  // The point under the cursor at the depth of the start point.
  auto AtStartDepth = [&]() {
    const T3DCoordinate W = Viewport.Project(Start);
    return Viewport.UnProject(X, Y, W.Z);
  };
  T3DCoordinate Result = Start;
  switch (Effective) {
    case 0: Result = AtStartDepth(); break;
    case 1:
    case 2:
    case 3:
    case 4: {
      T3DCoordinate Near{}, Far{};
      Viewport.PickRay(X, Y, Near, Far);
      Result = IntersectPlaneBetweenPoints(Near, Far, DragPlane);
      break;
    }
    case 5: Result.X = AtStartDepth().X; break;
    case 6: Result.Y = AtStartDepth().Y; break;
    case 7: Result.Z = AtStartDepth().Z; break;
    default: break;
  }
  if (IsBodyPlanView(View) && Mirror) Result.Y = -Result.Y;
  return {Result.X - Start.X, Result.Y - Start.Y, Result.Z - Start.Z};
}

T3DCoordinate TTavren::DragVectorOf(const IMavaOpenGLModelViewport& Viewport, const T3DCoordinate& Start,
                                    bool Mirror, std::int32_t X, std::int32_t Y) const {
  return ::DragVector(DragConstraint, DragPlane, Viewport, Start, Mirror, X, Y);
}

// --- boxes -------------------------------------------------------------------------------------

void TTavren::SurfaceExtents(bool BothSides, T3DCoordinate& Min, T3DCoordinate& Max) {
  if (Surface->NumberOfControlPoints() == 0) {
    Min = Max = {};
    return;
  }
  // The modelled half's box; the mirrored half is added by the rule below.
  const bool Shown = Surface->ShowBothSides;
  Surface->ShowBothSides = false;
  Min = {1e30, 1e30, 1e30};
  Max = {-1e30, -1e30, -1e30};
  Surface->Extents(Min, Max);
  Surface->ShowBothSides = Shown;
  // The surface counts only the layers shown. With every layer of the hull
  // hidden the box would stay inverted (1e30 .. -1e30); the hidden layers
  // are the hull all the same.
  if (Min.X > Max.X)
    for (auto& Layer : Surface->Layers)
      if (Layer->NumberOfItems() > 0) {
        MinMax(Layer->Min, Min, Max);
        MinMax(Layer->Max, Min, Max);
      }
  if (Min.X > Max.X) Min = Max = {};
  if (BothSides) Min.Y = -std::max(std::fabs(Min.Y), std::fabs(Max.Y));
}

void TTavren::HydrostaticLayersExtents(T3DCoordinate& Min, T3DCoordinate& Max) {
  if (!SurfaceIsBuilt()) Surface->Rebuild();
  bool Any = false;
  for (auto& Layer : Surface->Layers) {
    if (!Layer->GetUseInHydrostatics() || Layer->NumberOfItems() == 0) continue;
    if (!Any) {
      Min = Layer->Min;
      Max = Layer->Max;
      Any = true;
    } else {
      MinMax(Layer->Min, Min, Max);
      MinMax(Layer->Max, Min, Max);
    }
  }
  if (!Any) SurfaceExtents(false, Min, Max);
}

// --- station outlines for the exports ----------------------------------------------------------

void TTavren::GetStationCurves(std::vector<std::unique_ptr<TMavaSpline>>& List, bool CloseAtCentreLine) {
  for (auto& Station : Stations) {
    if (!Station->GetBuild()) Station->CreateCurves();
    std::vector<std::unique_ptr<TMavaSpline>> Copies;
    for (std::int32_t i = 0; i < Station->NumberOfItems(); ++i) {
      auto Copy = TMavaSpline::Create();
      Copy->Assign(*Station->Item(i));
      if (Copy->GetNumberOfPoints() > 0 && Copy->Value(0.0).Z > Copy->Value(1.0).Z) Copy->InvertDirection();
      Copies.push_back(std::move(Copy));
    }
    if (Copies.size() >= 2) JoinCurves(0.002, false, Copies);
    for (auto& C : Copies) {
      const std::int32_t n = C->GetNumberOfPoints();
      if (n == 0) continue;
      if (CloseAtCentreLine) {
        const T3DCoordinate Last = C->GetPoint(n - 1);
        if (Last.Y != 0.0) {
          C->Add({Last.X, 0.0, Last.Z});
          C->FSetKnuckle(n - 1, true);
        }
      }
      const std::int32_t m = C->GetNumberOfPoints();
      for (std::int32_t i = 0; i < m; ++i) {
        T3DCoordinate P = C->GetPoint(i);
        if (P.Y >= 0.0) continue;
        P.Y = 0.0;
        C->FSetPoint(i, P);
        C->FSetKnuckle(i, i > 0 && i < m - 1);
      }
      List.push_back(std::move(C));
    }
  }
}

// --- pictures ------------------------------------------------------------------------------------

QImage TTavren::CreatePreviewImage() {
  // The preview shows both sides; the user's choice comes back afterwards.
  const TMavaModelView Kept = Display->ModelView();
  {
    TQuietDisplay Quiet(*Display);
    Display->SetModelView(TMavaModelView::MvBoth);
  }
  QImage Picture;
  if (IMavaPictureService* Service = PictureService()) {
    try {
      if (std::unique_ptr<IMavaPictureViewport> V = Service->CreatePictureViewport()) {
        V->Setup(VPerspective, VmSmooth, MakeColor(251, 253, 255), -70.0, 30.0);
        V->SetHandlers([this](IMavaOpenGLModelViewport& Viewport) { Draw(Viewport); },
                       [this](T3DCoordinate& Min, T3DCoordinate& Max) {
                         // The hull without its control net.
                         const bool Net = Display->ShowControlNet();
                         TQuietDisplay Quiet(*Display);
                         Display->SetShowControlNet(false);
                         Extents(Min, Max, VPerspective);
                         Display->SetShowControlNet(Net);
                       });
        // A picture is rendered on request, not painted: what it draws is
        // brought up to date first.
        PrepareDrawing();
        V->ZoomExtents(true);
        V->SetZoom(0.7);
        // Half the width the original rendered at, same shape: the 640 x 360
        // result is the same and it renders in a fraction of the time.
        Picture = V->Render(1280, 640, 0xFFFFFF);
      }
    } catch (...) {
      Picture = QImage();
    }
    if (Picture.isNull()) Picture = Service->GrabMainWindow();
  }
  if (!Picture.isNull()) {
    TMavaBitmap Bitmap;
    Bitmap.Image = Picture;
    TMavaBitmapTools::ConvertPixelFormat(Bitmap, pf24bit);
    TMavaBitmapTools::ResizePadded(Bitmap, 640, 360, 0xFFFFFF);
    Picture = Bitmap.Image;
  }
  TQuietDisplay Quiet(*Display);
  Display->SetModelView(Kept);
  return Picture;
}

IMavaPictureViewport* TTavren::PreparePictureViewport(IMavaPictureViewport::TRedraw Redraw,
                                                      IMavaPictureViewport::TExtents Extents, double Angle,
                                                      double Elevation, TColor Background) {
  if (!PictureViewport) {
    IMavaPictureService* Service = PictureService();
    if (!Service) return nullptr;
    PictureViewport = Service->CreatePictureViewport();
    if (!PictureViewport) return nullptr;
  }
  PrepareDrawing();
  PictureViewport->Setup(VPerspective, VmSmooth, Background, Angle, Elevation);
  PictureViewport->SetHandlers(std::move(Redraw), std::move(Extents));
  PictureViewport->ZoomExtents(true);
  return PictureViewport.get();
}
