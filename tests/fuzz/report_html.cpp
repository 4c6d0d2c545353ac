// The page engine's parser: read the bytes as a report's HTML, write the
// tree back as the body of a document (as a saved report stands), read that
// again; the tree below that body must be the first tree. What it parses
// is also laid out on pages, each of which must read back from the store. Reading stays
// near linear in the input's size whatever it nests.
#include <QGuiApplication>
#include <cstdlib>
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define REPORT_HTML_LSAN 1
#endif
#endif

#include "FuzzTarget.h"
#include "reports/MavaHTMLTreeText.h"
#include "reports/MavaHTMLViewer.h"

namespace {

// Laying out measures text, which needs a font database and so an
// application; deleted at exit before Qt's own globals go.
QGuiApplication* LayoutApplication = nullptr;

void EnsureLayoutApplication() {
  if (QGuiApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "fuzz_report_html";
  static char* argv[] = {name, nullptr};
  LayoutApplication = new QGuiApplication(argc, argv);
  std::atexit([] {
    delete LayoutApplication;
    LayoutApplication = nullptr;
  });
}

const std::string kBefore = "<html><head></head><body>";
const std::string kAfter = "</body></html>";

std::string WrittenBack(TMavaHTMLobject& Root) {
  std::vector<std::string> lines;
  for (auto& c : Root.Children) c->WriteHTML(lines, {});
  std::string text;
  for (const std::string& l : lines) text += l;
  return text;
}

// The trees as text, each run as what it draws (the marks of a run are not
// nested, so tags written from them may be grouped otherwise; and runs that
// meet without a blank keep their words apart until written). An
// element whose end tag was missing is written back closed (and empty, as
// the parse left it): its mark is no content.
std::string ChildrenText(const TMavaHTMLobject& Root) {
  std::string r;
  for (const auto& c : Root.Children) r += HTMLTreeText(*c, THTMLRunView::Drawn);
  for (std::size_t p; (p = r.find(" UNCLOSED\n")) != std::string::npos;) r.erase(p, 9);
  return r;
}

// Office namespace tags are not saved; the tree without them, its runs
// joined again, is what a saved report holds.
void DropOfficeTags(TMavaHTMLobject& Node) {
  for (int i = Node.ChildCount(); i-- > 0;) {
    if (dynamic_cast<TMavaHTML_MSOfficeDummy*>(Node.Child(i))) Node.DeleteChild(i);
    else DropOfficeTags(*Node.Child(i));
  }
}

// An image that holds no picture is saved without a source (no file was
// written for it): that is what the written tree holds.
void ClearPictureSources(TMavaHTMLobject& Node) {
  std::vector<TMavaHTMLobject*> images;
  Node.CollectImages(images);
  for (TMavaHTMLobject* n : images) {
    auto* image = static_cast<TMavaHTML_IMG*>(n);
    if (image->Picture) continue;
    image->Src.clear();
    if (image->Attributes().empty()) continue;
    for (THTMLParameter& a : image->MutableAttributes())
      if (a.Name == "SRC") a.Value.clear();
  }
}

}  // namespace

// How deep the tree goes below Root.
int TreeDepth(const TMavaHTMLobject& Root) {
  int deepest = 0;
  std::vector<std::pair<const TMavaHTMLobject*, int>> pending{{&Root, 0}};
  while (!pending.empty()) {
    const auto [node, depth] = pending.back();
    pending.pop_back();
    deepest = std::max(deepest, depth);
    for (const auto& c : node->Children) pending.emplace_back(c.get(), depth + 1);
  }
  return deepest;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  auto first = TMavaHTMLViewer::Create();
  first->ParseDocument(std::string_view(reinterpret_cast<const char*>(Data), Size));
  DropOfficeTags(*first);
  MergeTextRuns(*first);
  ClearPictureSources(*first);
  {
    // What parses also lays out on pages: a small page keeps the pages cheap.
    EnsureLayoutApplication();
#ifdef REPORT_HTML_LSAN
    // Glyphs no report font holds (NUL, U+FFFD, rare scripts) send Qt to
    // fontconfig's fallback lists, whose patterns it never frees; the leak
    // checker would stop on those. Overflows and use after free still count,
    // and the unit tests check the layout's own memory.
    __lsan_disable();
    struct TLsanEnable {
      ~TLsanEnable() { __lsan_enable(); }
    } lsanEnable;
#endif
    auto laid = TMavaHTMLViewer::Create();
    laid->ParseDocument(std::string_view(reinterpret_cast<const char*>(Data), Size));
    TPageDevice page;
    page.DpiX = page.DpiY = 96;
    page.PhysicalWidth = page.PageWidth = 400;
    page.PhysicalHeight = page.PageHeight = 600;
    // Half the inputs also get numbered headings and a table of contents
    // before the body (its entries and the chapter in the header).
    laid->ShowTOC = laid->NumberHeadings = Size % 2 == 1;
    FUZZ_CHECK(laid->Render(page), "layout refused");
    for (std::int32_t i = 0; i < laid->PageCount(); ++i) FUZZ_CHECK(laid->GetPage(i) != nullptr, "page lost");
  }
  // Nesting deeper than the parser reads is cut; written back below a body
  // it would be cut two levels earlier.
  if (TreeDepth(*first) >= TMavaHTMLViewer::MaxDepth - 4) return 0;
  const std::string written = kBefore + WrittenBack(*first) + kAfter;
  auto second = TMavaHTMLViewer::Create();
  second->ParseDocument(written);
  FUZZ_CHECK(second->ChildCount() == 1 && second->Child(0)->ChildCount() == 2 && !second->HasUnclosed(),
             "written tree does not read back whole");
  TMavaHTMLobject& html = *second->Child(0)->Child(1);
  const std::string a = ChildrenText(*first), b = ChildrenText(html);
  if (a != b) {
    const std::string report = "first:\n" + a + "\nsecond:\n" + b + "\nwritten: " + written + "\n";
    std::fwrite(report.data(), 1, report.size(), stderr);
  }
  FUZZ_CHECK(a == b, "trees differ");
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  return {
      "<!DOCTYPE html>\r\n<html><head><style>td {}</style></head><body link=#00FF00>\r\n"
      "<h1 title=\"T\">Hydrostatics of A &amp; B</h1><b>bold</b><i>it</i>H<sub>2</sub>O m<sup>3</sup><br>\r\n"
      "<ul><li>Tank 1<li>Tank 2</li></ul><font size=\"-2\" color=#FF0000>small</font>\r\n"
      "<table width=\"100%\"><thead><tr><td class=\"x\" style=\"font-weight: bold; color:red\">A</td></tr>"
      "</thead></table><img src=\"images/a.png\" width=\"650\"><br style=\"page-break-before:auto;\">"
      "<p align=RIGHT>x<p>y</p><pre>one\r\ntwo</pre><div/><hr size=2 width=50%><!-- c --></body></html>\r\n",
      "<html><p>a  b<b>c<i>d</i></b></p><ul><li>a<ul><li>b</li></ul></li></ul><p>unclosed</html>",
      "<html><a href=x>l&lt;i&gt;nk</a><blockquote>q</blockquote><center>c</center><o:p>z</o:p></html>",
      "<<<>>><a <b> c> & &#0; &#x110000; <p </html>",
  };
}
