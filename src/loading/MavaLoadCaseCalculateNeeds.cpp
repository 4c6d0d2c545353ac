// What the stability calculation needs of the placement of moveable
// objects. The body is the temporary one, replaced where placing moveable
// objects in a condition is built.
#include "loading/MavaLoadCase.h"

// Temporary: nothing moves.
void TMavaLoadCase::PlaceMoveableObject(TMavaLoadCaseItem&) {}
