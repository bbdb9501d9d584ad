/*
 * Declares an empty struct named Trace; answer.hpp includes it, and trace.cpp includes it directly
 * and again through answer.hpp.
 */
#pragma once
struct Trace {};
