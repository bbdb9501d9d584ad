/*
 * Writes the fields and closes the files of the CSV reports. A field is either written as it
 * stands or wrapped in quotes with its own quotes doubled, and a field a spreadsheet would take as
 * a formula gets an apostrophe inside those quotes.
 */
#include "reach/ra_csv.hpp"

#include <cstring>

#include "qovlib.h"

namespace ra {

bool runs_as_formula(const char* field) {
    QOV_FRAME("ra::runs_as_formula(field)");
    // The empty field is handled first, so that field[1] is never read past its terminator.
    if (field[0] == '\0') return false;
    if (field[1] == '\0' && (field[0] == '-' || field[0] == '+')) return false;
    return std::strchr("=+-@\t\r", field[0]) != nullptr;
}

void csv_field_write(std::FILE* file, const char* field) {
    QOV_FRAME("ra::csv_field_write(file, field)");
    // What a spreadsheet user types to have such a cell taken as text.
    const char* text_mark = runs_as_formula(field) ? "'" : "";
    if (std::strpbrk(field, ",\"\r\n") == nullptr) {
        std::fputs(text_mark, file);
        std::fputs(field, file);
        return;
    }
    std::fputc('"', file);
    std::fputs(text_mark, file);
    for (const char* c = field; *c != '\0'; ++c) {
        // Each quote is written twice, so a"b becomes "a""b".
        if (*c == '"') std::fputc('"', file);
        std::fputc(*c, file);
    }
    std::fputc('"', file);
}

int csv_file_close(File file) {
    QOV_FRAME("ra::csv_file_close(file)");
    // The error flag is read before the stream is released to fclose; after that it can no longer
    // be asked. fclose also flushes, so a failed final write still gives 1.
    const bool written = !std::ferror(file.get());
    return std::fclose(file.release()) == 0 && written ? 0 : 1;
}

} // namespace ra
