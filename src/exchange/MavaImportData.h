#pragma once
// Copying chosen objects of another model file into the open model: the
// source is read into a detached model of its own (never shown, never
// claimed, never remembered), its importable objects are listed as a tree
// of categories, the user ticks what to take, and each import copies the
// ticked objects into the target at once. Objects are matched with the
// target by name where the rules below say so; everything else is added as
// a copy, so that nothing of the source is referenced after an import.
//
// The widget (exchange/gui/MavaImportDataDlg) only shows this tree and the
// two logs; the undo snapshot that Cancel restores is the main window's.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TTavren;
class TMavaWeightGroup;

enum class TImportCategory : std::uint8_t {
  None = 0,
  Markers = 1,
  ReferenceImages = 2,
  Tanks = 3,
  SoundingDevice = 4,
  GrainTables = 5,
  WindSilhouette = 6,
  Crane = 7,
  ContainerArrangement = 8,
  Lightship = 9,
  LoadingConditions = 10,
  Documents = 11,
  LoadingComputer = 12,
  HydrostaticTables = 13,
  CustomerLogo = 14,
  KestrumDXFBackground = 15,
};
constexpr int ImportCategoryCount = 16;

// The caption of a category node (empty for None).
std::string ImportCategoryName(TImportCategory Category);

// Whether the names are equal once trimmed (of blanks and control
// characters at both ends), without regard to letter case when asked.
bool SameTrimmedName(const std::string& A, const std::string& B, bool IgnoreCase);

// The model's weight group named as Group (trimmed, any case); when there is
// none and Create is set, a new group of the model copied from Group.
TMavaWeightGroup* FindOrAddWeightGroup(TTavren& Model, const TMavaWeightGroup& Group, bool Create);

// Check states of a node.
enum TImportCheckState : std::uint8_t { csUnticked = 0, csTicked = 1, csPartly = 2 };

struct TImportNode {
  std::string Caption;
  TImportCategory Category = TImportCategory::None;  // set on category nodes
  void* Data = nullptr;                              // the source object (none on category nodes)
  std::uint8_t State = csUnticked;
  TImportNode* Parent = nullptr;
  std::vector<std::unique_ptr<TImportNode>> Children;
  TImportNode* Add(const std::string& Caption, void* Data);
};

class TMavaImportData {
public:
  explicit TMavaImportData(TTavren& ATarget);
  ~TMavaImportData();
  TMavaImportData(const TMavaImportData&) = delete;
  TMavaImportData& operator=(const TMavaImportData&) = delete;

  TTavren& Target;
  // The detached model the source file is read into.
  TTavren& Source() { return *FSource; }

  // Reads the file into the source model (without claim, recent-files
  // entry, window layout or change of the preferences' folders) and fills
  // the tree from whatever the source then holds. An empty tree is told
  // "This model contains no data that can be imported.". False when the
  // file was not read.
  bool LoadSource(const std::string& FileName);
  // The tree of the source model's objects, every node unticked.
  void FillTree();
  const std::vector<std::unique_ptr<TImportNode>>& Roots() const { return FRoots; }
  TImportNode* CategoryNode(TImportCategory Category) const;

  // A click on a node's check image: the node and its descendants are
  // ticked when it was not ticked, else unticked; every ancestor then takes
  // the common state of its children (partly ticked when they differ).
  void Toggle(TImportNode& Node);
  // Whether any node is ticked (Import and Accept are enabled then).
  bool AnyTicked() const;

  // Imports the ticked objects of every category, top to bottom. The logs
  // are cleared first; an error text already logged is not logged again.
  void Import();
  std::vector<std::string> Messages, Errors;

private:
  void AddMessage(const std::string& Text) { Messages.push_back(Text); }
  void AddError(const std::string& Text);
  std::vector<void*> TickedData(const TImportNode& Node) const;
  void ImportMarkers();
  void ImportReferenceImages(const TImportNode& Node);
  void ImportTanks(const TImportNode& Node);
  void ImportGrainTables(const TImportNode& Node);
  void ImportWindSilhouettes(const TImportNode& Node);
  void ImportLightshipFilters(const TImportNode& Node);
  void ImportLoadingConditions(const TImportNode& Node);
  void ImportDocuments(const TImportNode& Node);

  std::unique_ptr<TTavren> FSource;
  std::vector<std::unique_ptr<TImportNode>> FRoots;
};
