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
// MetresPerModelUnit is the length of one model unit in metres (0.304801
// in an imperial project, whose model lengths are feet): the printed scale
// compares metres on paper with metres of the ship. False when nothing was
// printed: no picture could be rendered, or the printer could not be
// started or finished.
bool PrintViewportOn(QPrinter& Printer, TMavaOpenGLViewport& Viewport, const std::string& Title,
                     double MetresPerModelUnit);

// Asks for the printer in the print dialog (landscape proposed for a wide
// view) and prints; a failure is told.
void PrintViewportWithDialog(TMavaOpenGLViewport& Viewport, const std::string& Title, double MetresPerModelUnit,
                             QWidget* Parent);
