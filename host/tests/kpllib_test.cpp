// kpllib: lists, memory and pools, IPv4 address values, preferences, files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "file_size_limit.hpp"
#include "kpllib.h"

namespace {

namespace fs = std::filesystem;

// Takes a list of kpl_mem_alloc'ed strings apart, releasing it.
std::vector<std::string> drain_strings(QovT_Ll_Desc* list) {
    // Each string is taken from the head and freed before the next is read. The emptied list is
    // then destroyed without items, since none are left.
    std::vector<std::string> texts;
    while (kpl_list_size(list) > 0) {
        auto* text = static_cast<char*>(kpl_list_remove(list, KPLC_LISTPOS_HEAD));
        texts.emplace_back(text);
        kpl_mem_free(text);
    }
    kpl_list_destroy(list, 0);
    return texts;
}

using Texts = std::vector<std::string>;

// The list holds pointers into the strings of texts, not copies. It must not outlive them, and it
// must be destroyed with flag 0 so kpllib never frees memory it did not allocate.
QovT_Ll_Desc* list_of(const Texts& texts) {
    QovT_Ll_Desc* list = kpl_list_create();
    for (const std::string& text : texts) kpl_list_insert(list, const_cast<char*>(text.c_str()), -1);
    return list;
}

// Small integers stand in for items so that list order can be compared by value. They are never
// dereferenced, so a list holding them must be destroyed or freed without releasing items.
void* item(intptr_t n) { return reinterpret_cast<void*>(n); }
intptr_t number(void* p) { return reinterpret_cast<intptr_t>(p); }

std::vector<intptr_t> numbers_of(const QovT_Ll_Desc* list) {
    std::vector<intptr_t> out;
    for (int i = 0; i < kpl_list_size(list); ++i) out.push_back(number(kpl_list_access(list, i)));
    return out;
}

// ---- lists ------------------------------------------------------------------

TEST(KplList, PositionRules) {
    // Position -1 (tail) appends and -2 (head) prepends. Trace: [2], [2,3], [1,2,3], then
    // inserting at 3, which equals the size, gives [1,2,3,4], and inserting at 1 gives
    // [1,9,2,3,4].
    QovT_Ll_Desc* list = kpl_list_create();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(kpl_list_insert(list, item(2), KPLC_LISTPOS_TAIL), 1);
    EXPECT_EQ(kpl_list_insert(list, item(3), KPLC_LISTPOS_TAIL), 1);
    EXPECT_EQ(kpl_list_insert(list, item(1), KPLC_LISTPOS_HEAD), 1);
    EXPECT_EQ(kpl_list_insert(list, item(4), 3), 1); // position == size appends
    EXPECT_EQ(kpl_list_insert(list, item(9), 1), 1);
    EXPECT_EQ(numbers_of(list), (std::vector<intptr_t>{1, 9, 2, 3, 4}));

    // With five items, position 6 is past the append point and -3 is neither special position.
    // Both are refused, and the size stays 5.
    EXPECT_EQ(kpl_list_insert(list, item(7), 6), 0);
    EXPECT_EQ(kpl_list_insert(list, item(7), -3), 0);
    EXPECT_EQ(kpl_list_size(list), 5);

    EXPECT_EQ(number(kpl_list_access(list, KPLC_LISTPOS_HEAD)), 1);
    EXPECT_EQ(number(kpl_list_access(list, KPLC_LISTPOS_TAIL)), 4);
    EXPECT_EQ(kpl_list_access(list, 5), nullptr);
    EXPECT_EQ(kpl_list_access(list, -3), nullptr);

    // Removing at 1 takes the 9, leaving [1,2,3,4]. Removing the tail takes the 4. Index 3 then
    // fails because only three items remain.
    EXPECT_EQ(number(kpl_list_remove(list, 1)), 9);
    EXPECT_EQ(number(kpl_list_remove(list, KPLC_LISTPOS_TAIL)), 4);
    EXPECT_EQ(kpl_list_remove(list, 3), nullptr);
    std::vector<intptr_t> drained;
    while (kpl_list_size(list) > 0) drained.push_back(number(kpl_list_remove(list, KPLC_LISTPOS_HEAD)));
    EXPECT_EQ(drained, (std::vector<intptr_t>{1, 2, 3}));
    EXPECT_EQ(kpl_list_remove(list, KPLC_LISTPOS_HEAD), nullptr);
    EXPECT_EQ(kpl_list_access(list, KPLC_LISTPOS_TAIL), nullptr);
    kpl_list_destroy(list, 0);
}

// Every entry point tolerates null, and a descriptor in caller storage works once kpl_list_init
// has set it up. Sorted insertion without a comparator is refused even on a valid list.
TEST(KplList, NullArgumentsAreRefused) {
    EXPECT_EQ(kpl_list_insert(nullptr, item(1), -1), 0);
    EXPECT_EQ(kpl_list_insert_sorted(nullptr, item(1), nullptr), 0);
    EXPECT_EQ(kpl_list_access(nullptr, 0), nullptr);
    EXPECT_EQ(kpl_list_remove(nullptr, -2), nullptr);
    EXPECT_EQ(kpl_list_size(nullptr), 0);
    kpl_list_free(nullptr);
    kpl_list_destroy(nullptr, 1);
    kpl_list_init(nullptr);
    QovT_Ll_Desc list;
    kpl_list_init(&list);
    EXPECT_EQ(kpl_list_insert_sorted(&list, item(1), nullptr), 0);
}

// Random inserts and removals at every kind of position, checked against a
// deque, so that the ring buffer's wrap-around and growth are all exercised.
// Lists held to a few items stay small for the whole run: the item kept in
// the descriptor, its move into a block and the pooled small blocks.
TEST(KplList, MatchesDequeUnderRandomEdits) {
    // Below typical_size an insert is 60% likely, and at or above it 45%, so the list size drifts
    // around typical_size. Sizes 2 and 4 keep lists tiny for the small-list paths the comment
    // above names.
    for (const int typical_size : {50, 2, 4}) {
        SCOPED_TRACE(typical_size);
        std::mt19937 random(20261211);
        QovT_Ll_Desc list; // descriptor in caller storage
        kpl_list_init(&list);
        std::deque<intptr_t> oracle;
        intptr_t next = 1;
        for (int step = 0; step < 20000; ++step) {
            const int size = static_cast<int>(oracle.size());
            const bool insert = random() % 100 < (size < typical_size ? 60 : 45);
            const int choice = static_cast<int>(random() % 4);
            if (insert) {
                // Choices 0 and 1 pick the two special positions. The others pick any index up to
                // the size inclusive, so appends by index are exercised as well.
                const int position = choice == 0   ? -1
                                     : choice == 1 ? -2
                                                   : static_cast<int>(random() % (size + 1));
                ASSERT_EQ(kpl_list_insert(&list, item(next), position), 1);
                const auto at = position == -1   ? oracle.end()
                                : position == -2 ? oracle.begin()
                                                 : oracle.begin() + position;
                oracle.insert(at, next++);
            } else if (size > 0) {
                const int position = choice == 0 ? -1 : choice == 1 ? -2 : static_cast<int>(random() % size);
                // Translates a special position to the deque index it must remove: -1 is the last
                // item and -2 the first.
                const int index = position == -1 ? size - 1 : position == -2 ? 0 : position;
                ASSERT_EQ(number(kpl_list_remove(&list, position)), oracle[static_cast<size_t>(index)]);
                oracle.erase(oracle.begin() + index);
            }
            ASSERT_EQ(kpl_list_size(&list), static_cast<int>(oracle.size()));
            ASSERT_EQ(numbers_of(&list), std::vector<intptr_t>(oracle.begin(), oracle.end()));
            // Freeing the list every 1000 steps, and clearing the oracle with it, brings growth
            // back to its start many times in one run.
            if (step % 1000 == 999) { // a fresh list now and then, to start small again
                kpl_list_free(&list);
                oracle.clear();
            }
        }
        kpl_list_free(&list);
        EXPECT_EQ(kpl_list_size(&list), 0);
        // A freed descriptor goes on accepting inserts without a new kpl_list_init.
        EXPECT_EQ(kpl_list_insert(&list, item(5), -1), 1); // an emptied list is reusable
        EXPECT_EQ(number(kpl_list_access(&list, 0)), 5);
        kpl_list_free(&list);
    }
}

// A list of one item, destroyed with its items, releases that item too.
TEST(KplList, DestroyingAOneItemListReleasesItsItem) {
    // The pool is looked up by name and may already hold live objects. The test therefore compares
    // against the count taken before it starts, not against zero.
    KplT_Pmo_Handle pool = kpl_pmo_define("KplListTestItem", 16, 4);
    const int before = kpl_pmo_live_count(pool);
    QovT_Ll_Desc* list = kpl_list_create();
    ASSERT_EQ(kpl_list_insert(list, kpl_pmo_alloc(pool), KPLC_LISTPOS_TAIL), 1);
    EXPECT_EQ(kpl_pmo_live_count(pool), before + 1);
    kpl_list_destroy(list, 1);
    EXPECT_EQ(kpl_pmo_live_count(pool), before);
}

// order keeps each record's insertion index, so ties can be checked for stability.
struct Keyed {
    int key;
    int order;
};

// The host's convention: positive when a sorts before b.
int compare_keys(const void* a, const void* b) {
    // Subtracting a's key from b's gives, for keys 1 and 5, the value 4 (positive), so 1 sorts
    // first. Equal keys give 0.
    return static_cast<const Keyed*>(b)->key - static_cast<const Keyed*>(a)->key;
}

TEST(KplList, SortedInsertionIsStable) {
    std::vector<Keyed> records;
    const int keys[] = {5, 3, 5, 1, 3, 9, 5, 1, 0, 9};
    for (int i = 0; i < 10; ++i) records.push_back({keys[i], i});
    QovT_Ll_Desc* list = kpl_list_create();
    for (Keyed& record : records) ASSERT_EQ(kpl_list_insert_sorted(list, &record, compare_keys), 1);
    std::vector<std::pair<int, int>> seen;
    for (int i = 0; i < kpl_list_size(list); ++i) {
        const auto* record = static_cast<const Keyed*>(kpl_list_access(list, i));
        seen.emplace_back(record->key, record->order);
    }
    // Keys come out ascending. Equal keys keep insertion order: the three 5s were inserted at 0, 2
    // and 6, and appear in that order.
    const std::vector<std::pair<int, int>> expected = {{0, 8}, {1, 3}, {1, 7}, {3, 1}, {3, 4},
                                                       {5, 0}, {5, 2}, {5, 6}, {9, 5}, {9, 9}};
    EXPECT_EQ(seen, expected);
    kpl_list_destroy(list, 0);
}

// ---- memory and pools -------------------------------------------------------

bool aligned(const void* p, uintptr_t alignment) { return reinterpret_cast<uintptr_t>(p) % alignment == 0; }

TEST(KplMemory, BlocksAreAlignedAndReleased) {
    // Zero and sizes around 16 must all give a distinct, 16-aligned block. Writing the whole size
    // lets a memory checker catch a block shorter than requested.
    for (size_t size : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{4096}}) {
        void* block = kpl_mem_alloc(size);
        ASSERT_NE(block, nullptr) << size;
        EXPECT_TRUE(aligned(block, 16)) << size;
        std::memset(block, 0xAB, size);
        kpl_mem_free(block);
    }
    // A request that cannot be met returns null rather than aborting. Freeing null is a no-op.
    EXPECT_EQ(kpl_mem_alloc(SIZE_MAX), nullptr);
    kpl_mem_free(nullptr);
}

TEST(KplPool, ObjectsComeInBlocksAndAreReleasedByMemFree) {
    // 20 bytes: not a multiple of the alignment, so slots must be padded.
    KplT_Pmo_Handle pool = kpl_pmo_define("KplPoolTestObject", 20, 4);
    ASSERT_NE(pool, nullptr);
    std::vector<unsigned char*> objects;
    // With four objects per block as defined, ten objects need blocks starting at objects 4 and 8.
    // Filling each with its index and reading every byte back shows that no slots overlap.
    for (int i = 0; i < 10; ++i) { // crosses two block boundaries
        auto* object = static_cast<unsigned char*>(kpl_pmo_alloc(pool));
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(aligned(object, 8));
        std::memset(object, i, 20);
        objects.push_back(object);
    }
    EXPECT_EQ(kpl_pmo_live_count(pool), 10);
    for (int i = 0; i < 10; ++i) // no object overlaps another
        for (int b = 0; b < 20; ++b) ASSERT_EQ(objects[static_cast<size_t>(i)][b], i);

    // Pool objects go back through the general kpl_mem_free, which finds their pool, so the live
    // count falls to zero.
    for (unsigned char* object : objects) kpl_mem_free(object);
    EXPECT_EQ(kpl_pmo_live_count(pool), 0);

    // A list destroyed with its items releases pool objects and plain blocks alike.
    QovT_Ll_Desc* list = kpl_list_create();
    // Releasing the list with its items relies on kpl_mem_free telling pool objects from plain
    // blocks, since both kinds sit in one list.
    kpl_list_insert(list, kpl_pmo_alloc(pool), -1);
    kpl_list_insert(list, kpl_mem_alloc(24), -1);
    kpl_list_insert(list, kpl_pmo_alloc(pool), -1);
    EXPECT_EQ(kpl_pmo_live_count(pool), 2);
    kpl_list_destroy(list, 1);
    EXPECT_EQ(kpl_pmo_live_count(pool), 0);
}

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer each object is its own block, so the tests that depend on slot order are
// skipped.
constexpr bool kPoolsAllocateOneByOne = true; // each object its own block, for the sanitizer
#else
constexpr bool kPoolsAllocateOneByOne = false;
#endif

// A pool that empties (a tree deleted whole) hands its slots out again from
// its first one, in the order it first handed them out, whatever order they
// came back in; a slot released twice is still refused afterwards.
TEST(KplPool, AnEmptiedPoolStartsAgainFromItsFirstSlot) {
    if (kPoolsAllocateOneByOne) GTEST_SKIP() << "pools allocate object by object under the sanitizer";
    KplT_Pmo_Handle pool = kpl_pmo_define("KplPoolTestRestart", 24, 4);
    // Takes count objects in order and returns their addresses, so two rounds can be compared slot
    // by slot.
    auto take = [&](int count) {
        std::vector<void*> objects;
        for (int i = 0; i < count; ++i) objects.push_back(kpl_pmo_alloc(pool));
        return objects;
    };
    const std::vector<void*> first = take(40);
    std::vector<void*> shuffled = first;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    // Objects come back in shuffled order. Once the pool is empty, the next forty must still be
    // the original forty in their original order, not the order they were freed.
    for (void* object : shuffled) kpl_mem_free(object);
    EXPECT_EQ(kpl_pmo_live_count(pool), 0);
    EXPECT_EQ(take(40), first);

    // Emptied again by releasing part of it in between.
    for (int i = 39; i >= 20; --i) kpl_mem_free(first[static_cast<size_t>(i)]);
    EXPECT_EQ(take(5), std::vector<void*>(first.begin() + 20, first.begin() + 25)) << "the free list first";
    // Live at this point are slots 0 to 19 from the second round and 20 to 24 from the take above.
    // Freeing 0 to 24 empties the pool.
    for (int i = 0; i < 25; ++i) kpl_mem_free(first[static_cast<size_t>(i)]);
    EXPECT_EQ(kpl_pmo_live_count(pool), 0);

    // A second release of slot 3 is reported on stderr and otherwise ignored. The live count stays
    // 0, and slot 3 is not queued twice: the next two objects are slots 0 and 1.
    testing::internal::CaptureStderr();
    kpl_mem_free(first[3]); // released twice
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not a live block"), std::string::npos);
    EXPECT_EQ(kpl_pmo_live_count(pool), 0);
    EXPECT_EQ(take(2), std::vector<void*>(first.begin(), first.begin() + 2));
    EXPECT_EQ(kpl_pmo_live_count(pool), 2);
    kpl_mem_free(first[0]);
    kpl_mem_free(first[1]);
}

// While other objects of the pool live on (another model's tree), the
// objects of a tree deleted whole are handed out again in the order they
// were first handed out, not in the order they came back; the lowest slots
// free are reused first, so a partly emptied pool stays packed.
TEST(KplPool, ObjectsReleasedBesideLiveOnesAreReusedInAddressOrder) {
    if (kPoolsAllocateOneByOne) GTEST_SKIP() << "pools allocate object by object under the sanitizer";
    // The stride check below expects slots of these 24-byte objects to sit 32 bytes apart in
    // memory.
    KplT_Pmo_Handle pool = kpl_pmo_define("KplPoolTestBeside", 24, 4);
    auto take = [&](int count) {
        std::vector<void*> objects;
        for (int i = 0; i < count; ++i) objects.push_back(kpl_pmo_alloc(pool));
        return objects;
    };
    // The thirty kept objects stay live throughout, so the pool never empties while the 300 built
    // ones are released and taken again.
    const std::vector<void*> kept = take(30);
    const std::vector<void*> built = take(300);
    for (int round = 0; round < 3; ++round) {
        std::vector<void*> shuffled = built;
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(round));
        for (void* object : shuffled) kpl_mem_free(object);
        EXPECT_EQ(kpl_pmo_live_count(pool), 30);
        // The first few may come from the one block shared with the kept
        // objects; past it, every object follows the one before in memory.
        const std::vector<void*> again = take(300);
        // The second round must reuse exactly the built slots, with no new memory and none of the
        // kept slots.
        EXPECT_EQ(std::set<void*>(again.begin(), again.end()), std::set<void*>(built.begin(), built.end()));
        int out_of_order = 0;
        for (size_t i = 1; i < again.size(); ++i)
            out_of_order +=
                static_cast<unsigned char*>(again[i]) != static_cast<unsigned char*>(again[i - 1]) + 32;
        EXPECT_LE(out_of_order, 40) << "round " << round;
        // Past the first hundred, the order must match the first round exactly. That holds when
        // free slots are handed out by ascending address.
        EXPECT_EQ(std::vector<void*>(again.end() - 200, again.end()),
                  std::vector<void*>(built.end() - 200, built.end()));
    }

    // A slot freed below the ones in use is the next one handed out.
    kpl_mem_free(kept[5]);
    void* reused = kpl_pmo_alloc(pool);
    EXPECT_EQ(reused, kept[5]);
    for (void* object : built) kpl_mem_free(object);
    for (void* object : kept) kpl_mem_free(object);
    EXPECT_EQ(kpl_pmo_live_count(pool), 0);
}

// Defining a name again with the same size returns the existing pool. A different size or a
// different name gives a separate pool. A null name, a zero last argument, or a size too large to
// lay out gives null.
TEST(KplPool, DefinitionRules) {
    KplT_Pmo_Handle pool = kpl_pmo_define("KplPoolTestDefine", 24, 8);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(kpl_pmo_define("KplPoolTestDefine", 24, 8), pool);
    EXPECT_NE(kpl_pmo_define("KplPoolTestDefine", 200, 8), pool);
    EXPECT_NE(kpl_pmo_define("KplPoolTestOther", 24, 8), pool);
    EXPECT_EQ(kpl_pmo_define(nullptr, 24, 8), nullptr);
    EXPECT_EQ(kpl_pmo_define("KplPoolTestDefine", 24, 0), nullptr);
    EXPECT_EQ(kpl_pmo_define("KplPoolTestHuge", SIZE_MAX / 4, 1000), nullptr);
    EXPECT_EQ(kpl_pmo_alloc(nullptr), nullptr);
    EXPECT_EQ(kpl_pmo_live_count(nullptr), 0);
}

// ---- IPv4 addresses ---------------------------------------------------------

struct ParseCase {
    // ok says whether the parse must succeed. value and mask are the expected results, checked
    // only when it does.
    const char* address;
    const char* mask;
    bool ok;
    uint32_t value;
    uint32_t mask_value;
};

TEST(KplIpAddress, ParseTable) {
    // The mask comes from a /prefix or from the mask string. A null or empty mask string with no
    // prefix means 255.255.255.255. Host bits beyond the prefix are kept. Octets of up to three
    // digits are accepted, leading zeros included.
    const ParseCase cases[] = {
        {"10.1.2.3", "255.255.0.0", true, 0x0A010203, 0xFFFF0000},
        {"10.1.2.3", nullptr, true, 0x0A010203, 0xFFFFFFFF},
        {"10.1.2.3", "", true, 0x0A010203, 0xFFFFFFFF},
        {"192.168.7.0/24", "", true, 0xC0A80700, 0xFFFFFF00},
        {"192.168.7.9/24", nullptr, true, 0xC0A80709, 0xFFFFFF00}, // host bits kept
        {"0.0.0.0/0", "", true, 0, 0},
        {"255.255.255.255/32", "", true, 0xFFFFFFFF, 0xFFFFFFFF},
        {"1.2.3.4", "0.0.0.0", true, 0x01020304, 0},
        {"001.02.3.4", "", true, 0x01020304, 0xFFFFFFFF},
        // octets of one, two and three digits in every place
        {"1.22.255.0", "", true, 0x0116FF00, 0xFFFFFFFF},
        {"255.0.22.1", "", true, 0xFF001601, 0xFFFFFFFF},
        {"12.199.3.99", "255.255.255.0", true, 0x0CC70363, 0xFFFFFF00},
        {"1.2.3.1000", "", false, 0, 0},
        {"1.2.3000.4", "", false, 0, 0},
        {"256.1.1.1", "", false, 0, 0},
        {"1.2.3", "", false, 0, 0},
        {"1.2.3.4.5", "", false, 0, 0},
        {"1.2.3.", "", false, 0, 0},
        {".1.2.3", "", false, 0, 0},
        {"1..2.3", "", false, 0, 0},
        {"", "", false, 0, 0},
        {"a.b.c.d", "", false, 0, 0},
        {" 1.2.3.4", "", false, 0, 0},
        {"1.2.3.4 ", "", false, 0, 0},
        {"1.2. 3.4", "", false, 0, 0},
        {"-1.2.3.4", "", false, 0, 0},
        {"+1.2.3.4", "", false, 0, 0},
        {"1.2.3.4x", "", false, 0, 0},
        {"0001.2.3.4", "", false, 0, 0},
        {"1.2.3.4/33", "", false, 0, 0},
        {"1.2.3.4/", "", false, 0, 0},
        {"1.2.3.4/024", "", false, 0, 0},
        {"1.2.3.4/2a", "", false, 0, 0},
        {"1.2.3.4/-1", "", false, 0, 0},
        {"1.2.3.4/ 8", "", false, 0, 0},
        {"1.2.3.4/24/8", "", false, 0, 0},
        {"1.2.3.4/24", "255.255.255.0", false, 0, 0}, // both forms of mask
        {"1.2.3.4", "255.0.255.0", false, 0, 0},      // not contiguous
        {"1.2.3.4", "0.255.255.255", false, 0, 0},
        {"1.2.3.4", "255.255.255", false, 0, 0},
        {"1.2.3.4", "255.255.255.0 ", false, 0, 0},
        {"1.2.3.4", "/24", false, 0, 0},
        {"1.2.3.4", "256.0.0.0", false, 0, 0},
        {"99999999999999999999.1.1.1", "", false, 0, 0},
    };
    for (const ParseCase& c : cases) {
        const std::string where = std::string(c.address) + " | " + (c.mask ? c.mask : "(null)");
        // Sentinel contents that a refused parse must leave untouched.
        KplT_IP_Address out{0xDEADBEEF, 0x12345678};
        ASSERT_EQ(kpl_ip_address_parse(c.address, c.mask, &out), c.ok ? 1 : 0) << where;
        if (c.ok) {
            EXPECT_EQ(kpl_ip_address_value_get(out), c.value) << where;
            EXPECT_EQ(kpl_ip_address_mask_get(out), c.mask_value) << where;
        } else {
            EXPECT_EQ(out.value, 0xDEADBEEFu) << where; // left alone
            EXPECT_EQ(out.mask, 0x12345678u) << where;
        }
    }
    KplT_IP_Address out;
    // Null text or a null output is refused. No output is written in either case.
    EXPECT_EQ(kpl_ip_address_parse(nullptr, "", &out), 0);
    EXPECT_EQ(kpl_ip_address_parse("1.2.3.4", "", nullptr), 0);
}

TEST(KplIpAddress, PrefixLength) {
    // The result is the number of leading one bits: 0xFFFFFF00 has 24 and 0x80000000 has 1.
    const std::pair<uint32_t, int> cases[] = {{0, 0},           {0x80000000, 1},  {0xFFFF0000, 16},
                                              {0xFFFFFF00, 24}, {0xFFFFFFFE, 31}, {0xFFFFFFFF, 32}};
    for (const auto& [mask, length] : cases)
        EXPECT_EQ(kpl_ip_address_mask_prefix_length_compute(mask), length) << mask;
}

TEST(KplIpAddress, FormatFitsTheBufferExactly) {
    KplT_IP_Address address;
    ASSERT_EQ(kpl_ip_address_parse("255.255.255.255", "255.255.255.0", &address), 1);
    // Each buffer is one byte larger than the documented size and prefilled with '#'. The longest
    // address must fit within KPLC_IP_ADDRESS_TEXT_SIZE bytes, terminator included, without
    // touching the extra byte.
    char text[KPLC_IP_ADDRESS_TEXT_SIZE + 1];
    char mask[KPLC_IP_ADDRESS_TEXT_SIZE + 1];
    std::memset(text, '#', sizeof text);
    std::memset(mask, '#', sizeof mask);
    kpl_ip_address_format(address, text, mask);
    EXPECT_STREQ(text, "255.255.255.255");
    EXPECT_STREQ(mask, "255.255.255.0");
    EXPECT_EQ(text[KPLC_IP_ADDRESS_TEXT_SIZE], '#');
    kpl_ip_address_value_to_string(0x00000001, text);
    EXPECT_STREQ(text, "0.0.0.1");
    // A null buffer for either part is skipped, and the other part is still written.
    kpl_ip_address_format(address, nullptr, mask);
    kpl_ip_address_format(address, text, nullptr);
    kpl_ip_address_value_to_string(1, nullptr);
}

TEST(KplIpAddress, SettersReturnANewValue) {
    KplT_IP_Address address;
    ASSERT_EQ(kpl_ip_address_parse("10.0.0.1/8", "", &address), 1);
    const KplT_IP_Address moved = kpl_ip_address_value_set(address, 0x0B000001);
    const KplT_IP_Address widened = kpl_ip_address_mask_set(address, 0xFFFF0000);
    EXPECT_EQ(address.value, 0x0A000001u);
    EXPECT_EQ(address.mask, 0xFF000000u);
    EXPECT_EQ(moved.value, 0x0B000001u);
    EXPECT_EQ(moved.mask, 0xFF000000u);
    EXPECT_EQ(widened.value, 0x0A000001u);
    EXPECT_EQ(widened.mask, 0xFFFF0000u);
}

TEST(KplIpAddress, EqualityAndOverlap) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
        bool overlap;
    };
    const Case cases[] = {
        {"10.0.0.0/8", "10.0.0.0/8", true, true},           {"10.0.0.0/8", "10.0.0.0/16", false, true},
        {"10.0.0.0/8", "10.1.0.0/16", false, true},         {"10.1.0.0/16", "10.0.0.0/8", false, true},
        {"10.0.0.0/16", "10.1.0.0/16", false, false},       {"0.0.0.0/0", "203.0.113.9/32", false, true},
        {"192.168.1.1", "192.168.1.2", false, false},       {"192.168.1.1/24", "192.168.1.2/24", false, true},
        {"192.168.1.1/31", "192.168.1.2/31", false, false},
    };
    for (const Case& c : cases) {
        KplT_IP_Address a, b;
        ASSERT_EQ(kpl_ip_address_parse(c.a, "", &a), 1);
        ASSERT_EQ(kpl_ip_address_parse(c.b, "", &b), 1);
        EXPECT_EQ(kpl_ip_address_equal(a, b) != 0, c.equal) << c.a << " " << c.b;
        EXPECT_EQ(kpl_ip_address_subnets_overlap(a, b) != 0, c.overlap) << c.a << " " << c.b;
    }
}

// ---- preferences and files --------------------------------------------------

class TempDir : public ::testing::Test {
protected:
    // mkdtemp fills in the Xs in place to give each test its own directory. TearDown removes that
    // directory with everything in it.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kpllib_test.XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string path(const std::string& name) const { return (root_ / name).string(); }
    // Creates missing parent directories first, so nested paths such as "real/prefs" can be
    // written in one call.
    void write(const std::string& name, const std::string& text) const {
        fs::create_directories(fs::path(path(name)).parent_path());
        std::ofstream(path(name)) << text;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(path(name));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // kpllib keeps its own copy of the values, so the borrowed list is destroyed without items
    // right after the call.
    static int set(const char* name, const Texts& values) {
        QovT_Ll_Desc* list = list_of(values);
        const int done = kpl_env_attr_value_set(name, list);
        kpl_list_destroy(list, 0);
        return done;
    }
    // Returns "<unknown>" when the lookup fails. This tells a name that was never set apart from
    // one set to an empty list.
    static Texts get(const char* name) {
        QovT_Ll_Desc* list = kpl_list_create();
        if (!kpl_env_attr_value_get(1, name, list)) {
            kpl_list_destroy(list, 0);
            return {"<unknown>"};
        }
        return drain_strings(list);
    }

    fs::path root_;
};

using KplEnv = TempDir;

TEST_F(KplEnv, SetAndGetCopyTheValues) {
    std::string first = "/models/a";
    ASSERT_EQ(set("kpl_test_dirs", {first, "/models/b"}), 1);
    // Changing the caller's string after the call does not change what is stored.
    first[1] = 'X'; // the preference holds its own copy
    QovT_Ll_Desc* list = kpl_list_create();
    // The lookup appends after what the list already holds. Because the list is destroyed with
    // flag 1, the returned strings must be blocks that kpl_mem_free can release.
    kpl_list_insert(list, kpl_mem_alloc(1), -1); // values are appended after
    ASSERT_EQ(kpl_env_attr_value_get(1, "kpl_test_dirs", list), 1);
    ASSERT_EQ(kpl_list_size(list), 3);
    EXPECT_STREQ(static_cast<char*>(kpl_list_access(list, 1)), "/models/a");
    EXPECT_STREQ(static_cast<char*>(kpl_list_access(list, 2)), "/models/b");
    kpl_list_destroy(list, 1);

    QovT_Ll_Desc values;
    kpl_list_init(&values);
    EXPECT_EQ(kpl_env_attr_value_get(1, "kpl_test_never_set", &values), 0);
    // Only a first argument of 1 is accepted here. Any failing lookup leaves the list untouched.
    EXPECT_EQ(kpl_env_attr_value_get(2, "kpl_test_dirs", &values), 0);
    EXPECT_EQ(kpl_env_attr_value_get(1, nullptr, &values), 0);
    EXPECT_EQ(kpl_env_attr_value_get(1, "kpl_test_dirs", nullptr), 0);
    EXPECT_EQ(kpl_list_size(&values), 0);
    EXPECT_EQ(kpl_env_attr_value_set(nullptr, &values), 0);
    EXPECT_EQ(kpl_env_attr_value_set("kpl_test_dirs", nullptr), 0);

    // An empty list is stored as a known preference with no values, which get reports as an empty
    // list rather than unknown.
    ASSERT_EQ(set("kpl_test_empty", {}), 1);
    EXPECT_EQ(get("kpl_test_empty"), Texts{});
}

TEST_F(KplEnv, UnstorableNamesAndValuesAreRefused) {
    ASSERT_EQ(set("kpl_test_keep", {"kept"}), 1);
    // Load trims whitespace around names and values, splits on the first colon, and treats '#'
    // lines as comments. A name or value that could not come back unchanged from a saved "name:
    // value" line is therefore refused.
    const std::pair<const char*, Texts> cases[] = {
        {"", {"x"}},
        {"#kpl", {"x"}},
        {"kpl:x", {"x"}},
        {" kpl_test_keep", {"x"}},
        {"kpl\nx", {"x"}},
        {"kpl_test_keep", {" x"}},
        {"kpl_test_keep", {"x "}},
        {"kpl_test_keep", {"a\nb"}},
        {"kpl_test_keep", {"ok", "a\rb"}},
    };
    for (const auto& [name, values] : cases) EXPECT_EQ(set(name, values), 0) << name;
    QovT_Ll_Desc* with_null = kpl_list_create();
    kpl_list_insert(with_null, nullptr, -1);
    EXPECT_EQ(kpl_env_attr_value_set("kpl_test_keep", with_null), 0);
    kpl_list_destroy(with_null, 0);
    // None of the refused calls, including the list with a null value, changed the stored value.
    EXPECT_EQ(get("kpl_test_keep"), Texts{"kept"});
}

TEST_F(KplEnv, SaveAndLoadRoundTrip) {
    // Values with spaces, an empty value, and a value containing ": " and "#" must all survive.
    // Only the first colon on a line separates the name, and '#' starts a comment only at the
    // start of a line.
    ASSERT_EQ(set("kpl_rt_dirs", {"/m/one", "/m/two words", ""}), 1);
    ASSERT_EQ(set("kpl_rt_other", {"a: b # not a comment"}), 1);
    ASSERT_EQ(kpl_env_save(path("prefs").c_str()), 1);
    const std::string saved = read("prefs");
    EXPECT_NE(
        saved.find(
            "kpl_rt_dirs: /m/one\nkpl_rt_dirs: /m/two words\nkpl_rt_dirs: \nkpl_rt_other: a: b # not a comment\n"),
        std::string::npos)
        << saved;
    EXPECT_FALSE(fs::exists(path("prefs.tmp")));

    ASSERT_EQ(set("kpl_rt_dirs", {"changed"}), 1);
    ASSERT_EQ(set("kpl_rt_other", {}), 1);
    // Loading replaces the values set in between, including the one emptied to no values.
    ASSERT_EQ(kpl_env_load(path("prefs").c_str()), 1);
    EXPECT_EQ(get("kpl_rt_dirs"), (Texts{"/m/one", "/m/two words", ""}));
    EXPECT_EQ(get("kpl_rt_other"), Texts{"a: b # not a comment"});
}

// Saved through a symbolic link into the file it names, which keeps its
// permissions (preferences may hold what others should not read).
TEST_F(KplEnv, SaveWritesThroughALinkAndKeepsTheFileMode) {
    write("real/prefs", "old contents\n");
    fs::permissions(path("real/prefs"), fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("real/prefs", path("prefs"));
    ASSERT_EQ(set("kpl_link_dirs", {"/m"}), 1);
    ASSERT_EQ(kpl_env_save(path("prefs").c_str()), 1);
    EXPECT_TRUE(fs::is_symlink(path("prefs")));
    EXPECT_NE(read("real/prefs").find("kpl_link_dirs: /m\n"), std::string::npos);
    EXPECT_EQ(fs::status(path("real/prefs")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // The linked directory holds only the target file afterwards, so no temporary file is left
    // beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(path("real")), {}), 1);
}

TEST_F(KplEnv, LoadReadsHandWrittenFiles) {
    ASSERT_EQ(set("kpl_hand_kept", {"untouched"}), 1);
    // Comments, CRLF endings, blank and whitespace-only lines, padding around the colon, a leading
    // tab and a missing final newline are all accepted. Names not in the file keep their values.
    write("prefs",
          "# model directories\r\n\n   \n  kpl_hand_dirs :   /a  \r\nkpl_hand_dirs:/b\n\tkpl_hand_x: 1");
    ASSERT_EQ(kpl_env_load(path("prefs").c_str()), 1);
    EXPECT_EQ(get("kpl_hand_dirs"), (Texts{"/a", "/b"}));
    EXPECT_EQ(get("kpl_hand_x"), Texts{"1"});
    EXPECT_EQ(get("kpl_hand_kept"), Texts{"untouched"});
}

// A model's folder is a model directory while the model is open, without
// becoming one of the user's: a caller that reads the list, adds to it and
// writes it back (the route file import does) must not store it either.
TEST_F(KplEnv, SessionValuesAreReadButNeverStoredOrSaved) {
    // A session value added with 1 goes before the stored values, and with 0 after them. A name
    // with only session values still reads back.
    ASSERT_EQ(set("kpl_session_dirs", {"/stored"}), 1);
    ASSERT_EQ(kpl_env_session_value_add("kpl_session_dirs", "/first", 1), 1);
    ASSERT_EQ(kpl_env_session_value_add("kpl_session_dirs", "/last", 0), 1);
    ASSERT_EQ(kpl_env_session_value_add("kpl_session_only", "/alone", 0), 1);
    EXPECT_EQ(get("kpl_session_dirs"), (Texts{"/first", "/stored", "/last"}));
    EXPECT_EQ(get("kpl_session_only"), Texts{"/alone"});

    // Writing back a list that holds session values stores only the other values. The session
    // values keep their places, so "/added" lands before "/last".
    ASSERT_EQ(set("kpl_session_dirs", {"/first", "/stored", "/last", "/added"}), 1);
    EXPECT_EQ(get("kpl_session_dirs"), (Texts{"/first", "/stored", "/added", "/last"}));
    ASSERT_EQ(kpl_env_save(path("prefs").c_str()), 1);
    const std::string saved = read("prefs");
    EXPECT_NE(saved.find("kpl_session_dirs: /stored\nkpl_session_dirs: /added\n"), std::string::npos)
        << saved;
    EXPECT_EQ(saved.find("/first"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("/alone"), std::string::npos) << saved;

    // Removing a value that was never added does nothing. A name whose only values were session
    // values becomes unknown again.
    kpl_env_session_value_remove("kpl_session_dirs", "/first");
    kpl_env_session_value_remove("kpl_session_dirs", "/last");
    kpl_env_session_value_remove("kpl_session_dirs", "/never_added"); // nothing to take back
    kpl_env_session_value_remove("kpl_session_only", "/alone");
    EXPECT_EQ(get("kpl_session_dirs"), (Texts{"/stored", "/added"}));
    EXPECT_EQ(get("kpl_session_only"), Texts{"<unknown>"});
    // Session values must meet the same name and value rules as stored ones.
    EXPECT_EQ(kpl_env_session_value_add("kpl_session_dirs", " /padded", 1), 0);
    EXPECT_EQ(kpl_env_session_value_add("kpl:session", "/x", 1), 0);
    EXPECT_EQ(kpl_env_session_value_add("kpl_session_dirs", nullptr, 1), 0);
}

TEST_F(KplEnv, FailedLoadOrSaveChangesNothing) {
    ASSERT_EQ(set("kpl_bad_dirs", {"before"}), 1);
    write("prefs", "old contents\n");
    {
        FileSizeLimit full(4); // before stderr is captured, into a file the limit would refuse too
        EXPECT_EQ(kpl_env_save(path("prefs").c_str()), 0);
    }
    // After the refused save, the directory holds only the original prefs file.
    EXPECT_EQ(std::distance(fs::directory_iterator(path("")), {}), 1) << "no temporary file is left";
    // In both files the first line is valid. A later bad line must still reject the whole file, so
    // the first line's value is never applied.
    write("malformed", "kpl_bad_dirs: after\nno colon here\n");
    write("empty_name", "kpl_bad_dirs: after\n : value\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(kpl_env_load(path("malformed").c_str()), 0);
    EXPECT_EQ(kpl_env_load(path("empty_name").c_str()), 0);
    EXPECT_EQ(kpl_env_load(path("missing").c_str()), 0);
    EXPECT_EQ(kpl_env_load(nullptr), 0);
    EXPECT_EQ(kpl_env_save(path("no/such/dir/prefs").c_str()), 0);
    EXPECT_EQ(kpl_env_save(nullptr), 0);
    const std::string messages = testing::internal::GetCapturedStderr();
    // The message names the file and the line number of the first bad line.
    EXPECT_NE(messages.find("malformed:2: expected \"name: value\""), std::string::npos) << messages;
    EXPECT_EQ(get("kpl_bad_dirs"), Texts{"before"});
    EXPECT_EQ(read("prefs"), "old contents\n");
}

// Regression (found by the preferences fuzzer): a name or value holding a
// NUL byte was loaded as a preference nobody could ask for, and a save
// wrote it as another one.
TEST_F(KplEnv, ALineHoldingANulByteIsRefusedAndNothingLoads) {
    ASSERT_EQ(set("kpl_nul_dirs", {"before"}), 1);
    using namespace std::string_literals;
    // One text has a NUL inside a name and one inside a value. Each must reject the whole file,
    // first line included.
    for (const std::string& text :
         {"kpl_nul_dirs: after\nkpl_nul_dirs\0x: /a\n"s, "kpl_nul_dirs: af\0ter\n"s}) {
        write("nul", text);
        testing::internal::CaptureStderr();
        EXPECT_EQ(kpl_env_load(path("nul").c_str()), 0);
        EXPECT_NE(testing::internal::GetCapturedStderr().find(": a NUL byte"), std::string::npos);
        EXPECT_EQ(get("kpl_nul_dirs"), Texts{"before"});
    }
}

using KplFiles = TempDir;

// Directories are searched in listed order. A missing directory is skipped, and a trailing slash
// is accepted. Only regular files with the model extension and a non-empty name count.
TEST_F(KplFiles, ModelFilesAreFoundInDirectoryOrder) {
    write("first/net.json", "");
    write("first/only.x", "");
    write("second/net.json", "");
    write("second/late.json", "");
    write("second/.json", "");
    write("second/net.mm", "");
    fs::create_directories(path("first/dir.json"));
    fs::create_directories(path("second/dir.json"));
    ASSERT_EQ(set("mod_dirs", {path("missing"), path("first") + "/", path("second")}), 1);

    char buffer[512];
    ASSERT_EQ(kpl_tfile_path_get("net", KPLC_TFILE_MODEL, buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, path("first/net.json").c_str());
    ASSERT_EQ(kpl_tfile_path_get("late", KPLC_TFILE_MODEL, buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, path("second/late.json").c_str());
    EXPECT_EQ(kpl_tfile_path_get("dir", KPLC_TFILE_MODEL, buffer, sizeof buffer),
              0); // a directory is no file
    EXPECT_EQ(kpl_tfile_path_get("absent", KPLC_TFILE_MODEL, buffer, sizeof buffer), 0);
    // A failed lookup leaves an empty string in the buffer.
    EXPECT_STREQ(buffer, "");

    const std::string expected = path("first/net.json");
    // A buffer of exactly the path length plus one succeeds without writing past it. One byte
    // shorter fails, writes nothing past the given size, and leaves an empty string.
    std::vector<char> exact(expected.size() + 1 + 4, '#');
    ASSERT_EQ(kpl_tfile_path_get("net", KPLC_TFILE_MODEL, exact.data(), expected.size() + 1), 1);
    EXPECT_EQ(exact[expected.size() + 1], '#');
    std::fill(exact.begin(), exact.end(), '#');
    EXPECT_EQ(kpl_tfile_path_get("net", KPLC_TFILE_MODEL, exact.data(), expected.size()),
              0); // one byte short
    EXPECT_EQ(exact[expected.size()], '#');
    EXPECT_EQ(exact[0], '\0');

    // A null name, an unknown kind, a null buffer or a zero size is refused.
    EXPECT_EQ(kpl_tfile_path_get(nullptr, KPLC_TFILE_MODEL, buffer, sizeof buffer), 0);
    EXPECT_EQ(kpl_tfile_path_get("net", 99, buffer, sizeof buffer), 0);
    EXPECT_EQ(kpl_tfile_path_get("net", KPLC_TFILE_MODEL, nullptr, sizeof buffer), 0);
    EXPECT_EQ(kpl_tfile_path_get("net", KPLC_TFILE_MODEL, buffer, 0), 0);

    // Names come sorted, without extension, and once each, even when found in two directories. A
    // kind with no files gives an empty list, while an unknown kind gives null.
    EXPECT_EQ(drain_strings(kpl_tfile_name_list_get(KPLC_TFILE_MODEL)), (Texts{"late", "net"}));
    EXPECT_EQ(drain_strings(kpl_tfile_name_list_get(KPLC_TFILE_ROUTING_EXPORT)), Texts{});
    EXPECT_EQ(kpl_tfile_name_list_get(99), nullptr);
}

TEST_F(KplFiles, DirectoryContentsAndKinds) {
    write("dir/b", "");
    write("dir/a", "");
    write("dir/.hidden", "");
    fs::create_directories(path("dir/sub"));
    // Entries come sorted and include hidden files and subdirectories but not "." and "..". An
    // empty directory gives an empty list, while a missing path or a regular file gives null.
    EXPECT_EQ(drain_strings(kpl_dir_contents(path("dir").c_str())), (Texts{".hidden", "a", "b", "sub"}));
    EXPECT_EQ(drain_strings(kpl_dir_contents(path("dir/sub").c_str())), Texts{});
    EXPECT_EQ(kpl_dir_contents(path("nothing").c_str()), nullptr);
    EXPECT_EQ(kpl_dir_contents(path("dir/a").c_str()), nullptr);
    EXPECT_EQ(kpl_dir_contents(nullptr), nullptr);

    // A trailing slash is accepted. A regular file, a missing path, an empty path or null gives 0.
    EXPECT_EQ(kpl_path_name_is_dir(path("dir").c_str()), 1);
    EXPECT_EQ(kpl_path_name_is_dir((path("dir") + "/").c_str()), 1);
    EXPECT_EQ(kpl_path_name_is_dir(path("dir/a").c_str()), 0);
    EXPECT_EQ(kpl_path_name_is_dir(path("nothing").c_str()), 0);
    EXPECT_EQ(kpl_path_name_is_dir(""), 0);
    EXPECT_EQ(kpl_path_name_is_dir(nullptr), 0);
}

TEST(KplStrDecomp, SplitTable) {
    // Any one of the separator characters splits the text. Runs of separators, and separators at
    // either end, produce no empty pieces. Empty separators keep the text whole, and empty text
    // gives an empty list rather than null.
    const std::tuple<const char*, const char*, Texts> cases[] = {
        {"a,b;c", ",;", {"a", "b", "c"}},
        {",,a,,b,,", ",", {"a", "b"}},
        {"  bgp  table ", " ", {"bgp", "table"}},
        {"one", ",", {"one"}},
        {"one two", "", {"one two"}},
        {"", ",", {}},
        {",;,", ",;", {}},
    };
    for (const auto& [text, separators, pieces] : cases)
        EXPECT_EQ(drain_strings(kpl_str_decomp(text, separators)), pieces) << '"' << text << '"';
    EXPECT_EQ(kpl_str_decomp(nullptr, ","), nullptr);
    EXPECT_EQ(kpl_str_decomp("a", nullptr), nullptr);
}

} // namespace
