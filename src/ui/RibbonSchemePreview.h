#pragma once
// A small picture of a colour scheme for the scheme gallery: the tab
// strip, a pane with a framed button and a caption line, in the scheme's
// own colours, so the user sees the scheme before picking it.
#include <cstdint>

#include <QImage>
#include <QString>

#include "ui/RibbonAppearance.h"

// Width x Height, 32-bit; empty for a size below 8.
QImage RibbonSchemePreview(TRibbonStyle Style, std::int32_t Width, std::int32_t Height);
// The scheme's name as the gallery shows it (untranslated).
const char* RibbonSchemeName(TRibbonStyle Style);
