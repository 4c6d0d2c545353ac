#pragma once
// Fills the custom colours that the colour dialog offers.
#include <vector>

#include "foundation/MavaBaseUnitColors.h"

class QColorDialog;

// The dialog's custom colours become the entries SetCustomColors picks from
// Colors, in order; the remaining slots are emptied (white). The dialog keeps
// 16 custom colours; further entries are not shown.
void SetCustomColors(QColorDialog* Dialog, const std::vector<TColor>& Colors);
