#include "engine/graphics/RichTextMarkup.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <limits>

namespace com::quorvel::graphics {

namespace {

constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();

constexpr std::array<bool, 256> wordTable() {
    std::array<bool, 256> table{};
    table.fill(true);
    for (unsigned char c : std::string_view("(?:</)")) table[c] = false;
    return table;
}
constexpr std::array<bool, 256> WORD = wordTable();

bool isWord(char c) { return WORD[static_cast<unsigned char>(c)]; }

// The first position at or after `from` holding a byte that passes Test, or the text's size. Each
// query must start no earlier than the one before, so one finder passes over the text once.
template <bool (*Test)(char)>
class Finder {
public:
    explicit Finder(std::string_view text) : _text(text) {}
    std::size_t next(std::size_t from) {
        if (_found == NONE || _found < from) {
            _found = from;
            while (_found < _text.size() && !Test(_text[_found])) ++_found;
        }
        return _found;
    }

private:
    std::string_view _text;
    std::size_t _found = NONE;
};

bool isGreater(char c) { return c == '>'; }
bool isPlain(char c) { return c != '>' && isWord(c); }
bool isNotWord(char c) { return !isWord(c); }

// The attempts at a span that share one state: the reading is the same from there on, so only the
// leftmost start counts (it is the one a leftmost search would report). Indices into the buffer.
struct Attempt {
    std::size_t start = NONE;  // its "<"
    std::size_t tagEnd = 0;    // the ">" that closed its tag
    std::size_t wordsEnd = 0;  // the "<" of its closing tag
    bool live() const { return start != NONE; }
};

Attempt leftmost(const Attempt& a, const Attempt& b) { return a.start <= b.start ? a : b; }

}  // namespace

std::string RichTextMarkup::stripOnce(std::string_view text) {
    const std::size_t n = text.size();
    std::string out;
    out.reserve(n);
    // Tag ends follow the "<" tried, word ends the tag ends and closing ends the word ends, so each
    // sequence of queries only moves forward.
    Finder<isGreater> tagEnds(text), closeEnds(text);
    Finder<isNotWord> wordEnds(text);
    std::size_t p = 0;
    while (p < n) {
        const std::size_t open = text.find('<', p);
        if (open == std::string_view::npos) {
            out.append(text.substr(p));
            break;
        }
        out.append(text.substr(p, open - p));
        p = open + 1;
        const std::size_t q = tagEnds.next(open + 1);
        if (q >= n || q == open + 1) {
            out.push_back('<');
            continue;
        }
        const std::size_t e = wordEnds.next(q + 1);
        if (e == q + 1 || e + 1 >= n || text[e] != '<' || text[e + 1] != '/') {
            out.push_back('<');
            continue;
        }
        const std::size_t r = closeEnds.next(e + 2);
        if (r >= n || r == e + 2) {
            out.push_back('<');
            continue;
        }
        out.append(text.substr(q + 1, e - q - 1));
        p = r + 1;
    }
    return out;
}

// Reads the markup once, byte by byte, into a buffer, with a small automaton of the spans being
// tried: its states hold the leftmost attempt each. A span completes at a ">" no later than any span
// that starts after it, so the first to complete is the leftmost, and replacing it at once is the
// same as searching the whole text again. After a replacement the automaton goes back to where it
// stood before the span's "<" (a mark kept for each "<" still in the buffer): there, only attempts
// reading words can still be alive, and the span's words (words only) leave them reading words.
// The span's own tag is left in the buffer as a hole and its closing tag cut off the end, so no byte
// is moved; positions in the reduced text count the holes before them.
std::string RichTextMarkup::reduce(std::string_view text, std::vector<Span>& spans) {
    std::string out;
    out.reserve(text.size());
    std::vector<bool> removed(text.size());
    std::size_t holes = 0;
    struct Mark {
        std::size_t at;           // the "<" in the buffer
        std::size_t position;     // in the reduced text
        std::size_t wordsStart;   // the attempt reading words just before it: its "<"
        std::size_t wordsTagEnd;  // and the end of its tag
    };
    std::vector<Mark> marks;
    marks.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '<')));
    Attempt tag, wordsDue, words, opening, closing, closingName;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        const std::size_t i = out.size();
        out.push_back(c);
        if (c == '<') {
            const Attempt reading = leftmost(wordsDue, words);
            marks.push_back({i, i - holes, reading.start, reading.tagEnd});
        }

        Attempt nextTag, nextWordsDue, nextWords, nextOpening, nextClosing, nextClosingName, match;
        if (tag.live()) {
            if (c != '>')
                nextTag = tag;
            else if (tag.start + 1 < i)
                nextWordsDue = {tag.start, i, 0};
        }
        if (c == '<' && !nextTag.live()) nextTag = {i, 0, 0};
        if (isWord(c)) {
            nextWords = leftmost(wordsDue, words);
        } else if (c == '<' && words.live()) {
            nextOpening = words;
            nextOpening.wordsEnd = i;
        }
        if (opening.live() && c == '/') nextClosing = opening;
        if (closing.live() && c != '>') nextClosingName = closing;
        if (closingName.live()) {
            if (c == '>')
                match = closingName;
            else
                nextClosingName = leftmost(nextClosingName, closingName);
        }

        if (!match.live()) {
            tag = nextTag;
            wordsDue = nextWordsDue;
            words = nextWords;
            opening = nextOpening;
            closing = nextClosing;
            closingName = nextClosingName;
            // After one plain byte (a word byte that is no ">"), more plain bytes change no state:
            // they are copied in one go.
            if (isPlain(c)) {
                std::size_t end = at + 1;
                while (end < text.size() && isPlain(text[end])) ++end;
                out.append(text.substr(at + 1, end - at - 1));
                at = end - 1;
            }
            continue;
        }
        const std::size_t s = match.start, q = match.tagEnd, e = match.wordsEnd;
        while (!marks.empty() && marks.back().at > s) marks.pop_back();
        assert(!marks.empty() && marks.back().at == s);
        const Mark mark = marks.back();
        marks.pop_back();
        const std::size_t wordsAt = mark.position + (q + 1 - s);
        spans.push_back({out.substr(s + 1, q - s - 1), mark.position, (e - holes) - wordsAt});
        for (std::size_t k = s; k <= q; ++k) removed[k] = true;
        holes += q - s + 1;
        out.resize(e);
        tag = wordsDue = opening = closing = closingName = Attempt{};
        words = {mark.wordsStart, mark.wordsTagEnd, 0};
    }
    std::string reduced;
    reduced.reserve(out.size() - holes);
    for (std::size_t k = 0; k < out.size(); ++k)
        if (!removed[k]) reduced.push_back(out[k]);
    return reduced;
}

}  // namespace com::quorvel::graphics
