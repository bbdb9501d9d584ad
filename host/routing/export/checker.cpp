// The routing export file checked as the analysis would read it: every
// fault found, not only the first, each with its line.
#include <algorithm>
#include <cctype>
#include <set>

#include "export_file.hpp"
#include "xml_file.hpp"

namespace routeexport {
namespace {

using namespace names;

// A linear search over the seven element names; any other name, case included, is unknown.
bool known_element(std::string_view name) {
    return std::find(std::begin(kElements), std::end(kElements), name) != std::end(kElements);
}

// Used only for the suggestion: "OSPF" is lowered to "ospf", a known name, so the fault asks
// whether that was meant.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Walks the file once, checking each element as it comes, so faults are added in file order. run
// moves the faults out, so it is called once per Check.
class Check {
public:
    Check(XmlFile& file, const std::vector<std::string>& routers)
        : file_(file), routers_(routers), known_routers_(routers.begin(), routers.end()) {}

    std::vector<Fault> run() {
        while (file_.next())
            if (file_.at_element()) element();
        // Faults found before the damage are kept. The damage adds one more error, at the reader's
        // line for it, or the current line if there is none.
        if (file_.failed() || file_.error()) {
            const std::optional<FileError>& error = file_.error();
            add(Severity::Error, error ? error->line : file_.line(),
                "not well-formed or cut short (" + (error ? error->reason : std::string("cannot be read")) +
                    "); the analysis reads only what comes before");
        }
        for (const std::string& router : routers_)
            if (!tables_.count(router))
                add(Severity::Warning, 0, "router " + router + " of the model has no table");
        return std::move(faults_);
    }

private:
    void element() {
        const std::string_view name = file_.name();
        if (!known_element(name)) {
            add(Severity::Error, file_.line(),
                "unknown element <" + std::string(name) + ">; the analysis skips it");
        } else if (name == kRouter) {
            // A router with no hname counts as the name "", which then also earns the "not a
            // router of the model" warning.
            const std::string router = file_.attribute(kHname).value_or("");
            tables_.insert(router);
            if (!known_routers_.count(router))
                add(Severity::Warning, file_.line(),
                    "router \"" + router + "\" is not a router of the model");
        } else if (name == kRoute) {
            route();
        } else if (name == kNextHop) {
            address();
        }
    }

    void route() {
        address();
        // A missing mask is reported as the empty text "".
        if (const auto mask = file_.attribute(kMask); !mask || !routesim::parse_mask(*mask))
            add(Severity::Error, file_.line(),
                std::string(kMask) + " \"" + mask.value_or("") + "\" is not a subnet mask");
        const std::string protocol = file_.attribute(kProt).value_or("");
        if (!protocol_named(protocol)) {
            // The suggestion is given only when the lower-case form is a known name; "Foo" gets
            // none.
            const std::string meant = lower(protocol);
            add(Severity::Error, file_.line(),
                "protocol \"" + protocol + "\" is not one the analysis knows; it reads as \"none\"" +
                    (protocol_named(meant) ? " (did you mean \"" + meant + "\"?)" : ""));
        }
    }

    void address() {
        const auto text = file_.attribute(kAddr);
        if (!text || !routesim::parse_address(*text))
            add(Severity::Error, file_.line(),
                std::string(kAddr) + " \"" + text.value_or("") + "\" is not an IPv4 address");
    }

    void add(Severity severity, size_t line, std::string text) {
        faults_.push_back({severity, line, std::move(text)});
    }

    XmlFile& file_;
    const std::vector<std::string>& routers_;
    std::set<std::string> known_routers_;
    std::set<std::string> tables_; // the routers the file has a table for
    std::vector<Fault> faults_;
};

} // namespace

// A file that cannot be opened gives that single error, with no check of the model's routers.
std::vector<Fault> check_export_file(const std::string& path, const std::vector<std::string>& routers) {
    XmlFile file(path);
    if (!file.opened()) return {{Severity::Error, 0, "cannot be read"}};
    return Check(file, routers).run();
}

} // namespace routeexport
