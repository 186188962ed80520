/*
 * Tests the XML parser. Elements are matched by namespace URI and local name rather than by
 * prefix, and entities and CDATA come out as plain text. Documents that are empty, malformed,
 * carry a document type or nest too deep are refused, with an error naming the reason and the root
 * left unnamed.
 */
#include <gtest/gtest.h>

#include "platform/xml/Xml.h"

namespace {

namespace xml = plat::xml;

TEST(XmlTest, ElementsByNamespaceWithTextAndAttributes) {
  const char doc[] =
      "<?xml version=\"1.0\"?><d:root xmlns:d=\"DAV:\" xmlns=\"urn:other\">"
      "<d:a>one &amp; two</d:a><b kind=\"x\"><![CDATA[<raw>]]></b><d:a>three</d:a></d:root>";
  xml::Element root;
  std::string error;
  ASSERT_TRUE(xml::Parse(doc, root, error)) << error;
  EXPECT_TRUE(root.Is("DAV:", "root"));
  EXPECT_EQ(root.Children("DAV:", "a").size(), 2u);
  EXPECT_EQ(root.ChildText("DAV:", "a"), "one & two");
  ASSERT_NE(root.Child("urn:other", "b"), nullptr);
  EXPECT_EQ(root.Child("urn:other", "b")->text, "<raw>");
  EXPECT_EQ(root.Child("urn:other", "b")->Attribute("kind"), "x");
  // Unprefixed b takes the default namespace urn:other, so it is not found under DAV:.
  EXPECT_EQ(root.Child("DAV:", "b"), nullptr);
  EXPECT_EQ(xml::Escape("a<b & \"c\""), "a&lt;b &amp; &quot;c&quot;");
}

TEST(XmlTest, BadDocumentsAreRefusedWithAReason) {
  std::string deep;
  // Nests five levels deeper than kMaxDepth.
  for (int i = 0; i < xml::kMaxDepth + 5; ++i) deep += "<a>";
  for (int i = 0; i < xml::kMaxDepth + 5; ++i) deep += "</a>";
  const struct {
    std::string doc;
    const char* reason;
  } cases[] = {
      {"", "empty"},
      {"<a><b></a>", "line 1"},
      {"not xml at all", "line 1"},
      // Entities declared in a document type could multiply the text.
      {"<!DOCTYPE a [<!ENTITY x \"xxxxxxxx\">]><a>&x;&x;</a>", "document type"},
      {"<!DOCTYPE a SYSTEM \"file:///etc/passwd\"><a/>", "document type"},
      {deep, "too deep"},
  };
  for (const auto& c : cases) {
    xml::Element root;
    std::string error;
    EXPECT_FALSE(xml::Parse(c.doc, root, error)) << c.doc;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.doc << ": " << error;
    // A refused parse leaves root without a name.
    EXPECT_TRUE(root.name.empty());
  }
}

}  // namespace
