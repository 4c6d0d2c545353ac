// The main window's galleries and combo boxes in the ribbon: the model's
// reference images (an icon on each switches whether the image is drawn in
// the viewports), the colour schemes, the theme toggle, the surface's
// precision and the active layer (an eye on each entry switches the layer).
// The items are placed by MainRibbonDescription; here they are filled and
// wired to the model, whose own setters make every change.
#include <QGuiApplication>
#include <QScreen>

#include "app/gui/MavaMainForm.h"
#include "model/MavaEdit.h"
#include "model/MavaReferenceImage.h"
#include "platform/Translate.h"
#include "surface/MavaSubdivisionSurface.h"
#include "ui/RibbonComboBox.h"
#include "ui/RibbonGallery.h"
#include "ui/RibbonSchemePreview.h"
#include "ui/ThemeTools.h"
#include "ui/gui/Ribbon.h"
#include "ui/gui/RibbonColorScheme.h"
#include "ui/gui/RibbonGlyphs.h"
#include "viewports/MavaReferenceImageGallery.h"

namespace {
QString TrText(const char* Text) { return QString::fromStdString(Translate(Text)); }

bool ModelHoldsImage(TTavren& M, const TMavaReferenceImage* Image) {
  for (std::int32_t i = 0; i < M.NumberOfBackgroundImages(); ++i)
    if (M.BackgroundImage(i) == Image) return true;
  return false;
}

// The ribbon's items carry no meta-object: found by name and dynamic_cast.
template <class T>
T* RibbonItemNamed(QObject* Root, const char* Name) {
  for (QObject* o : Root->findChildren<QObject*>(QString::fromLatin1(Name)))
    if (auto* t = dynamic_cast<T*>(o)) return t;
  return nullptr;
}

bool ModelHoldsLayer(TTavren& M, const TMavaSubdivisionLayer* Layer) {
  for (std::int32_t i = 0; i < M.Surface->NumberOfLayers(); ++i)
    if (M.Surface->GetLayer(i) == Layer) return true;
  return false;
}
}  // namespace

void TMainForm::AddRibbonControlCommands() {
  // The combo boxes are commands without a menu entry: their enabled state
  // comes from UpdateMenu like every button's, so a running calculation
  // disables them too.
  TMavaCommand& Precision = FCommands.Add("surface.precision", "Precision", "", [] {});
  Precision.Hint = "How finely the surface is subdivided for drawing and calculations";
  TMavaCommand& Layer = FCommands.Add("layer.active", "Layer", "", [] {});
  Layer.Hint = "The layer that new faces go to; the eye shows or hides a layer";
  TMavaCommand& Theme = FCommands.Add("tools.applytheme", "Apply &theme", "&Tools", [this] { ToggleTheme(); });
  Theme.Hint = "Colour the dialogs and the viewport frames with the ribbon's colour scheme";
  Theme.Checkable = true;
  Theme.State = [this] {
    return TMavaCommandState{true, FModel->Preferences->UseThemeViewportColor, true};
  };
}

void TMainForm::SetupRibbonControls() {
  FReferenceGallery = RibbonItemNamed<TRibbonGallery>(FRibbon, "view.referenceimages");
  FSchemeGallery = RibbonItemNamed<TRibbonGallery>(FRibbon, "tools.colorscheme");
  FPrecisionBox = RibbonItemNamed<TRibbonComboBox>(FRibbon, "surface.precision");
  FLayerBox = RibbonItemNamed<TRibbonComboBox>(FRibbon, "layer.active");
  TTavren& M = *FModel;

  if (FPrecisionBox) {
    for (const char* Caption : {"Low", "Medium", "High", "Very high"}) FPrecisionBox->Items().AddItem(TrText(Caption));
    FPrecisionBox->OnChange = [this](TRibbonCustomComboBox* Box) {
      if (Box->ItemIndex() < 0 || Box->ItemIndex() > FpVeryHigh) return;
      // The setter marks the model modified and rebuilds the surface.
      FModel->SetPrecision(static_cast<TMavaPrecisionType>(Box->ItemIndex()));
      RequestUpdateMenu();
    };
  }

  if (FLayerBox) {
    // The eye in device pixels of the screen the ribbon is on.
    const int Side = qRound(24 * FRibbon->devicePixelRatioF());
    FLayerIcons = TRibbonGlyphs({"visible", "hidden"}, Side).Images();
    FLayerBox->SetIcons(&FLayerIcons);
    FLayerBox->OnBeforeDropDown = [this](TRibbonCustomComboBox*) { FillLayerBox(); };
    FLayerBox->OnChange = [this](TRibbonCustomComboBox* Box) {
      const TRibbonComboBoxItem* Item = Box->SelectedItem();
      auto* L = Item ? static_cast<TMavaSubdivisionLayer*>(Item->Data) : nullptr;
      if (!L || !ModelHoldsLayer(*FModel, L)) return;
      FModel->Surface->SetActiveLayer(L);
      FModel->SetFileChanged(true);
      RequestUpdateMenu();
    };
    FLayerBox->OnImageClick = [this](TRibbonCustomComboBox*, TRibbonComboBoxItem* Item) {
      auto* L = Item ? static_cast<TMavaSubdivisionLayer*>(Item->Data) : nullptr;
      if (!L || !ModelHoldsLayer(*FModel, L)) return;
      L->SetVisible(!L->GetVisible());
      Item->SetImageIndex(L->GetVisible() ? 0 : 1);
      FModel->SetFileChanged(true);
      FModel->Redraw();
      RequestUpdateMenu();
    };
    FillLayerBox();
  }

  if (FSchemeGallery) {
    const int W = qRound(64 * FRibbon->devicePixelRatioF()), H = qRound(40 * FRibbon->devicePixelRatioF());
    FSchemePictures = TRibbonImageList(W, H);
    FSchemeGallery->Items().BeginUpdate();
    for (int i = 0; i < RibbonStyleCount; ++i) {
      const auto Style = static_cast<TRibbonStyle>(i);
      TRibbonGalleryItem* E = FSchemeGallery->Items().Add();
      E->SetCaption(TrText(RibbonSchemeName(Style)));
      E->SetImageIndex(FSchemePictures.Add(RibbonSchemePreview(Style, W, H)));
      E->Tag = i;
    }
    FSchemeGallery->SetGalleryImages(&FSchemePictures);
    FSchemeGallery->Items().EndUpdate();
    FSchemeGallery->OnChange = [this](TRibbonCustomGallery* G) { PickColorScheme(G->ItemIndex()); };
  }
  (void)M;
  FillReferenceImages();
}

void TMainForm::RetranslateRibbonControls() {
  if (FPrecisionBox) {
    const char* Captions[] = {"Low", "Medium", "High", "Very high"};
    for (std::int32_t i = 0; i < FPrecisionBox->Items().Count() && i < 4; ++i)
      FPrecisionBox->Items().Items(i)->SetCaption(TrText(Captions[i]));
  }
  if (FSchemeGallery)
    for (std::int32_t i = 0; i < FSchemeGallery->Items().Count(); ++i)
      FSchemeGallery->Items().Items(i)->SetCaption(
          TrText(RibbonSchemeName(static_cast<TRibbonStyle>(FSchemeGallery->Items().Items(i)->Tag))));
  // The category captions of the reference images.
  FillReferenceImages();
}

void TMainForm::FillReferenceImages() {
  if (!FReferenceGallery || !FRibbon) return;
  const auto Resolve = FRibbon->ImageIndexResolver();
  const std::int32_t Shown = Resolve("visible"), Hidden = Resolve("hidden");
  FillReferenceImageGallery(
      *FReferenceGallery, FReferencePictures, *FModel,
      [this, Shown, Hidden](TRibbonGalleryItem* E) {
        const auto* Image = static_cast<const TMavaReferenceImage*>(E->Data);
        E->SetIconIndex((Image->Flags & RiUsageModelViewports) ? Shown : Hidden);
        E->Hint = TrText("Click the eye to show or hide the image in the viewports");
        E->OnIconClick = [this, Shown, Hidden](TRibbonGalleryItem* Entry) {
          auto* I = static_cast<TMavaReferenceImage*>(Entry->Data);
          if (!I || !ModelHoldsImage(*FModel, I)) return;
          I->SetFlags(static_cast<std::uint16_t>(I->Flags ^ RiUsageModelViewports));
          Entry->SetIconIndex((I->Flags & RiUsageModelViewports) ? Shown : Hidden);
          FModel->SetFileChanged(true);
          FModel->Redraw();
          RequestUpdateMenu();
        };
      },
      true);
}

void TMainForm::FillLayerBox() {
  if (!FLayerBox) return;
  TMavaSubdivisionSurface& S = *FModel->Surface;
  TRibbonComboItems& Items = FLayerBox->Items();
  Items.BeginUpdate();
  Items.Clear();
  std::int32_t Active = -1;
  for (std::int32_t i = 0; i < S.NumberOfLayers(); ++i) {
    TMavaSubdivisionLayer* L = S.GetLayer(i);
    // The name is the user's text, shown as written.
    TRibbonComboBoxItem* Item = Items.AddItem(QString::fromStdString(L->GetName()));
    Item->SetImageIndex(L->GetVisible() ? 0 : 1);
    Item->Data = L;
    if (L == S.ActiveLayer) Active = i;
  }
  FLayerBox->SetItemIndex(Active);
  Items.EndUpdate();
}

void TMainForm::UpdateRibbonControls() {
  if (FPrecisionBox && !FPrecisionBox->IsPopupActive())
    FPrecisionBox->SetItemIndex(static_cast<std::int32_t>(FModel->GetPrecision()));
  if (FLayerBox && !FLayerBox->IsPopupActive()) {
    // Entries follow the layers (added, renamed, shown, hidden, made active).
    TMavaSubdivisionSurface& S = *FModel->Surface;
    bool Same = FLayerBox->Items().Count() == S.NumberOfLayers();
    for (std::int32_t i = 0; Same && i < S.NumberOfLayers(); ++i) {
      const TRibbonComboBoxItem* Item = FLayerBox->Items().Items(i);
      TMavaSubdivisionLayer* L = S.GetLayer(i);
      Same = Item->Data == L && Item->Caption() == QString::fromStdString(L->GetName()) &&
             Item->ImageIndex() == (L->GetVisible() ? 0 : 1) && (L == S.ActiveLayer) == (FLayerBox->ItemIndex() == i);
    }
    if (!Same) FillLayerBox();
  }
  if (FSchemeGallery && FRibbon) {
    FSchemeGallery->SetItemIndex(static_cast<std::int32_t>(FRibbon->Control().Style()));
    FSchemeGallery->SetEnabled(!FCalculating);
  }
  // Like the commands, the galleries rest while a calculation holds the model.
  if (FReferenceGallery) FReferenceGallery->SetEnabled(!FCalculating && FReferenceGallery->Items().Count() > 0);
}

void TMainForm::PickColorScheme(int Index) {
  TRibbonStyle Style;
  if (!RibbonStyleFromIndex(Index, Style)) return;
  FModel->Preferences->SetSkinIndex(Index);
  ApplyRibbonStyle();
}

void TMainForm::ReapplyColorScheme() {
  // Resetting switches theming off; the preference says whether it is on.
  ResetRibbonColorScheme();
  TThemeTools::SetGlobalMode(FModel->Preferences->UseThemeViewportColor ? TComponentThemeMode::ctForceAllComponents
                                                                        : TComponentThemeMode::ctWindowsTheme);
  ApplyRibbonColorScheme(this);
}

void TMainForm::ToggleTheme() {
  bool& On = FModel->Preferences->UseThemeViewportColor;
  On = !On;
  ReapplyColorScheme();
  RequestUpdateMenu();
}
