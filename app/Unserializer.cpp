#include "app/Unserializer.hpp"

#include <limits>

#include "platform/Error.hpp"

namespace {
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

Unserializer::Value Unserializer::unserialize() { return read(0); }

Unserializer::Value Unserializer::read(int depth) {
    if (depth > maxDepth)
        throw platform::Error("Invalid nesting: more than " + std::to_string(maxDepth) + " levels at position " +
                              std::to_string(_pos));
    if (atEnd()) invalidChar();
    Value value;
    switch (_text[_pos]) {
        case 'n':
            ++_pos;
            return value;
        case 'y':
            ++_pos;
            value.kind = Value::Kind::Text;
            value.text = readText();
            return value;
        case 'R': {
            ++_pos;
            std::int64_t index = readCount();
            if (index < 0 || static_cast<std::uint64_t>(index) >= _texts.size())
                throw platform::Error("Invalid string reference");
            value.kind = Value::Kind::Text;
            value.text = static_cast<std::size_t>(index);
            return value;
        }
        case 'a':
            ++_pos;
            return readList(depth);
        case 'o':
            ++_pos;
            return readRecord(depth);
        default:
            invalidChar();
    }
}

Unserializer::Value Unserializer::readList(int depth) {
    Value list;
    list.kind = Value::Kind::List;
    while (true) {
        char c = peek();
        if (!atEnd() && c == 'h') {
            ++_pos;
            return list;
        }
        if (!atEnd() && c == 'u') {
            ++_pos;
            std::int64_t count = readCount();
            if (count < 0) throw platform::Error("Invalid null count " + std::to_string(count));
            if (count > 0) {
                Value nulls;
                nulls.kind = Value::Kind::Nulls;
                nulls.count = static_cast<std::uint64_t>(count);
                list.items.push_back(std::move(nulls));
            }
            continue;
        }
        list.items.push_back(read(depth + 1));
    }
}

Unserializer::Value Unserializer::readRecord(int depth) {
    Value record;
    record.kind = Value::Kind::Record;
    while (true) {
        if (atEnd()) throw platform::Error("Invalid object");
        if (peek() == 'g') {
            ++_pos;
            return record;
        }
        Value key = read(depth + 1);
        if (key.kind != Value::Kind::Text) throw platform::Error("Invalid object key");
        Value value = read(depth + 1);
        value.name = key.text;
        record.fields.push_back(std::move(value));
    }
}

std::size_t Unserializer::readText() {
    std::int64_t length = readCount();
    if (peek() != ':' || atEnd() || length < 0 || static_cast<std::uint64_t>(length) > _text.size() - _pos - 1)
        throw platform::Error("Invalid string length");
    ++_pos;
    std::string_view encoded = _text.substr(_pos, static_cast<std::size_t>(length));
    std::size_t start = _pos;
    _pos += encoded.size();
    std::string decoded;
    decoded.reserve(encoded.size());
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        char c = encoded[i];
        if (c == '+') {
            decoded += ' ';
        } else if (c == '%' && encoded.size() - i > 2) {
            int high = hexValue(encoded[i + 1]), low = hexValue(encoded[i + 2]);
            if (high < 0 || low < 0)
                throw platform::Error("Invalid escape \"%" + std::string(encoded.substr(i + 1, 2)) + "\" at position " +
                                      std::to_string(start + i));
            decoded += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            decoded += c;
        }
    }
    _texts.push_back(std::move(decoded));
    return _texts.size() - 1;
}

std::int64_t Unserializer::readCount() {
    bool negative = false;
    if (peek() == '-' && !atEnd()) {
        negative = true;
        ++_pos;
    }
    std::int64_t value = 0;
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 10 - 9;
    while (!atEnd() && peek() >= '0' && peek() <= '9') {
        if (value < limit) value = value * 10 + (peek() - '0');
        ++_pos;
    }
    return negative ? -value : value;
}

const Unserializer::Value* Unserializer::field(const Value& record, std::string_view name) const {
    for (auto it = record.fields.rbegin(); it != record.fields.rend(); ++it)
        if (_texts[it->name] == name) return &*it;
    return nullptr;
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
            shown = std::string("\\x") + digits[c >> 4] + digits[c & 15];
        }
    }
    throw platform::Error("Invalid char " + shown + " at position " + std::to_string(_pos));
}
