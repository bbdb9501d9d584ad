#include "ipspace/ip_index.hpp"

#include <cstring>

#include "kpllib.h"

namespace {

constexpr int kFirstSlotBits = 4;
constexpr int kMostSlotBits = 31;
// Fibonacci hashing: the high bits of the product spread runs of
// neighbouring addresses (a subnet's interfaces) over the whole table.
constexpr std::uint32_t kGoldenRatio = 2654435769u;

} // namespace

NbxIpIndex::~NbxIpIndex() { kpl_mem_free(slots); }

std::uint32_t NbxIpIndex::home(std::uint32_t address) const {
    return static_cast<std::uint32_t>(address * kGoldenRatio) >> shift;
}

std::uint32_t NbxIpIndex::probe(std::uint32_t address) const {
    std::uint32_t slot = home(address);
    while (slots[slot].state != nullptr && slots[slot].address != address) slot = next(slot);
    return slot;
}

NbxIpState* NbxIpIndex::find(std::uint32_t address) const {
    if (count == 0) return nullptr;
    return slots[probe(address)].state;
}

void NbxIpIndex::prefetch(std::uint32_t address) const {
    if (slots != nullptr) __builtin_prefetch(&slots[home(address)]);
}

bool NbxIpIndex::reserve_one() {
    const std::size_t capacity = slots == nullptr ? 0 : std::size_t{mask} + 1;
    return (std::size_t{count} + 1) * 2 <= capacity || grow();
}

bool NbxIpIndex::grow() {
    const int bits = slots == nullptr ? kFirstSlotBits : 32 - shift + 1;
    if (bits > kMostSlotBits) return false;
    const std::size_t capacity = std::size_t{1} << bits;
    auto* fresh = static_cast<Slot*>(kpl_mem_alloc(capacity * sizeof(Slot)));
    if (fresh == nullptr) return false;
    std::memset(static_cast<void*>(fresh), 0, capacity * sizeof(Slot));
    Slot* old = slots;
    const std::size_t old_capacity = old == nullptr ? 0 : std::size_t{mask} + 1;
    slots = fresh;
    mask = static_cast<std::uint32_t>(capacity - 1);
    shift = 32 - bits;
    for (std::size_t i = 0; i < old_capacity; ++i)
        if (old[i].state != nullptr) slots[probe(old[i].address)] = old[i];
    kpl_mem_free(old);
    return true;
}

void NbxIpIndex::insert(std::uint32_t address, NbxIpState* state) {
    slots[probe(address)] = Slot{address, state};
    ++count;
}

// Backward-shift deletion: the entries of the run after the freed slot move
// up where their probe would otherwise stop early, so no marker of a removed
// entry is needed and look-ups stay as short as the table's fill allows.
void NbxIpIndex::erase(std::uint32_t address) {
    if (count == 0) return;
    std::uint32_t hole = probe(address);
    if (slots[hole].state == nullptr) return;
    for (std::uint32_t at = next(hole); slots[at].state != nullptr; at = next(at)) {
        const std::uint32_t from_home = (at - home(slots[at].address)) & mask;
        if (from_home >= ((at - hole) & mask)) {
            slots[hole] = slots[at];
            hole = at;
        }
    }
    slots[hole] = Slot{};
    --count;
}

std::size_t NbxIpIndex::table_bytes() const {
    return slots == nullptr ? 0 : (std::size_t{mask} + 1) * sizeof(Slot);
}
