// The routing export file walked node by node with libxml2's reader, for
// the host's reader and check: the node at hand, its attributes and line,
// and the first damage libxml2 met (its messages are kept, not printed).
#pragma once

#include <libxml/xmlreader.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "export_file.hpp"

namespace routeexport {

class XmlFile {
public:
    explicit XmlFile(const std::string& path);
    XmlFile(const XmlFile&) = delete;
    XmlFile& operator=(const XmlFile&) = delete;

    // Whether the file could be opened at all.
    bool opened() const { return reader_ != nullptr; }
    // To the next node: false at the end, or where the file can be read no
    // further.
    bool next();
    // libxml2's first error, at its line.
    const std::optional<FileError>& error() const { return error_; }
    // Whether the walk stopped short of the end.
    bool failed() const { return status_ < 0; }

    bool at_element() const; // the start of any element
    bool at_start(std::string_view element) const;
    bool at_end(std::string_view element) const;
    // An element written as <x/>, which has no end node.
    bool empty_element() const;
    std::string_view name() const;
    std::optional<std::string> attribute(std::string_view name) const;
    // The line of the node at hand (the parser may be further on); 0 when
    // it is not known.
    size_t line() const;

private:
    struct Closer {
        void operator()(xmlTextReader* reader) const { xmlFreeTextReader(reader); }
    };
    static void keep_error(void* self, xmlErrorPtr error);

    std::unique_ptr<xmlTextReader, Closer> reader_;
    int status_ = 1;                 // xmlTextReaderRead's last
    std::optional<FileError> error_; // libxml2's first
};

} // namespace routeexport
