/*
 * Keeps the items of a weight estimate, sums them into one weight with its centre and draws the
 * result. Items and auxiliary objects come in as unique pointers and are handed out as raw ones,
 * which stay valid until Clear or the destructor. Draw relies on Total for the symbol and on
 * CollectLevels for the shared Levels list. A separate part parses a text table of profiles into
 * one program-wide list that Load fills.
 */
#include "model/MavaWeightEstimate.h"

#include <QFile>
#include <cmath>

#include "drawing/MavaOpenGLModelServices.h"
#include "foundation/MavaBaseUnitText.h"
#include "model/MavaFrameTable.h"
#include "model/MavaProjectUnits.h"
#include "model/MavaSkeleton.h"
#include "model/TavrenUnit.h"
#include "platform/Translate.h"

TMavaWeightEstimate::TMavaWeightEstimate(TTavren* AOwner) : Owner(AOwner) { Clear(); }

TMavaWeightEstimate::~TMavaWeightEstimate() { Clear(); }

void TMavaWeightEstimate::Clear() {
  FAuxiliary.clear();
  FItems.clear();
  Density = 7.86;
  Option = false;
  CollectLevelsOnDraw = false;
  Levels.clear();
  for (TMavaInputRange& r : Ranges) {
    r.UseRange = true;
    r.InitRange(0.0, 35.0, 0.7);
  }
  Factor = 0.025;
}

TMavaWeightEstimateItem* TMavaWeightEstimate::Item(std::int32_t Index) const {
  // The range is tested on the signed value, since a negative index would turn into a huge one in
  // the cast.
  return Index >= 0 && Index < Count() ? FItems[static_cast<std::size_t>(Index)].get() : nullptr;
}

TMavaWeightEstimateItem* TMavaWeightEstimate::AddItem(std::unique_ptr<TMavaWeightEstimateItem> Item) {
  // Refusing null lets the loops below call each entry without a test.
  if (!Item) return nullptr;
  FItems.push_back(std::move(Item));
  return FItems.back().get();
}

TMavaWeightEstimateObject* TMavaWeightEstimate::Auxiliary(std::int32_t Index) const {
  return Index >= 0 && Index < AuxiliaryCount() ? FAuxiliary[static_cast<std::size_t>(Index)].get() : nullptr;
}

TMavaWeightEstimateObject* TMavaWeightEstimate::AddAuxiliary(std::unique_ptr<TMavaWeightEstimateObject> Object) {
  if (!Object) return nullptr;
  FAuxiliary.push_back(std::move(Object));
  return FAuxiliary.back().get();
}

TMavaWeightEstimateWeight TMavaWeightEstimate::Total() {
  TMavaWeightEstimateWeight total;
  for (const auto& item : FItems) {
    const TMavaWeightEstimateWeight w = item->GetWeight();
    total.Quantity1 += w.Quantity1;
    total.Quantity2 += w.Quantity2;
    if (w.Weight > 0.0) {
      const double sum = total.Weight + w.Weight;
      // Running weighted mean: 10 at X 0 followed by 30 at X 4 gives (0 * 10 + 4 * 30) / 40 = 3.
      // It needs the old total, so Weight is updated after the centre.
      total.Centre = {(total.Centre.X * total.Weight + w.Centre.X * w.Weight) / sum,
                      (total.Centre.Y * total.Weight + w.Centre.Y * w.Weight) / sum,
                      (total.Centre.Z * total.Weight + w.Centre.Z * w.Weight) / sum};
      total.Weight = sum;
    }
    if (total.Weight == 0.0) total.Centre = {};
  }
  return total;
}

void TMavaWeightEstimate::CollectLevels() {
  Levels.clear();
  for (const auto& item : FItems) item->AddLevels(Levels);
  SortFloats(Levels);
}

void TMavaWeightEstimate::Extents(T3DCoordinate& Min, T3DCoordinate& Max) {
  for (const auto& item : FItems) item->Extents(Min, Max);
}

void TMavaWeightEstimate::Draw(IMavaOpenGLModelViewport& Viewport) {
  if (FItems.empty()) return;
  if (Owner && Owner->Skeleton && Owner->Skeleton->FrameTable.Count() > 0) Owner->Skeleton->DrawFrameTable(Viewport);
  // Levels that are already there are kept, so an item added later shows up in them only after
  // another CollectLevels.
  if (CollectLevelsOnDraw && Levels.empty()) CollectLevels();
  for (const auto& item : FItems) item->Draw(Viewport);
  const TMavaWeightEstimateWeight total = Total();
  if (total.Weight < 1e-6) return;
  // This plain text with three decimals stays when there is no owner, no project units or no
  // stability weight unit.
  std::string weight = FloatToStrFixed(total.Weight, 15, 3);
  if (Owner && Owner->ProjectUnits)
    if (const TMavaProjectWeights* unit = Owner->ProjectUnits->StabilityWeight())
      weight = unit->FormatValue(total.Weight) + " " + unit->GetUnitSymbol();
  Viewport.DrawCentreOfGravity(total.Centre, Translate("Weight") + "=" + weight, TColor(0xFFFFFF), 3.0, 1, false, -1);
}

// --- bulb-flat profiles ---------------------------------------------------------------

namespace {
std::vector<TMavaBulbFlat>& BulbFlatTable() {
  // Built on first use, so it does not depend on the order in which other statics are initialised.
  static std::vector<TMavaBulbFlat> Table;
  return Table;
}
}  // namespace

std::vector<TMavaBulbFlat> MavaBulbFlats::ReadTable(std::string_view Text) {
  std::vector<TMavaBulbFlat> result;
  std::size_t at = 0;
  while (at < Text.size()) {
    std::size_t end = Text.find('\n', at);
    // A last line without a newline ends at the text's end; at then lies past the size and the
    // loop stops.
    if (end == std::string_view::npos) end = Text.size();
    const std::string_view line = Text.substr(at, end - at);
    at = end + 1;
    double values[5];
    int pieces = 0;
    bool numbers = true;
    for (std::size_t p = 0; p < line.size() && numbers;) {
      const auto blank = [](char c) { return c == '\t' || c == ' ' || c == '\r'; };
      if (blank(line[p])) {
        ++p;
        continue;
      }
      std::size_t q = p;
      while (q < line.size() && !blank(line[q])) ++q;
      double v = 0.0;
      // The count is tested first, which keeps a sixth piece from being written past values[4]; it
      // marks the whole line as unusable instead.
      if (pieces >= 5 || !MavaFrames::ReadNumber(line.substr(p, q - p), v) || !std::isfinite(v))
        numbers = false;
      else
        values[pieces] = v;
      ++pieces;
      p = q;
    }
    // A line such as "1 2 3 4" passes as numbers but has four pieces, so the count is needed as
    // well.
    if (numbers && pieces == 5) result.push_back({values[0], values[1], values[2], values[3], values[4]});
  }
  return result;
}

const std::vector<TMavaBulbFlat>& MavaBulbFlats::Table() { return BulbFlatTable(); }

void MavaBulbFlats::Load() {
  QFile resource(":/resources/HPDATA");
  // Bounded: the table is a few kilobytes.
  if (!resource.open(QIODevice::ReadOnly) || resource.size() > (1 << 20)) return;
  const QByteArray bytes = resource.readAll();
  // The view points into bytes, which outlives the call. The assignment replaces the former
  // entries, so references to single profiles must not be kept across Load.
  BulbFlatTable() = ReadTable(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}
