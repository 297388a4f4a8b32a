/*
 * Turns XML text into an XmlElement through pugixml. parseRoot parses the whole buffer into a
 * document local to the call and picks its first element node. copyElement then copies the name
 * and attributes of that element and of each direct element child. Nothing of the pugi document
 * outlives the call.
 */
#include "platform/media/XmlElement.hpp"

#include <pugixml.hpp>

#include "platform/core/Error.hpp"

namespace platform {

namespace {
// Copies the name and attributes only, leaving children empty; this is how deeper levels are left
// out.
XmlElement copyElement(const pugi::xml_node& node) {
    XmlElement element;
    element.name = node.name();
    for (const pugi::xml_attribute& a : node.attributes()) element.attributes.emplace_back(a.name(), a.value());
    return element;
}
}  // namespace

// The view points into this element's own string, so it stays valid only while attributes is not
// changed. Among several attributes with the same name, the first one is answered.
std::optional<std::string_view> XmlElement::attribute(std::string_view attributeName) const {
    for (const auto& [key, value] : attributes)
        if (key == attributeName) return std::string_view(value);
    return std::nullopt;
}

XmlElement XmlElement::parseRoot(const std::string& text, const std::string& what) {
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_buffer(text.data(), text.size(), pugi::parse_default);
    if (!result)
        throw Error("Cannot read " + what + " as XML: " + result.description() + " at byte " +
                    std::to_string(result.offset));
    // Skips the declaration, comments and other non-element nodes that can come before the root.
    pugi::xml_node root = document.find_child([](const pugi::xml_node& n) { return n.type() == pugi::node_element; });
    if (!root) throw Error("Cannot read " + what + " as XML: it holds no element");
    XmlElement element = copyElement(root);
    // Only element children are kept. Text between them is dropped here.
    for (const pugi::xml_node& child : root.children())
        if (child.type() == pugi::node_element) element.children.push_back(copyElement(child));
    return element;
}

}  // namespace platform
