// The layer dialog with real clicks: the faces of the layers left checked
// are the ones collected; OK is enabled only while a layer is checked.
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QMouseEvent>
#include <QTimer>

#include "model/TavrenUnit.h"
#include "model/gui/MavaSelectLayersDialog.h"
#include "support/HullFixtures.h"
#include "support/TempXdgHome.h"
#include "surface/MavaSubdivisionLayer.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {
void EnsureLayerDialogApplication() {
  if (QCoreApplication::instance() != nullptr) return;
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

// A press and a release of the left button near the widget's left end,
// where a check box has its mark and a push button its face.
void ClickLayerDialogWidget(QWidget* W) {
  const QPointF At(std::min(8, W->width() / 2), W->height() / 2.0);
  for (QEvent::Type Type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent E(Type, At, W->mapToGlobal(At), Qt::LeftButton,
                  Type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(W, &E);
  }
}
}  // namespace

TEST(SelectLayersDialog, ClicksChooseTheLayersWhoseFacesAreCollected) {
  EnsureLayerDialogApplication();
  TTempXdgHome Home;
  auto M = TTavren::Create();
  TMavaSubdivisionSurface& S = *M->Surface;
  TMavaSubdivisionLayer* Hull = S.GetLayer(0);
  Hull->SetName("Hull");
  AddQuadGrid(S, 2, 1, 1.0, 0, 0, nullptr, Hull);  // 2 faces
  TMavaSubdivisionLayer* Deck = S.AddNewLayer();
  Deck->SetName("Deck");
  AddQuadGrid(S, 3, 1, 1.0, 0, 5, nullptr, Deck);  // 3 faces
  TMavaSubdivisionLayer* Empty = S.AddNewLayer();
  Empty->SetName("Empty");
  TMavaSubdivisionLayer* Keel = S.AddNewLayer();
  Keel->SetName("Keel");
  AddQuadGrid(S, 1, 1, 1.0, 0, 9, nullptr, Keel);  // 1 face

  TMavaSelectLayersDialog Dialog;
  std::vector<std::string> captions;
  bool okWhileNone = true;
  QTimer::singleShot(0, [&] {
    for (int i = 0; i < Dialog.Picker().Count(); ++i) captions.push_back(Dialog.Picker().Caption(i));
    // Uncheck everything: OK goes grey; then check the deck and the keel.
    for (int i = 0; i < 3; ++i) ClickLayerDialogWidget(Dialog.LayerBox(i));
    okWhileNone = Dialog.Buttons()->button(QDialogButtonBox::Ok)->isEnabled();
    ClickLayerDialogWidget(Dialog.LayerBox(1));
    ClickLayerDialogWidget(Dialog.LayerBox(2));
    ClickLayerDialogWidget(Dialog.Buttons()->button(QDialogButtonBox::Ok));
  });
  ASSERT_TRUE(Dialog.Execute(*M, 0));
  EXPECT_EQ(captions, (std::vector<std::string>{"Hull", "Deck", "Keel"}));  // no empty layer
  EXPECT_FALSE(okWhileNone);
  std::vector<TMavaSubdivisionControlFace*> Faces;
  Dialog.CollectFaces(Faces);
  ASSERT_EQ(Faces.size(), 4u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(Faces[i]->GetLayer(), Deck);
  EXPECT_EQ(Faces[3]->GetLayer(), Keel);

  // Cancelled, the dialog says so.
  QTimer::singleShot(0, [&] { ClickLayerDialogWidget(Dialog.Buttons()->button(QDialogButtonBox::Cancel)); });
  EXPECT_FALSE(Dialog.Execute(*M, 0));
}

TEST(SelectLayersDialog, ACompartmentsChoiceListsEveryLayerWithTheChosenChecked) {
  EnsureLayerDialogApplication();
  TTempXdgHome Home;
  auto M = TTavren::Create();
  TMavaSubdivisionSurface& S = *M->Surface;
  TMavaSubdivisionLayer* Hull = S.GetLayer(0);
  AddQuadGrid(S, 2, 1, 1.0, 0, 0, nullptr, Hull);
  TMavaSubdivisionLayer* Empty = S.AddNewLayer();
  TMavaSubdivisionLayer* Deck = S.AddNewLayer();
  AddQuadGrid(S, 1, 1, 1.0, 0, 5, nullptr, Deck);

  TMavaSelectLayersDialog Dialog;
  QTimer::singleShot(0, [&] {
    // The empty layer is listed too; check it beside the deck.
    ClickLayerDialogWidget(Dialog.LayerBox(1));
    ClickLayerDialogWidget(Dialog.Buttons()->button(QDialogButtonBox::Ok));
  });
  ASSERT_TRUE(Dialog.Execute(*M, 2, {Deck}));
  ASSERT_EQ(Dialog.Picker().Count(), 3);
  EXPECT_FALSE(Dialog.Picker().Checked(0));
  EXPECT_EQ(Dialog.CheckedLayers(), (std::vector<TMavaSubdivisionLayer*>{Empty, Deck}));
}
