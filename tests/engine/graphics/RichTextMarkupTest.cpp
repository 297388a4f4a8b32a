// The rich-text markup reader: the spans it reduces (tag, position, length) on tricky markup, the
// same answers as the regular expression the markup was first read with on random markup, and
// markup of the sizes that stalled or overflowed that reading.
#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

#include "engine/graphics/RichTextMarkup.hpp"

using com::quorvel::graphics::RichTextMarkup;
using Span = RichTextMarkup::Span;

namespace {

// The former reading, kept as the reference: one global replacement for the text shown, and the
// leftmost match replaced again and again for the spans.
struct Reading {
    std::string shown, reduced;
    std::vector<Span> spans;
};

Reading withRegex(const std::string& markup) {
    static const std::regex tag{"<([^>]+)>([^(?:</)]+)</[^>]+>"};
    Reading r{std::regex_replace(markup, tag, "$2"), markup, {}};
    std::smatch m;
    while (std::regex_search(r.reduced, m, tag)) {
        const auto position = static_cast<std::size_t>(m.position(0));
        const std::string words = m[2].str();
        r.spans.push_back({m[1].str(), position, words.size()});
        r.reduced = r.reduced.substr(0, position) + words + r.reduced.substr(position + m.length(0));
    }
    return r;
}

Reading withScanner(const std::string& markup) {
    Reading r;
    r.shown = RichTextMarkup::stripOnce(markup);
    r.reduced = RichTextMarkup::reduce(markup, r.spans);
    return r;
}

std::string describe(const std::vector<Span>& spans) {
    std::string out;
    for (const auto& s : spans) out += " " + s.tag + "@" + std::to_string(s.position) + "+" + std::to_string(s.length);
    return out;
}

}  // namespace

TEST(RichTextMarkup, ReducesSpansLeftmostFirstWithPositionsInTheReducedText) {
    struct Case {
        const char* markup;
        const char* shown;
        const char* reduced;
        std::vector<Span> spans;
    };
    const Case cases[] = {
        {"one <r>two</r> three", "one two three", "one two three", {{"r", 4, 3}}},
        {"<r><b>x</b></r>", "<r>x</r>", "x", {{"b", 3, 1}, {"r", 0, 1}}},
        {"a<r>b<g>c</g>d</r>e<b>f</b>", "a<r>bcd</r>ef", "abcdef", {{"g", 5, 1}, {"r", 1, 3}, {"b", 5, 1}}},
        {"<<r>a</r>", "a", "a", {{"<r", 0, 1}}},
        {"<b a=1>x</b>", "x", "x", {{"b a=1", 0, 1}}},
        {"x</r>y<r>z</r>", "x</r>yz", "x</r>yz", {{"r", 6, 1}}},
        {"<r>a</r", "<r>a</r", "<r>a</r", {}},
        {"<r>a?b</r>", "<r>a?b</r>", "<r>a?b</r>", {}},
        {"", "", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        const Reading r = withScanner(c.markup);
        EXPECT_EQ(r.shown, c.shown);
        EXPECT_EQ(r.reduced, c.reduced);
        EXPECT_EQ(describe(r.spans), describe(c.spans));
    }
}

TEST(RichTextMarkup, AnswersAsTheRegularExpressionDidOnRandomMarkup) {
    // Few characters, all of them ones the markup gives a meaning to, so that tags, nesting and
    // near misses are frequent.
    const std::string alphabet = "<<>>//ab?(\n";
    std::mt19937 random(22);
    for (int i = 0; i < 4000; ++i) {
        std::string markup(random() % 40, ' ');
        for (char& c : markup) c = alphabet[random() % alphabet.size()];
        SCOPED_TRACE(markup);
        const Reading expected = withRegex(markup), got = withScanner(markup);
        ASSERT_EQ(got.shown, expected.shown);
        ASSERT_EQ(got.reduced, expected.reduced);
        ASSERT_EQ(describe(got.spans), describe(expected.spans));
    }
}

TEST(RichTextMarkup, ReadsMarkupThatOverflowedOrStalledTheRegularExpression) {
    // A span of 200,000 characters overflowed the regular expression's recursion.
    const std::string words(200000, 'a');
    std::vector<Span> spans;
    EXPECT_EQ(RichTextMarkup::reduce("<r>" + words + "</r>", spans), words);
    EXPECT_EQ(describe(spans), describe({{"r", 0, words.size()}}));
    EXPECT_EQ(RichTextMarkup::stripOnce("<r>" + words + "</r>"), words);

    // 20,000 "<" took minutes: each start was tried to the end of the text.
    const std::string opens(20000, '<');
    spans.clear();
    EXPECT_EQ(RichTextMarkup::reduce(opens + "r>x</r>", spans), "x");
    EXPECT_EQ(describe(spans), describe({{std::string(19999, '<') + "r", 0, 1}}));
    spans.clear();
    EXPECT_EQ(RichTextMarkup::reduce(opens, spans), opens);
    EXPECT_TRUE(spans.empty());

    // Nesting 10,000 deep: each reduction lets the span around it read on.
    std::string nested;
    const int depth = 10000;
    for (int i = 0; i < depth; ++i) nested += "<r>";
    nested += "x";
    for (int i = 0; i < depth; ++i) nested += "</r>";
    spans.clear();
    EXPECT_EQ(RichTextMarkup::reduce(nested, spans), "x");
    ASSERT_EQ(spans.size(), static_cast<std::size_t>(depth));
    EXPECT_EQ(spans.front(), (Span{"r", static_cast<std::size_t>(3 * (depth - 1)), 1}));
    EXPECT_EQ(spans.back(), (Span{"r", 0, 1}));
    const std::string shown = RichTextMarkup::stripOnce(nested);
    EXPECT_EQ(shown.size(), nested.size() - 7);
}
