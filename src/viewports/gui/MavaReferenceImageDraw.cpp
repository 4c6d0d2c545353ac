/*
 * Draws a reference image as one textured quad in an OpenGL viewport and ties that drawing to a
 * model through two callbacks. A draw takes the viewport's placement, has the image build its four
 * corners, uploads the picture if it has no texture name yet, then draws the quad and, on request,
 * its border and handles. The texture name is kept in the image beside the function that deletes
 * it, because the deletion can come when another context, or none, is current. Drawing puts the
 * lighting and the clip planes back as it found them.
 */
#include "viewports/gui/MavaGLDrawCalls.h"
#include "viewports/gui/MavaReferenceImageDraw.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <QCoreApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <algorithm>
#include <cmath>
#include <memory>

#include "model/MavaDisplaySettings.h"
#include "model/MavaPreferences.h"
#include "model/TavrenUnit.h"
#include "platform/DialogService.h"
#include "viewports/gui/MavaOpenGLViewport.h"

#ifndef GL_TEXTURE_RECTANGLE
#define GL_TEXTURE_RECTANGLE 0x84F5
#endif
#ifndef GL_MAX_RECTANGLE_TEXTURE_SIZE
#define GL_MAX_RECTANGLE_TEXTURE_SIZE 0x84F8
#endif

TReferenceImageViewport ReferenceImagePlacement(const TMavaOpenGLViewport& V) {
  TReferenceImageViewport P;
  P.View = V.GetView();
  P.Min = V.Camera().BoxMin();
  P.Max = V.Camera().BoxMax();
  P.Camera = V.Camera().Eye();
  P.Target = V.Camera().Centre;
  P.ClippingOn = V.GetClippingEnabled();
  for (int i = 0; i < 6; ++i) P.ClipPlanes[(std::size_t)i] = V.GetClippingPlane(i);
  return P;
}

void ReleaseSharedTexture(std::int32_t TextureId) {
  // A negative id means that no texture was made. Without an application object there is no Qt
  // left to manage contexts, so the name is left alone.
  if (TextureId < 0 || QCoreApplication::instance() == nullptr) return;
  const GLuint Name = (GLuint)TextureId;
  QOpenGLContext* Current = QOpenGLContext::currentContext();
  QOpenGLContext* Shared = QOpenGLContext::globalShareContext();
  // A texture name counts only within its share group; in a foreign context the same number could
  // belong to another texture. With no global share context, the current one is taken as the
  // owner.
  if (Current && (!Shared || QOpenGLContext::areSharing(Current, Shared))) {
    glDeleteTextures(1, &Name);
    return;
  }
  if (Current || !Shared) return;  // a foreign context is current: the name is forgotten
  // No context is current: a context sharing the viewports' textures is made
  // current on a surface of its own just for the delete.
  QOffscreenSurface Surface;
  Surface.setFormat(Shared->format());
  Surface.create();
  QOpenGLContext Context;
  Context.setShareContext(Shared);
  Context.setFormat(Shared->format());
  if (!Surface.isValid() || !Context.create() || !Context.makeCurrent(&Surface)) return;
  glDeleteTextures(1, &Name);
  Context.doneCurrent();
}

namespace {

// Uploads Image's prepared texture; false when there is nothing to upload.
bool Upload(TMavaReferenceImage& Image) {
  // If the bitmap is still missing after this, TextureId stays -1 and the next draw tries again.
  if (!Image.TextureBitmap) Image.PrepareTexture();
  if (!Image.TextureBitmap) return false;
  TMavaBitmap& B = *Image.TextureBitmap;
  GLint MaxSize = 0;
  glGetIntegerv(GL_MAX_RECTANGLE_TEXTURE_SIZE, &MaxSize);
  if (MaxSize > 0 && (B.Width() > MaxSize || B.Height() > MaxSize)) {
    // One factor for both sides keeps the proportions: with a limit of 4096, a picture of 8192 x
    // 2048 gets C = 0.5 and becomes 4096 x 1024. The lower bound of 1 keeps a very flat picture
    // from shrinking to zero rows.
    const double C = std::min((double)MaxSize / B.Width(), (double)MaxSize / B.Height());
    TMavaBitmapTools::ResizeDefaultFilter(B, std::max(1, (int)(B.Width() * C)), std::max(1, (int)(B.Height() * C)),
                                          false, false, 0xFFFFFF);
    // Rectangle textures are addressed in texels, not from 0 to 1, so the stored size must follow
    // the reduced bitmap.
    Image.TextureWidth = B.Width();
    Image.TextureHeight = B.Height();
  }
  const bool Alpha = B.PixelFormat() == pf32bit;
  GLuint Name = 0;
  glGenTextures(1, &Name);
  Image.TextureId = (std::int32_t)Name;
  Image.OnReleaseTexture = ReleaseSharedTexture;
  glEnable(GL_TEXTURE_RECTANGLE);
  glBindTexture(GL_TEXTURE_RECTANGLE, Name);
  glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Rows of a QImage are padded to 4 bytes: the row length says where each starts.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, (GLint)(B.Image.bytesPerLine() / (Alpha ? 4 : 3)));
  glTexImage2D(GL_TEXTURE_RECTANGLE, 0, Alpha ? GL_RGBA8 : GL_RGB8, B.Width(), B.Height(), 0,
               Alpha ? GL_BGRA : GL_BGR, GL_UNSIGNED_BYTE, B.Image.constBits());
  // The unpack settings belong to the context, so they go back to the GL defaults for later
  // uploads.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glBindTexture(GL_TEXTURE_RECTANGLE, 0);
  glDisable(GL_TEXTURE_RECTANGLE);
  // GL holds its own copy now; a later upload has to prepare the bitmap again.
  Image.TextureBitmap.reset();
  return true;
}

}  // namespace

void DrawReferenceImage(TMavaReferenceImage& Image, TMavaOpenGLViewport& V, bool Outline, TColor SelectColor,
                        std::uint8_t PointSize) {
  if (!Image.VisibleInView(V.GetView())) return;
  const TReferenceImageViewport Placement = ReferenceImagePlacement(V);
  TReferenceImageQuad Quad = Image.BuildQuad(&Placement, false);
  if (Quad.size() != 4) return;
  // The axis the view looks along: x for the body plan, y for the profile, z otherwise. Each axis
  // owns two neighbouring clip planes, so the profile switches off GL_CLIP_PLANE0 + 2 and + 3.
  const int DepthAxis = Image.View == FvBodyplan ? 0 : (Image.View == FvProfile ? 1 : 2);
  GLboolean WasClipped[2] = {GL_FALSE, GL_FALSE};
  if (V.GetClippingEnabled())
    for (int i = 0; i < 2; ++i) {
      const GLenum Plane = (GLenum)(GL_CLIP_PLANE0 + 2 * DepthAxis + i);
      WasClipped[i] = glIsEnabled(Plane);
      glDisable(Plane);
    }
  if (Image.TextureId == -1 && QOpenGLContext::currentContext() != nullptr) {
    TBusyCursor Busy;
    // The upload can reduce the texture, so the quad is built again to match. If it fails, the
    // textured part is skipped but the border can still be drawn.
    if (Upload(Image)) Quad = Image.BuildQuad(&Placement, false);
  }
  const bool Lit = V.GetLighting();
  V.SetLighting(false);
  if (Image.TextureId != -1) {
    // glInterleavedArrays switches client arrays on and points them at Quad, so that state is
    // saved first. Quad must stay unchanged until DrawArrays has run.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glInterleavedArrays(GL_T2F_N3F_V3F, 0, Quad.data());
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_RECTANGLE);
    // GL_MODULATE multiplies the picture by this colour: white leaves it as it is, any other
    // colour tints it.
    std::uint8_t R = 255, G = 255, B = 255;
    if (Image.Selected) {
      R = GetRValue(SelectColor), G = GetGValue(SelectColor), B = GetBValue(SelectColor);
    } else if (Image.HasTransparency() && Image.OverrideColor != -1 && !Image.GrayPixelsOnly) {
      const TColor C = (TColor)Image.OverrideColor;
      R = GetRValue(C), G = GetGValue(C), B = GetBValue(C);
    }
    glColor4ub(R, G, B, (GLubyte)std::clamp(Image.Alpha, 0, 255));
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_RECTANGLE, (GLuint)Image.TextureId);
    if (Image.HasTransparency()) {
      glEnable(GL_ALPHA_TEST);
      // Fragments under 5% opacity reach neither the colour nor the depth buffer. Image.Alpha
      // counts too: 12 of 255 is 0.047, so such an image disappears altogether.
      glAlphaFunc(GL_GEQUAL, 0.05f);
    }
    MavaGLDrawCalls().DrawArrays(GL_QUADS, 0, 4);
    glDisable(GL_ALPHA_TEST);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    glDisable(GL_TEXTURE_RECTANGLE);
    glPopClientAttrib();
  }
  if (Outline) {
    std::vector<T3DCoordinate> Loop;
    for (const TMavaOpenGLVertex& P : Quad) Loop.push_back(P.GetPosition());
    // A line strip does not close itself; the repeated first corner draws the fourth side.
    Loop.push_back(Loop.front());
    V.SetLineWidth(1.2f);
    if (Image.Selected)
      V.SetColor(GetRValue(SelectColor), GetGValue(SelectColor), GetBValue(SelectColor), 255);
    else
      V.SetColor(255, 0, 0, 255);
    V.DrawPrimitive(GpLineStrip, Loop);
    if (Image.Selected) {
      const T3DCoordinate BL = Loop[0], BR = Loop[1], TR = Loop[2], TL = Loop[3];
      // Four corners, four edge midpoints and, from the diagonal, the centre.
      const T3DCoordinate Handles[9] = {BL, BR, TR, TL, MidPoint(BL, BR), MidPoint(BR, TR), MidPoint(TR, TL),
                                        MidPoint(TL, BL), MidPoint(BL, TR)};
      for (const T3DCoordinate& H : Handles) V.DrawPoint(H, PointSize, SelectColor, false);
    }
  }
  V.SetLighting(Lit);
  if (V.GetClippingEnabled())
    for (int i = 0; i < 2; ++i)
      if (WasClipped[i]) glEnable((GLenum)(GL_CLIP_PLANE0 + 2 * DepthAxis + i));
}

void InstallReferenceImageHooks(TTavren& Model) {
  // The hook is stored in the model it points to, so the pointer holds for as long as the model
  // stays at this address.
  TTavren* M = &Model;
  Model.OnDrawReferenceImage = [M](TMavaReferenceImage& Image, IMavaOpenGLModelViewport& Viewport) {
    if (!(Image.Flags & RiUsageModelViewports)) return;
    // Viewports of another kind are passed over without a message.
    if (auto* GL = dynamic_cast<TMavaOpenGLViewport*>(&Viewport)) {
      const TColor Select = M->Preferences ? M->Preferences->SelectColor : (TColor)0x00FFFF;
      DrawReferenceImage(Image, *GL, false, Select, (std::uint8_t)(M->Preferences ? M->Preferences->GetPointSize() : 6));
    }
  };
  Model.OnReferenceImageExtents = [](TMavaReferenceImage& Image, T3DCoordinate& Min, T3DCoordinate& Max) {
    if (Image.Flags & RiUsageModelViewports) Image.ExtendBounds(Min, Max);
  };
}
