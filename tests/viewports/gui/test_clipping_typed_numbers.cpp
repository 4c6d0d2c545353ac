// Numbers typed into the clipping-planes dialog under the users' locales:
// "," and "." both mark the decimals, as in every number edit of the
// program, and the box shows the program's separator.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QTest>

#include "drawing/MavaClippingPlanes.h"
#include "support/OpenGLTestApplication.h"
#include "support/RecordingDialogs.h"
#include "support/UserLocale.h"
#include "viewports/gui/MavaClippingPlanesDialog.h"

namespace {

const testing::Environment* const ClippingTypingApp =
    testing::AddGlobalTestEnvironment(new TGuiTestEnvironment<QApplication>);

class ClippingTypedNumbers : public testing::TestWithParam<TUserLocaleCase> {};

}  // namespace

TEST_P(ClippingTypedNumbers, BothSeparatorsMarkTheDecimalsAndTheProgramsIsShown) {
  const TUserLocaleCase& L = GetParam();
  TUserLocale locale(L.Name);
  TDialogRecorder dialogs;
  TMavaViewportClippingPlanesDialog d;
  d.Load({0, 0, 0}, {2000, 4, 3}, 3, {}, TMavaClippingPlanes().Planes);
  d.show();
  QDoubleSpinBox* edit = d.Edit(1);  // x maximum, 0 .. 2000
  struct TTyped {
    const char* Text;
    double Value;  // what the box holds after Enter
  } Cases[] = {
      {"1,5", 1.5},     {"1.5", 1.5},       {"1.500", 1.5},  {"1,500", 1.5},
      {"12,25", 12.25}, {"1234.5", 1234.5}, {"7", 7.0},
      {"1.5,1", 1.51},  // a second separator is not taken
      {"3000", 300.0},  // nor a digit past the maximum
  };
  for (const TTyped& C : Cases) {
    SCOPED_TRACE(C.Text);
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromLatin1(C.Text));
    QTest::keyClick(edit, Qt::Key_Enter);
    EXPECT_DOUBLE_EQ(edit->value(), C.Value);
  }
  edit->setValue(1234.5);
  EXPECT_EQ(edit->text(), QString("1234") + QChar(L.Separator) + "500");
  std::array<T3DPlane, 6> planes{};
  ASSERT_TRUE(d.Store(planes));
  EXPECT_DOUBLE_EQ(planes[1].D, 1234.5);
  EXPECT_EQ(dialogs.Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Locales, ClippingTypedNumbers, testing::ValuesIn(UserLocaleCases),
                         [](const testing::TestParamInfo<TUserLocaleCase>& I) {
                           return std::string(I.param.Name[0] == 'C' ? "C" : I.param.Name);
                         });
