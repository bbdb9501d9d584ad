/*
 * Tests the binary tree of states through two helpers: one files a state at the end of a bit path,
 * and one drains a node's `collect_recursive` output into names. The tests check that a new tree
 * is empty, that an insert attaches a child holding the given state, the order in which
 * `collect_recursive` reports states, that deleting the tree destroys every state exactly once,
 * and that nodes are taken from and returned to the "NbxBtNode" pool. Each `NamedState` appends
 * its name to a caller-owned vector when it is destroyed, so that vector must outlive the tree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ipspace/bt_tree.hpp"

namespace {

// A state that records its name in a shared log when destroyed.
class NamedState : public NbxBtState {
public:
    // `destroyed` is borrowed, not owned: the destructor writes to it, so the vector must still
    // exist when the tree deletes this state.
    NamedState(std::string name, std::vector<std::string>* destroyed)
        : name_(std::move(name)), destroyed_(destroyed) {}
    // Recording the name on destruction lets a test see which states the tree deleted and how many
    // times each one was deleted.
    ~NamedState() override { destroyed_->push_back(name_); }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    std::vector<std::string>* destroyed_;
};

// Walks path ("0" left, "1" right) from node, creating what is missing, and
// puts a state named after the path at its end.
NbxBtNode* file(NbxBtTree& tree, const std::string& path, std::vector<std::string>* destroyed) {
    // The walk starts at the root, which a new tree already has (`NewTreeIsEmpty` asserts it is
    // non-null), so an empty path lands on the root itself.
    NbxBtNode* node = tree.get_root();
    for (char bit : path) {
        NbxBtNode* next = bit == '1' ? node->get_right() : node->get_left();
        if (next == nullptr) {
            // Missing children are inserted without a state, and the tree's size is raised once
            // for each node the walk creates; the root is never counted.
            next = bit == '1' ? node->right_insert(nullptr) : node->left_insert(nullptr);
            tree.inc_size();
        }
        node = next;
    }
    // An empty path names the root's state "root"; a path that ends on an existing node only sets
    // that node's state and creates no node.
    node->set_state(new NamedState(path.empty() ? "root" : path, destroyed));
    return node;
}

std::vector<std::string> collect(NbxBtNode* from) {
    // States are popped from the head in list order, so the vector keeps the order
    // `collect_recursive` filled the list in. The emptied list is then destroyed, and the states
    // stay with the tree.
    QovT_Ll_Desc* list = kpl_list_create();
    from->collect_recursive(list);
    std::vector<std::string> names;
    while (kpl_list_size(list) > 0)
        names.push_back(static_cast<NamedState*>(kpl_list_remove(list, KPLC_LISTPOS_HEAD))->name());
    kpl_list_destroy(list, 0);
    return names;
}

TEST(NbxBtTree, NewTreeIsEmpty) {
    NbxBtTree tree;
    ASSERT_NE(tree.get_root(), nullptr);
    EXPECT_EQ(tree.get_size(), 0);
    EXPECT_EQ(tree.get_root()->get_left(), nullptr);
    EXPECT_EQ(tree.get_root()->get_right(), nullptr);
    EXPECT_EQ(tree.get_root()->get_state(), nullptr);
    EXPECT_TRUE(collect(tree.get_root()).empty());
}

TEST(NbxBtTree, InsertCreatesChildWithState) {
    std::vector<std::string> destroyed;
    NbxBtTree tree;
    auto* state = new NamedState("s", &destroyed);
    NbxBtNode* child = tree.get_root()->right_insert(state);
    EXPECT_EQ(tree.get_root()->get_right(), child);
    EXPECT_EQ(tree.get_root()->get_left(), nullptr);
    EXPECT_EQ(child->get_state(), state);
}

// Three leaves are reported in descending path order, "110", "101", "000", which shows that the 1
// branch is walked before the 0 branch.
TEST(NbxBtTree, CollectsDescendingPathsAfterOwnState) {
    std::vector<std::string> destroyed;
    NbxBtTree tree;
    file(tree, "000", &destroyed);
    file(tree, "101", &destroyed);
    file(tree, "110", &destroyed);
    EXPECT_EQ(collect(tree.get_root()), (std::vector<std::string>{"110", "101", "000"}));
    // The count 3 + 3 + 2 comes from the nodes each path creates: "000" adds 0, 00 and 000; "101"
    // adds 1, 10 and 101; "110" reuses 1 and adds 11 and 110.
    EXPECT_EQ(tree.get_size(), 3 + 3 + 2);

    // Filing at "" and at "1" only puts states on nodes that already exist, so the size stays at
    // eight.
    file(tree, "", &destroyed);
    file(tree, "1", &destroyed);
    // Pre-order, 1 branch first: an inner state precedes its subtree.
    EXPECT_EQ(collect(tree.get_root()), (std::vector<std::string>{"root", "1", "110", "101", "000"}));
    // Collecting from the root's right child reports that subtree alone, with its own state first.
    EXPECT_EQ(collect(tree.get_root()->get_right()), (std::vector<std::string>{"1", "110", "101"}));
}

TEST(NbxBtTree, DestructionDeletesEveryStateOnce) {
    std::vector<std::string> destroyed;
    {
        auto* tree = new NbxBtTree;
        // These paths share prefixes, so some nodes receive a state both as the end of one path
        // and as a step on another; each node still holds a single state.
        for (const char* path : {"", "0", "01", "011", "1", "10", "111"}) file(*tree, path, &destroyed);
        delete tree;
    }
    // The test does not fix the order of destruction, so the names are sorted before the
    // comparison.
    std::sort(destroyed.begin(), destroyed.end());
    EXPECT_EQ(destroyed, (std::vector<std::string>{"0", "01", "011", "1", "10", "111", "root"}));
}

TEST(NbxBtTree, NodesReturnToTheirPool) {
    // The pool is looked up by name and element size, and its live count is taken before the tree
    // exists so that other tests' nodes do not affect the check.
    const KplT_Pmo_Handle pool = kpl_pmo_define("NbxBtNode", sizeof(NbxBtNode), 32);
    const int before = kpl_pmo_live_count(pool);
    std::vector<std::string> destroyed;
    {
        NbxBtTree tree;
        file(tree, "0101", &destroyed);
        // The path "0101" creates four nodes, and with the root that makes five taken from the
        // pool.
        EXPECT_EQ(kpl_pmo_live_count(pool), before + 5);
    }
    // Once the tree goes out of scope, all five nodes are back in the pool.
    EXPECT_EQ(kpl_pmo_live_count(pool), before);
}

} // namespace
