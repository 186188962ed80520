/*
 * Parses an in-memory XML document with libxml2 and copies the tree into plain Element values.
 * Parse sets up a parser context whose structured error handler saves the first error through a
 * thread-local pointer to a local string. It then checks the parsed document for a type
 * declaration and a root, and lets Builder convert it recursively while counting depth and
 * elements. The Element lookups are linear searches over children or attributes.
 */
#include "platform/xml/Xml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <mutex>

namespace plat::xml {
namespace {

void InitOnce() {
  static std::once_flag once;
  // call_once runs the library's global setup once even when several threads enter Parse together.
  std::call_once(once, [] { xmlInitParser(); });
}

struct Builder {
  std::size_t elements = 0;
  std::string error;

  // depth is 1 for the root, and elements counts across the whole tree, so the limit applies to
  // the document, not to one parent.
  bool Convert(const xmlNode* node, Element& out, int depth) {
    if (depth > kMaxDepth) {
      error = "line " + std::to_string(xmlGetLineNo(node)) + ": nested too deep";
      return false;
    }
    if (++elements > kMaxElements) {
      error = "too many elements";
      return false;
    }
    out.name = reinterpret_cast<const char*>(node->name);
    if (node->ns && node->ns->href) out.ns = reinterpret_cast<const char*>(node->ns->href);
    for (const xmlAttr* a = node->properties; a; a = a->next) {
      // xmlNodeGetContent joins the attribute's value into a newly allocated string, freed after
      // copying; only the local name is kept.
      xmlChar* v = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(a));
      out.attributes.emplace_back(reinterpret_cast<const char*>(a->name),
                                  v ? reinterpret_cast<const char*>(v) : "");
      if (v) xmlFree(v);
    }
    for (const xmlNode* c = node->children; c; c = c->next) {
      if (c->type == XML_ELEMENT_NODE) {
        out.children.emplace_back();
        if (!Convert(c, out.children.back(), depth + 1)) return false;
      } else if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content) {
        out.text += reinterpret_cast<const char*>(c->content);
      }
    }
    return true;
  }
};

// Keeps the first error the parser reports (the later ones follow from it)
// instead of letting the library print it.
thread_local std::string* firstError = nullptr;

void OnError(void*, xmlErrorPtr e) {
  std::string* first = firstError;
  // Only the first report is kept, and nothing is kept when no Parse on this thread has set
  // firstError.
  if (!first || !first->empty() || !e) return;
  std::string why = e->message ? e->message : "not well-formed";
  while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
  *first = "line " + std::to_string(e->line) + ": " + why;
}

}  // namespace

const Element* Element::Child(std::string_view n, std::string_view local) const {
  for (const Element& c : children)
    if (c.Is(n, local)) return &c;
  return nullptr;
}

std::vector<const Element*> Element::Children(std::string_view n, std::string_view local) const {
  std::vector<const Element*> out;
  for (const Element& c : children)
    if (c.Is(n, local)) out.push_back(&c);
  return out;
}

// Compares local names only, so of two attributes sharing a local name the first wins.
std::string Element::Attribute(std::string_view n) const {
  for (const auto& [name, value] : attributes)
    if (name == n) return value;
  return {};
}

std::string Element::ChildText(std::string_view n, std::string_view local) const {
  const Element* c = Child(n, local);
  return c ? c->text : std::string();
}

bool Parse(std::string_view bytes, Element& root, std::string& error) {
  // Cleared first so that any failure leaves root empty.
  root = Element();
  if (bytes.size() > kMaxDocumentBytes) {
    // The shift turns bytes into megabytes, so 64u << 20 prints "64 MB"; the check also keeps the
    // size within int for the cast below.
    error = "document larger than " + std::to_string(kMaxDocumentBytes >> 20) + " MB";
    return false;
  }
  if (bytes.empty()) {
    error = "empty document";
    return false;
  }
  InitOnce();
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) {
    error = "out of memory";
    return false;
  }
  std::string first;
  firstError = &first;
  ctxt->sax->serror = &OnError;
  // NONET keeps the parser off the network, NOERROR and NOWARNING stop the library printing, and
  // NOCDATA makes CDATA plain text nodes.
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;
  xmlDocPtr doc =
      xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), "document.xml", nullptr, options);
  bool ok = false;
  if (!doc && !first.empty()) {
    error = first;
  } else if (!doc) {
    const xmlError* e = xmlCtxtGetLastError(ctxt);
    std::string why = e && e->message ? e->message : "not well-formed";
    while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
    error = "line " + std::to_string(e ? e->line : 0) + ": " + why;
  } else if (doc->intSubset || doc->extSubset) {
    error = "document type declarations are not accepted";
  } else if (!xmlDocGetRootElement(doc)) {
    error = "no root element";
  } else {
    Builder b;
    ok = b.Convert(xmlDocGetRootElement(doc), root, 1);
    if (!ok) {
      error = b.error;
      root = Element();
    }
  }
  if (doc) xmlFreeDoc(doc);
  xmlFreeParserCtxt(ctxt);
  // Reset so later libxml errors on this thread cannot write to a string that has gone out of
  // scope.
  firstError = nullptr;
  return ok;
}

std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // All five predefined entities are escaped, so the result fits element content and attribute
  // values in either quote style.
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace plat::xml
