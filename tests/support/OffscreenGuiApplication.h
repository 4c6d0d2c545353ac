#pragma once
// Fonts, graphs and pictures need a GUI application. A test file that needs
// one calls this from a namespace-scope initialiser; the first call in a
// program registers a test environment that makes the application for the
// whole run (on the offscreen platform when none is set) and drops it at the
// end, later calls do nothing, and a program that already has one keeps it.
bool UseOffscreenGuiApplication();
