#include "support/XmlTrees.h"

#include <vector>

#include "foundation/MavaXMLParser.h"

namespace {

// The path of Node from its tree's root ("/a[0]/b[2]/"), built only for the
// report: a path kept for every pending node would cost the depth once per
// node, gigabytes for a file of many elements nested a thousand deep.
std::string PathOf(const TMavaXMLNode& Node) {
  std::vector<std::string> steps;
  for (const TMavaXMLNode* n = &Node; n->Parent(); n = n->Parent()) {
    int index = 0;
    while (index < n->Parent()->Count() && n->Parent()->Children(index) != n) ++index;
    steps.push_back(n->Name + "[" + std::to_string(index) + "]/");
  }
  std::string path = "/";
  for (auto s = steps.rbegin(); s != steps.rend(); ++s) path += *s;
  return path;
}

std::string Where(const TMavaXMLNode& Node, const std::string& What) { return PathOf(Node) + ": " + What; }

}  // namespace

std::string XmlTreeDifference(const TMavaXMLNode& A, const TMavaXMLNode& B) {
  // Iterative, as the trees may be as deep as the reader allows.
  struct TPair {
    const TMavaXMLNode* A;
    const TMavaXMLNode* B;
  };
  std::vector<TPair> todo{{&A, &B}};
  while (!todo.empty()) {
    const TPair p = todo.back();
    todo.pop_back();
    if (p.A->Name != p.B->Name) return Where(*p.A, "name \"" + p.A->Name + "\" vs \"" + p.B->Name + "\"");
    if (p.A->Parent() && p.A->GetText() != p.B->GetText())
      return Where(*p.A, "text \"" + p.A->GetText() + "\" vs \"" + p.B->GetText() + "\"");
    const auto& pa = p.A->Parameters();
    const auto& pb = p.B->Parameters();
    if (pa.size() != pb.size()) return Where(*p.A, "attribute count");
    for (std::size_t i = 0; i < pa.size(); ++i)
      if (pa[i].Name != pb[i].Name || pa[i].Value != pb[i].Value)
        return Where(*p.A, "attribute " + pa[i].Name + "=\"" + pa[i].Value + "\" vs " + pb[i].Name + "=\"" +
                               pb[i].Value + "\"");
    if (p.A->Count() != p.B->Count()) return Where(*p.A, "child count");
    for (int i = p.A->Count() - 1; i >= 0; --i) todo.push_back({p.A->Children(i), p.B->Children(i)});
  }
  return {};
}
