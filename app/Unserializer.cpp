/*
 * Parses the manifest text into one flat node array, reading recursively in a single pass. read()
 * dispatches on the leading character to readList, readRecord, readText and readCount, which all
 * advance the shared position _pos. push() appends each node; a container's end is set only after
 * its contents are read, so its index range covers its whole subtree. Decoded texts go to _chars,
 * with their end offsets in _textEnds, and null runs keep their totals in _counts. The accessors
 * only read these arrays afterwards.
 */
#include "app/Unserializer.hpp"

#include <limits>

#include "platform/core/Error.hpp"

namespace {
// Gives the value of one hex digit of a %XX escape, in either case, or -1 for any other character.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

Unserializer::Value Unserializer::unserialize() {
    if (_text.size() > maxLength)
        throw platform::Error("The text is " + std::to_string(_text.size()) + " bytes, over the reader's limit of " +
                              std::to_string(maxLength));
    // No text is longer than the whole, so the buffer never moves and never holds more than the
    // decoded bytes (the pages it does not use are never touched).
    if (_chars.capacity() < _text.size()) _chars.reserve(_text.size());
    return read(0);
}

std::uint64_t Unserializer::count(Value value) const {
    switch (kind(value)) {
        case Kind::Null:
            return 1;
        case Kind::Nulls:
            // A run merges the n and u items of a list, so its total, saturated at the uint64
            // maximum, lives in _counts.
            return _counts[payload(value)];
        default:
            return 0;
    }
}

std::string_view Unserializer::text(Value value) const {
    if (kind(value) != Kind::Text) return {};
    std::uint32_t index = payload(value);
    // Texts sit end to end in _chars: with ends {2, 5}, text 1 starts at 2 and is 3 bytes long. A
    // reference node carries the index of the text it names, so it reads the same bytes.
    std::uint32_t start = index == 0 ? 0 : _textEnds[index - 1];
    return std::string_view(_chars).substr(start, _textEnds[index] - start);
}

Unserializer::Children Unserializer::children(Value value) const {
    Kind k = kind(value);
    // A leaf yields an empty range, with first equal to end.
    if (k != Kind::List && k != Kind::Record) return Children(this, value, value);
    return Children(this, value + 1, _nodes[value].end);
}

std::optional<Unserializer::Value> Unserializer::field(Value record, std::string_view name) const {
    // found is overwritten on each match, so a repeated name answers its last value. Each step
    // jumps past the value's whole subtree.
    std::optional<Value> found;
    if (kind(record) != Kind::Record) return found;
    // Names and values alternate; a name is always a text, one node long.
    for (Value key = record + 1; key < _nodes[record].end; key = _nodes[key + 1].end)
        if (text(key) == name) found = key + 1;
    return found;
}

Unserializer::Value Unserializer::push(Kind kind, std::uint32_t payload) {
    auto index = static_cast<Value>(_nodes.size());
    // The payload sits above the three kind bits. end starts at index + 1, which is right for a
    // leaf; read() widens it for lists and records.
    _nodes.push_back(Node{payload << kindBits | static_cast<std::uint32_t>(kind), index + 1});
    return index;
}

Unserializer::Value Unserializer::read(int depth) {
    if (depth > maxDepth)
        throw platform::Error("Invalid nesting: more than " + std::to_string(maxDepth) + " levels at position " +
                              std::to_string(_pos));
    if (atEnd()) invalidChar();
    switch (_text[_pos]) {
        case 'n':
            ++_pos;
            return push(Kind::Null);
        case 'y':
            ++_pos;
            return push(Kind::Text, readText());
        case 'R': {
            ++_pos;
            std::int64_t index = readCount();
            // R nodes add no text of their own, so a reference can only name a text already read
            // with y.
            if (index < 0 || static_cast<std::uint64_t>(index) >= _textEnds.size())
                throw platform::Error("Invalid string reference");
            return push(Kind::Text, static_cast<std::uint32_t>(index));
        }
        case 'a': {
            ++_pos;
            Value list = push(Kind::List);
            readList(depth);
            // This is set only after the contents are read, so the range reaches the last node of
            // the subtree that children() and field() skip over.
            _nodes[list].end = static_cast<Value>(_nodes.size());
            return list;
        }
        case 'o': {
            ++_pos;
            Value record = push(Kind::Record);
            readRecord(depth);
            _nodes[record].end = static_cast<Value>(_nodes.size());
            return record;
        }
        default:
            invalidChar();
    }
}

Unserializer::Value Unserializer::addNulls(std::optional<Value> run, std::uint64_t count) {
    if (!run) {
        _counts.push_back(0);
        run = push(Kind::Nulls, static_cast<std::uint32_t>(_counts.size() - 1));
    }
    std::uint64_t& total = _counts[payload(*run)];
    // The add saturates: a total of max - 1 plus 5 becomes max instead of wrapping.
    total = count > std::numeric_limits<std::uint64_t>::max() - total ? std::numeric_limits<std::uint64_t>::max()
                                                                      : total + count;
    return *run;
}

void Unserializer::readList(int depth) {
    // The run of nulls the list ends with so far, if any: further nulls only count up.
    std::optional<Value> run;
    while (true) {
        // At the end of the text peek() answers '\0', which read() reports.
        char c = peek();
        if (c == 'h') {
            ++_pos;
            return;
        } else if (c == 'n') {
            ++_pos;
            // Inside a list even a lone n joins a Nulls run, so Kind::Null only comes from read()
            // meeting n outside a list.
            run = addNulls(run, 1);
        } else if (c == 'u') {
            ++_pos;
            std::int64_t count = readCount();
            if (count < 0) throw platform::Error("Invalid null count " + std::to_string(count));
            // u0 adds nothing and leaves the run open, so n u0 n is still one run of 2.
            if (count > 0) run = addNulls(run, static_cast<std::uint64_t>(count));
        } else {
            read(depth + 1);
            // Any other value ends the run, so nulls after it start a new node.
            run.reset();
        }
    }
}

void Unserializer::readRecord(int depth) {
    while (true) {
        // A record cut off by the end of the text fails here with "Invalid object".
        if (atEnd()) throw platform::Error("Invalid object");
        if (peek() == 'g') {
            ++_pos;
            return;
        }
        // Keys may be y texts or R references; any other kind is rejected.
        if (kind(read(depth + 1)) != Kind::Text) throw platform::Error("Invalid object key");
        read(depth + 1);
    }
}

std::uint32_t Unserializer::readText() {
    std::int64_t length = readCount();
    // peek() answers '\0' at the end, so the colon test also covers the end of text. With a colon
    // present, size - _pos - 1 cannot underflow. The length counts encoded bytes.
    if (peek() != ':' || atEnd() || length < 0 || static_cast<std::uint64_t>(length) > _text.size() - _pos - 1)
        throw platform::Error("Invalid string length");
    ++_pos;
    std::string_view encoded = _text.substr(_pos, static_cast<std::size_t>(length));
    std::size_t start = _pos;
    _pos += encoded.size();
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        char c = encoded[i];
        if (c == '+') {
            _chars += ' ';
        } else if (c == '%' && encoded.size() - i > 2) {
            int high = hexValue(encoded[i + 1]), low = hexValue(encoded[i + 2]);
            if (high < 0 || low < 0)
                throw platform::Error("Invalid escape \"%" + std::string(encoded.substr(i + 1, 2)) + "\" at position " +
                                      std::to_string(start + i));
            _chars += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            _chars += c;
        }
    }
    _textEnds.push_back(static_cast<std::uint32_t>(_chars.size()));
    return static_cast<std::uint32_t>(_textEnds.size() - 1);
}

std::int64_t Unserializer::readCount() {
    bool negative = false;
    if (peek() == '-' && !atEnd()) {
        negative = true;
        ++_pos;
    }
    std::int64_t value = 0;
    // Once value reaches limit, further digits are consumed but ignored, so value * 10 + 9 never
    // overflows. No digits at all read as 0.
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 10 - 9;
    while (!atEnd() && peek() >= '0' && peek() <= '9') {
        if (value < limit) value = value * 10 + (peek() - '0');
        ++_pos;
    }
    return negative ? -value : value;
}

void Unserializer::invalidChar() const {
    // The end of the text shows as no character; other bytes that would not print as one
    // character on one line show as \xNN.
    std::string shown;
    if (!atEnd()) {
        unsigned char c = static_cast<unsigned char>(_text[_pos]);
        if (c >= 0x20 && c < 0x7F) {
            shown = static_cast<char>(c);
        } else {
            const char* digits = "0123456789ABCDEF";
            // For example, a newline byte shows as \x0A.
            shown = std::string("\\x") + digits[c >> 4] + digits[c & 15];
        }
    }
    throw platform::Error("Invalid char " + shown + " at position " + std::to_string(_pos));
}
