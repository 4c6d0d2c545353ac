#pragma once
// Display texts of the enumerations that tanks, weights, loading conditions
// and waves store as numbers. Each routine writes the translated text into
// Text; a value outside its table gives the empty text, except
// WaveProfileText, which leaves Text as it was.
//
// The English texts are the translation keys and stay exactly as they are
// (spelling included): changing one would orphan every catalogue's entry.
// Wording is mended in the catalogues only.
#include <cstdint>
#include <string>

// Kind of space of a tank (0 "Stores" .. 10 "Water ballast").
void SpaceTypeText(int SpaceType, std::string& Text);
// Kind of an item of a loading condition (0 "Point load" .. 12 "Crane load").
void WeightItemKindText(int Kind, std::string& Text);
// How tanks are named in tables (0 "Tank description" .. 5).
void TankNamingModeText(int Mode, std::string& Text);
// 0 "Sinusoid", 1 "Trochoidal"; any other value leaves Text unchanged.
void WaveProfileText(int Profile, std::string& Text);
void YesNoText(bool Flag, std::string& Text);
// The free-surface moment taken into account for a tank: 0 none (empty),
// 1 the maximum between fillings above 0 and below MaxFilling %, 2 the
// maximum over all fillings, 3 at 98 % and 5 degrees, 4 at 95 % and 5
// degrees, 5 ignored.
void SurfaceMomentModeText(int Mode, double MaxFilling, std::string& Text);

// Pascal's Format for "%s" and "%%" only: each "%s" takes the next of Args
// (an empty text when they run out), "%%" becomes "%"; any other character,
// a lone "%" included, is kept.
std::string FormatPercentS(const std::string& Pattern, std::initializer_list<std::string> Args);
