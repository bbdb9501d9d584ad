// The exact-address index kept beside an IP space tree. The tree walks one
// node per bit, and over a large model every lower level of that walk is a
// cache miss; this flat table answers "which state holds this address" with
// one probe in most cases. It is a cache of the tree, never a second truth:
// the tree's insert and removal keep it, and it lists exactly the addresses
// whose state holds records (the ones an address look-up finds).
//
// Open addressing with linear probing over a power-of-two table kept at most
// half full, one 16-byte slot per entry; the table comes from the host
// allocator so that running out of memory is a result, never an exception.
#pragma once

#include <cstddef>
#include <cstdint>

class NbxIpState;

class NbxIpIndex {
public:
    NbxIpIndex() = default;
    ~NbxIpIndex();
    NbxIpIndex(const NbxIpIndex&) = delete;
    NbxIpIndex& operator=(const NbxIpIndex&) = delete;

    // The state filed under address, or null.
    NbxIpState* find(std::uint32_t address) const;
    // Starts fetching the slot where address is or would go, so that a
    // find or insert after other work finds it in cache.
    void prefetch(std::uint32_t address) const;
    // Makes room for one more address, so that the insert which follows
    // cannot fail. False, changing nothing, when memory runs out.
    bool reserve_one();
    // Files state under an address not yet filed; room must be reserved.
    void insert(std::uint32_t address, NbxIpState* state);
    // Forgets the address; nothing happens when it is not filed.
    void erase(std::uint32_t address);

    std::size_t size() const { return count; }
    // Bytes of the table, for the memory figures.
    std::size_t table_bytes() const;

private:
    struct Slot {
        std::uint32_t address;
        NbxIpState* state; // null: the slot is free
    };

    std::uint32_t home(std::uint32_t address) const;
    std::uint32_t next(std::uint32_t slot) const { return (slot + 1) & mask; }
    // The slot holding address, or the free slot that ends its probe run.
    std::uint32_t probe(std::uint32_t address) const;
    bool grow();

    Slot* slots = nullptr;
    std::uint32_t mask = 0; // slot count - 1 once a table exists
    int shift = 32;         // 32 - log2(slot count): home() keeps the high bits
    std::uint32_t count = 0;
};
