// The advances of recorded text records against the shaped text in the
// font the player will use, and the kerning of the Liberation faces that
// the recording's shortcut for plain text rests on.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

#include "test_metafile_support.h"
#include "drawing/MavaMetafile.h"
#include "drawing/MavaMetafilePlayer.h"
#include "drawing/MavaMetafileRecords.h"

namespace {

// Each character's advance, rounded as running positions, from the cursor
// positions of one layout of the text in Font.
std::vector<std::int32_t> LaidOutAdvances(const QString& Text, const QFont& Font) {
  QTextLayout Layout(Text, Font);
  Layout.setCacheEnabled(true);
  QTextOption Option;
  Option.setWrapMode(QTextOption::NoWrap);
  Layout.setTextOption(Option);
  Layout.beginLayout();
  const QTextLine Line = Layout.createLine();
  Layout.endLayout();
  std::vector<std::int32_t> Out;
  std::int32_t Previous = 0;
  for (int I = 1; I <= Text.size(); ++I) {
    const auto Rounded = static_cast<std::int32_t>(std::nearbyint(Line.cursorToX(I)));
    Out.push_back(Rounded - Previous);
    Previous = Rounded;
  }
  return Out;
}

TEST(MetafileText, LiberationFacesKernPairsOnlyCloser) {
  // Printable ASCII in pairs: a pair is never wider than its two characters.
  int Kerned = 0;
  for (const char* Family : {"Liberation Sans", "Liberation Serif", "Liberation Mono"})
    for (const bool Bold : {false, true})
      for (const int Pixels : {11, 16}) {
        QFont F(Family);
        F.setPixelSize(Pixels);
        F.setBold(Bold);
        const QFontMetricsF M(F);
        double Alone[128];
        for (int C = 0x20; C < 0x7F; ++C) Alone[C] = M.horizontalAdvance(QString(QChar(C)));
        QString Pair2(2, QChar(' '));
        for (int A = 0x20; A < 0x7F; ++A)
          for (int B = 0x20; B < 0x7F; ++B) {
            Pair2[0] = QChar(A);
            Pair2[1] = QChar(B);
            const double Pair = M.horizontalAdvance(Pair2);
            ASSERT_LE(Pair, Alone[A] + Alone[B]) << Family << " " << Pixels << " " << char(A) << char(B);
            Kerned += Pair < Alone[A] + Alone[B];
          }
      }
  EXPECT_GT(Kerned, 100);  // the faces do kern: "AV", "Te", "LT"
}

TEST(MetafileText, AdvancesFollowTheShapedTextInThePlayersFont) {
  // Plain and kerned texts, ASCII and beyond, in pixel and point sizes,
  // without kerning, scaled and turned.
  const QStringList Texts = {"0",        "10",         "-1.25",     "Curve 10", "Ten curves of 500 points",
                             "AVATAR",   "LT Ty Yo 11", "office fi", "x",        "Heel angle (\u00B0)",
                             "Tr\u00E9m", "a  b"};
  struct TFontCase {
    const char* Family;
    int Pixels;
    double Points;
    bool Bold, Italic, Kerning;
  };
  const TFontCase Fonts[] = {{"Liberation Sans", 13, 0, false, false, true}, {"Liberation Serif", 16, 0, true, false, true},
                             {"Liberation Mono", 11, 0, false, true, true},  {"Liberation Sans", 0, 10, false, false, true},
                             {"Liberation Sans", 17, 0, false, false, false}, {"DejaVu Sans", 12, 0, false, false, true}};
  const QTransform Transforms[] = {QTransform(), QTransform::fromScale(1.5, 1.5), QTransform().rotate(-90)};
  int Checked = 0;
  for (const TFontCase& C : Fonts)
    for (const QTransform& T : Transforms) {
      TMetafile M;
      M.SetWidth(400);
      M.SetHeight(400);
      {
        TMetafileCanvas Canvas(M);
        QPainter P(&Canvas);
        QFont F(C.Family);
        if (C.Pixels > 0)
          F.setPixelSize(C.Pixels);
        else
          F.setPointSizeF(C.Points);
        F.setBold(C.Bold);
        F.setItalic(C.Italic);
        F.setKerning(C.Kerning);
        P.setFont(F);
        P.setTransform(T);
        for (int I = 0; I < Texts.size(); ++I) P.drawText(QPointF(20, 20 + 15 * I), Texts[I]);
      }
      TEmfLogFont Font;
      int Text = 0;
      ASSERT_TRUE(M.EnumerateRecords([&](const TEmfRecord& R) {
        TEmfCreateFont Created;
        if (R.Type == EMR_EXTCREATEFONTINDIRECTW && DecodeCreateFont(R, Created)) Font = Created.Font;
        TEmfText Record;
        if (R.Type != EMR_EXTTEXTOUTW || !DecodeText(R, Record)) return true;
        const QString S = QString::fromStdU16String(Record.Text);
        EXPECT_EQ(S, Texts[Text]);
        const QFont Player = LogFontToQFont(Font, -Font.Height);
        EXPECT_EQ(Record.Dx, LaidOutAdvances(S, Player)) << C.Family << " " << S.toStdString();
        ++Text;
        return true;
      }));
      EXPECT_EQ(Text, Texts.size());
      Checked += Text;
    }
  EXPECT_EQ(Checked, 6 * 3 * 12);
}

}  // namespace
