#pragma once
// The main window's ribbon, described by command id: which tabs and panes
// show which commands of the registry, as large or small buttons. The
// captions of tabs and panes are untranslated; the commands' captions,
// hints, shortcuts, images and states come from their QActions.
//
// Tabs and panes follow the menus a user already knows:
//   Home:         File, Edit, Control net, Surface (precision and layer boxes)
//   View:         Viewport windows, Show, Background images (with the
//                 reference-image gallery)
//   Import and export: Import, Points, Sections, Surface
//   Calculations: Hydrostatics
//   Settings:     Project, Program, Colour scheme (gallery and theme toggle)
// File > Exit stays in the File menu only; every command is in a menu.
#include <string>
#include <vector>

#include "app/MavaCommandRegistry.h"
#include "ui/RibbonBuilder.h"

TRibbonDescription MainRibbonDescription();

// What is wrong with a ribbon over a registry: a command that is neither in
// the ribbon nor in a menu, a command placed twice in the ribbon, a ribbon
// item naming no registered command. Empty when all is well.
std::vector<std::string> RibbonCoverageProblems(const TMavaCommandRegistry& Registry,
                                                const TRibbonDescription& Description);
