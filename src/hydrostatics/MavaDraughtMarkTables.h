#pragma once
// The picture of the draught-mark arrangement for the draught-mark report
// (TMavaEdit::DraughtMarkTables, MavaDraughtMarkTables.cpp). The drawings
// render it through this interface; until they install their renderer a
// stand-in answers with no picture, and the report is written without it.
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

// The renderer the report calls: the installed one, else the stand-in
// that renders nothing. Installing nil puts the stand-in back; the previous
// renderer installed (nil: the stand-in) comes back.
IMavaArrangementRenderer* SetArrangementRenderer(IMavaArrangementRenderer* Renderer);
IMavaArrangementRenderer& ArrangementRenderer();
