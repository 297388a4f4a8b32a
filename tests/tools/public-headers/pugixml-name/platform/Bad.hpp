/*
 * Exposes pugixml's node class in a platform header's function declaration.
 */
#pragma once
namespace pugi {
class xml_node;
}
namespace platform {
void read(const pugi::xml_node& node);
}
