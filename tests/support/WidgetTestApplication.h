#pragma once
// The QApplication of a widget test program, offscreen unless a platform is
// set, made before the first test unless one exists. It ends with the tests,
// so that the fonts it loaded are released before the leak checker looks.
// Header only: each test file registers its own, the first one makes it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>

#include <cstring>
#include <memory>

class TWidgetTestApplication : public testing::Environment {
public:
  // Name is the program name the application sees (cut to 63 bytes).
  explicit TWidgetTestApplication(const char* Name) { std::strncpy(FName, Name, sizeof(FName) - 1); }
  void SetUp() override {
    if (QCoreApplication::instance() != nullptr) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    FApp = std::make_unique<QApplication>(FArgc, FArgv);
  }
  void TearDown() override { FApp.reset(); }

private:
  int FArgc = 1;
  char FName[64] = {};
  char* FArgv[2] = {FName, nullptr};
  std::unique_ptr<QApplication> FApp;
};
