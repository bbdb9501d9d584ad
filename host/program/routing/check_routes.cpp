#include <libxml/xmlreader.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <optional>

#include "check.hpp"
#include "routesim.hpp"

namespace xeqhost {
namespace {

struct ReaderCloser {
    void operator()(xmlTextReader* reader) const { xmlFreeTextReader(reader); }
};

// The elements of the file, and the protocol names the analysis reads
// (exactly, in lower case); any other name reads as "none".
constexpr const char* kElements[] = {"NetData",    "IpNetwork",  "IpNode",   "IpConfig",
                                     "IpRteTable", "IpRteEntry", "IpNextHop"};
constexpr const char* kProtocols[] = {"none",  "rip",  "igrp",   "ospf",  "bgp",
                                      "eigrp", "isis", "static", "direct"};

template <size_t N>
bool one_of(const char* const (&names)[N], const std::string& name) {
    return std::any_of(std::begin(names), std::end(names), [&](const char* known) { return name == known; });
}

class RoutesCheck {
public:
    RoutesCheck(const std::string& path, xmlTextReader* reader, const std::vector<std::string>& routers)
        : path_(path), reader_(reader), known_routers_(routers.begin(), routers.end()) {
        // libxml2's messages are kept for the report, not printed.
        xmlTextReaderSetStructuredErrorHandler(reader_, keep_error, this);
    }

    std::vector<Finding> run(const std::vector<std::string>& routers) {
        int status;
        while ((status = xmlTextReaderRead(reader_)) == 1)
            if (xmlTextReaderNodeType(reader_) == XML_READER_TYPE_ELEMENT) element();
        if (status < 0 || !error_.empty())
            add(Severity::Error, error_.empty() ? line() : error_line_,
                "not well-formed or cut short (" + (error_.empty() ? std::string("cannot be read") : error_) +
                    "); the analysis reads only what comes before");
        for (const std::string& router : routers)
            if (!tables_.count(router))
                findings_.push_back(
                    {Severity::Warning, path_, "router " + router + " of the model has no table"});
        return std::move(findings_);
    }

private:
    void element() {
        const std::string name = reinterpret_cast<const char*>(xmlTextReaderConstName(reader_));
        if (!one_of(kElements, name)) {
            add(Severity::Error, line(), "unknown element <" + name + ">; the analysis skips it");
            return;
        }
        if (name == "IpNode") {
            const std::string router = attribute("hname").value_or("");
            tables_.insert(router);
            if (!known_routers_.count(router))
                add(Severity::Warning, line(), "router \"" + router + "\" is not a router of the model");
        } else if (name == "IpRteEntry") {
            route();
        } else if (name == "IpNextHop") {
            address("addr");
        }
    }

    void route() {
        address("addr");
        if (const auto mask = attribute("mask"); !mask || !routesim::parse_mask(*mask))
            add(Severity::Error, line(), "mask \"" + mask.value_or("") + "\" is not a subnet mask");
        const std::string protocol = attribute("prot").value_or("");
        if (!one_of(kProtocols, protocol)) {
            std::string lower = protocol;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            add(Severity::Error, line(),
                "protocol \"" + protocol + "\" is not one the analysis knows; it reads as \"none\"" +
                    (one_of(kProtocols, lower) ? " (did you mean \"" + lower + "\"?)" : ""));
        }
    }

    void address(const char* name) {
        const auto text = attribute(name);
        if (!text || !routesim::parse_address(*text))
            add(Severity::Error, line(),
                std::string(name) + " \"" + text.value_or("") + "\" is not an IPv4 address");
    }

    std::optional<std::string> attribute(const char* name) {
        xmlChar* value = xmlTextReaderGetAttribute(reader_, reinterpret_cast<const xmlChar*>(name));
        if (!value) return std::nullopt;
        std::string text(reinterpret_cast<const char*>(value));
        xmlFree(value);
        return text;
    }

    // The line of the element being read (the parser may be further on).
    int line() {
        const xmlNode* node = xmlTextReaderCurrentNode(reader_);
        return node ? static_cast<int>(xmlGetLineNo(node)) : xmlTextReaderGetParserLineNumber(reader_);
    }

    void add(Severity severity, int at, const std::string& text) {
        findings_.push_back({severity, path_ + " line " + std::to_string(at), text});
    }

    static void keep_error(void* self, xmlErrorPtr error) {
        auto* check = static_cast<RoutesCheck*>(self);
        if (!check->error_.empty() || !error || error->level < XML_ERR_ERROR) return;
        check->error_ = error->message ? error->message : "an error";
        while (!check->error_.empty() && (check->error_.back() == '\n' || check->error_.back() == ' '))
            check->error_.pop_back();
        check->error_line_ = error->line;
    }

    std::string path_;
    xmlTextReader* reader_;
    std::set<std::string> known_routers_;
    std::set<std::string> tables_;
    std::string error_; // libxml2's first error
    int error_line_ = 0;
    std::vector<Finding> findings_;
};

} // namespace

std::vector<std::string> model_routers(XeqT_Model_Handle model) {
    std::vector<std::string> routers;
    for (int i = 0, n = Xeq_Topo_Object_Count_Get(model, XEQC_OBJC_NODES); i < n; ++i) {
        const XeqT_Obj_Handle node = Xeq_Topo_Object_Get(model, XEQC_OBJC_NODES, i);
        if (Xeq_Obj_Attr_Exists(node, "IP Routing Parameters") == 1)
            routers.emplace_back(Xeq_Obj_Hname_Get(node, 0));
    }
    return routers;
}

std::string finding_line(const Finding& finding) {
    return std::string(finding.severity == Severity::Error ? "error" : "warning") + ": " + finding.object +
           ": " + finding.text;
}

std::vector<Finding> check_routes_file(const std::string& path, const std::vector<std::string>& routers) {
    const std::unique_ptr<xmlTextReader, ReaderCloser> reader(
        xmlReaderForFile(path.c_str(), nullptr, XML_PARSE_NONET));
    if (!reader) return {{Severity::Error, path, "cannot be read"}};
    RoutesCheck check(path, reader.get(), routers);
    return check.run(routers);
}

} // namespace xeqhost
