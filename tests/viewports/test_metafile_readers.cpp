// Our EMF and placeable WMF output read by independent programs:
// emf2svg-conv (Debian emf2svg) and wmf2svg (Debian libwmf-bin).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <map>

#include "test_metafile_support.h"
#include "drawing/MavaMetafile.h"

namespace {

struct TSvg {
  std::map<QString, int> Elements;  // element name -> count
  QStringList Texts;                // contents of the text elements, in order
  QStringList Transforms;           // transform attributes of the text elements
  QStringList Families;             // font-family attributes of the text elements
  std::vector<QXmlStreamAttributes> Ellipses;
};

// Converts File with the tool and reads the SVG it wrote; false when the tool
// failed or the SVG is not well-formed.
bool Convert(const QString& Tool, const QStringList& Arguments, const QString& Svg, TSvg& Out, QString& Error) {
  QProcess process;
  process.start(Tool, Arguments);
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    Error = Tool + " failed: " + QString::fromLocal8Bit(process.readAllStandardError());
    return false;
  }
  QFile file(Svg);
  if (!file.open(QIODevice::ReadOnly)) {
    Error = "no SVG written";
    return false;
  }
  QXmlStreamReader xml(&file);
  // wmf2svg writes xlink:href without declaring the prefix; names are enough here.
  xml.setNamespaceProcessing(false);
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    QString name = xml.name().toString();
    ++Out.Elements[name];
    if (name == "ellipse") Out.Ellipses.push_back(xml.attributes());
    if (name == "text") {
      Out.Transforms << xml.attributes().value("transform").toString();
      Out.Families << xml.attributes().value("font-family").toString();
      Out.Texts << xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
    }
  }
  if (xml.hasError()) {
    Error = "SVG not well-formed: " + xml.errorString();
    return false;
  }
  return true;
}

QString Tool(const char* Name) { return QStandardPaths::findExecutable(Name); }

TEST(MetafileReaders, Emf2SvgReadsOurEmf) {
  QString tool = Tool("emf2svg-conv");
  if (tool.isEmpty()) GTEST_SKIP() << "emf2svg-conv is not installed (Debian package emf2svg)";
  QString folder = QString::fromStdString(TestFolder("emf2svg"));
  std::unique_ptr<TMetafile> m = RecordSample();
  m->SaveToFile((folder + "/sample.emf").toStdString());
  TSvg svg;
  QString error;
  ASSERT_TRUE(Convert(tool, {"-i", folder + "/sample.emf", "-o", folder + "/sample.svg"}, folder + "/sample.svg", svg,
                      error))
      << error.toStdString();
  EXPECT_GE(svg.Elements["path"], 6);  // four lines, the zigzag, the triangle
  EXPECT_GE(svg.Elements["rect"], 3);  // two rectangles and the clipped fill
  EXPECT_EQ(svg.Elements["ellipse"], 1);
  EXPECT_EQ(svg.Elements["image"], 1);
  EXPECT_EQ(svg.Elements["clipPath"], 1);
  EXPECT_EQ(svg.Texts, (QStringList{"Hydrostatics 1.025", "Body plan", "GZ curve"}));
  // The files name the Windows fonts that the Liberation fonts stand in for.
  EXPECT_EQ(svg.Families, (QStringList{"Arial", "Times New Roman", "Courier New"}));
  ASSERT_EQ(svg.Transforms.size(), 3);
  EXPECT_TRUE(svg.Transforms[2].contains("rotate(-30")) << svg.Transforms[2].toStdString();
  // The ellipse drawn into the box (150, 60, 80 x 40) is centred at (190, 80).
  ASSERT_EQ(svg.Ellipses.size(), 1u);
  EXPECT_NEAR(svg.Ellipses[0].value("cx").toDouble(), 190, 1);
  EXPECT_NEAR(svg.Ellipses[0].value("cy").toDouble(), 80, 1);
  EXPECT_NEAR(svg.Ellipses[0].value("rx").toDouble(), 40, 1);
  EXPECT_NEAR(svg.Ellipses[0].value("ry").toDouble(), 20, 1);
  QDir(folder).removeRecursively();
}

TEST(MetafileReaders, Wmf2SvgReadsOurPlaceableWmf) {
  QString tool = Tool("wmf2svg");
  if (tool.isEmpty()) GTEST_SKIP() << "wmf2svg is not installed (Debian package libwmf-bin)";
  QString folder = QString::fromStdString(TestFolder("wmf2svg"));
  std::unique_ptr<TMetafile> m = RecordSample();
  m->SaveToFile((folder + "/sample.wmf").toStdString());
  TSvg svg;
  QString error;
  ASSERT_TRUE(Convert(tool, {"--inline", "-o", folder + "/sample.svg", folder + "/sample.wmf"}, folder + "/sample.svg",
                      svg, error))
      << error.toStdString();
  EXPECT_EQ(svg.Elements["polyline"], 4);  // three lines and the zigzag
  EXPECT_EQ(svg.Elements["polygon"], 1);
  EXPECT_EQ(svg.Elements["rect"], 3);
  EXPECT_EQ(svg.Elements["ellipse"], 1);
  EXPECT_EQ(svg.Elements["image"], 1);
  // The reader places the characters one by one (the records carry their advances).
  EXPECT_EQ(svg.Texts.join(""), "Hydrostatics1.025BodyplanGZcurve");
  ASSERT_FALSE(svg.Transforms.isEmpty());
  EXPECT_TRUE(svg.Transforms.back().startsWith("matrix(0.866025 -0.500000 0.500000 0.866025"))
      << svg.Transforms.back().toStdString();
  QDir(folder).removeRecursively();
}

}  // namespace
