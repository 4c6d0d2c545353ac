#pragma once
// The report tree as text, one node a line, indented by depth: the class,
// the tag name when the class does not give it, the attributes, the inline
// style's properties, the title, and for a text run its words, each as its
// marks (written as the tags they stand for) and its quoted text. Used by
// the report_tree tool and by the tests that compare trees.
#include <string>

class TMavaHTMLobject;

// How a text run shows: its words with their marks; or what it draws: its
// text in pieces of one font state (b, i, u, ^ superscript, _ subscript)
// and "|" for each line break, so that runs which differ only in where their
// words meet or in marks that cancel show alike.
enum class THTMLRunView { Words, Drawn };
std::string HTMLTreeText(const TMavaHTMLobject& Root, THTMLRunView RunView = THTMLRunView::Words);
// The class name of a node ("TMavaHTML_P", "TMavaHTMLobject").
std::string HTMLClassName(const TMavaHTMLobject& Node);
