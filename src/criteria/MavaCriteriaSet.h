#pragma once
// What a loading condition asks of a criteria set. The sets themselves are
// built with the criteria; a set of the project's list (an
// IMavaCriterionSection of the model) that is also an IMavaCriteriaSet is
// evaluated through this interface, and one that is not has nothing to say.
//
// A condition checks itself against sets of kinds 3, 4 and 5 (4: the set
// also gives the allowable grain heeling moment; 5: recognised by the
// loading conditions) and asks for kind 2; the kind is the section's
// (IMavaCriterionSection::Kind).
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/MavaBaseUnit.h"

class QImage;
class TReportLines;
class TTavren;
class TMavaCriticalPoint;
class TMavaSubdivisionLayer;
class IMavaCriterionSection;
struct TMavaCriteriaInput;

class IMavaCriteriaSet {
public:
  virtual ~IMavaCriteriaSet() = default;
  // Before an evaluation: the set and its critical points belong to Model.
  virtual void SetModel(TTavren* Model) = 0;
  // Evaluates every criterion, completing Input in place; with Lines also
  // the set's result table. True when the set complies.
  virtual bool QuickEvaluate(TMavaCriteriaInput& Input, TReportLines* Lines, bool WithGrainLimit) = 0;
  // The evaluation with its graph of Width x Height pixels.
  virtual bool EvaluateAll(TMavaCriteriaInput& Input, int Width, int Height,
                           const std::vector<TMavaCriticalPoint*>* CriticalPoints, QImage* Picture, bool FixedAxes,
                           bool RedWhenFailing) = 0;
  // The set's maximum allowable VCG'.
  virtual double Calculate(TMavaCriteriaInput& Input) = 0;
  // A leaf set with at least one criterion that checks something.
  virtual bool HasChecks() const = 0;
  // The outcome of the last evaluation.
  virtual bool Complies() const = 0;
  // A hull layer about to be deleted.
  virtual void RemoveLayer(const TMavaSubdivisionLayer* Layer) = 0;
  // The draft criterion of the set, when it has one: the draft it checks
  // against ("Summer draft" by default) and the allowance the quick
  // solution subtracts. False without a draft criterion.
  virtual bool SelectedDraft(std::string& Name, double& Draft, double& Allowance) const = 0;
  // Every draft criterion of the set with its selected draft and allowance.
  // OwnClass is false for a criterion of a class derived from the draft
  // criterion (a draft at the forward perpendicular, ...): the quick
  // solution's maximum draft takes only the others. The default gives the
  // one SelectedDraft names, as of the draft criterion's own class.
  struct TDraftLimit {
    double Draft = 0.0, Allowance = 0.0;
    bool OwnClass = true;
  };
  virtual std::vector<TDraftLimit> DraftCriteria() const {
    std::string Name;
    TDraftLimit Limit;
    if (!SelectedDraft(Name, Limit.Draft, Limit.Allowance)) return {};
    return {Limit};
  }
  // The hull layers the set's criteria refer to; a calculation uses them in
  // its hydrostatics for its length.
  virtual std::vector<TMavaSubdivisionLayer*> HullLayers() const { return {}; }
};

// The set behind a section of the project's list; nil when it is none.
IMavaCriteriaSet* CriteriaSetOf(IMavaCriterionSection* Section);

// Removing a weight W_r at P from a total weight W at G: the remaining
// weight and its centre, raised by Rise * W / (W - W_r). Nothing changes
// for W_r at most 1e-5; when no more than 1e-5 would remain, the weight is
// 0 and the centre G.
void RemoveWeight(double W, double Removed, double Rise, const T3DCoordinate& G, const T3DCoordinate& P,
                  double& RemainingWeight, T3DCoordinate& RemainingCentre);
