// The model document as its preferences see it. The model's own members are
// used as they are; the recent-file list is the command object's.
#include "model/MavaPreferences.h"
#include "model/MavaEdit.h"
#include "model/TavrenUnit.h"

namespace {

// Every answer is read from the model at the moment of the call and nothing is cached, so the
// preferences see its current state. The model is held by reference and must outlive this object.
class TTavrenPreferencesOwner final : public IMavaPreferencesOwner {
public:
  explicit TTavrenPreferencesOwner(TTavren& AModel) : M(AModel) {}

  // The command object's list: what the preferences file holds is what the
  // recent-file menu shows.
  std::vector<std::string>* RecentFileList() override { return M.Edit ? &M.Edit->RecentFiles : nullptr; }
  bool HasScriptHost() const override { return M.Script != nullptr; }
  std::string ScriptProjectName() const override { return M.Script ? M.Script->ProjectFileName : std::string(); }
  void SetScriptProjectName(const std::string& Name) override {
    if (M.Script) M.Script->ProjectFileName = Name;
  }
  std::string ModelFileName() const override { return M.GetFilename(); }
  bool ModelHasOwnFileName() const override { return M.FileNameValid; }
  // The flag is cleared after SetFilename, so it ends false whatever that call does to it.
  void MarkRecovered(const std::string& FileName) override {
    M.SetFilename(FileName);
    M.FileNameValid = false;
    M.SetFileChanged(true);
    M.KeepFileVersion = false;
  }
  const TMavaProjectUnits* ProjectUnits() const override { return M.ProjectUnits.get(); }
  // The pointers belong to the model's viewports. One that does not implement the preferences
  // interface fails the dynamic_cast and is left out.
  std::vector<IMavaPreferencesViewport*> PreferenceViewports() override {
    std::vector<IMavaPreferencesViewport*> ports;
    for (int i = 0; i < M.Viewports.Count(); ++i)
      if (auto* port = dynamic_cast<IMavaPreferencesViewport*>(M.Viewports.Items(i))) ports.push_back(port);
    return ports;
  }
  // A model being destroyed gets no events. Otherwise the switch picks the address of a handler,
  // and the one test at the end covers both an event without a case and a handler that is not
  // assigned.
  void Notify(TMavaPreferencesEvent Event) override {
    if (M.IsDestroying()) return;
    TTavren::TNotifyEvent* handler = nullptr;
    switch (Event) {
      case TMavaPreferencesEvent::RecentFileListChanged: handler = &M.OnUpdateRecentFileList; break;
      case TMavaPreferencesEvent::BeforeUpdateLanguage: handler = &M.OnBeforeUpdateLanguage; break;
      case TMavaPreferencesEvent::AfterUpdateLanguage: handler = &M.OnAfterUpdateLanguage; break;
      case TMavaPreferencesEvent::FileChanged: handler = &M.OnFileChanged; break;
      case TMavaPreferencesEvent::UpdateUndoData: handler = &M.OnUpdateUndoData; break;
      case TMavaPreferencesEvent::ChangeCursorIncrement: handler = &M.OnChangeCursorIncrement; break;
      case TMavaPreferencesEvent::UpdateGeometryInfo: handler = &M.OnUpdateGeometryInfo; break;
    }
    // The model's events carry the model as sender.
    if (handler && *handler) (*handler)(&M);
  }
  void Redraw() override { M.Redraw(); }

private:
  TTavren& M;
};

}  // namespace

// The cast picks the owner constructor, since a bare nullptr would fit both pointer types. The
// owner is attached after that constructor has set the defaults, and a null model leaves the
// preferences without one.
TMavaPreferences::TMavaPreferences(TTavren* Model) : TMavaPreferences(static_cast<IMavaPreferencesOwner*>(nullptr)) {
  if (Model) {
    FModelOwner = std::make_unique<TTavrenPreferencesOwner>(*Model);
    Owner = FModelOwner.get();
  }
}
