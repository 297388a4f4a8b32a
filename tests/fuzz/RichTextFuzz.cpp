// libFuzzer target: arbitrary bytes read as rich-text markup by both readings a rich text makes. A
// crash, a hang, a span outside the text it was reduced in, or (for inputs short enough for it) an
// answer other than the regular expression the markup was first read with is a finding. Run it as
// the README shows.
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "engine/graphics/RichTextMarkup.hpp"

using com::quorvel::graphics::RichTextMarkup;

namespace {
// The reference reading: one global replacement, and the leftmost match replaced until none is left.
bool sameAsRegex(const std::string& markup, const std::string& shown, const std::string& reduced,
                 const std::vector<RichTextMarkup::Span>& spans) {
    static const std::regex tag{"<([^>]+)>([^(?:</)]+)</[^>]+>"};
    if (std::regex_replace(markup, tag, "$2") != shown) return false;
    std::string text = markup;
    std::smatch m;
    std::size_t k = 0;
    while (std::regex_search(text, m, tag)) {
        const auto position = static_cast<std::size_t>(m.position(0));
        const std::string words = m[2].str();
        if (k >= spans.size() || spans[k] != RichTextMarkup::Span{m[1].str(), position, words.size()}) return false;
        ++k;
        text = text.substr(0, position) + words + text.substr(position + m.length(0));
    }
    return k == spans.size() && text == reduced;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string markup(reinterpret_cast<const char*>(data), size);
    const std::string shown = RichTextMarkup::stripOnce(markup);
    std::vector<RichTextMarkup::Span> spans;
    const std::string reduced = RichTextMarkup::reduce(markup, spans);
    // Both only take bytes away (the reduced text may keep more than the one reading shows: tags
    // around nested spans can close on what a first reduction joined).
    if (shown.size() > markup.size() || reduced.size() > markup.size()) std::abort();
    // Each reduction removes at least "<x>" and "</x>", so there are at most a seventh as many as
    // bytes, and the last one's words lie within the text that remains.
    if (spans.size() * 7 > markup.size()) std::abort();
    for (const auto& span : spans)
        if (span.length == 0 || span.position + span.length > markup.size()) std::abort();
    if (!spans.empty() && spans.back().position + spans.back().length > reduced.size()) std::abort();
    // The regular expression recurses per character: only short inputs are compared with it.
    if (size <= 256 && !sameAsRegex(markup, shown, reduced, spans)) std::abort();
    return 0;
}
