#pragma once
// The views and lenses of the 2D viewport. The view type is also stored with
// reference images (the view a picture belongs to), so it lives apart from
// the viewport.
#include <cstdint>

// The view of a 2D viewport (one byte in files; FvPerspective also means
// "no view" for a reference image).
enum TMavaViewType : std::uint8_t { FvBodyplan, FvProfile, FvPlan, FvPerspective };

// The lens of the 2D perspective view: 20, 50, 90, 130 and 200 mm.
enum TMavaCameraType : std::uint8_t { FtWide, FtStandard, FtShortTele, FtMediumTele, FtFarTele };

// Where the 2D viewport draws its axis grid: through the origin, or on the
// far faces of the framed box.
enum TMavaCoordinateaxis : std::uint8_t { CaDefault, CaBoundingBox };
