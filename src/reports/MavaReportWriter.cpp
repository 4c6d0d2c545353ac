/*
 * Builds report text as HTML fragments and keeps the pictures beside it in a list of their own.
 * String routines make inline markup and table rows, and the table routines append finished rows
 * to the line list between their section tags. HTMLImage writes both halves of a picture, the
 * stored bytes and the tag; the tag holds no index, so streams and tags belong together by order
 * alone. The file extension tells the reading side whether the stored bytes must be inflated
 * first. HTMLDocument comes last, because it replaces the fragments with the whole document.
 */
#include "reports/MavaReportWriter.h"

#include <zlib.h>

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <cstdio>
#include <cstring>

#include "foundation/MavaBaseUnitText.h"
#include "foundation/MavaFileTools.h"
#include "platform/DialogService.h"
#include "platform/ScreenMetrics.h"
#include "platform/Translate.h"
#include "reports/MavaHTMLHelpers.h"
#include "reports/MavaHTMLStyle.h"
#include "reports/MavaReportText.h"
#include "drawing/MavaPictureRotation.h"

using namespace reporttext;

// --- line list ------------------------------------------------------------------------

std::string TReportLines::Text() const {
  // The extra byte per string is its line break. The last line gets one too, which HTMLDocument
  // has to take off again.
  std::size_t n = 0;
  for (const std::string& s : FLines) n += s.size() + 1;
  std::string r;
  r.reserve(n);
  for (const std::string& s : FLines) {
    r += s;
    r += '\n';
  }
  return r;
}

// A break ends a line rather than separating two, so "a\r\nb\n" gives "a" and "b" without an empty
// third line, while "\n\n" gives two empty lines. The old lines are dropped before the text is
// read, so Text must not point into this list's own strings.
void TReportLines::SetText(std::string_view Text) {
  FLines.clear();
  std::size_t p = 0;
  while (p < Text.size()) {
    std::size_t q = p;
    while (q < Text.size() && Text[q] != '\n' && Text[q] != '\r') ++q;
    FLines.emplace_back(Text.substr(p, q - p));
    // CR LF is skipped as one break; taken as two it would leave an empty line after each line of
    // such a text.
    if (q < Text.size()) q += (Text[q] == '\r' && q + 1 < Text.size() && Text[q + 1] == '\n') ? 2 : 1;
    p = q;
  }
}

void ReleaseObjectList(TReportPictures* List) {
  // Slots whose stream was taken hold null, so this frees just the streams that no image took.
  if (List) List->Clear();
}

// --- inline routines ------------------------------------------------------------------

std::string HTMLHeader(std::string_view Text, std::int32_t Level) {
  // A level outside 1 to 6 is pulled to the nearest one: 0 gives h1, 9 gives h6.
  const std::string l = std::to_string(std::clamp(Level, 1, 6));
  std::string r = "<h" + l + ">";
  r += Text;
  r += "</h" + l + ">";
  return r;
}

std::string HTMLEscape(std::string_view Text) {
  std::string r;
  r.reserve(Text.size());
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    // Plain char may be signed; compared as such, the bytes of UTF-8 sequences from 0x80 up would
    // count as below 0x20 and turn into blanks.
    const auto u = static_cast<unsigned char>(c);
    // Control characters (C0 but tab, line feed, form feed and carriage
    // return; DEL; C1, two bytes in UTF-8) have no place in an HTML
    // document: a name read from a file may hold them, and they become
    // blanks rather than a page that fails to parse.
    if ((u < 0x20 && c != '\t' && c != '\n' && c != '\f' && c != '\r') || u == 0x7F) {
      r += ' ';
      continue;
    }
    // C1 characters are C2 80 to C2 9F. The pair becomes a single blank, hence the extra step of
    // the index; C2 A0, the non-breaking space, lies just above the range and stays.
    if (u == 0xC2 && i + 1 < Text.size() && static_cast<unsigned char>(Text[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(Text[i + 1]) <= 0x9F) {
      r += ' ';
      ++i;
      continue;
    }
    // The apostrophe passes unchanged, so a value escaped here belongs in an attribute with double
    // quotes. Escaping twice shows: "&amp;" would become "&amp;amp;".
    switch (c) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '"': r += "&quot;"; break;
      default: r += c;
    }
  }
  return r;
}

std::string HTMLText(std::string_view Text) { return HTMLEscape(Text); }

namespace {

// An empty text gives no tags at all, so nested calls vanish as a whole: italic of "" is "", and
// bold of that is "" again. The 5 in the reserved size counts the brackets and the slash of both
// tags.
std::string Wrap(std::string_view Tag, std::string_view Text) {
  if (Text.empty()) return {};
  std::string r;
  r.reserve(Text.size() + 2 * Tag.size() + 5);
  r += '<';
  r += Tag;
  r += '>';
  r += Text;
  r += "</";
  r += Tag;
  r += '>';
  return r;
}

}  // namespace

std::string HTMLBold(std::string_view Text) { return Wrap("b", Text); }
std::string HTMLItalic(std::string_view Text) { return Wrap("i", Text); }
std::string HTMLUnderline(std::string_view Text) { return Wrap("u", Text); }
std::string HTMLStrike(std::string_view Text) { return Wrap("s", Text); }
std::string HTMLSubscript(std::string_view Text) { return Wrap("sub", Text); }
std::string HTMLSuperscript(std::string_view Text) { return Wrap("sup", Text); }
std::string HTMLListItem(std::string_view Text) { return Wrap("li", Text); }

std::string HTMLFont(std::string_view Size, std::int32_t Color, std::string_view Text) {
  std::string r = "<font";
  if (!Size.empty()) {
    r += " size=\"";
    r += Size;
    r += '"';
  }
  // Black is 0 and is written; only negative values leave the colour to the surrounding text.
  if (Color >= 0) r += " color=" + ColorToHTML(Color);
  r += '>';
  r += Text;
  r += "</font>";
  return r;
}

std::string HTMLLineBreaks(std::int32_t Count) {
  std::string r;
  for (std::int32_t i = 0; i < Count; ++i) r += "<br>";
  return r;
}

std::string HTMLPageBreak() { return "<br Style=\"page-break-before:auto;\">"; }

std::string ColorToHTML(std::int32_t Color) {
  // Room for "#", six digits and the closing zero. The masks keep each part at two digits and drop
  // the highest byte: 0x00804020 gives "#204080".
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
  return buffer;
}

// --- tables ---------------------------------------------------------------------------

void AddReportLine(const std::string& Line, TReportRows& Rows) { Rows.push_back(Line); }

std::string AddTableRow(const std::vector<std::string>& Texts, const std::vector<std::int32_t>& ColSpans,
                        const std::vector<std::string>& Alignments) {
  // The empty arguments make the general routine leave out row spans, widths, class and styles.
  return AddTableRowGeneral(Texts, ColSpans, {}, {}, Alignments, {}, {});
}

std::string AddTableRowWithClass(const std::vector<std::string>& Texts, const std::vector<std::int32_t>& ColSpans,
                                 const std::vector<std::string>& Alignments, const std::string& RowClass) {
  return AddTableRowGeneral(Texts, ColSpans, {}, {}, Alignments, RowClass, {});
}

std::string AddTableRowFull(const std::vector<std::string>& Texts, const std::vector<std::int32_t>& ColSpans,
                            const std::vector<std::int32_t>& RowSpans, const std::vector<std::string>& Widths,
                            const std::vector<std::string>& Alignments, const std::string& RowClass) {
  return AddTableRowGeneral(Texts, ColSpans, RowSpans, Widths, Alignments, RowClass, {});
}

// Texts alone sets the number of cells. The other lists may be shorter or empty, since each is
// checked against its own size, and entries beyond the last text are ignored.
std::string AddTableRowGeneral(const std::vector<std::string>& Texts, const std::vector<std::int32_t>& ColSpans,
                               const std::vector<std::int32_t>& RowSpans, const std::vector<std::string>& Widths,
                               const std::vector<std::string>& Alignments, const std::string& RowClass,
                               const std::vector<std::string>& Styles) {
  const std::size_t n = Texts.size();
  std::string row;
  std::size_t estimate = 16 + RowClass.size();
  for (const std::string& t : Texts) estimate += t.size() + 24 + 2 * RowClass.size();
  row.reserve(estimate);
  row += "<tr";
  if (!RowClass.empty()) {
    row += " CLASS=\"";
    row += RowClass;
    row += "\" ";
  }
  row += '>';
  // A single alignment holds for the whole row; with two or more, each cell takes its own and
  // cells past the end get none.
  const bool oneAlignment = Alignments.size() == 1 && n > 1;
  std::string cell;
  for (std::size_t i = 0; i < n; ++i) {
    cell.clear();
    cell += "<td ";
    if (!RowClass.empty()) {
      cell += " class=\"";
      cell += RowClass;
      cell += "\" ";
    }
    // The text "0" stands for "no width", so that a list can skip a column and still set later
    // ones.
    if (i < Widths.size() && Widths[i] != "0") {
      cell += "width=\"";
      cell += Widths[i];
      cell += "\" ";
    }
    const std::string* alignment = nullptr;
    if (oneAlignment)
      alignment = &Alignments[0];
    else if (i < Alignments.size())
      alignment = &Alignments[i];
    if (alignment && !alignment->empty()) {
      cell += "align=\"";
      cell += *alignment;
      cell += '"';
    }
    // A span of 1 is what HTML assumes anyway, so it is not written.
    const std::int32_t colSpan = i < ColSpans.size() ? ColSpans[i] : 1;
    if (colSpan != 1) cell += " colspan=\"" + std::to_string(colSpan) + '"';
    const std::int32_t rowSpan = i < RowSpans.size() ? RowSpans[i] : 1;
    if (rowSpan != 1) cell += " rowspan=\"" + std::to_string(rowSpan) + '"';
    // In HTML a style sheet rule outranks the align attribute. Cells of a row with a class
    // therefore repeat an alignment other than left as an inline style, which the rules of that
    // class do not normally override. It ends with a semicolon so that the caller's style can
    // follow directly.
    std::string style;
    if (!RowClass.empty() && alignment && !alignment->empty() && Lower(*alignment) != "left")
      style = "text-align: " + *alignment + ";";
    if (i < Styles.size()) style += Styles[i];
    if (!style.empty()) {
      cell += " STYLE=\"";
      cell += style;
      cell += '"';
    }
    // Some attributes end with a blank and others with a quote. A trailing blank is overwritten by
    // the bracket, so a bare cell opens as "<td>" and one that ends in align="right" gets the
    // bracket appended.
    if (cell.size() > 1 && cell.back() == ' ')
      cell.back() = '>';
    else
      cell += '>';
    // An empty cell gets a non-breaking space so that it has content to lay out. Other texts go in
    // as they are, markup included, so escaping has to be done before the call.
    cell += Texts[i].empty() ? std::string_view("&nbsp;") : std::string_view(Texts[i]);
    cell += "</td>";
    row += cell;
  }
  row += "</tr>";
  return row;
}

namespace {

// Without rows the section tags are left out too, so a table never holds an empty head, body or
// foot.
void AddSection(TReportLines& Lines, const TReportRows& Rows, const char* Open, const char* Close) {
  if (Rows.empty()) return;
  Lines.Add(Open);
  for (const std::string& r : Rows) Lines.Add(r);
  Lines.Add(Close);
}

// Opens the table only; both callers have to add the closing tag after their sections.
void AddTableStart(TReportLines& Lines, const std::string& Width, const std::string& Title,
                   const std::string& TableClass) {
  std::string tag = "<table";
  if (!TableClass.empty()) tag += " class=\"" + TableClass + '"';
  if (!Width.empty()) tag += " width=\"" + Width + '"';
  tag += " cellspacing=\"0\"";
  if (!Title.empty()) tag += " Title=\"" + Capitalized(Title) + '"';
  tag += '>';
  Lines.Add(std::move(tag));
}

}  // namespace

void AddTable(TReportLines& Lines, const std::string& Width, const TReportRows& HeadRows, const TReportRows& BodyRows,
              const TReportRows& FootRows, const std::string& Title, const std::string& TableClass) {
  AddTableStart(Lines, Width, Title, TableClass);
  AddSection(Lines, HeadRows, "<thead>", "</thead>");
  AddSection(Lines, BodyRows, "<tbody>", "</tbody>");
  AddSection(Lines, FootRows, "<tfoot>", "</tfoot>");
  Lines.Add("</table>");
}

void AddTableFromRows(TReportLines& Lines, const std::string& Width, const TReportRows& HeadRows,
                      const std::vector<TReportRows>& Bodies, const TReportRows& FootRows, const std::string& Title,
                      const std::string& TableClass) {
  AddTableStart(Lines, Width, Title, TableClass);
  AddSection(Lines, HeadRows, "<thead>", "</thead>");
  // Each non-empty group of rows becomes a body section of its own, where AddTable writes one for
  // all its rows.
  for (const TReportRows& body : Bodies) AddSection(Lines, body, "<tbody>", "</tbody>");
  AddSection(Lines, FootRows, "<tfoot>", "</tfoot>");
  Lines.Add("</table>");
}

// --- pictures -------------------------------------------------------------------------

std::string ReportImageExtension(const TReportGraphic& Graphic) {
  // The extension also decides how the stream is read back: LoadReportImage inflates ".emf" and
  // ".bmp" but takes ".png" and ".jpg" as they are. A new kind needs a matching choice here, in
  // GraphicToStream and in LoadReportImage.
  switch (Graphic.Kind()) {
    case TReportGraphicKind::Metafile: return ".emf";
    case TReportGraphicKind::PNG: return ".png";
    case TReportGraphicKind::Bitmap: return ".bmp";
    case TReportGraphicKind::JPEG: break;
  }
  return ".jpg";
}

std::int32_t DefaultImageWidth() {
  const TScreenMetrics& screen = ScreenMetrics();
  // The page engine measures pictures against 96 pixels per inch when no
  // screen is there; a screen's default values would be a guess.
  const std::int32_t ppi = screen.FromScreen ? screen.PixelsPerInch : 96;
  if (ppi <= 96) return 650;
  // 144 pixels per inch give 975, and 120 give 812, the half being cut off. The product is formed
  // in 64 bits so that it cannot overflow.
  return static_cast<std::int32_t>(650LL * ppi / 96);
}

namespace {

// The moment as digits: days since 30 December 1899 with eight decimals,
// the decimal point left out, as the program's time stamps are written.
// Successive calls differ: a call within the same tick takes the next
// number instead of waiting for the clock, so a report of many pictures
// costs no sleeping.
std::string ReportTimeStamp() {
  static std::mutex guard;
  static std::int64_t last = 0;
  const QDateTime now = QDateTime::currentDateTime();
  // Whole days and the time of day both come from local time, in milliseconds. Noon on 2 January
  // 1900 is 3.5 days, 302,400,000 ms, and becomes 350000000.
  const std::int64_t ms = QDate(1899, 12, 30).daysTo(now.date()) * 86400000LL + now.time().msecsSinceStartOfDay();
  // 1e8 parts of a day per 86,400,000 ms, rounded half to even.
  std::int64_t value = static_cast<std::int64_t>(std::nearbyint(static_cast<double>(ms) * (1.0e8 / 86400000.0)));
  {
    // The clock is read before the lock, so a thread may arrive with an older time than the last
    // one handed out. It then gets the next number, as it does when the clock has been set back,
    // and the values keep rising for the whole run of the program.
    std::lock_guard<std::mutex> lock(guard);
    if (value <= last) value = last + 1;
    last = value;
  }
  return std::to_string(value);
}

}  // namespace

std::string ReportImageFileName(const std::string& Name, const std::string& Extension) {
  const std::string stamp = ReportTimeStamp();
  std::string base = Trim(Name);
  if (!stamp.empty()) base += ' ' + stamp;
  // Change the extension: the part from the last "." after the last folder
  // delimiter is replaced.
  const std::size_t slash = base.find_last_of("/\\");
  const std::size_t dot = base.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.erase(dot);
  return "images/" + base + Extension;
}

std::unique_ptr<TReportPictureStream> GraphicToStream(const TReportGraphic* Graphic) {
  if (!Graphic) return nullptr;
  auto stream = std::make_unique<TReportPictureStream>();
  const TReportGraphicKind kind = Graphic->Kind();
  // These formats are compressed already, so their file bytes are stored unchanged.
  if (kind == TReportGraphicKind::JPEG || kind == TReportGraphicKind::PNG) {
    Graphic->SaveToBytes(*stream);
    return stream;
  }
  std::vector<std::uint8_t> plain;
  Graphic->SaveToBytes(plain);
  // compressBound is the largest size the result can have, so the buffer cannot prove too small.
  // compress2 replaces size with the length really used, and the second resize cuts the stream to
  // it.
  uLongf size = compressBound(static_cast<uLong>(plain.size()));
  stream->resize(size);
  // A failure leaves an empty stream, not null. LoadReportImage reads that as no picture, while
  // the entry still holds its place in the picture list.
  if (compress2(stream->data(), &size, plain.data(), static_cast<uLong>(plain.size()), Z_BEST_SPEED) != Z_OK)
    size = 0;
  stream->resize(size);
  return stream;
}

namespace {

// Inflates a zlib stream, at most the decompression ceiling of the file
// buffer; false for damaged data.
bool Inflate(const TReportPictureStream& Source, std::vector<std::uint8_t>& Out) {
  z_stream z{};
  // The zeroed structure selects zlib's own memory routines. From here on each way out has to pass
  // inflateEnd.
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(Source.data());
  z.avail_in = static_cast<uInt>(Source.size());
  constexpr std::size_t kBlock = 65535;
  int rc = Z_OK;
  // Runs until zlib reports the end or an error. Truncated data uses up its input, makes no more
  // progress and ends with Z_BUF_ERROR, which is not Z_STREAM_END and so gives false.
  while (rc == Z_OK) {
    // Checked before the buffer grows, so a small stream that inflates enormously cannot take
    // memory beyond the ceiling. The break leaves rc at Z_OK, which also counts as failure.
    if (Out.size() + kBlock > TMavaFileBuffer::MaxDecompressedSize) break;
    const std::size_t at = Out.size();
    Out.resize(at + kBlock);
    z.next_out = Out.data() + at;
    z.avail_out = static_cast<uInt>(kBlock);
    rc = inflate(&z, Z_NO_FLUSH);
    // avail_out is what zlib left unused of the block. A picture of 100,000 bytes fills 65,535 in
    // the first round and 34,465 in the second.
    Out.resize(at + kBlock - z.avail_out);
    if (rc == Z_BUF_ERROR && z.avail_in == 0) break;
  }
  inflateEnd(&z);
  return rc == Z_STREAM_END;
}

}  // namespace

std::unique_ptr<TReportGraphic> LoadReportImage(const TReportPictureStream* Stream, std::string_view Extension) {
  if (!Stream || Stream->empty()) return nullptr;
  const std::string ext = Lower(Extension);
  std::unique_ptr<TReportGraphic> graphic;
  // Has to mirror GraphicToStream: bitmaps and metafiles were deflated, JPEG and PNG were not.
  bool compressed = true;
  if (ext == ".bmp") {
    graphic = std::make_unique<TBitmapGraphic>();
  } else if (ext == ".jpg" || ext == ".jpeg") {
    graphic = std::make_unique<TJPEGGraphic>();
    compressed = false;
  } else if (ext == ".png") {
    graphic = std::make_unique<TPNGGraphic>();
    compressed = false;
  } else if (ext == ".emf" || ext == ".wmf") {
    graphic = std::make_unique<TMetafileGraphic>();
  } else {
    return nullptr;
  }
  if (!compressed) {
    if (!graphic->LoadFromBytes(Stream->data(), Stream->size())) return nullptr;
    return graphic;
  }
  std::vector<std::uint8_t> plain;
  // The order matters: the graphic sees the bytes only after the stream inflated to its proper
  // end.
  if (!Inflate(*Stream, plain) || !graphic->LoadFromBytes(plain.data(), plain.size())) return nullptr;
  return graphic;
}

QSize ReportImageSize(const TReportPictureStream* Stream, std::string_view Extension) {
  if (!Stream || Stream->empty()) return {0, 0};
  const std::string ext = Lower(Extension);
  const std::uint8_t* d = Stream->data();
  const std::size_t n = Stream->size();
  // Only the two kinds whose reader takes the header's size as the picture's
  // (no frames, no orientation turned): other kinds are read whole.
  static constexpr std::uint8_t Png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // The length is tested before the bytes are compared, so a short stream is not read past its
  // end. A stream whose start does not match its extension falls through to the full read below.
  const bool png = ext == ".png" && n >= 8 && std::memcmp(d, Png, 8) == 0;
  const bool jpeg = (ext == ".jpg" || ext == ".jpeg") && n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF;
  if (png || jpeg) {
    const QSize announced = AnnouncedPictureSize(d, n);
    // The announced size is held against the stream's length, so a header with huge numbers over a
    // few bytes is not passed on to the layout.
    if (!announced.isValid() || !PictureFitsItsBytes(announced.width(), announced.height(), n)) return {0, 0};
    return announced;
  }
  // Bitmaps and metafiles have to be inflated and loaded just to be measured, so a caller that
  // asks repeatedly should keep the answer.
  const std::unique_ptr<TReportGraphic> graphic = LoadReportImage(Stream, Extension);
  return graphic ? QSize(graphic->Width(), graphic->Height()) : QSize(0, 0);
}

// Each call that returns a tag appends exactly one stream, and a call that returns an empty text
// appends none. This keeps the k-th tag matched to the k-th stream.
std::string HTMLImage(std::unique_ptr<TReportGraphic> Graphic, const std::string& Name, TReportLines* Lines,
                      TReportPictures& Pictures, std::int32_t Width, std::int32_t Height, bool RotateLandscape,
                      const std::string& Align) {
  if (!Graphic || Graphic->Width() <= 0 || Graphic->Height() <= 0) return {};
  // Only pictures wider than high are turned; square and upright ones stay. It has to happen
  // before the stream is made, which then stores the turned picture.
  if (RotateLandscape && Graphic->Width() > Graphic->Height()) {
    if (auto* m = dynamic_cast<TMetafileGraphic*>(Graphic.get()))
      RotateGraphic(m->Metafile, -90);
    else if (auto* b = dynamic_cast<TBitmapGraphic*>(Graphic.get()))
      RotateBitmap(b->Bitmap.Image, -90.0f, true, static_cast<std::uint32_t>(clNone));
  }
  Pictures.Add(GraphicToStream(Graphic.get()));

  std::string width, height;
  // Two positive values are pixels. A negative one is a percentage, capped at 100: -50 gives "50%"
  // and -250 gives "100%".
  if (Width > 0 && Height > 0) {
    width = std::to_string(Width);
    height = std::to_string(Height);
  } else if (Width < 0 || Height < 0) {
    // Once one side is a percentage, a positive value for the other is dropped: -50 by 200 writes
    // the width alone. Negating in 64 bits keeps the smallest 32-bit value from overflowing.
    if (Width < 0) width = std::to_string(std::min(-static_cast<std::int64_t>(Width), std::int64_t(100))) + "%";
    if (Height < 0) height = std::to_string(std::min(-static_cast<std::int64_t>(Height), std::int64_t(100))) + "%";
  } else if (Width == 0 && Height == 0) {
    // Only the width is set here, so the height can follow the picture's proportions.
    width = std::to_string(DefaultImageWidth());
  } else if (Width > 0) {
    // Here one value is positive and the other zero, and the zero side gets no attribute.
    width = std::to_string(Width);
  } else {
    height = std::to_string(Height);
  }
  // The kind must be read before the graphic is released on the next line; only its stream lives
  // on, in the picture list.
  const std::string extension = ReportImageExtension(*Graphic);
  Graphic.reset();

  // The source is a relative URL: its blanks are written as "%20", which the
  // page engine decodes when it reads the name back.
  const std::string source = FileNameToURL(ReportImageFileName(HTMLStripChars(Capitalized(Name)), extension));
  // Attribute values are escaped text: the name is a caption and may hold
  // anything a model holds.
  std::string tag = "<img border=0 src=\"" + HTMLEscape(source) + '"';
  if (!width.empty()) tag += " width=\"" + width + '"';
  if (!height.empty()) tag += " height=\"" + height + '"';
  if (!Name.empty()) {
    const std::string name = HTMLEscape(Name);
    tag += " Alt=\"" + name + "\" Title=\"" + name + '"';
  }
  if (!Align.empty()) tag += " Align=\"" + HTMLEscape(Align) + '"';
  tag += '>';
  // The tag is added and also returned. A caller that passes Lines must not add the result again,
  // or there would be two tags for one stream.
  if (Lines) Lines->Add(tag);
  return tag;
}

std::string HTMLImageAligned(std::unique_ptr<TReportGraphic> Graphic, const std::string& Name, TReportLines* Lines,
                             TReportPictures& Pictures, std::int32_t Width, std::int32_t Height,
                             const std::string& Align) {
  // The false means that a wide picture is not turned; only a direct call of HTMLImage can ask for
  // that.
  return HTMLImage(std::move(Graphic), Name, Lines, Pictures, Width, Height, false, Align);
}

std::string HTMLImageCentered(std::unique_ptr<TReportGraphic> Graphic, const std::string& Name, TReportLines* Lines,
                              TReportPictures& Pictures, std::int32_t Width, std::int32_t Height) {
  return HTMLImage(std::move(Graphic), Name, Lines, Pictures, Width, Height, false, "center");
}

// --- documents ------------------------------------------------------------------------

void HTMLDocument(const TMavaHTMLStyleSheet* StyleSheet, TReportLines& Lines) {
  // Built in a separate list because the fragments in Lines are still needed for the body. Call it
  // once, on fragments only: a second call would put a whole document inside another body.
  TReportLines document;
  document.Add("<!DOCTYPE html>");
  document.Add("<html>");
  document.Add("<head>");
  document.Add("<meta charset=\"utf-8\">");
  if (StyleSheet) StyleSheet->WriteStyleBlock(document);
  document.Add("</head>");
  document.Add("<body>");
  std::string body = Lines.Text();
  // Adding the body as one entry brings a break of its own, so keeping the old one would leave an
  // empty line before the closing tag.
  if (!body.empty()) body.pop_back();  // the break after the last line
  document.Add(std::move(body));
  document.Add("</body>");
  document.Add("</html>");
  // Splitting the joined text gives the body one entry per line again. The entries now sit behind
  // the head, so indices into Lines from before the call no longer hold.
  Lines.SetText(document.Text());
}

void OpenDocument(const std::string& FileName) {
  if (ShellOpen(FileName, {}, true)) return;
  std::string text = Translate("Unable to open document %s.");
  // The name is put in by replacement, not by a format call, so a "%" in it does no harm and a
  // translation without the placeholder is still shown as it is.
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, FileName);
  MessageDlg(text, mtError, mbOK);
}
