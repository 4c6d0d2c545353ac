#pragma once
// Reference images in an OpenGL viewport: the placement the viewport gives
// them, and their drawing as a rectangle texture (inside the viewport's
// OnRedraw, with its context current).
#include <cstdint>

#include "foundation/MavaColorTypes.h"
#include "model/MavaReferenceImage.h"

class TMavaOpenGLViewport;

// The viewport's view, framed extents, camera and clipping planes.
TReferenceImageViewport ReferenceImagePlacement(const TMavaOpenGLViewport& Viewport);

// Draws Image when its view shows in the viewport: uploads its texture on
// the first draw (limited to the GL's rectangle-texture size), keeps it
// behind the model as the camera looks (KeepInBack) and leaves the clip
// planes of its own depth axis off while drawing. Outline adds the red (or,
// when selected, SelectColor) border and, when selected, the nine handles.
void DrawReferenceImage(TMavaReferenceImage& Image, TMavaOpenGLViewport& Viewport, bool Outline,
                        TColor SelectColor = 0x00FFFF, std::uint8_t PointSize = 6);

// Deletes a texture name of the shared rendering context, making that
// context current when none is; without any context the name is forgotten.
void ReleaseSharedTexture(std::int32_t TextureId);

class TTavren;
// Gives the model its hooks for reference images: its drawing draws an
// image with the model-viewport usage (bit 0) in OpenGL viewports, and its
// extents take in the image's rectangle. The main window calls this once
// for its model.
void InstallReferenceImageHooks(TTavren& Model);
