#pragma once
// A model whose loading conditions use every part of their section: a
// weight group, two tanks, a moveable object with a tank part, three
// conditions (a template, one derived from it, one locked default), items
// of the kinds 0 to 12 (the weight-list item linked to an entry), and
// options and display flags off their defaults.
#include "loading/MavaLoadCaseList.h"
#include "model/TavrenUnit.h"

class TMavaTank;

struct TLoadCaseExample {
  TMavaWeightGroup* Group = nullptr;
  TMavaTank* Tanks[2] = {nullptr, nullptr};
  TMavaMoveableObjectList* Object = nullptr;
  TMavaLoadCase* Departure = nullptr;  // the template, an item of every kind
  TMavaLoadCase* Arrival = nullptr;    // derived from Departure
  TMavaLoadCase* Ballast = nullptr;    // locked and default
};

TLoadCaseExample BuildLoadCaseExample(TTavren& Model);

// A weight group named Name added to the model's groups, part of the light
// ship or not.
TMavaWeightGroup* AddWeightGroup(TTavren& Model, const char* Name, bool Lightship = false);
