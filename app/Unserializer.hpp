#pragma once
// Reader of the runtime's text serialization format, as far as an asset manifest uses it: lists
// ("a" … "h", with "u<count>" for runs of nulls), records ("o" name value … "g"), texts
// ("y<count>:" URL-encoded), text references ("R<index>") and null ("n"). Bad text raises
// platform::Error with the format's message ("Invalid string length", "Invalid char x at
// position n", …). The reader never allocates more than the text's own size justifies: texts are
// stored once and referenced by index, and a run of nulls is kept as one item with its count.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Unserializer {
public:
    struct Value {
        enum class Kind { Null, Nulls, Text, List, Record };
        Kind kind = Kind::Null;
        // Nulls: how many null items the run stands for.
        std::uint64_t count = 0;
        // Text: index into texts().
        std::size_t text = 0;
        // List items, in order.
        std::vector<Value> items;
        // Record fields in reading order; each field's `name` is the index of its name in texts().
        std::vector<Value> fields;
        std::size_t name = 0;
    };

    // Deeper nesting than this raises an error instead of exhausting the stack.
    static constexpr int maxDepth = 64;

    explicit Unserializer(std::string_view text) : _text(text) {}

    // Reads one value from the current position; text after it is left unread.
    Value unserialize();
    // Every text read so far, in reading order (the targets of "R" references).
    const std::vector<std::string>& texts() const { return _texts; }
    const std::string& text(const Value& value) const { return _texts[value.text]; }
    // The record's last field of that name, or null.
    const Value* field(const Value& record, std::string_view name) const;

private:
    Value read(int depth);
    Value readList(int depth);
    Value readRecord(int depth);
    std::size_t readText();
    // An optional "-" and decimal digits; saturates instead of overflowing.
    std::int64_t readCount();
    char peek() const { return _pos < _text.size() ? _text[_pos] : '\0'; }
    bool atEnd() const { return _pos >= _text.size(); }
    [[noreturn]] void invalidChar() const;

    std::string_view _text;
    std::size_t _pos = 0;
    std::vector<std::string> _texts;
};
