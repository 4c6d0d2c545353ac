// The model file: header, version checks and the sections in file order
// (TavrenSections.cpp), for every version from the first to the current one.
#include <cstring>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "model/TavrenFileAccess.h"
#include "model/TavrenSections.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

constexpr const char* CurrentHeader = "Orlavo";
constexpr const char* OldHeader = "Tavren";
// The old header is accepted up to this version; the current one is written from it on.
constexpr std::uint16_t LastOldHeaderVersion = Fv299;

std::string ReplaceFirst(std::string Text, const std::string& With) {
  const std::size_t at = Text.find("%s");
  if (at != std::string::npos) Text.replace(at, 2, With);
  return Text;
}

void ShowNotValid(const std::string& FileName) {
  MessageDlg(ReplaceFirst(ReplaceFirst(Translate("%s is not a valid %s file, it can not be opened!"), FileName),
                          CurrentHeader),
             mtError, mbOK);
}

// Keeps the handlers that must not fire while a file is read, and puts them
// back (without firing them) however reading ends.
class THandlersDetached {
public:
  explicit THandlersDetached(TTavren& AModel) : M(AModel) {
    std::swap(FileChanged, M.OnFileChanged);
    std::swap(UndoData, M.OnUpdateUndoData);
    std::swap(GeometryInfo, M.OnUpdateGeometryInfo);
    std::swap(LayerData, M.Surface->OnChangeLayerData);
    std::swap(SelectItem, M.Surface->OnSelectItem);
  }
  ~THandlersDetached() {
    std::swap(FileChanged, M.OnFileChanged);
    std::swap(UndoData, M.OnUpdateUndoData);
    std::swap(GeometryInfo, M.OnUpdateGeometryInfo);
    std::swap(LayerData, M.Surface->OnChangeLayerData);
    std::swap(SelectItem, M.Surface->OnSelectItem);
  }

private:
  TTavren& M;
  TTavren::TNotifyEvent FileChanged, UndoData, GeometryInfo;
  TMavaSubdivisionSurface::TSenderEvent LayerData, SelectItem;
};

}  // namespace

void TTavren::SaveBinary(TMavaFileBuffer& B) {
  TBusyCursor Busy;
  const std::uint16_t v = FileVersion;
  B.AddString(v >= LastOldHeaderVersion ? CurrentHeader : OldHeader);
  B.SetVersion(v);
  if (v >= Fv514) B.AddString(SnapshotFileName);
  B.SinglePrecision = v < SinglePrecisionBelowVersion;
  B.AddInteger(Precision);
  TankList->Reindex();
  for (const TTavrenFileSection& S : TavrenFileSections()) {
    if (!S.PresentIn(v)) continue;
    if (S.Condition && !S.Condition(*this)) continue;
    S.Save(*this, B);
  }
  // Only a model that was written completely counts as saved: a writer that
  // throws (a hull that this version cannot hold) leaves the model modified.
  if (FileChanged) SetFileChanged(false);
  ReadOnly = false;
}

bool TTavren::LoadBinary(TMavaFileBuffer& B) {
  bool Result = true;
  bool Corrupt = false;
  {
    THandlersDetached Detached(*this);
    const std::string KeptName = FFilename;
    Clear();
    FFilename = KeptName;
    TBusyCursor Busy;

    // The model reports a damaged file once, in its own words, instead of
    // the buffer's read-past-end message.
    const bool ShowReadError = B.ShowReadError;
    B.ShowReadError = false;
    B.Rewind();
    bool Refused = false;
    if (B.IsCompressed() && !B.Decompress()) {
      // The buffer has told the user already.
      Result = false;
      Refused = true;
    }
    std::string Header;
    std::uint16_t v = 0;
    if (!Refused) {
      B.LoadString(Header);
      if (Header != OldHeader && Header != CurrentHeader) {
        ShowNotValid(GetFilename());
        Result = false;
        Refused = true;
      }
    }
    if (!Refused) {
      B.LoadVersion(v);
      if (Header == OldHeader && v > LastOldHeaderVersion) {
        ShowNotValid(GetFilename());
        // The version read, as long as this program can write it.
        FileVersion = v <= CurrentFileVersion ? v : CurrentFileVersion;
        B.Version = v;
        Result = false;
        Refused = true;
      }
    }
    if (!Refused) {
      if (v >= Fv514) B.LoadString(SnapshotFileName);
      B.Version = v;
      B.SinglePrecision = v < SinglePrecisionBelowVersion;
      if (v > CurrentFileVersion) {
        const std::string Message =
            ReplaceFirst(ReplaceFirst(Translate("This file was created with a later version!%sIt can not be "
                                                "opened with this version of %s."),
                                      "\r\n"),
                         CurrentHeader);
        MessageDlg(KeptName.empty() ? Message : Message + "\n" + KeptName, mtError, mbOK);
        Result = false;
        Refused = true;
        SnapshotFileName.clear();
      } else {
        FileVersion = v;
      }
    }
    if (!Refused) {
      std::int32_t StoredPrecision = 0;
      B.LoadInteger(StoredPrecision);
      const std::uint8_t Low = (std::uint8_t)(StoredPrecision & 0xFF);
      if (Low > FpVeryHigh)
        B.FailRead();
      else
        Precision = (TMavaPrecisionType)Low;

      bool Stopped = false;
      for (const TTavrenFileSection& S : TavrenFileSections()) {
        if (B.ReadError) break;
        // From version 22 the weight groups of the file replace the defaults,
        // also where the file's version has none of its own.
        if (S.Number == 18 && v >= Fv299) DestroyObjects(WeightGroups);
        if (S.PresentIn(v) && (!S.Condition || S.Condition(*this)))
          S.Load(*this, B);
        else if (S.Number == 32)
          S.Clear(*this);
        if (S.Number == LastLoadingComputerSection && LoadingComputerFlag) {
          Stopped = true;
          break;
        }
      }
      if (B.ReadError) {
        Corrupt = true;
      } else if (!Stopped) {
        EnsureDefaultWeightGroups();
        if (v < Fv351) TankList->RegroupLegacyTanks();
        SetFileChanged(false);
        Surface->SetSubdivisionLevel((std::uint8_t)(Precision + 1));
        Surface->Rebuild();
      }
    }
    if (Refused && v > CurrentFileVersion) FileVersion = CurrentFileVersion;
    B.ShowReadError = ShowReadError && !B.ReadError;
  }
  if (Corrupt) {
    // A damaged file is never opened half read: saving it would write zeros
    // over the rest of the real model. The model is left empty.
    const std::string KeptName = FFilename;
    THandlersDetached Detached(*this);
    Clear();
    FFilename = KeptName;
    const std::string Message = Translate("This file is corrupt and cannot be opened!");
    MessageDlg(KeptName.empty() ? Message : Message + "\n" + KeptName, mtError, mbOK);
    Result = false;
  }
  return Result;
}

void TTavren::GetSaveVersions(TMavaFileVersionArray& Versions, std::int32_t& Preselected) const {
  Versions.clear();
  Preselected = -1;
  for (int v = CurrentFileVersion; v >= 0; --v) {
    if (!IsValidFileVersion((std::uint16_t)v)) continue;
    Versions.push_back((std::uint16_t)v);
    if (v == FileVersion || (v == CurrentFileVersion && Preselected < 0))
      Preselected = (std::int32_t)Versions.size() - 1;
    const std::size_t n = Versions.size();
    if (n >= 2 && VersionMajor(Versions[n - 1]) != VersionMajor(Versions[n - 2])) break;
  }
  if (Preselected < 0) Preselected = 0;
}
