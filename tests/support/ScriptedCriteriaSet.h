#pragma once
// A criteria set for tests: it records the calls a loading condition makes
// and answers with the verdicts a test sets. It is also a section of the
// project's list (with an empty record), so that conditions and the project
// settings can hold it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "criteria/MavaCriteriaSet.h"
#include "foundation/MavaFileBuffer.h"
#include "hydrostatics/MavaStabilityCurve.h"
#include "model/MavaCriterionSectionRecord.h"

class TScriptedCriteriaSet final : public IMavaCriteriaSet, public IMavaCriterionSection {
public:
  // What the test scripts.
  std::uint8_t SetKindValue = 3;
  bool Verdict = true;
  bool Checks = true;
  double MaximumVCG = 0.0;
  bool HasDraftCriterion = false;
  std::string DraftName = "Summer draft";
  double Draft = 0.0, DraftAllowance = 0.0;
  // What happened, in call order ("SetModel", "QuickEvaluate", "QuickEvaluate+lines",
  // "EvaluateAll", "Calculate", "RemoveLayer").
  std::vector<std::string> Calls;
  std::vector<const TMavaSubdivisionLayer*> RemovedLayers;
  TTavren* Model = nullptr;
  // Called inside every evaluation, to look at the model while it runs.
  std::function<void()> OnEvaluate;

  // --- IMavaCriteriaSet
  void SetModel(TTavren* AModel) override {
    Model = AModel;
    Calls.push_back("SetModel");
  }
  bool QuickEvaluate(TMavaCriteriaInput&, TReportLines* Lines, bool) override {
    Calls.push_back(Lines ? "QuickEvaluate+lines" : "QuickEvaluate");
    if (OnEvaluate) OnEvaluate();
    FComplies = Verdict;
    return Verdict;
  }
  bool EvaluateAll(TMavaCriteriaInput&, int, int, const std::vector<TMavaCriticalPoint*>*, QImage*, bool,
                   bool) override {
    Calls.push_back("EvaluateAll");
    if (OnEvaluate) OnEvaluate();
    FComplies = Verdict;
    return Verdict;
  }
  double Calculate(TMavaCriteriaInput& Input) override {
    Calls.push_back("Calculate");
    LastDraft = Input.InputValues1[0];
    LastHeel = Input.InputValues1[3];
    LastGM = Input.InputValues2[1];
    LastRecords = Input.CriteriaData.size();
    return MaximumVCG;
  }
  bool HasChecks() const override { return Checks; }
  bool Complies() const override { return FComplies; }
  void RemoveLayer(const TMavaSubdivisionLayer* Layer) override {
    Calls.push_back("RemoveLayer");
    RemovedLayers.push_back(Layer);
  }
  bool SelectedDraft(std::string& Name, double& Value, double& Allowance) const override {
    if (!HasDraftCriterion) return false;
    Name = DraftName;
    Value = Draft;
    Allowance = DraftAllowance;
    return true;
  }

  // With entries, what DraftCriteria answers instead of the one above.
  std::vector<TDraftLimit> DraftList;
  std::vector<TMavaSubdivisionLayer*> Layers;
  std::vector<TDraftLimit> DraftCriteria() const override {
    return DraftList.empty() ? IMavaCriteriaSet::DraftCriteria() : DraftList;
  }
  std::vector<TMavaSubdivisionLayer*> HullLayers() const override { return Layers; }
  // The criteria input of the last Calculate and QuickEvaluate.
  double LastDraft = 0.0, LastHeel = 0.0, LastGM = 0.0;
  std::size_t LastRecords = 0;

  // --- IMavaCriterionSection
  int Kind() const override { return SetKindValue; }
  void SetKind(int Value) override { SetKindValue = static_cast<std::uint8_t>(Value); }
  std::string Keyword() const override { return "CRITERIONSECTION"; }
  void SetFileVersion(int) override {}
  void LoadBinary(TMavaFileBuffer&) override {}
  void SaveBinary(TMavaFileBuffer&) override {}

private:
  bool FComplies = false;
};
