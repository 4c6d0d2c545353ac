/*
 * Keeps one picture in memory and copies it into an OpenGL texture when it is needed. SetBitmap
 * only stores the converted pixels and marks the texture as outdated; Bind makes the name, uploads
 * if something changed and otherwise just binds. FContext remembers where the name was made, and
 * Bind and DeleteName compare it with the current context before they use the name.
 */
#include "viewports/gui/MavaTexture.h"

#include <cmath>

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include <QOpenGLContext>

#include "drawing/MavaTextureImages.h"

TMavaTexture::~TMavaTexture() { Clear(); }

void TMavaTexture::SetBitmap(const QImage& Picture) {
  // BGR888 stores blue, green, red in memory, which is what GL_BGR reads in Bind. The second
  // argument flips the rows top to bottom.
  FBitmap = Picture.convertToFormat(QImage::Format_BGR888).mirrored(false, true);
  FUploaded = false;
}

void TMavaTexture::DeleteName() {
  if (FTextureName == 0) return;
  QOpenGLContext* current = QOpenGLContext::currentContext();
  if (current != nullptr && FContext != nullptr && QOpenGLContext::areSharing(current, FContext)) {
    const GLuint name = FTextureName;
    glDeleteTextures(1, &name);
  }
  // The fields are reset even when the name could not be deleted, so the next Bind starts with a
  // new one.
  FTextureName = 0;
  FContext = nullptr;
  FUploaded = false;
}

void TMavaTexture::Clear() {
  FBitmap = QImage();
  DeleteName();
}

bool TMavaTexture::LoadFromResource(std::string_view Name) {
  const QImage picture = MavaTextureImage(Name);
  // Tested before Clear, so a failed load keeps the old picture.
  if (picture.isNull() || picture.width() * picture.height() <= 0) return false;
  Clear();
  SetBitmap(picture);
  return true;
}

bool TMavaTexture::IsPowerOfTwo() const {
  if (IsEmpty()) return true;
  const int side = FBitmap.width();
  if (side != FBitmap.height()) return false;
  // Rounds the exponent and compares: 256 gives 8 and back 256, while 300 gives 8.23, rounded to
  // 8, and 256 differs from 300.
  return static_cast<int>(std::lround(std::exp2(std::nearbyint(std::log2(side))))) == side;
}

void TMavaTexture::Bind() {
  if (IsEmpty()) return;
  QOpenGLContext* current = QOpenGLContext::currentContext();
  if (current == nullptr) return;
  // A name from a context that does not share with this one means nothing here.
  if (FTextureName != 0 && (FContext == nullptr || !QOpenGLContext::areSharing(current, FContext))) {
    // Dropped without deleting, since the number may name another texture in this context.
    FTextureName = 0;
    FUploaded = false;
  }
  if (FTextureName == 0) {
    GLuint name = 0;
    glGenTextures(1, &name);
    FTextureName = name;
    FContext = current;
    FUploaded = false;
  }
  // The mipmap choice counts only for the 2D target, so changing it does not upload a rectangle
  // texture again.
  if (FUploaded && FRectangle == !IsPowerOfTwo() && (FRectangle || FUploadedMipmaps == Mipmaps)) {
    // Already holds the picture: bind and set the filters, which cost nothing.
    if (FRectangle) {
      glEnable(GL_TEXTURE_RECTANGLE);
      glBindTexture(GL_TEXTURE_RECTANGLE, FTextureName);
    } else {
      glBindTexture(GL_TEXTURE_2D, FTextureName);
      const GLint mag = LinearFilter ? GL_LINEAR : GL_NEAREST;
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, Mipmaps ? GL_LINEAR_MIPMAP_LINEAR : mag);
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    return;
  }
  const int w = FBitmap.width(), h = FBitmap.height();
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);  // QImage rows are padded to 4 bytes
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  if (IsPowerOfTwo()) {
    glBindTexture(GL_TEXTURE_2D, FTextureName);
    const GLint mag = LinearFilter ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    // Without mipmaps the filter must not be a mipmap one, or GL would treat the texture as
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, Mipmaps ? GL_LINEAR_MIPMAP_LINEAR : mag);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (Mipmaps)
      gluBuild2DMipmaps(GL_TEXTURE_2D, 3, w, h, GL_BGR, GL_UNSIGNED_BYTE, FBitmap.constBits());
    else
      glTexImage2D(GL_TEXTURE_2D, 0, 3, w, h, 0, GL_BGR, GL_UNSIGNED_BYTE, FBitmap.constBits());
    FRectangle = false;
    FUploadedMipmaps = Mipmaps;
  } else {
    glEnable(GL_TEXTURE_RECTANGLE);
    glBindTexture(GL_TEXTURE_RECTANGLE, FTextureName);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, 3, w, h, 0, GL_BGR, GL_UNSIGNED_BYTE, FBitmap.constBits());
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    FRectangle = true;
    FUploadedMipmaps = false;
  }
  FUploaded = true;
}
