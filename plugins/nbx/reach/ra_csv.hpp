// CSV files of the analysis' reports.
#pragma once

#include <cstdio>
#include <memory>

namespace ra {

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileClose>;

// Whether a spreadsheet opening the file would run the field as a formula
// (=HYPERLINK(...) in a node's name): it starts with "=", "+", "-", "@", a
// tab or a carriage return. A lone "-" or "+" (the reachability report's
// "no next hop") is taken as text.
bool runs_as_formula(const char* field);

// Writes one field: quoted only when it holds a separator, a quote or a
// line break (its quotes doubled), so that files of plain names stay as
// simple as they were; one that would run as a formula gets a leading
// apostrophe. Every other field is written byte for byte.
void csv_field_write(std::FILE* file, const char* field);

// Closes file; 0 when everything written reached it, else 1 (a full disk
// is a failure too, not a short file).
int csv_file_close(File file);

} // namespace ra
