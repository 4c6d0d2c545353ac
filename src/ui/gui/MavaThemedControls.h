#pragma once
// A label, a group box and a splitter painted in the program's theme
// colours, or the desktop's way while TThemeTools::UseSystemColors says the
// system colours apply to their ThemeMode. Each carries the "ThemeMode"
// property, so the theme pass recognises it as a themed control and sets a
// control it exempts to ctWindowsTheme. The splitter's handles paint a band,
// a raised edge and a gripper of our own, centred along the bar.
#include <QGroupBox>
#include <QLabel>
#include <QSplitter>
#include <QSplitterHandle>

#include "ui/ThemeTools.h"

// The mode a themed control paints with, read from its "ThemeMode" property.
TComponentThemeMode ControlThemeMode(const QWidget* Control);
void SetControlThemeMode(QWidget* Control, TComponentThemeMode Mode);

class TThemedLabel : public QLabel {
public:
  explicit TThemedLabel(const QString& Text = QString(), QWidget* Parent = nullptr);
  TComponentThemeMode ThemeMode() const { return ControlThemeMode(this); }
  void SetThemeMode(TComponentThemeMode Mode) { SetControlThemeMode(this, Mode); }
  // Whether the caption is real text for the translation tools.
  bool CaptionIsText() const;

protected:
  void paintEvent(QPaintEvent* Event) override;
};

class TThemedGroupBox : public QGroupBox {
public:
  explicit TThemedGroupBox(const QString& Title = QString(), QWidget* Parent = nullptr);
  TComponentThemeMode ThemeMode() const { return ControlThemeMode(this); }
  void SetThemeMode(TComponentThemeMode Mode) { SetControlThemeMode(this, Mode); }
  // Where the caption is drawn, in widget coordinates.
  QRect CaptionRect() const;
  // QGroupBox::setTitle puts back the style's margins; this keeps ours.
  void SetTitle(const QString& Title);

protected:
  void paintEvent(QPaintEvent* Event) override;
  bool event(QEvent* Event) override;

private:
  void UpdateMargins();
};

class TThemedSplitter : public QSplitter {
public:
  explicit TThemedSplitter(Qt::Orientation Orientation, QWidget* Parent = nullptr);
  TComponentThemeMode ThemeMode() const { return ControlThemeMode(this); }
  void SetThemeMode(TComponentThemeMode Mode);
  bool Beveled() const { return FBeveled; }
  void SetBeveled(bool Value);
  // The gripper's size along and across the bar at 96 pixels per inch.
  static constexpr int GripLength = 30;

protected:
  QSplitterHandle* createHandle() override;

private:
  bool FBeveled = true;
};

class TThemedSplitterHandle : public QSplitterHandle {
public:
  TThemedSplitterHandle(Qt::Orientation Orientation, TThemedSplitter* Parent);
  // The gripper's rectangle, centred along the bar.
  QRect GripperRect() const;

protected:
  void paintEvent(QPaintEvent* Event) override;
};
