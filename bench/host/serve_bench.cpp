// `xeqhost serve` on a generated model of 10,000 routers, as the page
// talks to it: the server runs in a process of its own, the requests go
// over the loopback.
//
// The model: routers on a grid of 100 columns, each linked to the next, each
// with a route to 10.200.0.0/16 over that link and a default route; Display
// Reachability with next hops marks every router, draws 10,000 paths and
// fills a report of 10,000 rows.
//
// - Floor: a static file of the page (the same HTTP path, no work on the
//   server's UI thread).
// - IdlePoll: the page's poll once it shows the latest state.
// - DisplayReachability: the press of Display and the poll that brings the
//   new state, picture and report included, as the page asks for them.
// - Picture: the SVG of the displayed model alone, drawn in this process.
//
//   host_serve_bench --write-model DIR   writes the model and its routing
//   tables to DIR (for bench/host/page_bench.py) and exits.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "qovlib.h"
#include "session.hpp"
#include "xeq_host.h"
#include "xeq_ui.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kRouters = 10000;
constexpr int kColumns = 100;
constexpr char kNetwork[] = "10.200.0.0/16";

// prefix and the number (not "text" + std::to_string: g++ 12 warns of an
// overlap there that cannot happen).
std::string numbered(const char* prefix, int n) {
    std::string text = prefix;
    text += std::to_string(n);
    return text;
}

std::string link_address(int link, int end) {
    return numbered("10.", link / 250) + numbered(".", link % 250) + numbered(".", end);
}

std::string router(int i) { return numbered("top.net.r", i); }

// Router i has "up" on link i and "down" on link i - 1 (the first router's
// down lies on the last link's subnet, which no link joins).
std::string model_json() {
    json objects = json::array({{{"name", "top.net"}, {"type", "subnet"}}});
    for (int i = 0; i < kRouters; ++i) {
        const std::string r = numbered("r", i);
        json interfaces = json::array(
            {{{"Name", r + "-up"}, {"Address", link_address(i, 1)}, {"Subnet Mask", "255.255.255.0"}},
             {{"Name", r + "-down"},
              {"Address", link_address((i - 1 + kRouters) % kRouters, 2)},
              {"Subnet Mask", "255.255.255.0"}}});
        objects.push_back({{"name", router(i)},
                           {"type", "node"},
                           {"position", {60 + 100 * (i % kColumns), 60 + 100 * (i / kColumns)}},
                           {"attributes",
                            {{"model", "ip_router"},
                             {"IP Routing Parameters", {{{"Interface Information", interfaces}}}}}}});
    }
    for (int i = 0; i + 1 < kRouters; ++i)
        objects.push_back({{"name", numbered("top.net.l", i)},
                           {"type", "link"},
                           {"ends",
                            {{{"node", router(i)}, {"interface", numbered("r", i) + "-up"}},
                             {{"node", router(i + 1)}, {"interface", numbered("r", i + 1) + "-down"}}}}});
    return json{{"format", "xeq-model"}, {"version", 1}, {"name", "serve"}, {"objects", objects}}.dump(1);
}

std::string routes_xml() {
    std::string xml = "<?xml version=\"1.0\"?>\n<NetData>\n<IpNetwork>\n";
    for (int i = 0; i < kRouters; ++i) {
        const std::string hop = link_address(i, 2);
        xml += "<IpNode hname=\"" + router(i) +
               "\">\n<IpConfig gateway=\"false\" cloud=\"false\"/>\n<IpRteTable>\n"
               "<IpRteEntry addr=\"0.0.0.0\" mask=\"0.0.0.0\" prot=\"static\" process=\"0\">\n"
               "<IpNextHop addr=\"" +
               hop +
               "\" metric=\"1\" time=\"-1\"/>\n</IpRteEntry>\n"
               "<IpRteEntry addr=\"10.200.0.0\" mask=\"255.255.0.0\" prot=\"ospf\" process=\"1\">\n"
               "<IpNextHop addr=\"" +
               hop + "\" metric=\"" + std::to_string(10 * (kRouters - i)) +
               "\" time=\"12.5\"/>\n</IpRteEntry>\n</IpRteTable>\n</IpNode>\n";
    }
    return xml + "</IpNetwork>\n</NetData>\n";
}

void write_model(const fs::path& dir) {
    fs::create_directories(dir);
    std::ofstream(dir / "serve.json") << model_json();
    std::ofstream(dir / "serve.atv.xml") << routes_xml();
}

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "host_serve_bench: %s\n", why.c_str());
    std::exit(1);
}

// `xeqhost serve` on the model in a scratch directory, killed at the end.
class Server {
public:
    explicit Server(const fs::path& dir) {
        int out[2];
        if (::pipe(out) != 0) fail("no pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            if (::chdir(dir.c_str()) != 0) _exit(126);
            ::execl(XEQHOST, XEQHOST, "serve", "serve.json", "--plugin", NBX_PLUGIN,
                    static_cast<char*>(nullptr));
            _exit(127);
        }
        ::close(out[1]);
        std::unique_ptr<FILE, int (*)(FILE*)> lines(::fdopen(out[0], "r"), &std::fclose);
        char line[512], token[40] = "";
        while (std::fgets(line, sizeof line, lines.get()))
            if (std::sscanf(line, "open http://127.0.0.1:%d/?token=%39s", &port_, token) == 2) break;
        if (port_ == 0) fail("xeqhost serve printed no address");
        token_ = token;
    }
    ~Server() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    std::string get(const std::string& path) {
        const auto reply = client().Get(path);
        if (!reply || reply->status != 200) fail("GET " + path + " failed");
        return reply->body;
    }
    json state(const std::string& query) { return json::parse(get("/api/state?" + query)); }
    void act(const json& fields) {
        const auto reply = client().Post("/api/act", fields.dump(), "application/json");
        if (!reply || reply->status != 200) fail("the act " + fields.dump() + " failed");
    }

private:
    httplib::Client client() const {
        httplib::Client c("127.0.0.1", port_);
        c.set_default_headers({{"X-Token", token_}});
        c.set_read_timeout(120);
        return c;
    }

    pid_t pid_ = -1;
    int port_ = 0;
    std::string token_;
};

// The server with the analysis window set for the display, as the page
// last saw it.
class Bench {
public:
    Bench() : dir_(scratch()), server_((write_model(dir_), dir_)) {
        server_.act({{"act", "menu"}, {"item", "Reachability Analysis"}});
        seen_ = server_.state("");
        for (const json& w : seen_["windows"])
            if (w["name"] == "ra/find_network") page_ = w["id"];
        server_.act({{"act", "type"}, {"dialog", page_}, {"control", "edt_ip_network"}, {"text", kNetwork}});
        for (const char* toggle : {"chk_aggregate", "chk_next_hop"})
            server_.act({{"act", "toggle"}, {"dialog", page_}, {"control", toggle}, {"on", true}});
        display();
    }
    ~Bench() { fs::remove_all(dir_); }

    Server& server() { return server_; }
    const fs::path& dir() const { return dir_; }

    // The press and the poll after it; the size of that poll's reply.
    size_t display() { return press("btk_display"); }
    size_t clear() { return press("btn_clear"); }

private:
    size_t press(const char* button) {
        server_.act({{"act", "press"}, {"dialog", page_}, {"control", button}});
        const std::string body =
            server_.get("/api/state?events=" + count() + "&picture=" + seen_.value("picture_hash", "") +
                        "&version=" + seen_["version"].get<std::string>());
        const json next = json::parse(body);
        if (next.contains("unchanged")) fail(std::string(button) + " changed nothing");
        seen_["version"] = next["version"];
        seen_["picture_hash"] = next["picture_hash"];
        seen_["event_count"] = next["event_count"];
        return body.size();
    }

public:
    std::string idle_poll() {
        return server_.get("/api/state?events=" + count() +
                           "&picture=" + seen_["picture_hash"].get<std::string>() +
                           "&version=" + seen_["version"].get<std::string>());
    }

private:
    static fs::path scratch() {
        char pattern[] = "/tmp/host-serve-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) fail("no scratch directory");
        return pattern;
    }
    std::string count() const { return std::to_string(seen_.value("event_count", 0)); }

    fs::path dir_;
    Server server_;
    json seen_;
    std::string page_;
};

Bench& bench() {
    static Bench b;
    return b;
}

void BM_Floor_StaticFile(benchmark::State& state) {
    Bench& b = bench();
    for (auto _ : state) benchmark::DoNotOptimize(b.server().get("/style.css"));
}

void BM_IdlePoll(benchmark::State& state) {
    Bench& b = bench();
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string body = b.idle_poll();
        if (body.find("\"unchanged\":true") == std::string::npos)
            fail("an idle poll sent the state: " + body);
        bytes = body.size();
    }
    state.counters["reply_bytes"] = static_cast<double>(bytes);
}

// Each display follows a Clear (not timed), so that the picture is drawn
// and sent anew each time.
void BM_DisplayReachability(benchmark::State& state) {
    Bench& b = bench();
    size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.clear();
        state.ResumeTiming();
        bytes = b.display();
    }
    state.counters["reply_MB"] = static_cast<double>(bytes) / 1e6;
}

// The picture alone, in this process, on a session that displayed the same.
void BM_Picture(benchmark::State& state) {
    Xeq_Host_Echo_Set(0);
    xeqhost::Session session({(bench().dir() / "serve.json").string(), {NBX_PLUGIN}});
    namespace ui = xeq::ui;
    ui::run_menu_item("Reachability Analysis");
    const XeqT_Dbox page = ui::find_dialog("ra/find_network");
    ui::type_text(page, "edt_ip_network", kNetwork);
    ui::set_toggle(page, "chk_aggregate", true);
    ui::set_toggle(page, "chk_next_hop", true);
    if (const std::string error = ui::press(page, "btk_display"); !error.empty()) fail(error);
    size_t bytes = 0;
    for (auto _ : state)
        bytes = session.picture(xeqhost::PathLabels::hover, xeqhost::PictureFor::page).size();
    state.counters["svg_MB"] = static_cast<double>(bytes) / 1e6;
}

BENCHMARK(BM_Floor_StaticFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdlePoll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisplayReachability)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Picture)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write-model") == 0) {
        write_model(argv[2]);
        return 0;
    }
    QovS_Mt_Multiple_Threads = 0; // as the host does: the plug-in runs on this thread alone
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
