// report_tree file.html: prints the page engine's tree of a report, one node
// a line (class, tag, attributes, inline style, title, and the words of text
// runs with their marks), as the parser builds it. A missing end tag is
// reported on stderr and the tree built up to it is printed. With --drawn,
// runs show as what they draw (text in pieces of one font state).
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/DialogService.h"
#include "reports/MavaHTMLTreeText.h"
#include "reports/MavaHTMLViewer.h"

namespace {

class TStderrDialogs final : public IDialogService {
public:
  TModalResult MessageDlg(const std::string& Text, TMsgDlgType, TMsgDlgButtons) override {
    std::cerr << Text << "\n";
    return mrOk;
  }
};

}  // namespace

int main(int argc, char** argv) {
  bool drawn = false;
  std::string fileName;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--drawn") drawn = true;
    else fileName = a;
  }
  if (fileName.empty()) {
    std::cerr << "usage: report_tree [--drawn] file.html\n";
    return 2;
  }
  std::ifstream in(fileName, std::ios::binary);
  if (!in) {
    std::cerr << "report_tree: cannot read " << fileName << "\n";
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  SetDialogService(std::make_unique<TStderrDialogs>());
  auto viewer = TMavaHTMLViewer::Create();
  viewer->ParseDocument(text);
  std::cout << HTMLTreeText(*viewer, drawn ? THTMLRunView::Drawn : THTMLRunView::Words);
  return viewer->HasUnclosed() ? 3 : 0;
}
