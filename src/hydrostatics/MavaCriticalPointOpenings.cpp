/*
 * Gives critical points the form in which the flooding calculation reads them.
 * CriticalPointOpening makes or refreshes a point's record, and both the used-point sets and the
 * collector go through it. A record keeps its address between requests, so sets can find it by
 * pointer, and a refresh shows in every set that holds it.
 */
#include "hydrostatics/MavaCriticalPointOpenings.h"

#include <algorithm>

#include "model/MavaCriticalPoint.h"
#include "model/TavrenUnit.h"

namespace {

struct TPointOpening final : TMavaPointAttachment, TMavaOpeningPoint {};

// Null for a null tank as well as for one that is no flooding space.
IMavaFloodingSpace* SpaceOf(IMavaLinkedTank* Tank) { return dynamic_cast<IMavaFloodingSpace*>(Tank); }

}  // namespace

const TMavaOpeningPoint* CriticalPointOpening(TMavaCriticalPoint& Point) {
  auto* Record = dynamic_cast<TPointOpening*>(Point.Attachment.get());
  // An empty attachment, or one of another type, is replaced by a new record.
  if (!Record) {
    auto Made = std::make_unique<TPointOpening>();
    Record = Made.get();
    Point.Attachment = std::move(Made);
  }
  Record->Key = static_cast<std::int64_t>(Point.Serial);
  Record->Kind = Point.PointType();
  Record->Position = Point.Location;
  Record->Symmetric = Point.Symmetric;
  Record->BothWays = Point.Protected;
  Record->FirstSpace = SpaceOf(Point.Compartment1());
  Record->SecondSpace = SpaceOf(Point.Compartment2());
  Record->Point = &Point;
  return Record;
}

bool AddCriticalPoint(TUsedCriticalPoints& Set, TMavaCriticalPoint& Point) {
  return Set.Add(CriticalPointOpening(Point));
}

std::vector<const TMavaOpeningPoint*> TMavaModelCriticalPoints::CollectTypes(TTavren& Model,
                                                                             TMavaCriticalPointType Kind) {
  std::vector<const TMavaOpeningPoint*> Result;
  // The bound is checked before Kind is used as a shift count; kind 3 becomes the set with bit
  // value 8.
  if (!Model.CriticalPoints || Kind >= CriticalPointTypeCount) return Result;
  for (TMavaCriticalPoint* P : Model.CriticalPoints->CollectTypes(static_cast<TMavaCriticalPointTypeSet>(1u << Kind), true))
    Result.push_back(CriticalPointOpening(*P));
  std::sort(Result.begin(), Result.end(),
            [](const TMavaOpeningPoint* A, const TMavaOpeningPoint* B) { return A->Key < B->Key; });
  return Result;
}
