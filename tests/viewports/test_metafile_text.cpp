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
    // The report canvas asks for antialiasing, the player does not.
    QFont::StyleStrategy Strategy = QFont::PreferDefault;
  };
  const TFontCase Fonts[] = {{"Liberation Sans", 13, 0, false, false, true}, {"Liberation Serif", 16, 0, true, false, true},
                             {"Liberation Mono", 11, 0, false, true, true},  {"Liberation Sans", 0, 10, false, false, true},
                             {"Liberation Sans", 17, 0, false, false, false}, {"DejaVu Sans", 12, 0, false, false, true},
                             {"Liberation Sans", 13, 0, false, false, true, QFont::PreferAntialias},
                             {"Liberation Serif", 16, 0, true, false, true, QFont::PreferAntialias}};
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
        F.setStyleStrategy(C.Strategy);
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
  EXPECT_EQ(Checked, 8 * 3 * 12);
}

TEST(MetafileText, PlainTextIsRecordedAsThePainterRecordsIt) {
  // The same texts drawn by the painter and recorded as plain text give the
  // same records, under a transform and a clip set just before; what plain
  // recording refuses (kerned pairs, beyond ASCII, other faces, point sizes,
  // decorations) the painter draws, and so the records stay the same too.
  const QStringList Texts = {"0",  "10.125", "-1.25", "Curve 10", "Ten curves of 500 points", "AVATAR",
                             "LT Ty Yo 11", "x", "Tr\u00E9m", "a  b", "Weight LCG TCG"};
  struct TFontCase {
    const char* Family;
    int Pixels;
    bool Bold, Italic, Underline;
    QFont::StyleStrategy Strategy;
    bool Plain;  // some texts of this font are recorded as plain text
  };
  const TFontCase Fonts[] = {{"Liberation Sans", 13, false, false, false, QFont::PreferAntialias, true},
                             {"Liberation Serif", 16, true, false, false, QFont::PreferDefault, true},
                             {"Liberation Mono", 11, false, true, false, QFont::PreferDefault, true},
                             {"Liberation Sans", 0, false, false, false, QFont::PreferDefault, false},
                             {"Liberation Sans", 12, false, false, true, QFont::PreferDefault, false},
                             {"DejaVu Sans", 12, false, false, false, QFont::PreferDefault, false}};
  const QTransform Transforms[] = {QTransform(), QTransform::fromScale(1.5, 1.5), QTransform().rotate(-90)};
  for (const TFontCase& C : Fonts)
    for (const QTransform& T : Transforms) {
      QFont F(C.Family);
      if (C.Pixels > 0) F.setPixelSize(C.Pixels);
      else F.setPointSizeF(10);
      F.setBold(C.Bold);
      F.setItalic(C.Italic);
      F.setUnderline(C.Underline);
      F.setStyleStrategy(C.Strategy);
      int PlainCount = 0;
      auto Record = [&](bool Plain) {
        TMetafile M;
        M.SetWidth(400);
        M.SetHeight(400);
        {
          TMetafileCanvas Canvas(M);
          QPainter P(&Canvas);
          P.setFont(F);
          for (int I = 0; I < Texts.size(); ++I) {
            P.setTransform(T);
            P.setPen(QColor(10 * I, 0, 0));
            P.setClipRect(QRect(5 + I, 5, 300, 300));
            const QPointF At(20, 20 + 15 * I);
            if (Plain && Canvas.DrawPlainText(P, At, Texts[I])) ++PlainCount;
            else P.drawText(At, Texts[I]);
          }
        }
        return std::vector<TEmfRecord>(M.Records().begin(), M.Records().end());
      };
      const std::vector<TEmfRecord> Painted = Record(false);
      const std::vector<TEmfRecord> Plain = Record(true);
      EXPECT_EQ(Plain, Painted) << C.Family << " " << C.Pixels;
      if (C.Plain) EXPECT_GE(PlainCount, 6) << C.Family;
      else EXPECT_EQ(PlainCount, 0) << C.Family;
    }
}

TEST(MetafileText, PlainTextAdvancesFollowTheShapedText) {
  // Random printable ASCII in the Liberation faces at several sizes: where
  // no neighbouring pair is kerned the running sums of the characters' own
  // advances must be the layout's cursor positions in the player's font.
  std::uint32_t Seed = 12345;
  auto Next = [&] { return Seed = Seed * 1103515245u + 12345u, (Seed >> 16) & 0x7FFF; };
  int Plain = 0, Texts = 0;
  for (const char* Family : {"Liberation Sans", "Liberation Serif", "Liberation Mono"})
    for (const int Pixels : {9, 13, 21, 40})
      for (const bool Bold : {false, true}) {
        TMetafile M;
        M.SetWidth(2000);
        M.SetHeight(2000);
        {
          TMetafileCanvas Canvas(M);
          QPainter P(&Canvas);
          QFont F(Family);
          F.setPixelSize(Pixels);
          F.setBold(Bold);
          P.setFont(F);
          for (int I = 0; I < 60; ++I) {
            QString S;
            const int Length = 1 + Next() % 12;
            // Digits, signs and letters mostly, as tables hold them.
            for (int K = 0; K < Length; ++K) S += QChar(Next() % 3 == 0 ? 0x20 + Next() % 95 : "0123456789.-eE x"[Next() % 16]);
            ++Texts;
            if (Canvas.DrawPlainText(P, QPointF(10, 10 + I * 30), S)) ++Plain;
          }
        }
        TEmfLogFont Font;
        ASSERT_TRUE(M.EnumerateRecords([&](const TEmfRecord& R) {
          TEmfCreateFont Created;
          if (R.Type == EMR_EXTCREATEFONTINDIRECTW && DecodeCreateFont(R, Created)) Font = Created.Font;
          TEmfText Record;
          if (R.Type != EMR_EXTTEXTOUTW || !DecodeText(R, Record)) return true;
          const QString S = QString::fromStdU16String(Record.Text);
          EXPECT_EQ(Record.Dx, LaidOutAdvances(S, LogFontToQFont(Font, -Font.Height))) << Family << " " << Pixels
                                                                                        << " \"" << S.toStdString()
                                                                                        << "\"";
          return true;
        }));
      }
  EXPECT_GT(Plain, Texts / 3);  // most texts have no kerned pair
}

}  // namespace
