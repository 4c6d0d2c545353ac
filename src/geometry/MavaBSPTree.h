#pragma once
// A binary space partitioning tree of the planes of a mesh's faces, used by
// the Boolean operations of the polygon mesh. Nodes hold planes only (not the
// faces); the front subtree lies on the positive side of a node's plane
// (A x + B y + C z + D > 0), the back subtree on the negative side. A face
// inserted into the tree is split where it spans a node's plane, and every
// part that reaches a missing child makes a new node with the face's plane.
#include <cstdint>
#include <memory>

#include "foundation/MavaBaseUnit.h"

// Where a planar polygon lies against a plane (tolerance 1e-5).
enum TMavaSurfaceClassification : std::uint8_t { ScOnPlane, ScFront, ScBack, ScSpanning };

TMavaSurfaceClassification ClassifyPolygonToPlane(const T3DCoordinate* Points, int Count, const T3DPlane& Plane);

// Splits the polygon by the plane; a point within 1e-5 of it goes to both parts.
void SplitPolygonByPlane(const T3DCoordinate* Points, int Count, const T3DPlane& Plane, TMavaCoordinateArray& Back,
                         TMavaCoordinateArray& Front);

class TMavaBSPNode {
public:
  T3DPlane Plane;  // not normalised: the normal of the face that made the node
  std::unique_ptr<TMavaBSPNode> Front;
  std::unique_ptr<TMavaBSPNode> Back;

  TMavaBSPNode() = default;
  explicit TMavaBSPNode(const T3DPlane& APlane) : Plane(APlane) {}
  // Releases the subtrees without recursion, so deep trees cannot exhaust the stack.
  virtual ~TMavaBSPNode();
  TMavaBSPNode(const TMavaBSPNode&) = delete;
  TMavaBSPNode& operator=(const TMavaBSPNode&) = delete;

  // Destroys both subtrees and zeroes the plane.
  virtual void Clear();
};

class TMavaBSPRootNode : public TMavaBSPNode {
public:
  using TMavaBSPNode::TMavaBSPNode;
  // Inserts a face given by its points and its normal below this root.
  void AddPolygon(const TMavaCoordinateArray& Points, int Count, const T3DCoordinate& Normal);
};
