#pragma once
// Compares two XML trees as the reader sees them: names, attributes in order,
// texts and children. Shared by the XML tests and the XML fuzz target.
#include <string>

class TMavaXMLNode;

// Empty when the trees are equal, else where they first differ.
std::string XmlTreeDifference(const TMavaXMLNode& A, const TMavaXMLNode& B);
