#pragma once
// Internal to the model file units (TavrenFile.cpp, TavrenSections.cpp): the
// fields the reader sets directly, without the setters' side effects.
#include "model/TavrenUnit.h"

struct TTavrenFileAccess {
  static TMavaPrecisionType& Precision(TTavren& M) { return M.Precision; }
  static std::uint16_t& FileVersion(TTavren& M) { return M.FileVersion; }
  static bool& FileChanged(TTavren& M) { return M.FileChanged; }
  static TMavaSubdivisionControlPoint*& ActiveControlPoint(TTavren& M) { return M.ActiveControlPoint; }
  static std::string& Filename(TTavren& M) { return M.FFilename; }
};
