#pragma once
// The clipboard as the program's own formats use it: a block of bytes under
// a MIME type of the program's ("application/x-orlavo-" and the format's
// name, e.g. CF_CRITICALPOINT). The default service is the desktop's
// clipboard while a GUI application runs and nothing otherwise; tests
// install their own.
#include <cstdint>
#include <string>
#include <vector>

class IMavaClipboardService {
public:
  virtual ~IMavaClipboardService() = default;
  // Puts Bytes on the clipboard under MimeType (what was there goes); false
  // when there is no clipboard.
  virtual bool SetData(const std::string& MimeType, const std::vector<std::uint8_t>& Bytes) = 0;
  // The bytes under MimeType; false when the clipboard holds none.
  virtual bool GetData(const std::string& MimeType, std::vector<std::uint8_t>& Bytes) = 0;
};

IMavaClipboardService& ClipboardService();
// Installs Service (not owned; null restores the desktop's clipboard).
void InstallClipboardService(IMavaClipboardService* Service);
