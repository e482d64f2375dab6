// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The texts of a conversation tree's nodes, packed one after the other into chunks instead of
// one heap string per node. A text stays where it was put until the arena is compacted; the
// owner of the texts counts the bytes it no longer uses (drop), and compacts when they
// outweigh the ones it uses, so that edits made in place again and again cannot grow it
// without bound.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace core {

class TextArena {
public:
    // Chunks grow from a small first one, so that a small tree costs little; a text longer
    // than a quarter of the largest chunk gets a chunk of its own.
    static constexpr std::size_t kFirstChunk = 256;
    static constexpr std::size_t kLargestChunk = std::size_t(64) << 10;
    // Dead bytes below this never make compaction worth its walk.
    static constexpr std::size_t kLeastDeadToCompact = std::size_t(4) << 10;

    TextArena() = default;
    ~TextArena() { release(); }
    TextArena(TextArena&& other) noexcept { take(other); }
    TextArena& operator=(TextArena&& other) noexcept
    {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    TextArena(const TextArena&) = delete;
    TextArena& operator=(const TextArena&) = delete;

    // Copies text into the arena and returns where the copy starts (null for an empty text).
    // text may lie in the arena itself: nothing that is stored moves before compact().
    char* add(std::string_view text);
    // size bytes of stored texts are no longer used.
    void drop(std::size_t size)
    {
        live_ -= size;
        dead_ += size;
    }
    std::size_t liveBytes() const { return live_; }
    std::size_t deadBytes() const { return dead_; }
    // Bytes of the chunks, used or not.
    std::size_t reservedBytes() const { return reserved_; }
    bool wantsCompaction() const { return dead_ >= kLeastDeadToCompact && dead_ > live_; }

    // Moves every text still used into fresh chunks and frees the old ones. forEachText(f)
    // must call f(char*& start, std::uint32_t size) once for every text still used;
    // f sets start to the text's new place.
    template <typename ForEachText>
    void compact(ForEachText&& forEachText)
    {
        TextArena fresh;
        fresh.nextChunk_ = chunkFor(live_);
        forEachText([&fresh](char*& start, std::uint32_t size) {
            start = fresh.add(std::string_view(start, size));
        });
        *this = std::move(fresh);
    }

private:
    // A chunk is one allocation: this header, then its bytes. The chunks form a list.
    struct Chunk {
        Chunk* next;
        char* bytes() { return reinterpret_cast<char*>(this + 1); }
    };

    static std::size_t chunkFor(std::size_t bytes);
    char* reserve(std::size_t size);
    char* newChunk(std::size_t size);
    void release() noexcept;
    void take(TextArena& other) noexcept;

    Chunk* chunks_ = nullptr;    // the newest first
    char* free_ = nullptr;       // the unused end of the last ordinary chunk
    std::size_t left_ = 0;       // its size
    std::size_t nextChunk_ = kFirstChunk;
    std::size_t live_ = 0;
    std::size_t dead_ = 0;
    std::size_t reserved_ = 0;
};

} // namespace core
