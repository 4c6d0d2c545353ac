#pragma once
// The picture of the draught-mark arrangement for the draught-mark report
// (TMavaEdit::DraughtMarkTables, MavaDraughtMarkTables.cpp). The drawings
// module renders it; until it installs its renderer the report leaves the
// picture out.
#include <memory>

#include "model/TavrenModuleTypes.h"

class TReportGraphic;

class IMavaArrangementRenderer {
public:
  virtual ~IMavaArrangementRenderer() = default;
  // The arrangement's picture; ShowArrangement is the report's third
  // option. Nil for no picture.
  virtual std::unique_ptr<TReportGraphic> RenderArrangement(TMava2DDraftMarkArrangement& Arrangement,
                                                            bool ShowArrangement) = 0;
};

// The installed renderer (not owned; nil: none) and the previous one back.
IMavaArrangementRenderer* SetArrangementRenderer(IMavaArrangementRenderer* Renderer);
IMavaArrangementRenderer* ArrangementRenderer();
