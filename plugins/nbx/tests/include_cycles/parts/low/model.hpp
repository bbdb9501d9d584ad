/*
 * Declares an empty struct named Model, which high/tree.cpp includes after its own header.
 */
#pragma once
struct Model {};
