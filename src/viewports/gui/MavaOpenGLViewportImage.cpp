// Offscreen pictures, image files, the clipping-planes dialog and the
// settings record of the OpenGL viewport.
#define GL_GLEXT_PROTOTYPES 1
#include <algorithm>
#include <cmath>
#include <filesystem>

#include <GL/gl.h>
#include <GL/glext.h>

#include <QOffscreenSurface>
#include <QOpenGLContext>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaFileTools.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"
#include "viewports/gui/MavaClippingPlanesDialog.h"
#include "viewports/gui/MavaOpenGLViewport.h"
#include "viewports/gui/MavaSaveImageDialog.h"
#include "viewports/gui/MavaTexture.h"

namespace {

// Runs a clean-up when the scope ends, also when an exception leaves it.
template <typename F>
class TFinally {
public:
  explicit TFinally(F Action) : FAction(std::move(Action)) {}
  // Since a destructor is noexcept by default, an action that lets an exception out ends the
  // program. Actions given here must not throw.
  ~TFinally() { FAction(); }
  // A copy would run the same clean-up a second time when its own scope ends.
  TFinally(const TFinally&) = delete;
  TFinally& operator=(const TFinally&) = delete;

private:
  F FAction;
};

// Gives the untranslated text; the callers pass it through Translate. Codes without a case, such
// as GL_INVALID_OPERATION, end up as "Unknown error".
const char* GLErrorText(GLenum Error) {
  switch (Error) {
    case GL_INVALID_ENUM:
      return "Invalid enumerator";
    case GL_INVALID_VALUE:
      return "Invalid value";
    case GL_OUT_OF_MEMORY:
      return "A memory error ocurred while generating the image.";
    default:
      return "Unknown error";
  }
}

// A null result means there is no text for this status. The caller then shows no message but still
// gives up on the picture.
const char* FramebufferStatusText(GLenum Status) {
  switch (Status) {
    case GL_FRAMEBUFFER_UNDEFINED:
      return "Undefined";
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
      return "Incomplete attachement";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
      return "Missing attachment";
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER:
      return "Incomplete drawbuffer";
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER:
      return "Incomplete read buffer";
    case GL_FRAMEBUFFER_UNSUPPORTED:
      return "Frame buffer unsupported";
    case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE:
      return "Incomplete multi sample";
    case GL_FRAMEBUFFER_INCOMPLETE_LAYER_TARGETS:
      return "Incomplete layer";
    default:
      return nullptr;
  }
}

// Replaces the first "%s" only, and returns a text without one unchanged. The value is not
// searched again, so a file name that itself contains "%s" stays as it is.
std::string Substitute(std::string Text, const std::string& Value) {
  if (const auto at = Text.find("%s"); at != std::string::npos) Text.replace(at, 2, Value);
  return Text;
}

}  // namespace

// --- offscreen pictures ------------------------------------------------------------

QImage TMavaOpenGLViewport::RenderToBitmap(std::int32_t Width, std::int32_t Height, TColor Background) {
  if (Width <= 0 || Height <= 0) return {};
  FOffscreenBackground = Background;

  // The widget's own context once it has been shown; otherwise one of ours,
  // sharing textures with every viewport.
  QOpenGLContext* ctx = context();
  // A context that exists but is not valid counts as missing too, so a picture can be made before
  // the widget has ever been shown.
  const bool own = ctx == nullptr || !ctx->isValid();
  if (own) {
    // Surface and context are made on first use and kept for later pictures. They move into the
    // members only after everything succeeded, so a failed attempt leaves FOffscreenContext null
    // and the next call tries again.
    if (FOffscreenContext == nullptr) {
      auto surface = std::make_unique<QOffscreenSurface>();
      surface->setFormat(QSurfaceFormat::defaultFormat());
      surface->create();
      auto created = std::make_unique<QOpenGLContext>();
      created->setFormat(QSurfaceFormat::defaultFormat());
      // Sharing has to be set before create(), which is when Qt reads it.
      created->setShareContext(QOpenGLContext::globalShareContext());
      if (!surface->isValid() || !created->create() || !created->makeCurrent(surface.get())) return {};
      FOffscreenSurface = std::move(surface);
      FOffscreenContext = std::move(created);
      const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
      FVersionText = version != nullptr ? version : "";
      const QSurfaceFormat f = FOffscreenContext->format();
      // Major and minor become one number: 3 and 3 give 3 + 0.1 * 3 = 3.3. A format without a
      // major version counts as 1.0.
      FGLVersion = f.majorVersion() == 0 ? 1.0 : f.majorVersion() + 0.1 * f.minorVersion();
      InitialiseGLState();
    } else if (!FOffscreenContext->makeCurrent(FOffscreenSurface.get())) {
      return {};
    }
    ctx = FOffscreenContext.get();
  } else {
    makeCurrent();
  }
  // A QOpenGLWidget draws into a framebuffer object of its own, so going back to 0 would be wrong
  // for it. Only our own surface has 0 as its default.
  const GLuint defaultFramebuffer = own ? 0 : defaultFramebufferObject();
  // Declared before the other guards and therefore run last: deleting the buffers and restoring
  // the camera still happen with the context current.
  const TFinally release([&] {
    if (own)
      FOffscreenContext->doneCurrent();
    else
      doneCurrent();
  });

  // Framebuffer objects came with OpenGL 3.0.
  const QSurfaceFormat format = ctx->format();
  // The format of the created context counts here, not the one requested. The empty image tells
  // the caller that no picture could be made.
  if (format.majorVersion() < 3) return {};

  std::int32_t renderWidth = Width, renderHeight = Height;
  const bool hasParent = parentWidget() != nullptr;
  // With a parent, the size is worked out from the widget's size and the driver's limits; without
  // one, the requested size is used as it is. The returned image has the render size, which need
  // not equal Width by Height.
  if (hasParent) {
    GLint dims[2] = {0, 0}, renderbuffer = 0;
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    OffscreenRenderSize(Width, Height, true, width(), height(), std::min(dims[0], dims[1]), renderbuffer, renderWidth,
                        renderHeight);
  }
  if (renderWidth <= 0 || renderHeight <= 0) return {};

  // Errors left over from earlier drawing are emptied out, so the check after the allocations
  // reports only what the allocations caused.
  while (glGetError() != GL_NO_ERROR) {
  }
  GLuint framebuffer = 0, colour = 0, depth = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glGenRenderbuffers(1, &colour);
  glBindRenderbuffer(GL_RENDERBUFFER, colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, renderWidth, renderHeight);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, renderWidth, renderHeight);
  // Set up before the first check, so each return below frees the three objects. The default
  // framebuffer is bound again first, because later drawing on this context expects it.
  const TFinally framebuffers([&] {
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &colour);
    glDeleteRenderbuffers(1, &depth);
  });
  // Storage too large for the driver shows up here, as GL_OUT_OF_MEMORY or GL_INVALID_VALUE,
  // before anything is attached or drawn.
  if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
    MessageDlg(Translate(GLErrorText(error)), mtError);
    return {};
  }
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  if (const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER); status != GL_FRAMEBUFFER_COMPLETE) {
    if (const char* text = FramebufferStatusText(status)) MessageDlg(Translate(text), mtError);
    return {};
  }

  // Three bytes per pixel in the order red, green, blue, which is the layout glReadPixels is asked
  // for below.
  QImage image(renderWidth, renderHeight, QImage::Format_RGB888);
  if (image.isNull()) {
    MessageDlg(Translate(GLErrorText(GL_OUT_OF_MEMORY)), mtError);
    return {};
  }
  {
    // The screen's pan and render size are saved before they are changed; the guard below needs
    // them on every way out of this block, including an exception from Render.
    const TMavaIntPoint pan = Pan();
    const std::int32_t oldWidth = FRenderWidth, oldHeight = FRenderHeight;
    const TFinally restore([&] {
      FOffscreen = false;
      FCamera.PanX = pan.X;
      FCamera.PanY = pan.Y;
      // The area the screen frame renders: below a pinned bar.
      FRenderWidth = hasParent || oldWidth > 0 ? width() : oldWidth;
      // Worked out afresh from the widget rather than put back, except for a parentless viewport
      // that had no size yet. The lower bound of 0 covers a widget that is shorter than its pinned
      // bar.
      FRenderHeight = hasParent || oldHeight > 0 ? std::max(0, height() - BarHeight()) : oldHeight;
      // Project and the picks answer for the screen again.
      TMavaOpenGLCamera::TModelTransformation transformation;
      if (OnModelTransformation)
        transformation = [this](TMavaTransformationMatrix& M, T3DCoordinate& Eye) { OnModelTransformation(*this, M, Eye); };
      FCamera.SetupProjection(FRenderWidth, FRenderHeight, transformation);
    });
    // The pan is counted in pixels, so it has to grow with the picture: a pan of 40 in a widget
    // 800 wide becomes 40 * 1600 / 800 = 80 in a picture 1600 wide. Otherwise the picture would
    // show a different section from the screen.
    if (hasParent && width() > 0 && height() > 0) {
      FCamera.PanX = static_cast<std::int32_t>(std::lround(static_cast<double>(pan.X) * renderWidth / width()));
      FCamera.PanY = static_cast<std::int32_t>(std::lround(static_cast<double>(pan.Y) * renderHeight / height()));
    }
    // While this is set DrawOverlays returns at once, so neither the rubber band nor the
    // coordinate label gets into the picture.
    FOffscreen = true;
    FRenderWidth = renderWidth;
    FRenderHeight = renderHeight;
    Render();
    glFinish();
    // QImage rows start on 4-byte boundaries, as GL's default packing does.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // A row length of 0 makes GL take it from the width being read. A picture 101 pixels wide has
    // 303 bytes per row, padded to 304 on both sides.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, renderWidth, renderHeight, GL_RGB, GL_UNSIGNED_BYTE, image.bits());
  }
  // GL rows run bottom-up.
  return image.mirrored();
}

// FileName is both input and result: it receives the name actually written, and only after a
// successful save. A cancelled or failed save leaves it alone.
bool TMavaOpenGLViewport::SaveImage(std::string& FileName, bool ShowDialog) {
  std::int32_t w = width(), h = height();
  std::string name = FileName;
  if (ShowDialog) {
    TSaveImageDialog dialog(this);
    dialog.SetImageWidth(w);
    dialog.SetImageHeight(h);
    dialog.SetFileName(FileName);
    if (!dialog.Execute()) return false;
    w = dialog.GetImageWidth();
    h = dialog.GetImageHeight();
    name = dialog.GetFileName();  // the dialog applied the extension and asked about overwriting
  }
  if (w <= 0 || h <= 0) return false;
  const TMavaImageFormat format = ImageFileFormat(name);
  // Without the dialog, name began as a copy of FileName, so a difference here comes from
  // ImageFileFormat. The user is asked only then, as the changed name may hit a file the caller
  // did not mean.
  if (!ShowDialog && name != FileName) {
    // With an error code, exists() returns false instead of throwing when the path cannot be
    // examined; the save then goes ahead and reports its own failure.
    std::error_code error;
    if (std::filesystem::exists(name, error)) {
      // The name is put in after translating, so the text looked up is the same for every file.
      const std::string text = Substitute(Translate("The file \"%s\" already exists."), name) + "\n" +
                               Translate("Do you want to overwrite it?");
      if (MessageDlg(text, mtConfirmation, mbYesNo) != mrYes) return false;
    }
  }

  QImage image;
  {
    const TBusyCursor busy;
    image = RenderToBitmap(w, h, ViewportColorNone);
  }
  if (image.isNull()) {
    MessageDlg(Translate("The image could not be rendered (this OpenGL driver offers no offscreen framebuffers)."),
               mtError);
    return false;
  }
  std::string reason;
  // JPEG is written with quality 90; -1 leaves the choice to Qt for the other formats.
  const bool written = SaveFileAtomically(
      name, [&](QIODevice& File) { return image.save(&File, ImageFormatName(format), format == IfJpeg ? 90 : -1); },
      reason);
  if (!written) {
    MessageDlg(Substitute(Translate("The image could not be saved to \"%s\"."), name), mtError);
    return false;
  }
  FileName = name;
  return true;
}

// Before the widget has a context there is nothing to grab and the result is a null image. The
// conversion gives the same pixel format as RenderToBitmap.
QImage TMavaOpenGLViewport::ScreenCopy() {
  if (context() == nullptr) return {};
  return grabFramebuffer().convertToFormat(QImage::Format_RGB888);
}

// --- clipping-planes dialog ------------------------------------------------------------

bool TMavaOpenGLViewport::EditClippingPlanes() {
  T3DCoordinate min = FCamera.BoxMin(), max = FCamera.BoxMax();
  // The owner may replace the camera's box by its own extents. Both corners are then converted,
  // because the dialog works in project coordinates.
  if (OnRequestExtents) OnRequestExtents(*this, min, max);
  if (OnModelToProjectCoordinate) {
    T3DCoordinate a, b;
    OnModelToProjectCoordinate(min, a);
    OnModelToProjectCoordinate(max, b);
    min = a;
    max = b;
  }
  std::uint8_t decimals = 3;
  if (OnRequestDecimals) OnRequestDecimals(decimals);
  // The dialog edits a copy, so cancelling leaves FClipping untouched.
  TMavaClippingPlanes planes = FClipping;
  if (!FClippingEnabled) planes.SetDefaultsForUnset(FCamera.BoxMin(), FCamera.BoxMax());
  TMavaViewportClippingPlanesDialog dialog(this);
  const bool accepted = dialog.Execute(min, max, decimals, OnModelToProjectCoordinate, planes.Planes);
  if (!accepted) return false;
  // The accepted corners are taken as project coordinates and go back to model coordinates here.
  // If the conversion mirrors x, corners may come back as -10 and -30; the minimum and maximum
  // below turn them into -30 and -10.
  if (OnProjectToModelCoordinate) {
    T3DCoordinate a, b;
    OnProjectToModelCoordinate(planes.CornerA(), a);
    OnProjectToModelCoordinate(planes.CornerB(), b);
    // A conversion may mirror an axis: keep A the minimum corner.
    planes.SetFromCorners({std::min(a.X, b.X), std::min(a.Y, b.Y), std::min(a.Z, b.Z)},
                          {std::max(a.X, b.X), std::max(a.Y, b.Y), std::max(a.Z, b.Z)});
  } else {
    planes.MoveAllInward(TMavaClippingPlanes::Inset);
  }
  // Only the positions change; FClippingEnabled is not touched, so accepting the dialog does not
  // switch clipping on.
  FClipping = planes;
  Invalidate();
  return true;
}

// --- settings record ---------------------------------------------------------------------

TMavaViewportSettings TMavaOpenGLViewport::Settings() const {
  // Fills the same fields that ApplySettings reads, so a new setting has to be added to both. The
  // clipping planes are not copied.
  TMavaViewportSettings s;
  s.BoxMin = FCamera.BoxMin();
  s.BoxMax = FCamera.BoxMax();
  s.View = FCamera.View;
  s.Angle = FCamera.Angle();
  s.Elevation = FCamera.Elevation();
  s.Mode = FViewportMode;
  s.PanX = FCamera.PanX;
  s.PanY = FCamera.PanY;
  s.Zoom = FCamera.Zoom();
  s.ShowAxis = FShowAxis;
  return s;
}

void TMavaOpenGLViewport::ApplySettings(const TMavaViewportSettings& S) {
  FShowAxis = S.ShowAxis;
  // Stored directly, not through the setters (they would refit and repaint).
  FCamera.View = S.View;
  FCamera.SetAngle(S.Angle);
  FCamera.SetElevation(S.Elevation);
  FViewportMode = S.Mode;
  SyncScrollBars();
  // The camera looks at the middle of the stored box, as it did when the
  // box was framed; the stored pan and zoom then apply about that point.
  FCamera.Centre = MidPoint(S.BoxMin, S.BoxMax);
  FCamera.UpdateCamera(S.BoxMin, S.BoxMax);
  // The zoom is set before the pan so it does not rescale the stored pan
  // (nor an old pan by a ratio that no whole pixel count can hold).
  FCamera.PanX = 0;
  FCamera.PanY = 0;
  FCamera.SetZoom(S.Zoom);
  FCamera.PanX = S.PanX;
  FCamera.PanY = S.PanY;
  DestroyTexture();
  // The remembered steps belong to the view that has just been replaced.
  FZoomHistory.Clear();
  Invalidate();
}

void TMavaOpenGLViewport::LoadBinary(TMavaFileBuffer& Buffer) {
  // Read into a local record first: after a read error the viewport keeps its present view as a
  // whole, rather than a half-read one.
  TMavaViewportSettings s;
  s.LoadBinary(Buffer);
  if (Buffer.ReadError) return;
  ApplySettings(s);
}
