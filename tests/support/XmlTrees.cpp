#include "support/XmlTrees.h"

#include <vector>

#include "foundation/MavaXMLParser.h"

namespace {

std::string Where(const std::string& Path, const std::string& What) { return Path + ": " + What; }

}  // namespace

std::string XmlTreeDifference(const TMavaXMLNode& A, const TMavaXMLNode& B) {
  // Iterative, as the trees may be as deep as the reader allows.
  struct TPair {
    const TMavaXMLNode* A;
    const TMavaXMLNode* B;
    std::string Path;
  };
  std::vector<TPair> todo{{&A, &B, "/"}};
  while (!todo.empty()) {
    const TPair p = todo.back();
    todo.pop_back();
    if (p.A->Name != p.B->Name) return Where(p.Path, "name \"" + p.A->Name + "\" vs \"" + p.B->Name + "\"");
    if (p.A->Parent() && p.A->GetText() != p.B->GetText())
      return Where(p.Path, "text \"" + p.A->GetText() + "\" vs \"" + p.B->GetText() + "\"");
    const auto& pa = p.A->Parameters();
    const auto& pb = p.B->Parameters();
    if (pa.size() != pb.size()) return Where(p.Path, "attribute count");
    for (std::size_t i = 0; i < pa.size(); ++i)
      if (pa[i].Name != pb[i].Name || pa[i].Value != pb[i].Value)
        return Where(p.Path, "attribute " + pa[i].Name + "=\"" + pa[i].Value + "\" vs " + pb[i].Name + "=\"" +
                                 pb[i].Value + "\"");
    if (p.A->Count() != p.B->Count()) return Where(p.Path, "child count");
    for (int i = p.A->Count() - 1; i >= 0; --i)
      todo.push_back({p.A->Children(i), p.B->Children(i), p.Path + p.A->Children(i)->Name + "[" + std::to_string(i) + "]/"});
  }
  return {};
}
