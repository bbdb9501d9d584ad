// The order of what a session printed, as every session test checks it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Every piece appears in the transcript, in this order.
inline void expect_in_order(const std::string& transcript, const std::vector<std::string>& pieces) {
    size_t at = 0;
    for (const std::string& piece : pieces) {
        const size_t found = transcript.find(piece, at);
        ASSERT_NE(found, std::string::npos) << "missing, in order: " << piece << "\n--- transcript:\n"
                                            << transcript;
        at = found + piece.size();
    }
}
