// The hull surface's file section: round trips in every gated version,
// repairs and refusals on reading, and the one-byte face count.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "support/HullFixtures.h"
#include "support/RecordingDialogs.h"
#include "support/SubdivisionNetChecker.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

std::unique_ptr<TMavaSubdivisionSurface> NewSurface() { return TMavaSubdivisionSurface::Create(); }

// A net with every kind of record: two layers, creases, a locked and a
// selected point, a selected edge and face, a curve, a triangle.
std::unique_ptr<TMavaSubdivisionSurface> SampleHull() {
  auto s = NewSurface();
  TMavaSubdivisionLayer* hull = s->GetLayer(0);
  hull->SetName("Hull");
  TMavaSubdivisionLayer* deck = s->AddNewLayer();
  deck->SetName("Deck");
  deck->SetSymmetric(false);
  auto g = AddQuadGrid(*s, 3, 2, 0.5, 0, 0, [](double x, double y) { return 0.25 * x + 0.5 * y; }, hull);
  AddFaceAt(*s, {{2, 0, 0}, {2.5, 0, 0.25}, {2, 0.5, 0.75}}, deck);
  s->SetBoundaryCreases(1, 1);
  s->ControlEdgeExists(g[5], g[6])->SetCrease(true);
  g[3]->SetLocked(true);
  g[7]->SetSelected(true);
  s->GetControlEdge(4)->SetSelected(true);
  s->GetControlFace(2)->SetSelected(true);
  auto* c = new TMavaSubdivisionControlCurve(s.get());
  for (int i : {4, 5, 6}) c->AddControlPoint(g[i]);
  s->AddControlCurve(c);
  s->ControlEdgeExists(g[4], g[5])->Curve = c;
  s->ControlEdgeExists(g[5], g[6])->Curve = c;
  c->SetSelected(true);
  s->SetActiveLayer(hull);
  return s;
}

std::vector<std::uint8_t> Save(TMavaSubdivisionSurface& S, std::uint16_t Version) {
  TMavaFileBuffer b;
  b.Version = Version;
  b.SinglePrecision = Version < Fv500;
  S.SaveBinary(b);
  return std::vector<std::uint8_t>(b.GetBytes(), b.GetBytes() + b.Size());
}

std::unique_ptr<TMavaSubdivisionSurface> Load(const std::vector<std::uint8_t>& Bytes, std::uint16_t Version,
                                              TMavaFileBuffer* Out = nullptr) {
  TMavaFileBuffer local;
  TMavaFileBuffer& b = Out ? *Out : local;
  b.Version = Version;
  b.SinglePrecision = Version < Fv500;
  if (!Bytes.empty()) b.AddData(Bytes.data(), (std::int64_t)Bytes.size());
  b.Rewind();
  auto s = NewSurface();
  s->LoadBinary(b);
  return s;
}

// Index of an element in a list by pointer, for comparing two nets.
template <class List, class T>
int Pos(const List& L, const T* Item) {
  return L.IndexOf(Item);
}

void ExpectSameNet(const TMavaSubdivisionSurface& A, const TMavaSubdivisionSurface& B, bool Curves, bool Locks) {
  ASSERT_EQ(A.NumberOfLayers(), B.NumberOfLayers());
  for (int i = 0; i < A.NumberOfLayers(); ++i) {
    EXPECT_EQ(A.Layers[i]->GetName(), B.Layers[i]->GetName());
    EXPECT_EQ(A.Layers[i]->LayerID, B.Layers[i]->LayerID);
    EXPECT_EQ(A.Layers[i]->GetSymmetric(), B.Layers[i]->GetSymmetric());
  }
  ASSERT_EQ(A.NumberOfControlPoints(), B.NumberOfControlPoints());
  for (int i = 0; i < A.NumberOfControlPoints(); ++i) {
    const TMavaSubdivisionControlPoint* p = A.GetControlPoint(i);
    const TMavaSubdivisionControlPoint* q = B.GetControlPoint(i);
    EXPECT_EQ(p->Coordinate.X, q->Coordinate.X);
    EXPECT_EQ(p->Coordinate.Y, q->Coordinate.Y);
    EXPECT_EQ(p->Coordinate.Z, q->Coordinate.Z);
    EXPECT_EQ(p->VertexType, q->VertexType);
    EXPECT_EQ(p->GetSelected(), q->GetSelected());
    EXPECT_EQ(p->Locked && Locks, q->Locked);
  }
  ASSERT_EQ(A.NumberOfControlEdges(), B.NumberOfControlEdges());
  for (int i = 0; i < A.NumberOfControlEdges(); ++i) {
    const TMavaSubdivisionControlEdge* e = A.GetControlEdge(i);
    const TMavaSubdivisionControlEdge* f = B.GetControlEdge(i);
    EXPECT_EQ(e->StartPoint->GetIndex(), f->StartPoint->GetIndex());
    EXPECT_EQ(e->EndPoint->GetIndex(), f->EndPoint->GetIndex());
    EXPECT_EQ(e->Crease, f->Crease);
    EXPECT_EQ(e->GetSelected(), f->GetSelected());
    EXPECT_EQ(e->Curve != nullptr && Curves, f->Curve != nullptr);
  }
  ASSERT_EQ(A.NumberOfControlFaces(), B.NumberOfControlFaces());
  for (int i = 0; i < A.NumberOfControlFaces(); ++i) {
    const TMavaSubdivisionControlFace* f = A.GetControlFace(i);
    const TMavaSubdivisionControlFace* g = B.GetControlFace(i);
    ASSERT_EQ(f->NumberOfPoints(), g->NumberOfPoints());
    for (int k = 0; k < f->NumberOfPoints(); ++k) EXPECT_EQ(f->GetPoint(k)->GetIndex(), g->GetPoint(k)->GetIndex());
    EXPECT_EQ(f->Layer->GetLayerIndex(), g->Layer->GetLayerIndex());
    EXPECT_EQ(f->GetSelected(), g->GetSelected());
  }
  ASSERT_EQ(Curves ? A.NumberOfControlCurves() : 0, B.NumberOfControlCurves());
  for (int i = 0; i < B.NumberOfControlCurves(); ++i) {
    ASSERT_EQ(A.GetControlCurve(i)->NumberOfControlPoints(), B.GetControlCurve(i)->NumberOfControlPoints());
    for (int k = 0; k < A.GetControlCurve(i)->NumberOfControlPoints(); ++k)
      EXPECT_EQ(A.GetControlCurve(i)->GetControlPoint(k)->GetIndex(), B.GetControlCurve(i)->GetControlPoint(k)->GetIndex());
    EXPECT_EQ(A.GetControlCurve(i)->GetSelected(), B.GetControlCurve(i)->GetSelected());
  }
  EXPECT_EQ(A.ActiveLayer->GetLayerIndex(), B.ActiveLayer->GetLayerIndex());
}

}  // namespace

// A placed copy of a layer is no part of the model: a hull saved while one
// exists reads back as the hull without it, with no loose points or edges.
TEST(HullFile, PlacedCopiesAreNotSaved) {
  auto s = SampleHull();
  TMavaSubdivisionLayer* placed = s->AddNewLayer();
  const auto without = Save(*s, fv1710);
  s->GetLayer(1)->CopyTransformed(*placed, {0, 0, 0}, {5, 0, 0}, {0, 0, 30});
  s->GetLayer(0)->CopyTransformed(*placed, {0, 0, 0}, {0, 5, 0}, {0, 0, 0});
  EXPECT_GT(s->PlacedFaces.Count(), 0);
  EXPECT_EQ(Save(*s, fv1710), without);  // byte for byte
  auto back = Load(Save(*s, fv1710), fv1710);
  auto reference = Load(without, fv1710);
  EXPECT_EQ(back->NumberOfControlPoints(), reference->NumberOfControlPoints());
  EXPECT_EQ(back->NumberOfControlEdges(), reference->NumberOfControlEdges());
  EXPECT_EQ(back->NumberOfControlFaces(), reference->NumberOfControlFaces());
  EXPECT_EQ(back->NumberOfLayers(), 3);
  EXPECT_EQ(back->GetLayer(2)->NumberOfItems(), 0);
  EXPECT_EQ(NetProblems(*back, {.CreasedBoundaries = true}), "");
  ExpectSameNet(*back, *reference, true, true);
}

TEST(HullFile, RoundTripsInEveryGatedVersion) {
  TDialogRecorder rec;
  struct Case {
    std::uint16_t Version;
    bool Curves, Locks;
  };
  const Case cases[] = {{fv1710, true, true}, {Fv500, true, true},  {Fv456, true, true}, {Fv299, true, true},
                        {Fv260, true, true},  {Fv198, true, true}, {Fv195, true, false}, {Fv191, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(VersionToString(c.Version, true));
    auto original = SampleHull();
    const auto bytes = Save(*original, c.Version);
    TMavaFileBuffer buffer;
    auto loaded = Load(bytes, c.Version, &buffer);
    EXPECT_FALSE(buffer.ReadError);
    EXPECT_EQ(buffer.Position(), buffer.Size());
    EXPECT_TRUE(loaded->NetChecked);
    EXPECT_FALSE(loaded->GetBuild());
    ExpectSameNet(*original, *loaded, c.Curves, c.Locks);
    EXPECT_EQ(NetProblems(*loaded), "");
    // Saving what was read gives the same bytes.
    EXPECT_EQ(Save(*loaded, c.Version), bytes);
  }
  EXPECT_EQ(rec.Count(), 0u);
}

TEST(HullFile, RecordLayoutOfTheGatedFields) {
  // One layer-less point, one edge, one face: sizes show which fields are there.
  auto s = NewSurface();
  AddFaceAt(*s, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  auto sectionSize = [&](std::uint16_t v) { return (std::int64_t)Save(*s, v).size(); };
  const std::int64_t layer = [&] {
    TMavaFileBuffer b;
    b.Version = fv1710;
    s->GetLayer(0)->SaveBinary(b);
    return b.Size();
  }();
  // Current: layers, active index, 3 points of 24 + 1 + 1 + 1, 3 edges of 10,
  // curve count, one face: 1 + 3 * 4 + 4 + 1.
  EXPECT_EQ(sectionSize(fv1710), 4 + layer + 4 + 4 + 3 * 27 + 4 + 3 * 10 + 4 + 4 + 18);
  // Before 2.99 the vertex type and the face's point count take four bytes
  // each (and before 5.00 coordinates are singles).
  TMavaFileBuffer b260;
  b260.Version = Fv260;
  b260.SinglePrecision = true;
  s->GetLayer(0)->SaveBinary(b260);
  EXPECT_EQ(sectionSize(Fv260), 4 + b260.Size() + 4 + 4 + 3 * 18 + 4 + 3 * 10 + 4 + 4 + 21);
  // Before 1.98 no locked flag, before 1.95 no curve count.
  TMavaFileBuffer b191;
  b191.Version = Fv191;
  b191.SinglePrecision = true;
  s->GetLayer(0)->SaveBinary(b191);
  EXPECT_EQ(sectionSize(Fv191), 4 + b191.Size() + 4 + 4 + 3 * 17 + 4 + 3 * 10 + 4 + 21);
}

TEST(HullFile, IndexesThatNameNothingAndTheActiveLayer) {
  TDialogRecorder rec;
  // Two layers, active index -1; points; an edge from -1; faces in layer -1 and 7.
  TMavaFileBuffer b;
  b.Version = fv1710;
  auto s = NewSurface();
  s->AddNewLayer()->SetName("Second");
  b.AddInteger(2);
  s->GetLayer(0)->SaveBinary(b);
  s->GetLayer(1)->SaveBinary(b);
  b.AddInteger(-1);
  b.AddInteger(4);
  for (T3DCoordinate p : {T3DCoordinate{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}) {
    b.AddCoordinate(p);
    b.AddByte(SvCorner);
    b.AddBoolean(false);
    b.AddBoolean(false);
  }
  const std::int32_t edges[][2] = {{-1, 1}, {1, 2}, {2, 3}, {3, 0}, {2, 0}, {2, 2}, {0, 9}, {1, 0}};
  b.AddInteger(8);
  for (const auto& e : edges) {
    b.AddInteger(e[0]);
    b.AddInteger(e[1]);
    b.AddBoolean(true);
    b.AddBoolean(false);
  }
  b.AddInteger(0);  // curves
  b.AddInteger(3);
  const std::int32_t faces[][4] = {{0, 1, 2, -1}, {0, 2, 3, 7}, {0, 0, 1, 0}};  // three indexes, then the layer
  for (const auto& f : faces) {
    b.AddByte(3);
    for (int k = 0; k < 3; ++k) b.AddInteger(f[k]);
    b.AddInteger(f[3]);
    b.AddBoolean(false);
  }
  b.Rewind();
  auto t = NewSurface();
  t->LoadBinary(b);
  EXPECT_FALSE(b.ReadError);
  EXPECT_EQ(rec.Count(), 0u);  // no message for the active layer -1
  ASSERT_EQ(t->NumberOfLayers(), 2);
  EXPECT_EQ(t->ActiveLayer, t->GetLayer(1));
  // -1 named point 0; the edge to itself, to a missing point and the second 0-1 edge are left out.
  ASSERT_EQ(t->NumberOfControlEdges(), 5);
  EXPECT_EQ(t->GetControlEdge(0)->StartPoint, t->GetControlPoint(0));
  // Both faces in layer 0; the face with a repeated point has too few points and is left out.
  ASSERT_EQ(t->NumberOfControlFaces(), 2);
  EXPECT_EQ(t->GetControlFace(0)->Layer, t->GetLayer(0));
  EXPECT_EQ(t->GetControlFace(1)->Layer, t->GetLayer(0));
  EXPECT_EQ(NetProblems(*t), "");
}

TEST(HullFile, MissingFaceSidesAreRepairedWithOneReport) {
  TDialogRecorder rec;
  TMavaFileBuffer b;
  b.Version = fv1710;
  b.AddInteger(0);  // keep the cleared surface's layer
  b.AddInteger(0);
  b.AddInteger(5);
  for (T3DCoordinate p : {T3DCoordinate{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}}) {
    b.AddCoordinate(p);
    b.AddByte(SvRegular);
    b.AddBoolean(false);
    b.AddBoolean(false);
  }
  b.AddInteger(0);  // no edges at all
  b.AddInteger(0);
  b.AddInteger(2);
  for (const auto& f : std::vector<std::vector<std::int32_t>>{{0, 1, 2, 3}, {1, 4, 2}}) {
    b.AddByte((std::uint8_t)f.size());
    for (std::int32_t i : f) b.AddInteger(i);
    b.AddInteger(0);
    b.AddBoolean(false);
  }
  b.Rewind();
  auto s = NewSurface();
  s->LoadBinary(b);
  ASSERT_EQ(rec.Count(), 1u);
  EXPECT_EQ(rec.Messages()[0].Text, "Could not find edge!");
  EXPECT_EQ(s->NumberOfControlEdges(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(s->GetControlEdge(i)->Crease);
  EXPECT_EQ(s->ControlEdgeExists(s->GetControlPoint(1), s->GetControlPoint(2))->NumberOfFaces(), 2);
  EXPECT_EQ(NetProblems(*s), "");
}

TEST(HullFile, DamagedSectionsReadWithoutCrashOrHugeAllocation) {
  const auto bytes = Save(*SampleHull(), fv1710);
  // Every truncation.
  for (std::size_t n = 0; n < bytes.size(); n += 7) {
    TDialogRecorder rec;
    TMavaFileBuffer b;
    auto s = Load(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + n), fv1710, &b);
    EXPECT_TRUE(b.ReadError) << n;
    EXPECT_EQ(NetProblems(*s), "") << n;
    s->Rebuild();
  }
  // Counts near the 32-bit limit are refused before anything is allocated.
  for (std::size_t at : {std::size_t(0), std::size_t(4) + 0}) {
    TDialogRecorder rec;
    auto bad = bytes;
    const std::int32_t huge = 0x7fffffff;
    std::memcpy(bad.data() + at, &huge, 4);
    TMavaFileBuffer b;
    auto s = Load(bad, fv1710, &b);
    EXPECT_TRUE(b.ReadError);
  }
  // Random damage.
  std::mt19937 rng(3);
  for (int round = 0; round < 200; ++round) {
    TDialogRecorder rec;
    auto bad = bytes;
    for (int k = 0; k < 6; ++k) bad[rng() % bad.size()] = (std::uint8_t)rng();
    auto s = Load(bad, fv1710);
    EXPECT_EQ(NetProblems(*s), "") << round;
    s->SetSubdivisionLevel(2);
    s->Rebuild();
  }
}

TEST(HullFile, FacesOfMoreThan255PointsOnlyBeforeTheByteCount) {
  TDialogRecorder rec;
  auto s = NewSurface();
  // Made point by point: the editing operations refuse such a face.
  std::vector<TMavaSubdivisionControlPoint*> ring;
  for (int i = 0; i < 300; ++i)
    ring.push_back(s->AddControlPoint({std::cos(2 * M_PI * i / 300), std::sin(2 * M_PI * i / 300), 0.0}, false));
  auto* face = new TMavaSubdivisionControlFace(s.get());
  for (auto* p : ring) face->AddPoint(p);
  s->ControlFaces.Add(face);
  s->GetLayer(0)->AddControlFace(face);
  for (int i = 0; i < 300; ++i) s->AddControlEdge(ring[i], ring[(i + 1) % 300])->AddFace(face);

  TMavaFileBuffer b;
  b.Version = fv1710;
  EXPECT_THROW(s->SaveBinary(b), EMavaSaveError);
  EXPECT_EQ(b.Size(), 0);  // nothing written
  b.Version = Fv299;
  EXPECT_THROW(s->SaveBinary(b), EMavaSaveError);
  // Before 2.99 the count is four bytes wide.
  const auto bytes = Save(*s, Fv260);
  auto loaded = Load(bytes, Fv260);
  ASSERT_EQ(loaded->NumberOfControlFaces(), 1);
  EXPECT_EQ(loaded->GetControlFace(0)->NumberOfPoints(), 300);
  EXPECT_EQ(rec.Count(), 0u);
}
