#pragma once
// Printing the picture of an OpenGL viewport (the viewport windows' print
// button and the main window's Print command): the view is rendered
// offscreen on white at the printer's resolution (within the limits of
// TMavaViewportPrintLayout), its white border cropped, turned a quarter
// turn when that prints it larger, and drawn under a title line. The page
// arithmetic lives in drawing/MavaPrintLayout.h.
#include <string>

class QPrinter;
class QWidget;
class TMavaOpenGLViewport;

// Prints on a printer that is set up already (tests print to PDF this way).
// False when nothing was printed: no picture could be rendered, or the
// printer could not be started or finished.
bool PrintViewportOn(QPrinter& Printer, TMavaOpenGLViewport& Viewport, const std::string& Title);

// Asks for the printer in the print dialog (landscape proposed for a wide
// view) and prints; a failure is told.
void PrintViewportWithDialog(TMavaOpenGLViewport& Viewport, const std::string& Title, QWidget* Parent);
