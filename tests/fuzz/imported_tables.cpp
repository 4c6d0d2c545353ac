// The imported tables: a table set of each kind and the model's three sets
// together. Two bytes pick the file version and one the record; the rest is
// the record, read, written, read and written again; both writes agree.
// Tables out of order are sorted when read, so the first write is already
// the settled form.
#include "FuzzTarget.h"
#include "hydrostatics/MavaImportedTables.h"
#include "support/RecordRoundTrip.h"

namespace {

void FillImportedSet(TMavaTableSet& Set) {
  Set.SetColumnTypes({PtDraughtMoulded, PtVolume, PtKMt});
  for (double trim : {1.0, 0.0}) {
    TMavaTabulatedData* t = Set.AddTable();
    t->Trim = trim;
    t->Description = "page 4";
    t->SetRowCount(3);
    for (int r = 0; r < 3; ++r) {
      t->SetValue(0, r, 3.0 - r);  // descending: the reader sorts it
      t->SetValue(1, r, 100.0 * (3.0 - r) + trim);
      t->SetValue(2, r, 7.5 - 0.1 * r);
    }
  }
}

template <typename T>
TRecordKind ImportedSetKind(std::string Name) {
  return MakeRecordKind<T>(
      std::move(Name), [] { return std::make_unique<T>(); },
      [](T& R, TMavaFileBuffer& B, int) { R.LoadBinary(B); }, [](T& R, TMavaFileBuffer& B, int) { R.SaveBinary(B); },
      [](T& R) { FillImportedSet(R); });
}

const std::vector<TRecordKind>& Kinds() {
  static const std::vector<TRecordKind> kinds = {
      ImportedSetKind<TMavaHydrostaticsTables>("hydrostatic tables"),
      ImportedSetKind<TMavaCrosscurvesTables>("cross-curve tables"),
      ImportedSetKind<TMavaTankTables>("tank tables"),
      MakeRecordKind<TMavaTabulatedHydrostatics>(
          "imported tables", [] { return std::make_unique<TMavaTabulatedHydrostatics>(); },
          [](TMavaTabulatedHydrostatics& R, TMavaFileBuffer& B, int) { R.LoadBinary(B); },
          [](TMavaTabulatedHydrostatics& R, TMavaFileBuffer& B, int) { R.SaveBinary(B); },
          [](TMavaTabulatedHydrostatics& R) {
            FillImportedSet(R.HydrostaticsTables);
            FillImportedSet(R.CrosscurvesTables);
            FillImportedSet(R.TankTables);
          }),
  };
  return kinds;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const TRoundTripResult result = RoundTripRecord(Kinds(), Data, Size);
  FUZZ_CHECK(!result.Failed(), result.Message().c_str());
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  // Either side of single precision and of the described tables.
  return SampleRecordInputs(Kinds(), {146, 147, 221, 222, 384});
}
