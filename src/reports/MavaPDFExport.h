#pragma once
// The PDF file of a report's pages: one PDF page per page metafile, each
// converted record by record, the heading markers becoming the outline.
// Kept apart from the PDF writer's headers so that the page engine, whose
// own font style names differ in type, can call it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TMetafile;
class TMavaPDFOutStream;

struct TPdfExportSettings {
  // The PDF page size in points before it takes the proportion of page 1.
  std::int32_t PageWidth = 595;
  std::int32_t PageHeight = 842;
  // 0 lossless pictures, else the JPEG quality; negative leaves the
  // writer's default.
  std::int32_t JpegQuality = -1;
  std::string Creator;
};

// Writes the pages Page(0) .. Page(Count - 1) (a null page stays blank) into
// Stream; Step is called after each page is added. The writer's exceptions
// pass to the caller.
void PdfExportPages(std::int32_t Count, const std::function<std::unique_ptr<TMetafile>(std::int32_t)>& Page,
                    const TPdfExportSettings& Settings, const std::function<void(std::int32_t)>& Step,
                    TMavaPDFOutStream& Stream);
