/*
 * Passes each event on to Qt and turns an exception from its handler into a log entry that names
 * the receiver's class, or an empty name without one.
 */
#include "app/gui/MavaApplication.h"

#include <exception>

#include "app/MavaExceptionLogger.h"

TMavaApplication::TMavaApplication(int& Argc, char** Argv) : QApplication(Argc, Argv) {}

bool TMavaApplication::notify(QObject* Receiver, QEvent* Event) {
  try {
    return QApplication::notify(Receiver, Event);
  } catch (const std::exception& E) {
    ExceptionLogger().HandleException(&E, Receiver ? Receiver->metaObject()->className() : "");
  } catch (...) {
    ExceptionLogger().HandleException(nullptr, Receiver ? Receiver->metaObject()->className() : "");
  }
  return true;
}
