/*
 * Computes a case-insensitive edit distance that counts insertions, deletions, substitutions and
 * swaps of two neighbouring letters, each as one edit. It fills a (|a|+1) by (|b|+1) table held
 * row by row in one vector.
 */
#include "edit_distance.hpp"

#include <algorithm>
#include <vector>

namespace xeqhost {

namespace {

// Lowers ASCII letters only; any other byte is compared as it is.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

size_t edit_distance(const std::string& a, const std::string& b) {
    const size_t width = b.size() + 1;
    std::vector<size_t> d((a.size() + 1) * width);
    // The first column and first row hold the cost of deleting or inserting every letter up to
    // that point.
    for (size_t i = 0; i <= a.size(); ++i) d[i * width] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            const bool same = lower(a[i - 1]) == lower(b[j - 1]);
            size_t best = std::min({d[(i - 1) * width + j] + 1, d[i * width + j - 1] + 1,
                                    d[(i - 1) * width + j - 1] + (same ? 0 : 1)});
            // A swap of two neighbours costs one edit. For example, "ab" against "BA" matches
            // after lowering, so the value comes from d[0][0]+1 = 1.
            if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1]))
                best = std::min(best, d[(i - 2) * width + j - 2] + 1);
            d[i * width + j] = best;
        }
    return d[a.size() * width + b.size()];
}

} // namespace xeqhost
