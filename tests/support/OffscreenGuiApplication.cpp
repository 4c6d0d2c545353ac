/*
 * Registers one test environment, however often it is asked, which owns the GUI application from
 * set-up to tear-down.
 */
#include "support/OffscreenGuiApplication.h"

#include <QGuiApplication>
#include <memory>

#include <gtest/gtest.h>

namespace {

class TOffscreenGuiEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    if (QGuiApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    FApp = std::make_unique<QGuiApplication>(FArgc, FArgv);
  }
  void TearDown() override { FApp.reset(); }

private:
  // QGuiApplication keeps references to the argument count and array, so they are members declared
  // before FApp and outlive it.
  int FArgc = 1;
  char FName[5] = "test";
  char* FArgv[2] = {FName, nullptr};
  std::unique_ptr<QGuiApplication> FApp;
};

}  // namespace

bool UseOffscreenGuiApplication() {
  static const bool Registered = (::testing::AddGlobalTestEnvironment(new TOffscreenGuiEnvironment), true);
  return Registered;
}
