// The position passes of a refinement, replayed from the flat record. Every
// expression below is written exactly as in the refinement of the element
// objects (MavaSubdivisionRefine.cpp) and evaluated in the same order, so
// that both give the same bits; change one only together with the other.
#include "surface/MavaSubdivisionReplay.h"

#include "surface/MavaSubdivisionRules.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace subdivision;

// Recomputes refined positions from the control points, using only flat index arrays. A step turns
// the current level into split points (copies, edge midpoints, face means) and averages those into
// the next level; an optional limit pass then gives the final Coordinates. RunAll does this for
// every point and leaves its split and averaged levels behind. RunChanged overwrites, in those
// same arrays, just the entries that a moved control point reaches, found through reverse lists
// that MakeIndex builds once. A local run therefore needs an earlier full one, and both paths must
// add in the same order.
void TSubdivisionReplay::Run() {
  Local = false;
  Changed.clear();
  if (RunChanged()) {
    Local = true;
  } else {
    // Changed stays empty here, so with Local false an empty list means that all points were
    // computed, not that none were.
    RunAll();
  }
  // Taken only after the run, because RunChanged finds the moved points by comparing Control with
  // this copy.
  LastControl_ = Control;
}

void TSubdivisionReplay::RunAll() {
  std::vector<T3DCoordinate>& Acc = Accumulators;
  // Sized before the loop because cur points into Level_ from one step to the next; growing the
  // array inside the loop would invalidate it.
  Split_.resize(Steps.size());
  Level_.resize(Steps.size());
  const std::vector<T3DCoordinate>* cur = &Control;
  for (std::size_t si = 0; si < Steps.size(); ++si) {
    const TReplayStep& s = Steps[si];
    const std::vector<T3DCoordinate>& Cur = *cur;
    // New indices run copies, edge points, face points: with v = 8, e = 12, f = 6 the edge points
    // start at 8, the face points at 20, and n is 26.
    const std::int32_t v = s.VertexCount, e = s.EdgeCount(), f = s.FaceCount(), n = v + e + f;
    std::vector<T3DCoordinate>& split = Split_[si];
    split.resize(n);
    // The split: vertex copies, edge points, face points.
    for (std::int32_t i = 0; i < v; ++i) split[i] = Cur[i];
    for (std::int32_t j = 0; j < e; ++j) split[v + j] = MidPoint(Cur[s.EdgeEnds[2 * j]], Cur[s.EdgeEnds[2 * j + 1]]);
    for (std::int32_t k = 0; k < f; ++k) {
      T3DCoordinate c{};
      // With FaceStarts 0, 4, 7, face 1 has b = 4 and m = 3, so its three corners are summed and
      // scaled by 1/3. A face without corners skips the scaling, which would divide by zero.
      const std::int32_t b = s.FaceStarts[k], m = s.FaceStarts[k + 1] - b;
      for (std::int32_t q = 0; q < m; ++q) AddCoordinate(c, Cur[s.FaceCorners[b + q]]);
      if (m > 0) c = ScalePoint(1.0 / m, c);
      split[v + e + k] = c;
    }
    // Each new face's weighted mean, added to its points as it is made.
    Acc.assign(n, T3DCoordinate{});
    const std::size_t faces = s.NewFaceStarts.size() - 1;
    for (std::size_t k = 0; k < faces; ++k) {
      const std::int32_t* pts = s.NewFaceCorners.data() + s.NewFaceStarts[k];
      const std::int32_t m = s.NewFaceStarts[k + 1] - s.NewFaceStarts[k];
      const T3DCoordinate share = FaceShare(pts, m, [&split](std::int32_t p) -> const T3DCoordinate& { return split[p]; });
      for (std::int32_t q = 0; q < m; ++q) AddShare(Acc[pts[q]], share);
    }
    // Crease points read their neighbours' positions before anything moves.
    for (std::size_t k = 0; k < s.Creases.size(); ++k) {
      const std::int32_t p = s.Creases[k];
      const T3DCoordinate& c = split[p];
      // Either branch replaces the face shares gathered in Acc[p] above, so a crease point takes
      // nothing from its faces.
      if (s.CreaseKeep[k]) {
        Acc[p] = c;
        continue;
      }
      T3DCoordinate sum{};
      for (std::int32_t q = s.CreaseStarts[k]; q < s.CreaseStarts[k + 1]; ++q) AddCoordinate(sum, split[s.CreaseNeighbours[q]]);
      Acc[p] = CreasePoint(c, sum);
    }
    std::vector<T3DCoordinate>& next = Level_[si];
    // Copied rather than averaged in place: a later local run reads neighbours from the split
    // points and writes the averaged ones, so both sets must survive. Points with the Keep rule
    // simply retain this copy.
    next = split;
    for (std::int32_t i = 0; i < n; ++i) {
      const TReplayPointRule r = s.Rules[i];
      T3DCoordinate& c = next[i];
      if (r.Rule == TReplayRule::Crease) {
        c = Acc[i];
        continue;
      }
      if (r.Rule == TReplayRule::Keep) continue;
      c = AveragedPoint(c, Acc[i], r.Faces, r.Triangles);
    }
    cur = &next;
  }
  std::vector<T3DCoordinate>& Cur = Coordinates;
  // A copy, since the limit pass below writes into Coordinates while Level_ must go on holding the
  // averaged positions that a local run starts its own limit pass from.
  Cur = *cur;
  const std::size_t n = Cur.size();
  Acc.assign(n, T3DCoordinate{});
  if (!Limit || Steps.empty()) return;
  // The limit pass: each face adds 4 N1 + N2 to each of its points.
  const TReplayStep& last = Steps.back();
  const std::size_t faces = last.NewFaceStarts.size() - 1;
  for (std::size_t k = 0; k < faces; ++k) {
    const std::int32_t* pts = last.NewFaceCorners.data() + last.NewFaceStarts[k];
    const std::int32_t m = last.NewFaceStarts[k + 1] - last.NewFaceStarts[k];
    AddLimitShares(
        pts, m, [&Cur](std::int32_t p) -> const T3DCoordinate& { return Cur[p]; },
        [&Acc](std::int32_t p) -> T3DCoordinate& { return Acc[p]; });
  }
  for (std::size_t k = 0; k < LimitCreases.size(); ++k) {
    const std::int32_t p = LimitCreases[k], ia = LimitCreaseEnds[2 * k], ib = LimitCreaseEnds[2 * k + 1];
    const T3DCoordinate& c = Cur[p];
    // A negative end marks a missing crease neighbour; the point then stays at its averaged
    // position.
    if (ia < 0 || ib < 0) {
      Acc[p] = c;
      continue;
    }
    Acc[p] = LimitOfCrease(c, Cur[ia], Cur[ib]);
  }
  // Moving points starts only now, when all sums and crease results are in Acc; overwriting Cur
  // any earlier would feed limit positions into a neighbour's result. Afterwards Acc equals Cur at
  // the Keep and regular points too.
  for (std::size_t i = 0; i < n; ++i) {
    const TReplayPointRule r = LimitRules[i];
    T3DCoordinate& c = Cur[i];
    if (r.Rule == TReplayRule::Crease) {
      c = Acc[i];
      continue;
    }
    if (r.Rule == TReplayRule::Keep) {
      Acc[i] = c;
      continue;
    }
    c = LimitOfRegular(c, Acc[i], r.Faces);
    Acc[i] = c;
  }
}

namespace {

// Lists by owner from (owner, item) pairs given in order: Start gets
// Owners + 1 entries, Items the items of owner i at [Start[i], Start[i + 1]),
// in the order they were given.
template <class Each>
void ListsByOwner(std::int32_t Owners, std::vector<std::int32_t>& Start, std::vector<std::int32_t>& Items, Each&& ForEachPair) {
  // A counting sort. For three owners and the pairs (2,a), (0,b), (2,c) the counts make Start 0,
  // 1, 0, 2, the running sum makes it 0, 1, 1, 3, and Items becomes b, a, c. Owner 1 gets an empty
  // range. ForEachPair is called twice and must give the same pairs both times.
  Start.assign(std::size_t(Owners) + 1, 0);
  ForEachPair([&Start](std::int32_t Owner, std::int32_t) { ++Start[Owner + 1]; });
  for (std::int32_t i = 0; i < Owners; ++i) Start[i + 1] += Start[i];
  Items.resize(Start[Owners]);
  // A moving write position per owner, kept apart so that Start itself still holds the range
  // beginnings.
  std::vector<std::int32_t> at(Start.begin(), Start.end() - 1);
  ForEachPair([&](std::int32_t Owner, std::int32_t Item) { Items[at[Owner]++] = Item; });
}

}  // namespace

void TSubdivisionReplay::MakeIndex() {
  Index_.assign(Steps.size(), TIndex{});
  std::size_t largest = Control.size();
  for (std::size_t si = 0; si < Steps.size(); ++si) {
    const TReplayStep& s = Steps[si];
    TIndex& x = Index_[si];
    const std::int32_t v = s.VertexCount, n = s.PointCount();
    largest = std::max(largest, std::size_t(n));
    ListsByOwner(v, x.EdgeStart, x.Edges, [&s](auto&& Put) {
      for (std::int32_t j = 0; j < s.EdgeCount(); ++j) {
        Put(s.EdgeEnds[2 * j], j);
        // An edge whose two ends are the same point is listed once for it.
        if (s.EdgeEnds[2 * j + 1] != s.EdgeEnds[2 * j]) Put(s.EdgeEnds[2 * j + 1], j);
      }
    });
    ListsByOwner(v, x.FaceStart, x.Faces, [&s](auto&& Put) {
      for (std::int32_t k = 0; k < s.FaceCount(); ++k)
        for (std::int32_t q = s.FaceStarts[k]; q < s.FaceStarts[k + 1]; ++q) Put(s.FaceCorners[q], k);
    });
    // Stores the place of the corner, not just its face, because the limit pass needs to know
    // where in the face the point sits. Places are put in ascending order, so a point's corners
    // come in face order and its shares are added as in the full pass.
    ListsByOwner(n, x.CornerStart, x.Corners, [&s](auto&& Put) {
      for (std::int32_t q = 0; q < (std::int32_t)s.NewFaceCorners.size(); ++q) Put(s.NewFaceCorners[q], q);
    });
    x.CornerFace.resize(s.NewFaceCorners.size());
    for (std::size_t f = 0; f + 1 < s.NewFaceStarts.size(); ++f)
      for (std::int32_t q = s.NewFaceStarts[f]; q < s.NewFaceStarts[f + 1]; ++q) x.CornerFace[q] = (std::int32_t)f;
    ListsByOwner(n, x.ReaderStart, x.Readers, [&s](auto&& Put) {
      for (std::int32_t k = 0; k < (std::int32_t)s.Creases.size(); ++k)
        for (std::int32_t q = s.CreaseStarts[k]; q < s.CreaseStarts[k + 1]; ++q) Put(s.CreaseNeighbours[q], k);
    });
    // -1 stands for a point that has no entry in Creases.
    x.CreaseSlot.assign(n, -1);
    for (std::int32_t k = 0; k < (std::int32_t)s.Creases.size(); ++k) x.CreaseSlot[s.Creases[k]] = k;
  }
  if (!Steps.empty()) {
    const std::int32_t n = Steps.back().PointCount();
    // Readers are slots in LimitCreases, listed under the end points they read; missing ends (-1)
    // have no owner and are left out.
    ListsByOwner(n, LimitReaderStart_, LimitReaders_, [this](auto&& Put) {
      for (std::int32_t k = 0; k < (std::int32_t)LimitCreases.size(); ++k)
        for (int end = 0; end < 2; ++end)
          if (LimitCreaseEnds[2 * k + end] >= 0) Put(LimitCreaseEnds[2 * k + end], k);
    });
    LimitSlot_.assign(n, -1);
    for (std::int32_t k = 0; k < (std::int32_t)LimitCreases.size(); ++k) LimitSlot_[LimitCreases[k]] = k;
  }
  // One stamp array serves the passes of all steps, so it must cover the largest level, the
  // control points included.
  Stamp_.assign(largest, 0);
  Pass_ = 0;
  // The lists are not rebuilt after this, so the index arrays in Steps and the limit creases have
  // to stay as they are from here on.
  Indexed_ = true;
}

bool TSubdivisionReplay::RunChanged() {
  // All the returns of false come before anything in Split_, Level_ or Coordinates is written, so
  // RunAll can take over at that point.
  if (Steps.empty() || LastControl_.size() != Control.size() || Split_.size() != Steps.size() ||
      Coordinates.size() != PointCount())
    return false;
  Dirty_.clear();
  // Compares bytes, not values: a change from 0.0 to -0.0 counts as a move, which equality of
  // doubles would miss.
  for (std::size_t i = 0; i < Control.size(); ++i)
    if (std::memcmp(&Control[i], &LastControl_[i], sizeof(T3DCoordinate)) != 0) Dirty_.push_back((std::int32_t)i);
  // Beyond a quarter of the net, the bookkeeping costs more than it spares.
  if (4 * Dirty_.size() > Control.size()) return false;
  if (!Indexed_) MakeIndex();
  // Each pass marks the points it has listed with a new stamp.
  auto newPass = [this] {
    // When the counter wraps to 0, old stamps could match new pass numbers, so they are cleared
    // and counting restarts at 1, as 0 means never listed.
    if (++Pass_ == 0) {
      std::fill(Stamp_.begin(), Stamp_.end(), 0u);
      Pass_ = 1;
    }
    Next_.clear();
  };
  auto add = [this](std::int32_t p) {
    if (Stamp_[p] != Pass_) {
      Stamp_[p] = Pass_;
      Next_.push_back(p);
    }
  };
  // A point and every point of the new faces around it.
  auto addWithFaces = [&add](const TReplayStep& S, const TIndex& X, std::int32_t P) {
    add(P);
    for (std::int32_t q = X.CornerStart[P]; q < X.CornerStart[P + 1]; ++q) {
      const std::int32_t f = X.CornerFace[X.Corners[q]];
      for (std::int32_t r = S.NewFaceStarts[f]; r < S.NewFaceStarts[f + 1]; ++r) add(S.NewFaceCorners[r]);
    }
  };
  // Follows the level being read: first Control, then the averaged level of the step before, where
  // entries not recomputed still hold the last run's values.
  const std::vector<T3DCoordinate>* old = &Control;
  for (std::size_t si = 0; si < Steps.size(); ++si) {
    const TReplayStep& s = Steps[si];
    const TIndex& x = Index_[si];
    const std::vector<T3DCoordinate>& Cur = *old;
    std::vector<T3DCoordinate>& split = Split_[si];
    std::vector<T3DCoordinate>& level = Level_[si];
    const std::int32_t v = s.VertexCount, e = s.EdgeCount();
    // The split points made from a moved point: its copy, the points of its
    // edges and of its faces.
    newPass();
    for (std::int32_t i : Dirty_) {
      add(i);
      for (std::int32_t q = x.EdgeStart[i]; q < x.EdgeStart[i + 1]; ++q) add(v + x.Edges[q]);
      for (std::int32_t q = x.FaceStart[i]; q < x.FaceStart[i + 1]; ++q) add(v + e + x.Faces[q]);
    }
    // These points read only Cur, so the order in which they were listed does not affect the
    // result.
    for (std::int32_t p : Next_) {
      if (p < v) {
        split[p] = Cur[p];
      } else if (p < v + e) {
        const std::int32_t j = p - v;
        split[p] = MidPoint(Cur[s.EdgeEnds[2 * j]], Cur[s.EdgeEnds[2 * j + 1]]);
      } else {
        const std::int32_t k = p - v - e;
        T3DCoordinate c{};
        const std::int32_t b = s.FaceStarts[k], m = s.FaceStarts[k + 1] - b;
        for (std::int32_t q = 0; q < m; ++q) AddCoordinate(c, Cur[s.FaceCorners[b + q]]);
        if (m > 0) c = ScalePoint(1.0 / m, c);
        split[p] = c;
      }
    }
    // The averaged points that read a moved split point: the points of its
    // faces and the crease points that take it as a neighbour.
    Dirty_.swap(Next_);
    newPass();
    for (std::int32_t p : Dirty_) {
      addWithFaces(s, x, p);
      // Readers gives crease slots, which Creases turns into point indices.
      for (std::int32_t q = x.ReaderStart[p]; q < x.ReaderStart[p + 1]; ++q) add(s.Creases[x.Readers[q]]);
    }
    for (std::int32_t p : Next_) {
      const TReplayPointRule r = s.Rules[p];
      const T3DCoordinate& c = split[p];
      if (r.Rule == TReplayRule::Keep) {
        level[p] = c;
        continue;
      }
      if (r.Rule == TReplayRule::Crease) {
        const std::int32_t k = x.CreaseSlot[p];
        if (k < 0 || s.CreaseKeep[k]) {
          level[p] = c;
          continue;
        }
        T3DCoordinate sum{};
        for (std::int32_t q = s.CreaseStarts[k]; q < s.CreaseStarts[k + 1]; ++q) AddCoordinate(sum, split[s.CreaseNeighbours[q]]);
        level[p] = CreasePoint(c, sum);
        continue;
      }
      // The faces' weighted means in the order the faces were made, as the
      // full pass adds them.
      T3DCoordinate acc{};
      for (std::int32_t q = x.CornerStart[p]; q < x.CornerStart[p + 1]; ++q) {
        const std::int32_t f = x.CornerFace[x.Corners[q]];
        const std::int32_t* pts = s.NewFaceCorners.data() + s.NewFaceStarts[f];
        const std::int32_t m = s.NewFaceStarts[f + 1] - s.NewFaceStarts[f];
        AddShare(acc, FaceShare(pts, m, [&split](std::int32_t q) -> const T3DCoordinate& { return split[q]; }));
      }
      level[p] = AveragedPoint(c, acc, r.Faces, r.Triangles);
    }
    // The averaged points just computed are the moved points of the next step, whose old indices
    // are this step's new ones.
    Dirty_.swap(Next_);
    old = &level;
  }
  const std::vector<T3DCoordinate>& level = *old;
  if (!Limit) {
    for (std::int32_t p : Dirty_) Coordinates[p] = level[p];
    Changed = Dirty_;
    return true;
  }
  // The limit pass reads a point's faces and, for crease points, the far
  // ends of its crease edges.
  const TReplayStep& s = Steps.back();
  const TIndex& x = Index_.back();
  newPass();
  for (std::int32_t p : Dirty_) {
    addWithFaces(s, x, p);
    for (std::int32_t q = LimitReaderStart_[p]; q < LimitReaderStart_[p + 1]; ++q) add(LimitCreases[LimitReaders_[q]]);
  }
  for (std::int32_t p : Next_) {
    const TReplayPointRule r = LimitRules[p];
    const T3DCoordinate& c = level[p];
    // Holds for Keep points and for crease points lacking an end; the branches below replace it
    // otherwise.
    T3DCoordinate out = c;
    if (r.Rule == TReplayRule::Crease) {
      const std::int32_t k = LimitSlot_[p];
      const std::int32_t ia = k < 0 ? -1 : LimitCreaseEnds[2 * k], ib = k < 0 ? -1 : LimitCreaseEnds[2 * k + 1];
      if (ia >= 0 && ib >= 0) {
        out = LimitOfCrease(c, level[ia], level[ib]);
      }
    } else if (r.Rule == TReplayRule::Regular) {
      T3DCoordinate acc{};
      for (std::int32_t q = x.CornerStart[p]; q < x.CornerStart[p + 1]; ++q) {
        const std::int32_t corner = x.Corners[q], f = x.CornerFace[corner];
        const std::int32_t* pts = s.NewFaceCorners.data() + s.NewFaceStarts[f];
        const std::int32_t m = s.NewFaceStarts[f + 1] - s.NewFaceStarts[f];
        const std::int32_t i = corner - s.NewFaceStarts[f];
        // The next corner and the one after it, wrapping round: in a quad with i = 3 they are
        // corners 0 and 1. With two corners n2 falls back to the point itself, and with one corner
        // both do.
        const T3DCoordinate& n1 = level[pts[((m > 1 ? 1 : 0) + i) % m]];
        const T3DCoordinate& n2 = level[pts[((m > 2 ? 2 : 0) + i) % m]];
        AddLimitShare(acc, n1, n2);
      }
      out = LimitOfRegular(c, acc, r.Faces);
    }
    Coordinates[p] = out;
    Accumulators[p] = out;
  }
  // Wider than Dirty_, since the limit pass also moves points whose neighbours changed. The list
  // has no duplicates but is in order of discovery, not sorted.
  Changed = Next_;
  return true;
}
