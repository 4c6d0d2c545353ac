#include "pdf/MavaPDFFonts.h"

std::vector<std::string> TStandardFontFamilies::FamilyNames() const {
  return {"Arial", "Courier New", "Times New Roman"};
}

const IMavaPDFFontFamilies& StandardFontFamilies() {
  static const TStandardFontFamilies Families;
  return Families;
}
