// Pictures in report pages: the image element takes its picture from the
// report's picture list, sizes it in the layout box, draws it (or the
// missing-image box) and writes it back into the images folder on saving.
#include <QDir>
#include <QFileInfo>
#include <QPen>
#include <algorithm>

#include "foundation/MavaFileTools.h"
#include "platform/Translate.h"
#include "reports/MavaHTMLNode.h"
#include "reports/MavaHTMLStyle.h"
#include "reports/MavaHTMLViewer.h"
#include "reports/MavaReportText.h"

using reporttext::ReplaceAll;
using reporttext::Trim;
#include "reports/MavaReportWriter.h"

namespace {

// WIDTH and HEIGHT: pixels ("300", "300px") above 0, a percentage ("50%")
// as its negated value; 0 when not given or not a whole number.
std::int32_t ImageLength(const std::string& Value) {
  const std::string v = HTMLUpperASCII(Value);
  std::int32_t n = 0;
  if (const std::size_t px = v.find("PX"); px != std::string::npos && ParseHTMLInteger(Trim(v.substr(0, px)), n) && n != 0)
    return n;
  n = 0;
  if (const std::size_t pct = v.find('%'); pct != std::string::npos && ParseHTMLInteger(Trim(v.substr(0, pct)), n) && n != 0)
    return n == INT32_MIN ? INT32_MAX : -n;
  n = 0;
  if (ParseHTMLInteger(Trim(v), n)) return n;
  return 0;
}

// The file-name part of a source, safe as a name inside the images folder:
// no folder part (either separator), no control or reserved characters, no
// leading dots; Extension when the name has none.
std::string SafeImageFileName(const std::string& Src, const std::string& Extension) {
  std::string name = URLToFileName(Src);
  if (const std::size_t slash = name.find_last_of("/\\"); slash != std::string::npos) name.erase(0, slash + 1);
  std::string r;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || std::string_view(":*?\"<>|").find(c) != std::string_view::npos) continue;
    r += c;
  }
  while (!r.empty() && (r.front() == '.' || r.front() == ' ')) r.erase(r.begin());
  while (!r.empty() && (r.back() == '.' || r.back() == ' ')) r.pop_back();
  if (r.empty()) r = "image";
  const std::size_t dot = r.rfind('.');
  if (dot == std::string::npos || dot == 0) r += Extension;
  if (r.size() > 200) r = r.substr(r.size() - 200);
  return r;
}

// Name, or Name with " (2)", " (3)" ... before its extension when an image
// of this save already took it (names compared without regard to case).
std::string UniqueImageFileName(const std::string& Name, std::vector<std::string>& Used) {
  auto taken = [&](const std::string& N) {
    const std::string l = HTMLLowerASCII(N);
    return std::any_of(Used.begin(), Used.end(), [&](const std::string& U) { return U == l; });
  };
  std::string r = Name;
  const std::size_t dot = Name.rfind('.');
  const std::string stem = dot == std::string::npos ? Name : Name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : Name.substr(dot);
  for (int k = 2; taken(r); ++k) r = stem + " (" + std::to_string(k) + ")" + ext;
  Used.push_back(HTMLLowerASCII(r));
  return r;
}

void SetAttributeValue(THTMLParameterList& List, const char* Name, const std::string& Value, bool Append) {
  bool found = false;
  for (THTMLParameter& a : List)
    if (a.Name == Name) {
      a.Value = Value;
      found = true;
    }
  if (!found && Append) List.push_back({Name, Value});
}

}  // namespace

bool TMavaHTML_IMG::IsSupportedAttribute(const std::string& Name, const std::string& Value) {
  return Name == "SRC" || Name == "BORDER" || Name == "WIDTH" || Name == "HEIGHT" || Name == "ALT" ||
         Name == "ALIGN" || TMavaHTMLobject::IsSupportedAttribute(Name, Value);
}

void TMavaHTML_IMG::Clear() {
  TMavaHTMLobject::Clear();
  Picture.reset();
  ImageWidth = ImageHeight = 0;
  Src.clear();
  Width = Height = 0;
  Align = 0;
  AlignSet = false;
  FullPage = false;
}

std::string TMavaHTML_IMG::SrcExtension() const {
  const std::string name = URLToFileName(Src);
  const std::size_t slash = name.find_last_of("/\\");
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return name.substr(dot);
}

void TMavaHTML_IMG::ApplyAttribute(const std::string& Name, const std::string& Value) {
  if (Name == "SRC") {
    Src = Value;
    TMavaHTMLViewer* v = Viewer();
    if (v && v->Pictures && v->PictureIndex + 1 < v->Pictures->Count()) {
      ++v->PictureIndex;
      Picture = v->Pictures->Take(v->PictureIndex);
      v->Images.push_back(this);
    }
  } else if (Name == "WIDTH") {
    Width = ImageLength(Value);
  } else if (Name == "HEIGHT") {
    Height = ImageLength(Value);
  } else if (Name == "ALIGN") {
    const std::string a = HTMLUpperASCII(Value);
    if (a == "LEFT") Align = 0;
    else if (a == "RIGHT") Align = 1;
    else if (a == "CENTER") Align = 2;
    else if (a == "FULLPAGE") {
      Align = 2;
      FullPage = true;
    } else {
      return;
    }
    AlignSet = true;
  }
}

void TMavaHTML_IMG::Parse(std::int32_t& First, std::int32_t& Last, bool EndIsImplicit) {
  if (Parsed) return;
  Picture.reset();
  for (const THTMLParameter& a : Attributes()) ApplyAttribute(a.Name, a.Value);
  if (InlineStyle())
    for (const THTMLParameter& p : InlineStyle()->Attributes()) ApplyAttribute(p.Name, p.Value);
  if (Picture) {
    // The size only: the pixels are decoded when the picture is drawn.
    const QSize size = ReportImageSize(Picture.get(), SrcExtension());
    ImageWidth = size.width();
    ImageHeight = size.height();
  }
  TMavaHTMLobject::Parse(First, Last, EndIsImplicit);
}

TMavaHTMLBookmark* TMavaHTML_IMG::CreateBookmark() {
  TMavaHTMLBookmark* b = TMavaHTMLobject::CreateBookmark();
  if (b && b->Caption.empty()) b->Caption = Src;
  return b;
}

void TMavaHTML_IMG::ImageSize(std::int32_t NW, std::int32_t NH, const TRect& Box, std::int32_t& W,
                              std::int32_t& H) const {
  const TMavaHTMLViewer* v = Viewer();
  const double zoom = v ? v->Zoom() : 1.0;
  W = H = HTMLRound(20 * zoom);
  if (std::int64_t(NW) * NH < 1) return;
  const std::int64_t bw = Box.Right - Box.Left, bh = Box.Bottom - Box.Top;
  if (FullPage) {
    W = static_cast<std::int32_t>(bw);
    H = static_cast<std::int32_t>(bh);
    return;
  }
  std::int64_t w = 0, h = 0;
  auto div = [](std::int64_t A, std::int64_t B) { return B == 0 ? std::int64_t(0) : A / B; };
  // Both requested sizes first, then the fitting: a picture given a width
  // and a height keeps their proportion when the width is too large.
  if (Width != 0) w = Width < 0 ? -std::int64_t(Width) * bw / 100 : HTMLRound(Width * zoom);
  if (Height != 0) h = Height < 0 ? -std::int64_t(Height) * bh / 100 : HTMLRound(Height * zoom);
  if (w > bw) {
    h = div(bw * h, w);
    w = bw;
  }
  if (h > bh) {
    w = div(bh * w, h);
    h = bh;
  }
  if (w == 0 && h > 0) w = std::int64_t(NW) * h / NH;
  else if (h == 0 && w > 0) h = std::int64_t(NH) * w / NW;
  if (w > bw) {
    h = div(bw * h, w);
    w = bw;
  }
  if (h > bh) {
    w = div(bh * w, h);
    h = bh;
  }
  W = static_cast<std::int32_t>(std::clamp<std::int64_t>(w, INT32_MIN, INT32_MAX));
  H = static_cast<std::int32_t>(std::clamp<std::int64_t>(h, INT32_MIN, INT32_MAX));
}

void TMavaHTML_IMG::MeasureBox(std::int32_t& MinWidth, std::int32_t& MaxWidth, std::int32_t& AHeight) {
  MinWidth = MaxWidth = AHeight = 0;
  TMavaHTMLViewer* v = Viewer();
  if (!v) return;
  std::int32_t w = 0, h = 0;
  ImageSize(ImageWidth, ImageHeight, TRect{v->Left, v->Top, v->Right, v->Bottom}, w, h);
  MinWidth = MaxWidth = w;
  AHeight = h;
}

void TMavaHTML_IMG::Draw() {
  TMavaHTMLViewer* v = Viewer();
  if (!v) return;
  std::unique_ptr<TReportGraphic> graphic = Picture ? LoadReportImage(Picture.get(), SrcExtension()) : nullptr;
  // A header that read but pixels that did not: no picture, as when the
  // header did not read either.
  if (!graphic) ImageWidth = ImageHeight = 0;
  TRect sizing{v->Left, v->Top, std::min(v->Right, v->PageBox.Right), v->Bottom};
  const std::int32_t savedWidth = Width;
  // A picture in a table cell takes at least 90 % of the cell.
  if (dynamic_cast<const TMavaHTML_TD*>(Parent) && Width <= -1 && Width >= -89) Width = -90;
  std::int32_t w = 0, h = 0;
  ImageSize(ImageWidth, ImageHeight, sizing, w, h);
  Width = savedWidth;
  if (!AlignSet) {
    if (v->BlockAlign == 2) Align = 2;
    else if (v->BlockAlign == 1) Align = 1;
  }
  if (v->X > v->Left) v->NewLine();
  if (v->Y + h > v->Bottom && v->Bottom - v->Top >= h) v->NewPage(true);
  TRect box{0, v->Y, 0, v->Y + h};
  if (Align == 1) {
    box.Left = v->Right - w;
    box.Right = v->Right;
  } else if (Align == 2) {
    box.Left = (sizing.Left + sizing.Right) / 2 - w / 2;
    box.Right = box.Left + w;
  } else {
    box.Left = v->Left + 1;
    box.Right = std::min(v->Left + 1 + w, v->Right);
  }
  TMavaHTMLStyleElement* style = StyleElement();
  if (style) style->DrawBackground(box, *v);
  TMavaReportCanvas& canvas = v->Canvas();
  QPainter& painter = canvas.Painter;
  if (!graphic && !Src.empty()) {
    v->PushFontState();
    TMavaCanvasFont& f = canvas.Font;
    f.Name = "Arial";
    f.Color = 0;
    f.Style = fsItalic;
    v->SetFontSize(7);
    f.Height = f.Height * 8 / 10;
    painter.setPen(QPen(QColor(255, 0, 0), 1, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    const QRect r(box.Left, box.Top, box.Right - box.Left, box.Bottom - box.Top);
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    std::string text = Translate("Can not locate image") + ": " + Src;
    ReplaceAll(text, "%20", " ");
    // Word-wrapped and clipped to the box, as the system's text box does.
    painter.save();
    painter.setClipRect(r, Qt::IntersectClip);
    painter.setFont(f.ToQFont());
    painter.setPen(QColor(0, 0, 0));
    painter.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, QString::fromStdString(text));
    painter.restore();
    v->PopFontState();
  }
  if (graphic) {
    TRect target = box;
    if (FullPage) target = TRect{0, 0, v->PageWidth, v->PageHeight};
    graphic->Draw(painter, QRect(target.Left, target.Top, target.Right - target.Left, target.Bottom - target.Top));
    if (style) {
      const TRect outer = style->OutsetBox(style->OutsetBox(box, style->Padding, *v), style->Margin, *v);
      style->DrawBorders(outer, *v);
    }
  }
  graphic.reset();
  v->Y += HTMLRound(v->Zoom()) + h;
  v->CurrentElement = this;
  if (FullPage) {
    // The picture is the whole page: no running header or footer on it.
    const bool header = v->Header.Visible, footer = v->Footer.Visible;
    v->Header.Visible = v->Footer.Visible = false;
    v->NewPage(true);
    v->Header.Visible = header;
    v->Footer.Visible = footer;
  }
}

void TMavaHTML_IMG::WriteHTML(std::vector<std::string>& Lines, const THTMLSaveSettings& Options) {
  const THTMLParameterList savedAttributes = Attributes();
  const std::string savedSrc = Src;
  std::string src;
  bool loaded = false;
  if (auto graphic = Picture ? LoadReportImage(Picture.get(), SrcExtension()) : nullptr) {
    loaded = true;
    // Only the file-name part of the source counts: whatever it holds, the
    // picture goes into the images folder and nowhere else.
    std::vector<std::string> scratch;
    std::vector<std::string>& used = Options.UsedImageNames ? *Options.UsedImageNames : scratch;
    const std::string name = UniqueImageFileName(SafeImageFileName(Src, ReportImageExtension(*graphic)), used);
    const QString folder = QString::fromStdString(Options.ImageFolder);
    const QString path = QDir(folder).filePath(QString::fromStdString(name));
    std::vector<std::uint8_t> bytes;
    graphic->SaveToBytes(bytes);
    std::string reason;
    if (!Options.ImageFolder.empty() &&
        SaveFileAtomically(
            path.toStdString(),
            [&bytes](QIODevice& File) {
              return File.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) ==
                     static_cast<qint64>(bytes.size());
            },
            reason)) {
      std::string saved = QDir::cleanPath(path).toStdString();
      if (!Options.DocumentFolder.empty())
        saved = QDir(QString::fromStdString(Options.DocumentFolder)).relativeFilePath(path).toStdString();
      src = FileNameToURL(saved);
    }
  }
  Src = src;
  SetAttributeValue(MutableAttributes(), "SRC", Src, false);
  // Without a picture the drawn size is a placeholder, not the picture's
  // size: the attributes stay as they were.
  if (loaded && Options.MaxImageWidth > 0 && std::int64_t(ImageWidth) * ImageHeight >= 1) {
    const std::int32_t m = Options.MaxImageWidth;
    std::int32_t w = 0, h = 0;
    ImageSize(ImageWidth, ImageHeight, TRect{0, 0, m, 3 * m}, w, h);
    if (w >= 1) SetAttributeValue(MutableAttributes(), "WIDTH", std::to_string(w), true);
    if (h >= 1) SetAttributeValue(MutableAttributes(), "HEIGHT", std::to_string(h), true);
  }
  TMavaHTMLobject::WriteHTML(Lines, Options);
  MutableAttributes() = savedAttributes;
  Src = savedSrc;
}
