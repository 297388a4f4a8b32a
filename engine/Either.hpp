#pragma once
// A value of one of two kinds: Left (index 0) or Right (index 1). Parameters that accept either of
// two kinds of value (solid types, image and tile sources, named inputs) are built on it. Both sides
// may have the same type, so a value is only ever made through Left or Right.
#include <utility>
#include <variant>

namespace com::quorvel::ds {

template <class L, class R>
class Either : public std::variant<L, R> {
public:
    static Either Left(L value) { return Either(std::in_place_index<0>, std::move(value)); }
    static Either Right(R value) { return Either(std::in_place_index<1>, std::move(value)); }

    bool isLeft() const { return this->index() == 0; }
    bool isRight() const { return this->index() == 1; }
    // The held value; std::bad_variant_access when the other side is held.
    const L& left() const { return std::get<0>(*this); }
    const R& right() const { return std::get<1>(*this); }

private:
    template <std::size_t I, class V>
    Either(std::in_place_index_t<I> index, V&& value) : std::variant<L, R>(index, std::forward<V>(value)) {}
};

}  // namespace com::quorvel::ds
