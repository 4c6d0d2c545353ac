#pragma once
// Window layouts remembered for the run (not stored on disk): each window
// that asks is given back the bounds, state and extra settings it had when
// it was last closed. Windows are keyed by their object name. The model's
// destructor empties the store (ClearFormStorage).
//
// Placement keeps a window on a monitor: a layout from a monitor that is
// gone, or a size larger than the screen, must not put the window where the
// user cannot reach its title bar.
#include <map>
#include <string>
#include <vector>

struct TMavaRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  int Right() const { return Left + Width; }
  int Bottom() const { return Top + Height; }
  bool operator==(const TMavaRect&) const = default;
};

struct TMavaFormLayout {
  TMavaRect Bounds;
  // 0 normal, 1 minimised, 2 maximised.
  int WindowState = 0;
  // Settings of the window's parts (a viewport's settings, checked actions) by name.
  std::map<std::string, std::string> Extras;
};

// The layouts of the run.
class TMavaFormStorage {
public:
  void Store(const std::string& Name, const TMavaFormLayout& Layout) { FLayouts[Name] = Layout; }
  const TMavaFormLayout* Find(const std::string& Name) const;
  void Clear() { FLayouts.clear(); }
  int Count() const { return (int)FLayouts.size(); }

private:
  std::map<std::string, TMavaFormLayout> FLayouts;
};

TMavaFormStorage& FormStorage();
// Destroys every stored window layout.
void ClearFormStorage();

// Bounds kept on a monitor. Monitors are their available areas (without
// panels), the first is the primary. The window goes to the monitor that
// holds the largest part of it (the primary when none does), shrinks to fit
// it and shifts inside it; a window that lies inside is left as it is.
TMavaRect PlaceOnMonitors(const TMavaRect& Bounds, const std::vector<TMavaRect>& Monitors);
