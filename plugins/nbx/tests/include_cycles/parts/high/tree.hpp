/*
 * Declares an empty struct named Tree; high/tree.cpp and low/reader.cpp both include it.
 */
#pragma once
struct Tree {};
