/*
 * Moves byte blocks to and from the desktop clipboard by MIME type, unless another service has
 * been installed in its place.
 */
#include "platform/MavaClipboardService.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>

namespace {

class TDesktopClipboard final : public IMavaClipboardService {
public:
  bool SetData(const std::string& MimeType, const std::vector<std::uint8_t>& Bytes) override {
    // The cast gives null both without an application and with a console-only one;
    // QGuiApplication::clipboard() needs a GUI application.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    auto* data = new QMimeData;
    data->setData(QString::fromStdString(MimeType),
                  QByteArray(reinterpret_cast<const char*>(Bytes.data()), static_cast<qsizetype>(Bytes.size())));
    // The clipboard takes ownership of data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
    return true;
  }
  bool GetData(const std::string& MimeType, std::vector<std::uint8_t>& Bytes) override {
    // Cleared first, so a false return leaves Bytes empty.
    Bytes.clear();
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const QString mime = QString::fromStdString(MimeType);
    if (!data || !data->hasFormat(mime)) return false;
    const QByteArray block = data->data(mime);
    Bytes.assign(block.begin(), block.end());
    return true;
  }
};

TDesktopClipboard DesktopClipboard;
// Not owned: an installed service must outlive its use or be uninstalled with null first.
IMavaClipboardService* Installed = nullptr;

}  // namespace

IMavaClipboardService& ClipboardService() { return Installed ? *Installed : DesktopClipboard; }

void InstallClipboardService(IMavaClipboardService* Service) { Installed = Service; }
