#pragma once
// The pictures of the viewport textures: the zebra stripes and the sphere
// maps "ANGMAP", "GOLD", "METAL", "SILVER" and "SKY". They are drawn by the
// program itself (256 x 256, 24 bits, top row first) the first time they are
// asked for and kept for the rest of the run.
#include <string_view>
#include <vector>

#include <QImage>

// The picture of the texture Name (case does not matter); a null image for
// an unknown name.
QImage MavaTextureImage(std::string_view Name);
// The names of the textures, in upper case.
const std::vector<std::string_view>& MavaTextureNames();
