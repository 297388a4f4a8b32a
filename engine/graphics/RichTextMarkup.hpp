#pragma once
// The markup of rich text: "<tag>words</any>" gives the words the style registered for the tag. A
// tag is any characters but ">", the words one or more characters other than ( ? : < / ), and the
// closing tag any name that is not empty. Both readings below take time linear in the text and
// constant stack, so a text read from a file or typed by a player cannot stall the main thread or
// overflow its stack. Static service class; any thread.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace com::quorvel::graphics {

class RichTextMarkup {
public:
    RichTextMarkup() = delete;

    // A tagged span once its tags are gone: the tag's name, and where its words stand, in bytes.
    struct Span {
        std::string tag;
        std::size_t position = 0;
        std::size_t length = 0;
        bool operator==(const Span&) const = default;
    };

    // The markup with the spans of one left-to-right reading replaced by their words: after a span,
    // the next is looked for from its end, so tags around a span of tags stay.
    static std::string stripOnce(std::string_view markup);

    // Replaces the leftmost tagged span by its words again and again until none is left, and
    // answers what remains. spans receives each replacement in turn, its position and length taken
    // in the text as it stood right after that replacement.
    static std::string reduce(std::string_view markup, std::vector<Span>& spans);
};

}  // namespace com::quorvel::graphics
