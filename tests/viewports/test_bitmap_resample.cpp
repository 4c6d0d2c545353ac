// The resampler against Pillow's resize (tests/data/make_resample_reference.py).
//
// Where the filter is the same (Lanczos3, and the triangle as Pillow's
// bilinear) the pictures agree within 3 per channel over the interior. Both
// weigh in floating point or nearly (Pillow keeps 22 fractional bits) and
// round each of the two passes. The picture is mirrored at its edges where
// Pillow renormalises, deliberately, so pixels whose filter window leaves
// the source are not compared.
// Pillow's bicubic is the Keys cubic (a = -0.5), a sharper kernel than the
// Mitchell filter (B = C = 1/3) here; on a smooth picture the two agree
// within 6 per channel.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "drawing/MavaBitmapTools.h"
#include "support/TestFolders.h"

namespace {

struct TResampleCase {
  std::string Name, Filter;
  int SW = 0, SH = 0, DW = 0, DH = 0;
  std::vector<std::vector<uchar>> Source, Reference;
};

std::vector<uchar> Hex(const std::string& S) {
  std::vector<uchar> B;
  for (size_t I = 0; I + 1 < S.size(); I += 2) B.push_back(static_cast<uchar>(std::stoi(S.substr(I, 2), nullptr, 16)));
  return B;
}

std::vector<TResampleCase> ReadCases() {
  std::ifstream In(std::string(ORLAVO_TEST_DATA) + "/resample_pillow.txt");
  std::vector<TResampleCase> Cases;
  std::string Line;
  while (std::getline(In, Line)) {
    std::istringstream S(Line);
    std::string Tag;
    S >> Tag;
    if (Tag == "C") {
      Cases.emplace_back();
      S >> Cases.back().Name >> Cases.back().Filter >> Cases.back().SW >> Cases.back().SH >> Cases.back().DW >>
          Cases.back().DH;
    } else if (Tag == "S" || Tag == "R") {
      std::string H;
      S >> H;
      (Tag == "S" ? Cases.back().Source : Cases.back().Reference).push_back(Hex(H));
    }
  }
  return Cases;
}

}  // namespace

TEST(BitmapResample, AgreesWithPillow) {
  const auto Cases = ReadCases();
  ASSERT_EQ(Cases.size(), 7u);
  for (const TResampleCase& C : Cases) {
    SCOPED_TRACE(C.Name + " " + C.Filter + " " + std::to_string(C.SW) + "x" + std::to_string(C.SH) + " -> " +
                 std::to_string(C.DW) + "x" + std::to_string(C.DH));
    ASSERT_EQ(static_cast<int>(C.Source.size()), C.SH);
    ASSERT_EQ(static_cast<int>(C.Reference.size()), C.DH - 2);
    TMavaBitmap Src(C.SW, C.SH, pf24bit);
    // Pillow's RGB against our blue-green-red bytes.
    for (int Y = 0; Y < C.SH; ++Y)
      for (int X = 0; X < C.SW; ++X)
        for (int K = 0; K < 3; ++K) Src.Image.scanLine(Y)[3 * X + K] = C.Source[Y][3 * X + 2 - K];
    const TImageResampleFilter F = C.Filter == "LANCZOS" ? irLanczos3 : C.Filter == "BILINEAR" ? irTriangle : irMitchell;
    TMavaBitmap Dst(C.DW, C.DH, pf24bit);
    TMavaBitmapTools::ResampleInto(Src, Dst, F);

    const double Support = ImageResampleFilters[F].Support;
    const double RX = (C.SW - 1.0) / (C.DW - 1), RY = (C.SH - 1.0) / (C.DH - 1);
    const double WX = Support * std::max(RX, 1.0), WY = Support * std::max(RY, 1.0);
    const int Tolerance = F == irMitchell ? 6 : 3;
    int Max = 0, Count = 0;
    double Total = 0, Signed = 0;
    for (int Y = 1; Y < C.DH - 1; ++Y) {
      if (Y * RY - WY < 0 || Y * RY + WY > C.SH - 1) continue;
      for (int X = 1; X < C.DW - 1; ++X) {
        if (X * RX - WX < 0 || X * RX + WX > C.SW - 1) continue;
        for (int K = 0; K < 3; ++K) {
          const int S = Dst.Image.constScanLine(Y)[3 * X + 2 - K] - C.Reference[Y - 1][3 * (X - 1) + K];
          const int D = std::abs(S);
          Signed += S;
          Max = std::max(Max, D);
          Total += D;
          ++Count;
        }
      }
    }
    ASSERT_GT(Count, 30);
    EXPECT_LE(Max, Tolerance);
    if (F != irMitchell) {
      // No bias: on average never above the reference.
      EXPECT_LT(Total / Count, 1.25);
      EXPECT_LE(Signed / Count, 0.05);
    }
  }
}
