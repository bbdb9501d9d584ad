// The routing export file, laid out line for line as the analysis side's
// writer lays it out (its reader takes nothing else):
//   <?xml version="1.0"?>, <NetData>, <IpNetwork>, then per router its
//   block and one empty line, then </IpNetwork>, </NetData>.
//   A router's block: <IpNode hname="..."> (the hierarchical name with
//   & < > " ' as entities), <IpConfig gateway="false" cloud="false"/>,
//   <IpRteTable>, its routes, </IpRteTable>, </IpNode>.
//   A route: <IpRteEntry addr mask prot process>, one <IpNextHop addr
//   metric time/> per next hop, </IpRteEntry>. Times as printf's %g.
//
// Order, fixed here and nowhere else:
//   - routers in model order (Result::routers), every router and external
//     AS node, with an empty table when it has no route;
//   - routes by destination address, then by prefix length (shorter
//     first): the order of RoutingTable::routes();
//   - next hops by ascending address; every next hop of a route carries
//     the route's metric.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "routesim.hpp"

namespace routesim {

namespace {

void append_escaped(std::string& out, const std::string& text) {
    for (char c : text) switch (c) {
        case '"':
            out += "&quot;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
}

// Appenders into the output text; a run writes millions of lines.
void append_dotted(std::string& out, Address address) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        const unsigned octet = (address >> shift) & 0xFF;
        if (octet >= 100) out += static_cast<char>('0' + octet / 100);
        if (octet >= 10) out += static_cast<char>('0' + octet / 10 % 10);
        out += static_cast<char>('0' + octet % 10);
        if (shift > 0) out += '.';
    }
}

void append_number(std::string& out, int value) {
    char text[16];
    out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// As printf's %g (6 significant digits) writes it in the C locale.
void append_time(std::string& out, double value) {
    char text[32];
    out.append(text, std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6).ptr);
}

void append_route(std::string& out, const Route& route) {
    out += "<IpRteEntry addr=\"";
    append_dotted(out, route.prefix.address);
    out += "\" mask=\"";
    append_dotted(out, route.prefix.mask());
    out += "\" prot=\"";
    out += protocol_name(route.protocol);
    out += "\" process=\"";
    append_number(out, route.process);
    out += "\">\n";
    for (const NextHop& hop : route.next_hops) {
        out += "<IpNextHop addr=\"";
        append_dotted(out, hop.address);
        out += "\" metric=\"";
        append_number(out, route.metric);
        out += "\" time=\"";
        append_time(out, hop.time);
        out += "\"/>\n";
    }
    out += "</IpRteEntry>\n";
}

// A file written under a temporary name beside its final place and renamed
// over it when complete; removed when abandoned.
class PendingFile {
public:
    explicit PendingFile(const std::string& path) : path_(path), temporary_(path + ".XXXXXX") {
        const int fd = ::mkstemp(temporary_.data());
        if (fd < 0) return;
        // mkstemp makes the file private; give it the mode a plain create would.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
        file_ = ::fdopen(fd, "w");
        if (file_ == nullptr) ::close(fd);
    }
    ~PendingFile() {
        if (file_ != nullptr) std::fclose(file_);
        if (!committed_) ::unlink(temporary_.c_str());
    }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    bool open() const { return file_ != nullptr; }
    bool write(const std::string& text) {
        return std::fwrite(text.data(), 1, text.size(), file_) == text.size();
    }
    bool commit() {
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        committed_ = closed && std::rename(temporary_.c_str(), path_.c_str()) == 0;
        return committed_;
    }

private:
    std::string path_;
    std::string temporary_;
    std::FILE* file_ = nullptr;
    bool committed_ = false;
};

} // namespace

ExportStatus write_export_file(const Result& result, const std::string& path) {
    PendingFile file(path);
    if (!file.open()) return ExportStatus::OpenFailed;
    constexpr size_t kChunk = size_t{1} << 20;
    std::string out = "<?xml version=\"1.0\"?>\n<NetData>\n<IpNetwork>\n";
    bool written = true;
    for (const RouterResult& router : result.routers) {
        out += "<IpNode hname=\"";
        append_escaped(out, router.name);
        out += "\">\n<IpConfig gateway=\"false\" cloud=\"false\"/>\n<IpRteTable>\n";
        for (const auto& [prefix, route] : router.table.routes()) {
            append_route(out, route);
            if (out.size() >= kChunk) {
                written = written && file.write(out);
                out.clear();
            }
        }
        out += "</IpRteTable>\n</IpNode>\n\n";
    }
    out += "</IpNetwork>\n</NetData>\n";
    written = written && file.write(out);
    return written && file.commit() ? ExportStatus::Written : ExportStatus::WriteFailed;
}

} // namespace routesim
