#pragma once
// Measures and writes text for code that lays out and paints into pictures.
// The program uses the desktop's fonts (QtTextMeasurer, in the GUI library);
// tests use a fixed-advance measurer so layouts do not depend on the fonts a
// machine has installed.
#include <cstdint>
#include <string>

class QImage;

struct TTextFont {
  std::string Name = "default";  // "default" or a missing family: the desktop's interface font
  std::int32_t Height = 0;       // pixels; 0 = the desktop's size
  bool Bold = false;
};

struct TTextExtent {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
};

class ITextMeasurer {
 public:
  virtual ~ITextMeasurer() = default;
  virtual TTextExtent Extent(const std::u16string& Text, const TTextFont& Font) const = 0;
  // Writes Text with its top-left at (X, Y), colour as 0x00BBGGRR.
  virtual void Draw(QImage& Picture, std::int32_t X, std::int32_t Y, const std::u16string& Text, const TTextFont& Font,
                    std::int32_t Color) const = 0;
};

// Each character is Height × AdvancePercent / 100 wide: width = characters ×
// (Height × AdvancePercent / 100), height = Height. Draw fills each
// character's cell, which is enough to see where text went.
class TFixedTextMeasurer final : public ITextMeasurer {
 public:
  explicit TFixedTextMeasurer(std::int32_t AdvancePercent = 50) : FAdvancePercent(AdvancePercent) {}
  TTextExtent Extent(const std::u16string& Text, const TTextFont& Font) const override;
  void Draw(QImage& Picture, std::int32_t X, std::int32_t Y, const std::u16string& Text, const TTextFont& Font,
            std::int32_t Color) const override;

 private:
  std::int32_t FAdvancePercent;
};
