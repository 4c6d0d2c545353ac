#pragma once
// The structural weight estimate the model holds: its settings, its items
// and auxiliary objects (both owned) and the sorted levels of the items.
// It is not stored in the model file; every model starts with an empty one.
// It draws its items with their total weight and centre in the viewports
// when the display setting asks for it, and widens the model's extents.
//
// No kind of item is built yet: an item is anything that answers the four
// operations of TMavaWeightEstimateItem. The main window enables its
// weight-estimate actions by Count.
//
// The unit also keeps the program-wide bulb-flat profile table, read once
// at start from the built-in text resource when the program carries one
// (it carries none yet: the table is empty, and nothing reads it).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/MavaBaseUnit.h"
#include "model/MavaInputRanges.h"

class TTavren;
class IMavaOpenGLModelViewport;

// What an item weighs: two quantities that are summed as they are, the
// weight and its centre.
struct TMavaWeightEstimateWeight {
  double Quantity1 = 0.0, Quantity2 = 0.0;
  double Weight = 0.0;
  T3DCoordinate Centre;
};

// An object the estimate owns beside its items.
class TMavaWeightEstimateObject {
public:
  virtual ~TMavaWeightEstimateObject() = default;
};

class TMavaWeightEstimateItem : public TMavaWeightEstimateObject {
public:
  virtual TMavaWeightEstimateWeight GetWeight() = 0;
  // Adds the heights the item is built at to Levels.
  virtual void AddLevels(TFloatArray& Levels) = 0;
  virtual void Draw(IMavaOpenGLModelViewport& Viewport) = 0;
  // Widens the box by the item.
  virtual void Extents(T3DCoordinate& Min, T3DCoordinate& Max) = 0;
};

class TMavaWeightEstimate {
public:
  explicit TMavaWeightEstimate(TTavren* AOwner);
  ~TMavaWeightEstimate();
  TMavaWeightEstimate(const TMavaWeightEstimate&) = delete;
  TMavaWeightEstimate& operator=(const TMavaWeightEstimate&) = delete;

  TTavren* OwnerShip() const noexcept { return Owner; }

  // Destroys every auxiliary object and item, then the settings below and
  // no levels.
  void Clear();

  std::int32_t Count() const noexcept { return static_cast<std::int32_t>(FItems.size()); }
  // Nil out of range.
  TMavaWeightEstimateItem* Item(std::int32_t Index) const;
  TMavaWeightEstimateItem* AddItem(std::unique_ptr<TMavaWeightEstimateItem> Item);
  std::int32_t AuxiliaryCount() const noexcept { return static_cast<std::int32_t>(FAuxiliary.size()); }
  TMavaWeightEstimateObject* Auxiliary(std::int32_t Index) const;
  TMavaWeightEstimateObject* AddAuxiliary(std::unique_ptr<TMavaWeightEstimateObject> Object);

  // The frame ruler when the frame table has frames, the levels collected
  // first when CollectLevelsOnDraw is set and there are none, every item,
  // and from a total of 1e-6 the centre-of-gravity symbol labelled with the
  // weight. Nothing without items.
  void Draw(IMavaOpenGLModelViewport& Viewport);
  // Every item widens the box.
  void Extents(T3DCoordinate& Min, T3DCoordinate& Max);
  // Both quantities summed; the centre weighted by the items that weigh
  // more than 0, and the zero point while the total is 0.
  TMavaWeightEstimateWeight Total();
  // The items' levels, ascending, neighbours closer than 1e-5 as one.
  void CollectLevels();

  // Steel, t/m3.
  double Density = 7.86;
  bool Option = false;
  bool CollectLevelsOnDraw = false;
  TFloatArray Levels;
  TMavaInputRange Ranges[2];
  double Factor = 0.025;

private:
  TTavren* Owner;
  std::vector<std::unique_ptr<TMavaWeightEstimateItem>> FItems;
  std::vector<std::unique_ptr<TMavaWeightEstimateObject>> FAuxiliary;
};

// --- bulb-flat profiles ---------------------------------------------------------------

struct TMavaBulbFlat {
  double Height = 0.0, Thick = 0.0, Width = 0.0, Radius = 0.0, Area = 0.0;
};

namespace MavaBulbFlats {
// The profiles of a table text: one a line, fields split at tabs and
// blanks; a line counts only with exactly five pieces that are all numbers
// ("," or "." as decimal point), so the header line and damaged lines are
// left out without a word.
std::vector<TMavaBulbFlat> ReadTable(std::string_view Text);
// The program-wide table (empty until Load finds the resource).
const std::vector<TMavaBulbFlat>& Table();
// Reads the built-in resource ":/resources/HPDATA" once; without it the
// table stays empty.
void Load();
}  // namespace MavaBulbFlats
