#pragma once
// The application object. Its notify override is the one place where an
// exception thrown by an event handler is caught before it would cross the
// Qt event loop (undefined behaviour): it goes to the exception logger, and
// the event counts as handled.
#include <QApplication>

class TMavaApplication : public QApplication {
public:
  TMavaApplication(int& Argc, char** Argv);
  bool notify(QObject* Receiver, QEvent* Event) override;
};
