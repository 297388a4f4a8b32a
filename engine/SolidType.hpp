#pragma once
// The collision types that movement and collision tests run against: one type name (Left) or a list
// of names tried in order (Right). A single name, a string literal or a list of names converts
// implicitly where a SolidType is expected.
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/Either.hpp"

namespace com::quorvel {

class SolidType {
public:
    using Value = ds::Either<std::string, std::vector<std::string>>;

    SolidType(const char* name) : _value(Value::Left(name ? name : "")) {}
    SolidType(std::string name) : _value(Value::Left(std::move(name))) {}
    SolidType(std::vector<std::string> names) : _value(Value::Right(std::move(names))) {}
    SolidType(std::initializer_list<std::string> names) : _value(Value::Right(std::vector<std::string>(names))) {}

    static SolidType _new(Value value) { return SolidType(std::move(value)); }
    static SolidType fromLeft(std::string name) { return SolidType(std::move(name)); }
    static SolidType fromRight(std::vector<std::string> names) { return SolidType(std::move(names)); }

    const Value& get_type() const { return _value; }

private:
    explicit SolidType(Value value) : _value(std::move(value)) {}
    Value _value;
};

}  // namespace com::quorvel
