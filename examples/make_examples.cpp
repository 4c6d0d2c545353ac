// Writes the example models of examples/ from the model API:
//   make_examples FOLDER
// The models are made anew every time, so they always match the program's
// current file format.
#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "app/MavaExampleModels.h"
#include "foundation/MavaStartUp.h"
#include "model/MavaEdit.h"
#include "model/TavrenUnit.h"
#include "platform/FileDialogService.h"

namespace {

// Saving asks for a name through the file dialog: answer with the target.
class TFixedName final : public IFileDialogService {
public:
  std::string Name;
  TFileDialogResult OpenFile(const TFileDialogRequest&) override { return {}; }
  TFileDialogResult SaveFile(const TFileDialogRequest&) override { return {true, Name, 1}; }
};

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  RunStartUpDuties(QLocale::c());
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_examples FOLDER\n");
    return 2;
  }
  const std::string Folder = std::string(argv[1]) + "/";
  auto Names = std::make_unique<TFixedName>();
  TFixedName* Service = Names.get();
  SetFileDialogService(std::move(Names));
  const std::pair<const char*, std::function<void(TTavren&)>> Examples[] = {
      {"box_barge.ovm", BuildBoxBarge},
      {"wigley_hull.ovm", BuildWigleyHull},
      {"hard_chine_workboat.ovm", BuildHardChineWorkboat},
  };
  int Failures = 0;
  for (const auto& [Name, Build] : Examples) {
    auto Model = TTavren::Create();
    Build(*Model);
    Service->Name = Folder + Name;
    // A file already there would be moved to ".bak" by the save.
    QFile::remove(QString::fromStdString(Service->Name));
    if (!Model->Edit->SaveFileAs()) {
      std::fprintf(stderr, "could not write %s\n", Service->Name.c_str());
      ++Failures;
    }
  }
  for (const auto& [Name, Build] : Examples)
    QFile::remove(QString::fromStdString(Folder + Name).replace(".ovm", ".bak"));
  return Failures ? 1 : 0;
}
