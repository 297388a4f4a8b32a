#pragma once
// Reader of the text serialization format that assets/manifest is written in, as far as a manifest
// uses it: lists ("a" … "h", with "u<count>" for runs of nulls), records ("o" name value … "g"),
// texts ("y<count>:" URL-encoded), text references ("R<index>") and null ("n"). Bad text raises
// platform::Error with the format's message ("Invalid string length", "Invalid char x at
// position n", …).
//
// What a value costs is bounded by the bytes that wrote it, whatever the text: values are 8-byte
// nodes in one chunked array (a reference is one node, never a copy of its text), every text is
// decoded once into one buffer no longer than the text read, and the null items of a list that
// follow one another, whether written "n" or "u<count>", are one counted run. So the reader needs
// at most a few bytes per byte of text besides the text itself.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

class Unserializer {
public:
    enum class Kind : std::uint8_t { Null, Nulls, Text, List, Record };
    // A value read, as an index into the reader's nodes: valid as long as the reader.
    using Value = std::uint32_t;

    // Deeper nesting than this raises an error instead of exhausting the stack.
    static constexpr int maxDepth = 64;
    // Longest text the reader takes, so that every node and text index fits its 29 or 32 bits.
    static constexpr std::size_t maxLength = std::size_t{1} << 29;

    // The text is read by unserialize and must live until then; values do not refer to it.
    explicit Unserializer(std::string_view text) : _text(text) {}

    // Reads one value from the current position; text after it is left unread.
    Value unserialize();

    Kind kind(Value value) const { return static_cast<Kind>(_nodes[value].word & kindMask); }
    // How many null items a run stands for (1 for a lone null, 0 for values that are no null).
    std::uint64_t count(Value value) const;
    // A text value's decoded text (empty for other kinds).
    std::string_view text(Value value) const;
    // How many texts were read with "y" so far (the targets of "R" references).
    std::size_t textCount() const { return _textEnds.size(); }

    // The values directly inside a list (its items) or a record (its field names and values,
    // alternately), in reading order.
    class Children {
    public:
        class iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = Value;
            using difference_type = std::ptrdiff_t;
            using pointer = const Value*;
            using reference = Value;
            iterator() = default;
            iterator(const Unserializer* reader, Value at) : _reader(reader), _at(at) {}
            Value operator*() const { return _at; }
            iterator& operator++() {
                _at = _reader->_nodes[_at].end;
                return *this;
            }
            iterator operator++(int) {
                iterator old = *this;
                ++*this;
                return old;
            }
            bool operator==(const iterator& other) const { return _at == other._at; }

        private:
            const Unserializer* _reader = nullptr;
            Value _at = 0;
        };
        iterator begin() const { return {_reader, _first}; }
        iterator end() const { return {_reader, _end}; }
        bool empty() const { return _first == _end; }

    private:
        friend class Unserializer;
        Children(const Unserializer* reader, Value first, Value end) : _reader(reader), _first(first), _end(end) {}
        const Unserializer* _reader;
        Value _first, _end;
    };
    Children children(Value value) const;

    // The record's last field of that name, or none.
    std::optional<Value> field(Value record, std::string_view name) const;

private:
    // A value and, for a list or a record, everything inside it: the values inside follow their
    // container in reading order, and `end` is the index just past the last of them, so it is
    // also the index of the next value at the same level.
    struct Node {
        std::uint32_t word;  // kind in the low bits; a text's index or a run's index in _counts above
        std::uint32_t end;
    };
    static constexpr std::uint32_t kindBits = 3, kindMask = (1u << kindBits) - 1;

    Value read(int depth);
    void readList(int depth);
    void readRecord(int depth);
    std::uint32_t readText();
    // An optional "-" and decimal digits; saturates instead of overflowing.
    std::int64_t readCount();
    // Adds count nulls to the run that ends the list, or starts one; answers the run.
    Value addNulls(std::optional<Value> run, std::uint64_t count);
    Value push(Kind kind, std::uint32_t payload = 0);
    std::uint32_t payload(Value value) const { return _nodes[value].word >> kindBits; }
    char peek() const { return _pos < _text.size() ? _text[_pos] : '\0'; }
    bool atEnd() const { return _pos >= _text.size(); }
    [[noreturn]] void invalidChar() const;

    std::string_view _text;
    std::size_t _pos = 0;
    // Chunked arrays: they grow without ever holding an old and a new copy at once.
    std::deque<Node> _nodes;
    std::deque<std::uint64_t> _counts;
    // The decoded texts one after another, and where each ends.
    std::string _chars;
    std::deque<std::uint32_t> _textEnds;
};
