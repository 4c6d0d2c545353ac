#pragma once
// An OpenGL texture made from a picture. The pixels go to OpenGL once, on the
// first Bind after the picture (or the mipmap choice) changed; every other
// Bind only binds the texture name, so a textured frame costs no upload.
// A square picture whose side is a power of two becomes a 2D texture (with
// mipmaps when asked for); any other size a rectangle texture.
//
// Bind, Clear and the destructor need a current OpenGL context that shares
// the texture (every viewport context shares with the program's share
// context); without one, Clear cannot delete the GL name.
#include <cstdint>
#include <string_view>

#include <QImage>

class QOpenGLContext;

class TMavaTexture {
public:
  TMavaTexture() = default;
  ~TMavaTexture();
  TMavaTexture(const TMavaTexture&) = delete;
  TMavaTexture& operator=(const TMavaTexture&) = delete;

  // Build mipmaps and minify trilinearly (2D textures only).
  bool Mipmaps = true;
  // Linear rather than nearest magnification.
  bool LinearFilter = true;

  // The picture (24 bits, bottom row first, as OpenGL expects); null when
  // there is none.
  const QImage& Bitmap() const { return FBitmap; }
  // Takes a picture (top row first, any format): converted to 24 bits and
  // flipped for OpenGL; uploaded on the next Bind.
  void SetBitmap(const QImage& Picture);
  std::uint32_t TextureName() const { return FTextureName; }

  // Releases the picture and deletes the OpenGL texture.
  void Clear();
  // Loads the named texture picture of the program (MavaTextureImage).
  // Unknown names and empty pictures leave the texture as it was; the
  // result tells whether a picture was loaded.
  bool LoadFromResource(std::string_view Name);
  bool IsEmpty() const { return FBitmap.isNull() || FBitmap.width() * FBitmap.height() == 0; }
  // True when empty, or square with a side that is a power of two.
  bool IsPowerOfTwo() const;
  // Makes the texture current in the current context; without a picture
  // nothing happens.
  void Bind();

private:
  void DeleteName();

  QImage FBitmap;
  std::uint32_t FTextureName = 0;
  QOpenGLContext* FContext = nullptr;  // the context the name was made in
  bool FUploaded = false;              // the name holds the current picture
  bool FUploadedMipmaps = false;
  bool FRectangle = false;             // uploaded to the rectangle target
};
