// XML documents as plain trees: elements named by namespace and local name,
// each with its text and its child elements.
//
// Parsing reads a document from memory, never from the network, never loads
// an outside entity and refuses a document type declaration (so no entity can
// grow the text); documents above kMaxDocumentBytes, nested deeper than
// kMaxDepth or with more than kMaxElements elements are refused with a reason.
// Attributes are kept by their local name.
//
// Threads: Parse may run on any number of threads at once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat::xml {

constexpr std::size_t kMaxDocumentBytes = 64u << 20;
constexpr int kMaxDepth = 64;
constexpr std::size_t kMaxElements = 2000000;

struct Element {
  std::string ns;    // namespace name ("DAV:"), empty when none
  std::string name;  // local name
  std::string text;  // the element's own text (CDATA included), as written
  std::vector<std::pair<std::string, std::string>> attributes;  // local name, value
  std::vector<Element> children;

  // The first child of that namespace and name, or null.
  const Element* Child(std::string_view ns, std::string_view name) const;
  // Every child of that namespace and name, in order.
  std::vector<const Element*> Children(std::string_view ns, std::string_view name) const;
  // The text of the first such child, or empty.
  std::string ChildText(std::string_view ns, std::string_view name) const;
  // The value of an attribute by local name, or empty.
  std::string Attribute(std::string_view name) const;
  bool Is(std::string_view ns, std::string_view name) const { return this->ns == ns && this->name == name; }
};

// Parses a whole document into root. False with a reason ("line 3: ...").
bool Parse(std::string_view bytes, Element& root, std::string& error);

// Text escaped for an element's content or an attribute value.
std::string Escape(std::string_view text);

}  // namespace plat::xml
