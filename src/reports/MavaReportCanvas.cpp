#include "reports/MavaReportCanvas.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QSet>
#include <cmath>
#include <cstring>

#include "drawing/MavaMetafile.h"

namespace {

// The installed families in lower case. The font database needs a GUI
// application; without one (headless readers, the fuzzers) only the faces
// of the font map count as installed.
const QSet<QString>& InstalledFamilies() {
  static const QSet<QString> none;
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return none;
  static const QSet<QString> families = [] {
    QSet<QString> set;
    for (const QString& f : QFontDatabase::families()) set.insert(f.toLower());
    return set;
  }();
  return families;
}

QString Mapped(const QString& Lower) {
  if (Lower == "arial" || Lower == "segoe ui" || Lower == "tahoma" || Lower == "verdana" || Lower == "helvetica" ||
      Lower == "arial bold" || Lower == "ms sans serif" || Lower == "sans-serif")
    return QStringLiteral("Liberation Sans");
  if (Lower == "times new roman" || Lower == "times" || Lower == "serif") return QStringLiteral("Liberation Serif");
  if (Lower == "courier new" || Lower == "courier" || Lower == "monospace") return QStringLiteral("Liberation Mono");
  return {};
}

// Cell height (ascent + descent) per pixel of character height, per family.
double CellRatio(const QFont& Font) {
  QFont f(Font);
  f.setPixelSize(1000);
  const QFontMetrics m(f);
  const double cell = m.ascent() + m.descent();
  return cell > 0 ? cell / 1000.0 : 1.0;
}

}  // namespace

QString ReportFontFamily(std::string_view FaceName) {
  const QString name = QString::fromUtf8(FaceName.data(), static_cast<qsizetype>(FaceName.size())).trimmed();
  const QString lower = name.toLower();
  const QString mapped = Mapped(lower);
  if (!mapped.isEmpty()) return mapped;
  if (!lower.isEmpty() && InstalledFamilies().contains(lower)) return name;
  return QStringLiteral("DejaVu Sans");
}

bool ReportFontInstalled(std::string_view FaceName) {
  const QString lower =
      QString::fromUtf8(FaceName.data(), static_cast<qsizetype>(FaceName.size())).trimmed().toLower();
  if (lower.isEmpty()) return false;
  return !Mapped(lower).isEmpty() || InstalledFamilies().contains(lower);
}

QFont TMavaCanvasFont::ToQFont() const {
  QFont f(ReportFontFamily(Name));
  f.setBold(Style & fsBold);
  f.setItalic(Style & fsItalic);
  f.setUnderline(Style & fsUnderline);
  f.setStrikeOut(Style & fsStrikeOut);
  f.setStyleStrategy(ClearType ? QFont::PreferAntialias : QFont::PreferDefault);
  if (Height < 0) {
    f.setPixelSize(-Height);
  } else if (Height > 0) {
    f.setPixelSize(std::max(1, static_cast<int>(std::nearbyint(Height / CellRatio(f)))));
  } else {
    f.setPixelSize(13);
  }
  return f;
}

const TMavaReportCanvas::TQtFont& TMavaReportCanvas::QtFont() const {
  // Asked at every measuring and drawing call: the fonts are compared field
  // by field in place, and the font with its name is copied only when it
  // changed (the colour is no part of a Qt font).
  const TMavaCanvasFont& k = FQtFont.Key;
  if (!FQtFont.Valid || k.Height != Font.Height || k.Style != Font.Style || k.ClearType != Font.ClearType ||
      k.Name != Font.Name) {
    FQtFont.Key = Font;
    FQtFont.Key.Color = clBlack;
    FQtFont.Font = Font.ToQFont();
    const QFontMetrics m(FQtFont.Font);
    FQtFont.Ascent = m.ascent();
    FQtFont.Descent = m.descent();
    FQtFont.Valid = true;
  }
  return FQtFont;
}

std::int32_t TMavaReportCanvas::TextWidth(std::string_view Text) const {
  const QFontMetrics m(QtFont().Font);
  return m.horizontalAdvance(QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())));
}

std::int32_t TMavaReportCanvas::TextHeight(std::string_view) const {
  const TQtFont& f = QtFont();
  return f.Ascent + f.Descent;
}

void TMavaReportCanvas::TextOut(std::int32_t X, std::int32_t Y, std::string_view Text) {
  const TQtFont& f = QtFont();
  Painter.setFont(f.Font);
  Painter.setPen(QColor(GetRValue(Font.Color), GetGValue(Font.Color), GetBValue(Font.Color)));
  const QString text = QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
  const QPointF at(X, Y + f.Ascent);
  // A page records plain text without the painter shaping it first: the
  // recording measures it the way the page's player will, and shaping every
  // cell of a long table cost more than recording it.
  if (auto* page = dynamic_cast<TMetafileCanvas*>(Painter.device()); page && page->DrawPlainText(Painter, at, text))
    return;
  Painter.drawText(at, text);
}

void TMavaReportCanvas::TextRect(const QRect& Clip, std::int32_t X, std::int32_t Y, std::string_view Text) {
  Painter.save();
  Painter.setClipRect(Clip, Qt::IntersectClip);
  TextOut(X, Y, Text);
  Painter.restore();
}

// ------------------------------------------------------------ width store

namespace {
std::size_t gWidthLimit = std::size_t{1} << 17;
std::shared_ptr<TReportWidthStore>& ThreadWidthStore() {
  thread_local std::shared_ptr<TReportWidthStore> store;
  return store;
}
}  // namespace

std::size_t TReportWidthStore::Limit() { return gWidthLimit; }
void TReportWidthStore::SetLimit(std::size_t Widths) { gWidthLimit = std::max<std::size_t>(Widths, 1); }

std::shared_ptr<TReportWidthStore> TReportWidthStore::Shared() {
  std::shared_ptr<TReportWidthStore>& store = ThreadWidthStore();
  if (!store || store->Full()) store = std::make_shared<TReportWidthStore>();
  return store;
}

void TReportWidthStore::ForgetShared() { ThreadWidthStore().reset(); }

std::string MeasuredFontKey(const TMavaCanvasFont& Font) {
  std::string key = Font.Name;
  key += '\x1f';
  key += std::to_string(Font.Height);
  key += '\x1f';
  key += static_cast<char>('0' + (Font.Style & 0x0F));
  key += '\x1f';
  return key;
}

TReportWidthStore::TTable& TReportWidthStore::TableFor(const TMavaCanvasFont& Font) {
  return FTables[MeasuredFontKey(Font)];
}

std::int32_t TReportWidthStore::WidthFromTable(TTable* Table, std::string_view Text, const TMavaReportCanvas& Canvas,
                                               TSlot& Slot) {
  auto it = Table->find(Text);
  if (it == Table->end()) {
    it = Table->emplace(std::string(Text), Canvas.TextWidth(Text)).first;
    ++FCount;
    ++FQtMeasured;
  }
  if (it->first.size() <= UINT32_MAX)
    Slot = {Table, it->first.data(), static_cast<std::uint32_t>(it->first.size()), it->second};
  return it->second;
}
