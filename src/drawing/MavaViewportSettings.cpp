/*
 * Converts a viewport's camera record to and from the model file's binary layout. Saving and
 * loading walk the same sequence of fields, so a change in one needs the same change in the other,
 * and the buffer's version decides which trailing parts exist. Older versions take a coarser view
 * type and fewer display modes, so saving to them loses detail. Loading takes each value from the
 * buffer first and replaces an unusable one afterwards, which keeps the read position right.
 */
#include "drawing/MavaViewportSettings.h"

#include <cmath>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"

namespace {

// The view types of files before Fv700.
std::int32_t ViewTypeOrdinal(TMavaView View) {
  // Opposite views share a number: VLeft is written as 1, which LoadBinary reads back as VRight.
  switch (View) {
    case VPerspective:
      return 3;
    case VLeft:
    case VRight:
      return 1;
    case VFront:
    case VAft:
      return 0;
    case VTop:
    case VBottom:
      return 2;
  }
  return 3;
}

// Angles are kept within a turn by the program; a damaged file's angle of,
// say, 1e300 would overflow the scroll bars' whole-degree positions.
double Finite(double V, double Default) { return std::isfinite(V) && std::abs(V) <= 1e6 ? V : Default; }

// A box coordinate no hull can have: the camera's arithmetic on it would
// give infinities or NaN.
bool UsableCoordinate(const T3DCoordinate& P) {
  auto ok = [](double V) { return std::isfinite(V) && std::abs(V) <= 1e10; };
  return ok(P.X) && ok(P.Y) && ok(P.Z);
}

// Zooming in stops at 10 000; a zoom far beyond comes from damage.
constexpr double MaxStoredZoom = 1e6;

// The lights old readers expect: two, at fixed places.
void AddLights(TMavaFileBuffer& Buffer) {
  // Each light is two coordinates and three bytes, the size LoadBinary counts with when it skips
  // them.
  Buffer.AddInteger(2);
  for (double y : {20.0, -20.0}) {
    Buffer.AddCoordinate({50, y, 2});
    Buffer.AddCoordinate({50, y, 2});
    Buffer.AddByte(125);
    Buffer.AddByte(1);
    Buffer.AddByte(1);
  }
}

}  // namespace

void TMavaViewportSettings::SaveBinary(TMavaFileBuffer& Buffer) const {
  const std::uint16_t version = Buffer.Version;
  Buffer.AddCoordinate(BoxMin);
  Buffer.AddCoordinate(BoxMax);
  double angle = Angle, elevation = Elevation;
  std::int32_t mode = Mode;
  if (version >= Fv700) {
    Buffer.AddInteger(View);
  } else {
    Buffer.AddInteger(ViewTypeOrdinal(View));
    if (View != VPerspective) {
      // The stored angles follow the view type, not the members: VLeft gives 90 and 0, VTop gives
      // 90 and 90.
      angle = (View == VFront || View == VAft) ? 0.0 : 90.0;
      elevation = (View == VTop || View == VBottom) ? 90.0 : 0.0;
    }
    if (Mode == VmSmooth || (version < Fv428 && Mode > VmShadeZebra)) mode = VmShade;
  }
  Buffer.AddFloat(angle);
  Buffer.AddFloat(elevation);
  Buffer.AddInteger(mode);
  Buffer.AddInteger(PanX);
  Buffer.AddInteger(PanY);
  Buffer.AddFloat(Zoom);
  if (version >= Fv323) AddLights(Buffer);
  if (version >= Fv381) {
    Buffer.AddBoolean(ShowAxis);
    Buffer.AddInteger(0);
  }
}

void TMavaViewportSettings::LoadBinary(TMavaFileBuffer& Buffer) {
  const std::uint16_t version = Buffer.Version;
  ShowAxis = false;
  Buffer.LoadCoordinate(BoxMin);
  Buffer.LoadCoordinate(BoxMax);
  // One unusable corner resets both, so that no box is left half read.
  if (!UsableCoordinate(BoxMin) || !UsableCoordinate(BoxMax)) BoxMin = BoxMax = {0, 0, 0};
  std::int32_t view = 0;
  Buffer.LoadInteger(view);
  if (version >= Fv700) {
    View = view >= VPerspective && view <= VBottom ? static_cast<TMavaView>(view) : VPerspective;
  } else {
    View = view == 0 ? VFront : view == 1 ? VRight : view == 2 ? VTop : VPerspective;
  }
  Buffer.LoadFloat(Angle);
  Angle = Finite(Angle, 0.0);
  Buffer.LoadFloat(Elevation);
  Elevation = Finite(Elevation, 0.0);
  std::int32_t mode = 0;
  Buffer.LoadInteger(mode);
  // The low byte alone chooses the mode, so a stored 0x0103 counts as 3.
  const std::uint8_t low = static_cast<std::uint8_t>(mode & 0xFF);
  Mode = low <= VmEnvironmentMap ? static_cast<TMavaViewportMode>(low) : VmSmooth;
  // SaveBinary writes VmSmooth as VmShade for these versions; this turns it back.
  if (version < Fv700 && Mode == VmShade) Mode = VmSmooth;
  Buffer.LoadInteger(PanX);
  Buffer.LoadInteger(PanY);
  Buffer.LoadFloat(Zoom);
  if (!std::isfinite(Zoom) || Zoom <= 0 || Zoom > MaxStoredZoom) Zoom = 1.0;
  if (version >= Fv323) {
    std::int32_t lights = 0;
    Buffer.LoadInteger(lights);
    const std::int64_t floatSize = Buffer.SinglePrecision ? 4 : 8;
    // A light takes six numbers and three bytes: 51 bytes in double precision, 27 in single.
    if (Buffer.CheckCount(lights, 6 * floatSize + 3)) {
      for (std::int32_t i = 0; i < lights && !Buffer.ReadError; ++i) {
        T3DCoordinate skip;
        std::uint8_t b = 0;
        Buffer.LoadCoordinate(skip);
        Buffer.LoadCoordinate(skip);
        Buffer.LoadByte(b);
        Buffer.LoadByte(b);
        Buffer.LoadByte(b);
      }
    }
  }
  if (version >= Fv381) {
    Buffer.LoadBoolean(ShowAxis);
    std::int32_t reserved = 0;
    Buffer.LoadInteger(reserved);
  }
  // A record that ended early counts as one without the switch.
  if (Buffer.ReadError) ShowAxis = false;
}
