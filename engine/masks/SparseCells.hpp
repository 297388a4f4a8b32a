#pragma once
// The cells of a tile grid, stored in square chunks of SIDE × SIDE cells that exist only where a
// cell was written: a grid of any size costs memory for the chunks its writes touched, wherever they
// lie, and a scan visits only those chunks. Owned by value by its grid; copies are deep.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "platform/core/Int.hpp"

namespace com::quorvel::masks {

template <class T, int SIDE_BITS>
class SparseCells {
public:
    using Int = platform::Int;
    static constexpr Int SIDE = Int{1} << SIDE_BITS;
    using Chunk = std::array<T, static_cast<std::size_t>(SIDE) * SIDE>;

    // What every cell of a new chunk, and every cell of a missing one, holds.
    explicit SparseCells(T empty = T{}) : _empty(std::move(empty)) {}
    // The remembered chunk belongs to the map it came from: a copy starts without one.
    SparseCells(const SparseCells& other) : _empty(other._empty), _chunks(other._chunks) {}
    SparseCells& operator=(const SparseCells& other) {
        _empty = other._empty;
        _chunks = other._chunks;
        _last = nullptr;
        return *this;
    }

    // The cell at (column, row), both ≥ 0; the empty value where no chunk was made.
    const T& get(Int column, Int row) const {
        const Chunk* chunk = findChunk(key(column >> SIDE_BITS, row >> SIDE_BITS));
        return chunk ? (*chunk)[index(column, row)] : _empty;
    }
    // The cell at (column, row), both ≥ 0, making its chunk when it has none.
    T& at(Int column, Int row) {
        const std::uint64_t k = key(column >> SIDE_BITS, row >> SIDE_BITS);
        if (Chunk* chunk = findChunk(k)) return (*chunk)[index(column, row)];
        auto [it, made] = _chunks.try_emplace(k);
        if (made) it->second.fill(_empty);
        return it->second[index(column, row)];
    }
    // The cell's slot when its chunk exists, else null: lets a write of the empty value make nothing.
    T* find(Int column, Int row) {
        Chunk* chunk = findChunk(key(column >> SIDE_BITS, row >> SIDE_BITS));
        return chunk ? &(*chunk)[index(column, row)] : nullptr;
    }

    // Cells held in memory: a whole chunk for every chunk made.
    std::size_t storedCells() const { return _chunks.size() * std::tuple_size_v<Chunk>; }

    // Calls chunk(x0, y0, x1, y1) with the cells [x0, x1) × [y0, y1) that each stored chunk has
    // inside [c0, c1) × [r0, r1) (all ≥ 0), until it returns true, and says whether it did. Missing
    // chunks hold only the empty value and are skipped: the cost follows the chunks under the range,
    // or the chunks stored when they are fewer. The chunks come in no particular order.
    template <class F>
    bool anyChunkIn(Int c0, Int r0, Int c1, Int r1, F&& chunk) const {
        return anyStoredChunk(c0, r0, c1, r1,
                              [&](Int x0, Int y0, Int x1, Int y1, const Chunk&) { return chunk(x0, y0, x1, y1); });
    }
    // Calls cell(column, row, value) for the cells of the stored chunks inside [c0, c1) × [r0, r1)
    // until it returns true, and says whether it did; in no particular order, as anyChunkIn.
    template <class F>
    bool anyIn(Int c0, Int r0, Int c1, Int r1, F&& cell) const {
        return anyStoredChunk(c0, r0, c1, r1, [&](Int x0, Int y0, Int x1, Int y1, const Chunk& chunk) {
            for (Int y = y0; y < y1; ++y)
                for (Int x = x0; x < x1; ++x)
                    if (cell(x, y, chunk[index(x, y)])) return true;
            return false;
        });
    }

private:
    template <class F>
    bool anyStoredChunk(Int c0, Int r0, Int c1, Int r1, F&& visit) const {
        if (c0 >= c1 || r0 >= r1 || _chunks.empty()) return false;
        const std::int64_t k0 = c0 >> SIDE_BITS, k1 = ((c1 - 1) >> SIDE_BITS) + 1;
        const std::int64_t q0 = r0 >> SIDE_BITS, q1 = ((r1 - 1) >> SIDE_BITS) + 1;
        auto clipped = [&](std::int64_t kc, std::int64_t kr, const Chunk& chunk) {
            return visit(std::max<Int>(c0, static_cast<Int>(kc << SIDE_BITS)),
                         std::max<Int>(r0, static_cast<Int>(kr << SIDE_BITS)),
                         static_cast<Int>(std::min<std::int64_t>(c1, (kc + 1) << SIDE_BITS)),
                         static_cast<Int>(std::min<std::int64_t>(r1, (kr + 1) << SIDE_BITS)), chunk);
        };
        // Look the range's chunks up one by one, or walk the stored ones, whichever are fewer.
        if (static_cast<std::uint64_t>(k1 - k0) * static_cast<std::uint64_t>(q1 - q0) <= _chunks.size()) {
            for (std::int64_t kr = q0; kr < q1; ++kr)
                for (std::int64_t kc = k0; kc < k1; ++kc) {
                    const Chunk* chunk = findChunk(key(static_cast<Int>(kc), static_cast<Int>(kr)));
                    if (chunk && clipped(kc, kr, *chunk)) return true;
                }
            return false;
        }
        for (const auto& [k, chunk] : _chunks) {
            const std::int64_t kc = static_cast<std::uint32_t>(k), kr = static_cast<std::uint32_t>(k >> 32);
            if (kc >= k0 && kc < k1 && kr >= q0 && kr < q1 && clipped(kc, kr, chunk)) return true;
        }
        return false;
    }

    // A grid is read far more than written, mostly near where it was read last (the cells under a
    // mover, frame after frame): the chunk found last is remembered, which spares most lookups.
    Chunk* findChunk(std::uint64_t k) const {
        if (_last && k == _lastKey) return _last;
        auto it = _chunks.find(k);
        if (it == _chunks.end()) return nullptr;
        _lastKey = k;
        _last = const_cast<Chunk*>(&it->second);
        return _last;
    }
    static std::uint64_t key(Int chunkColumn, Int chunkRow) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(chunkRow)) << 32) |
               static_cast<std::uint32_t>(chunkColumn);
    }
    static std::size_t index(Int column, Int row) {
        return static_cast<std::size_t>(row & (SIDE - 1)) * SIDE + static_cast<std::size_t>(column & (SIDE - 1));
    }

    T _empty;
    // Node-based: a chunk never moves once made, whatever is added after it.
    std::unordered_map<std::uint64_t, Chunk> _chunks;
    // Chunks are never removed, so a remembered one stays valid while this map lives.
    mutable Chunk* _last = nullptr;
    mutable std::uint64_t _lastKey = 0;
};

}  // namespace com::quorvel::masks
