#pragma once
// The start-up splash: the program's name and version drawn by us (no
// picture file), "Safe mode" when the program runs in it. It stays on top
// until the model closes it (TTavren::CloseSplash) before anything asks the
// user a question, or the main window has shown.
#include <QWidget>

#include "model/TavrenUnit.h"

class TMavaSplashWindow : public QWidget, public IMavaSplashWindow {
public:
  explicit TMavaSplashWindow(bool SafeMode, QWidget* Parent = nullptr);
  void Close() override { close(); }

protected:
  void paintEvent(QPaintEvent* Event) override;

private:
  bool FSafeMode;
};
