#pragma once
// What the input queries take: an input name bound with Input::define (Left) or a key code
// (Right; a negative code means any key). A name or a code converts to it implicitly, so callers
// write Input::check("jump") or Input::check(Key::SPACE).
#include <string>
#include <utility>
#include <variant>

#include "platform/core/Int.hpp"

namespace com::quorvel::utils {

class InputType {
public:
    // Index 0 (Left): a name; index 1 (Right): a key code.
    using Either = std::variant<std::string, platform::Int>;

    InputType(platform::Int key) : _type(std::in_place_index<1>, key) {}
    InputType(std::string name) : _type(std::in_place_index<0>, std::move(name)) {}
    InputType(const char* name) : _type(std::in_place_index<0>, std::string(name ? name : "")) {}

    static InputType fromLeft(std::string name) { return InputType(std::move(name)); }
    static InputType fromRight(platform::Int key) { return InputType(key); }
    static InputType _new(Either type) {
        InputType t(0);
        t._type = std::move(type);
        return t;
    }

    const Either& get_type() const { return _type; }

private:
    Either _type;
};

}  // namespace com::quorvel::utils
