#pragma once
// One element of an XML document as plain values: its name, its attributes in document order and
// its child elements. Only the levels a reader asks for are kept, so no document costs more than
// its own size and deep nesting never recurses.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

struct XmlElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    // Child elements in document order (text, comments and processing instructions are skipped).
    std::vector<XmlElement> children;

    // The attribute's text, or none when the element has no attribute of that name.
    std::optional<std::string_view> attribute(std::string_view attributeName) const;
    bool has(std::string_view attributeName) const { return attribute(attributeName).has_value(); }

    // Parses text and answers the document's first element with its child elements (one level; the
    // children's own children are left out). Throws platform::Error naming `what` and the parser's
    // reason with its byte offset when the text is not well-formed XML or holds no element.
    static XmlElement parseRoot(const std::string& text, const std::string& what);
};

}  // namespace platform
