/*
 * Wraps libxml2's text reader for walking an export file node by node: the constructor opens it
 * without network access and sends parser errors to keep_error, next advances and records the read
 * status, and the queries read the current node. Only the first error of error level or above is
 * kept.
 */
#include "xml_file.hpp"

namespace routeexport {

XmlFile::XmlFile(const std::string& path)
    : reader_(xmlReaderForFile(path.c_str(), nullptr, XML_PARSE_NONET)) {
    // Without a reader, opened() is false and no handler is set.
    if (reader_) xmlTextReaderSetStructuredErrorHandler(reader_.get(), keep_error, this);
}

bool XmlFile::next() {
    status_ = xmlTextReaderRead(reader_.get());
    // xmlTextReaderRead returns 1 for a node, 0 at the end and below 0 on failure, which failed()
    // tests.
    return status_ == 1;
}

bool XmlFile::at_element() const { return xmlTextReaderNodeType(reader_.get()) == XML_READER_TYPE_ELEMENT; }

bool XmlFile::at_start(std::string_view element) const { return at_element() && name() == element; }

bool XmlFile::at_end(std::string_view element) const {
    return xmlTextReaderNodeType(reader_.get()) == XML_READER_TYPE_END_ELEMENT && name() == element;
}

bool XmlFile::empty_element() const { return xmlTextReaderIsEmptyElement(reader_.get()) == 1; }

std::string_view XmlFile::name() const {
    const xmlChar* name = xmlTextReaderConstName(reader_.get());
    return name ? reinterpret_cast<const char*>(name) : "";
}

std::optional<std::string> XmlFile::attribute(std::string_view name) const {
    xmlChar* value =
        xmlTextReaderGetAttribute(reader_.get(), reinterpret_cast<const xmlChar*>(std::string(name).c_str()));
    if (!value) return std::nullopt;
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

size_t XmlFile::line() const {
    const xmlNode* node = xmlTextReaderCurrentNode(reader_.get());
    // Falls back to the parser's position when the reader has no current node.
    const long at = node ? xmlGetLineNo(node) : xmlTextReaderGetParserLineNumber(reader_.get());
    return at > 0 ? static_cast<size_t>(at) : 0;
}

void XmlFile::keep_error(void* self, xmlErrorPtr error) {
    auto* file = static_cast<XmlFile*>(self);
    if (file->error_ || !error || error->level < XML_ERR_ERROR) return;
    std::string message = error->message ? error->message : "an error";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    file->error_ = FileError{error->line > 0 ? static_cast<size_t>(error->line) : 0, std::move(message)};
}

} // namespace routeexport
