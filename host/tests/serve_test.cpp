// `xeqhost serve` as its page, and as a peer that means it harm or has bad
// luck, meet it: over plain sockets, against the real program with the
// test plug-in loaded, in a folder of the test's own.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

// A folder of the test's own, removed afterwards.
struct Folder {
    // mkdtemp replaces the X's to make a new, unique folder. Removal first adds owner permissions,
    // so folders that a test made unreadable can still be removed; errors there are ignored.
    fs::path path;
    Folder() {
        char name[] = "/tmp/xeqhost-serve-XXXXXX";
        path = mkdtemp(name);
    }
    ~Folder() {
        std::error_code ignored;
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path, ignored);
    }
};

// A connected socket to 127.0.0.1:port; closed when it goes.
class Connection {
public:
    // The socket is opened in the initializer; connected_ records whether connect succeeded, and a
    // failed connection makes every later send return false.
    explicit Connection(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(static_cast<uint16_t>(port));
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
    }
    ~Connection() { ::close(fd_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool connected() const { return connected_; }

    // Whether all of text went out (false once the server cut it off).
    bool send(const std::string& text) {
        for (size_t sent = 0; sent < text.size();) {
            // MSG_NOSIGNAL makes a peer that has closed give an error here instead of SIGPIPE,
            // which would end the test process.
            const ssize_t n = ::send(fd_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }

    // What the server sends until it closes, or until the wait runs out.
    std::string receive_all(std::chrono::milliseconds wait = 8000ms) {
        // Before each recv it polls with the time left. It stops at the deadline, on a poll
        // timeout or error, or when recv returns 0 (the peer closed) or an error; a server that
        // keeps the connection open makes it wait the whole time.
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + wait;
        char buffer[65536];
        while (true) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd fd{fd_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0) break;
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            got.append(buffer, static_cast<size_t>(n));
        }
        return got;
    }

private:
    int fd_;
    bool connected_ = false;
};

struct Response {
    int status = 0;
    std::string head;
    json body;
};

// The head runs up to the blank line. The status is read from offset 9, past "HTTP/1.1 ", so
// "HTTP/1.1 200 OK" gives 200. The body is parsed without exceptions, so text that is not JSON
// leaves it discarded rather than an object, and a reply with no blank line leaves it null.
Response parse(const std::string& raw) {
    Response r;
    const size_t end = raw.find("\r\n\r\n");
    r.head = raw.substr(0, end);
    if (raw.size() > 12) r.status = std::atoi(raw.c_str() + 9);
    if (end != std::string::npos) r.body = json::parse(raw.substr(end + 4), nullptr, false);
    return r;
}

// The server, run in folder with the test plug-in, killed at the end if
// it still runs.
class Server {
public:
    // environment: variables set for the server alone, NAME=VALUE each.
    Server(const fs::path& folder, const fs::path& model, const std::vector<std::string>& environment = {}) {
        int out[2];
        if (::pipe(out) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        // The child sends its stdout into the pipe, changes to the folder (exit 126 if it cannot)
        // and puts the extra variables into its environment. It then becomes the server, exiting
        // 127 if exec fails.
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            if (::chdir(folder.c_str()) != 0) _exit(126);
            for (const std::string& variable : environment) ::putenv(const_cast<char*>(variable.c_str()));
            ::execl(XEQHOST, XEQHOST, "serve", model.c_str(), "--plugin", PROBE_PLUGIN,
                    static_cast<char*>(nullptr));
            _exit(127);
        }
        ::close(out[1]);
        std::unique_ptr<FILE, int (*)(FILE*)> lines(::fdopen(out[0], "r"), &std::fclose);
        char line[512];
        // Reads the server's lines until the one naming the port and a token of up to 32
        // characters; if none appears, port_ stays 0.
        while (std::fgets(line, sizeof line, lines.get()))
            if (std::sscanf(line, "open http://127.0.0.1:%d/?token=%32s", &port_, token_) == 2) break;
    }
    ~Server() {
        // A server that stop has already reaped is not killed again.
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    int port() const { return port_; }
    std::string token() const { return token_; }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

    // wait: how long the reply may take (a poll while a run goes waits for
    // the run's next step, up to the 30 s the server gives a request).
    Response request(const std::string& raw, std::chrono::milliseconds wait = 8000ms) {
        Connection c(port_);
        c.send(raw);
        return parse(c.receive_all(wait));
    }
    Response get(const std::string& target, const std::string& extra_headers = "",
                 std::chrono::milliseconds wait = 8000ms) {
        // The token goes into the query, after "?" or "&" as the target already has a query or
        // not. The extra headers go before the blank line that ends the head.
        return request("GET " + target + (target.find('?') == std::string::npos ? "?" : "&") + "token=" +
                           token_ + " HTTP/1.1\r\nHost: " + host() + "\r\n" + extra_headers + "\r\n",
                       wait);
    }
    Response act(const json& act, std::chrono::milliseconds wait = 8000ms) {
        const std::string body = act.dump();
        // The token goes in the X-Token header, and Content-Length is the byte size of the dumped
        // JSON.
        return request("POST /api/act HTTP/1.1\r\nHost: " + host() + "\r\nX-Token: " + token_ +
                           "\r\nContent-Type: application/json\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n" + body,
                       wait);
    }

    // The server's resident memory in MB.
    long rss_mb() const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6)) / 1024;
        return -1;
    }

    // Sends sig; the exit status once the server ended within wait, -1 if it
    // did not.
    int stop(int sig, std::chrono::seconds wait = 15s) {
        ::kill(pid_, sig);
        for (const auto deadline = std::chrono::steady_clock::now() + wait;
             std::chrono::steady_clock::now() < deadline;) {
            int status = 0;
            // Polls without blocking every 50 ms. An exit gives its code, and a signal gives 128
            // plus the signal's number; ended_ keeps the destructor from killing the process.
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                ended_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(50ms);
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    char token_[33] = "";
    bool ended_ = false;
};

fs::path model_in(const fs::path& folder, const std::string& name = "model.json") {
    // copy_file throws if the file already exists, so each name can be used once per folder.
    fs::copy_file(FIXTURE_DIR "/every_kind.json", folder / name);
    return folder / name;
}

// The page's own view, to say the server still answers it.
void expect_page_answered(Server& server) {
    const Response state = server.get("/api/state");
    ASSERT_EQ(state.status, 200) << state.head;
    EXPECT_TRUE(state.body.is_object());
}

// Joins the event lines with newlines, so a search can match a message across consecutive events.
std::string events(const Response& state) {
    std::string all;
    for (const json& e : state.body["events"]) all += e.get<std::string>() + "\n";
    return all;
}

// ---- a failing request never wedges the server --------------------------------

TEST(ServeFailures, AHandlerThatThrowsIsAnsweredAsAServerErrorAndTheServerGoesOn) {
    Folder folder;
    Server server(folder.path, model_in(folder.path));
    // The error body must carry the text of the exception that probe_fail throws, and the server
    // must still answer the page afterwards.
    const Response failed = server.act({{"act", "menu"}, {"item", "Failing Probe"}});
    EXPECT_EQ(failed.status, 500);
    EXPECT_NE(failed.body.value("error", "").find("the probe failed on purpose"), std::string::npos)
        << failed.body;
    expect_page_answered(server);
    // Exit status 0 shows the server ended normally after the failed request.
    EXPECT_EQ(server.stop(SIGTERM), 0);
}

TEST(ServeFailures, ListingsSayPerEntryWhatCannotBeShownAndTheRestIsListed) {
    Folder folder;
    Server server(folder.path, model_in(folder.path));
    const fs::path dir = folder.path / "choose";
    fs::create_directory(dir);
    // Four entries: a plain file, a name with bytes that are not UTF-8, a link named loop whose
    // target is itself, and a folder. The reply must still be valid JSON and name all four.
    std::ofstream(dir / "plain.csv") << "x\n";
    std::ofstream(dir / "not-utf8-\xff\xfe.csv") << "x\n";
    fs::create_directory_symlink("loop", dir / "loop");
    fs::create_directory(dir / "sub");
    const Response listing = server.get("/api/files?dir=" + dir.string());
    ASSERT_EQ(listing.status, 200) << listing.head;
    ASSERT_TRUE(listing.body.is_object()) << "the reply is not valid JSON (UTF-8)";
    std::map<std::string, json> by_name;
    for (const json& e : listing.body["entries"]) by_name[e["name"].get<std::string>()] = e;
    ASSERT_EQ(by_name.size(), 4u) << listing.body;
    EXPECT_FALSE(by_name["plain.csv"].contains("error"));
    EXPECT_TRUE(by_name["sub"]["directory"].get<bool>());
    EXPECT_NE(by_name["loop"].value("error", "").find("symbolic links"), std::string::npos)
        << by_name["loop"];
    EXPECT_NE(by_name["not-utf8-\xEF\xBF\xBD\xEF\xBF\xBD.csv"].value("error", "").find("not UTF-8"),
              std::string::npos)
        << listing.body;
}

TEST(ServeFailures, TheStartFolderRemovedGivesAnErrorNotAWedge) {
    Folder folder;
    const fs::path start = folder.path / "start";
    fs::create_directory(start);
    Server server(start, model_in(folder.path));
    // The start folder, the server's working directory, is removed while the server runs; a
    // listing with no dir given must then answer with an error status and body.
    fs::remove(start);
    const Response listing = server.get("/api/files");
    EXPECT_GE(listing.status, 400) << listing.head;
    EXPECT_TRUE(listing.body.contains("error")) << listing.body;
    expect_page_answered(server);
}

// What is not UTF-8 reaches the page mended: a model file's own name, and
// a plug-in's report cut inside a character by its fixed buffer.
TEST(ServeFailures, TextsThatAreNotUtf8ReachThePageMended) {
    Folder folder;
    Server server(folder.path, model_in(folder.path, "campus-\xe9.json"));
    Response state = server.get("/api/state");
    ASSERT_EQ(state.status, 200);
    EXPECT_TRUE(state.body["model"].get<std::string>().ends_with("/campus-\xEF\xBF\xBD.json"))
        << state.body["model"];

    ASSERT_EQ(server.act({{"act", "menu"}, {"item", "Probe"}}).status, 200);
    state = server.get("/api/state");
    const std::string id = state.body["windows"][0]["id"];
    std::string long_text;
    // 300 é's make 600 bytes, more than the probe's 256-byte report buffer, so the reported line
    // is cut. The state must still parse as JSON and hold the line's start.
    for (int i = 0; i < 300; ++i) long_text += "\xC3\xA9"; // é
    ASSERT_EQ(
        server.act({{"act", "type"}, {"dialog", id}, {"control", "edt_text"}, {"text", long_text}}).status,
        200);
    ASSERT_EQ(server.act({{"act", "press"}, {"dialog", id}, {"control", "btn_read"}}).status, 200);
    state = server.get("/api/state");
    ASSERT_EQ(state.status, 200) << state.head;
    EXPECT_NE(events(state).find("probe: text '"), std::string::npos);
}

// A place past int's range, or a fraction, once became another place (a
// fraction past the range undefined): it is refused and the window stays.
TEST(ServeFailures, MovesToNoWholePixelAreRefusedAndTheWindowStays) {
    Folder folder;
    Server server(folder.path, model_in(folder.path));
    ASSERT_EQ(server.act({{"act", "menu"}, {"item", "Probe"}}).status, 200);
    const std::string id = server.get("/api/state").body["windows"][0]["id"];
    // A valid move first sets bounds that the refused moves below must leave in place.
    ASSERT_EQ(server.act({{"act", "move"}, {"dialog", id}, {"x", 12}, {"y", -34}}).status, 200);
    // Whole numbers past int's range are refused with 422, while a number with a fraction, one too
    // large for a whole number, or a string is refused with 400; each refusal carries an error
    // text.
    const struct {
        json x, y;
        int status;
    } cases[] = {
        {json(4294967306ULL), 0, 422},           // 10 once cut to int
        {0, json(18446744073709551615ULL), 422}, // -1 once
        {json(-9223372036854775807LL - 1), 0, 422},
        {json(1e300), 0, 400},
        {json(2.5), 0, 400},
        {json("7"), 0, 400},
    };
    for (const auto& c : cases) {
        const Response moved = server.act({{"act", "move"}, {"dialog", id}, {"x", c.x}, {"y", c.y}});
        EXPECT_EQ(moved.status, c.status) << c.x << " " << c.y;
        EXPECT_FALSE(moved.body["error"].get<std::string>().empty());
    }
    const json at = server.get("/api/state").body["windows"][0]["bounds"];
    EXPECT_EQ(at["x"], 12);
    EXPECT_EQ(at["y"], -34);
    expect_page_answered(server);
}

// ---- what a peer may hold -----------------------------------------------------

TEST(ServeBounds, ConnectionsSendingTheirHeadersSlowlyLeaveThePageServed) {
    Folder folder;
    Server server(folder.path, model_in(folder.path));
    std::vector<std::unique_ptr<Connection>> slow;
    // Each of the 40 connections sends a request line but never ends its headers. Each round adds
    // one more header to every one of them, and the page must still be answered between rounds.
    for (int i = 0; i < 40; ++i) { // more than there were threads
        slow.push_back(std::make_unique<Connection>(server.port()));
        slow.back()->send("GET /api/state HTTP/1.1\r\n");
    }
    for (int round = 0; round < 3; ++round) {
        for (auto& c : slow) c->send("X-Slow: " + std::to_string(round) + "\r\n");
        expect_page_answered(server);
        std::this_thread::sleep_for(1s);
    }
}

TEST(ServeBounds, HugeRequestLinesAreCutOffWithoutGrowingTheServer) {
    Folder folder;
    Server server(folder.path, model_in(folder.path));
    const long before = server.rss_mb();
    // Eight peers each start a request line and then send up to 100 MB more of it. Each must be
    // cut off with 431 before 32 MB, and the server's resident memory must grow by less than 32 MB
    // in all.
    const std::string megabyte(1 << 20, 'A');
    std::vector<std::thread> peers;
    std::vector<int> sent(8, 0);
    for (int p = 0; p < 8; ++p)
        peers.emplace_back([&, p] {
            Connection c(server.port());
            c.send("GET /");
            while (sent[p] < 100 && c.send(megabyte)) ++sent[p];
            const Response refused = parse(c.receive_all());
            EXPECT_EQ(refused.status, 431) << refused.head;
        });
    for (std::thread& t : peers) t.join();
    for (int mb : sent) EXPECT_LT(mb, 32) << "the server read on past any header's size";
    EXPECT_LT(server.rss_mb() - before, 32);
    expect_page_answered(server);
}

TEST(ServeBounds, ABodyIsRefusedBeforeItIsReadWithoutTheTokenOrOverTheLimit) {
    Folder folder;
    Server server(folder.path, model_in(folder.path));
    const struct {
        const char* what;
        std::string token_header;
        int status;
    } cases[] = {
        {"without the token", "", 403},
        {"over an act's limit", "X-Token: " + server.token() + "\r\n", 413},
    };
    // Each peer declares a 200 MB body and then sends it. Without the token the reply is 403, and
    // with it the reply is 413, for going over the act limit; either way the refusal must come
    // before 32 MB have gone out.
    const std::string megabyte(1 << 20, '{');
    for (const auto& c : cases) {
        Connection peer(server.port());
        peer.send("POST /api/act HTTP/1.1\r\nHost: " + server.host() + "\r\n" + c.token_header +
                  "Content-Type: application/json\r\nContent-Length: 209715200\r\n\r\n");
        int sent = 0;
        while (sent < 200 && peer.send(megabyte)) ++sent;
        EXPECT_LT(sent, 32) << c.what;
        EXPECT_EQ(parse(peer.receive_all()).status, c.status) << c.what;
    }
    expect_page_answered(server);
}

// ---- what the page may reach in the file system ---------------------------------

// The probe's dialog open, its id.
std::string open_probe(Server& server) {
    EXPECT_EQ(server.act({{"act", "menu"}, {"item", "Probe"}}).status, 200);
    // Takes the first window to be the probe's dialog, so no other window may be open.
    return server.get("/api/state").body["windows"][0]["id"];
}

// The probe's save chooser ("(*.csv)") open, its id.
std::string open_save_chooser(Server& server, const std::string& probe) {
    EXPECT_EQ(server.act({{"act", "press"}, {"dialog", probe}, {"control", "btn_save"}}).status, 200);
    const Response state = server.get("/api/state");
    // The chooser is found by its kind among the windows, whatever its position.
    for (const json& w : state.body["windows"])
        if (w["kind"] == "chooser") return w["id"];
    ADD_FAILURE() << "no chooser";
    return "";
}

TEST(ServeChoosers, ALinkToAPlaceOutsideIsRefusedEvenBeforeItsTargetExists) {
    Folder folder, outside;
    const fs::path start = folder.path / "start";
    fs::create_directory(start);
    Server server(start, model_in(start));
    // Each of the following paths would lead outside the start folder. One link dangles, one
    // points into a folder that does not exist, one links to itself, one is a folder link outside,
    // and one is a path through "..". Every one must be refused with 422 before the probe's save
    // handler runs, and no link target is created.
    fs::create_symlink(outside.path / "planted.csv", start / "report.csv"); // dangling
    fs::create_symlink(outside.path / "new" / "x.csv",
                       start / "deeper.csv"); // dangling, its folder missing too
    fs::create_symlink("loop.csv", start / "loop.csv");
    fs::create_directory_symlink(outside.path, start / "away");
    const std::string probe = open_probe(server);
    for (const char* name : {"report.csv", "deeper.csv", "loop.csv", "away/x.csv", "../escape.csv"}) {
        const std::string chooser = open_save_chooser(server, probe);
        const Response refused =
            server.act({{"act", "choose"}, {"dialog", chooser}, {"path", (start / name).string()}});
        EXPECT_EQ(refused.status, 422) << name;
        EXPECT_NE(refused.body.value("error", "").find("outside the directories"), std::string::npos)
            << name << refused.body;
        // The chooser is cancelled so that each path is tried in a fresh one.
        server.act({{"act", "cancel"}, {"dialog", chooser}});
    }
    EXPECT_EQ(events(server.get("/api/state")).find("probe: save to"), std::string::npos);
    EXPECT_FALSE(fs::exists(fs::symlink_status(outside.path / "planted.csv")));
}

TEST(ServeChoosers, ReplacingAFileIsAskedFirstAndTheOpenModelIsNeverReplaced) {
    Folder folder;
    const fs::path model = model_in(folder.path);
    Server server(folder.path, model);
    std::ofstream(folder.path / "old.csv") << "old\n";
    fs::create_symlink("model.json", folder.path / "alias.json");
    const std::string probe = open_probe(server);
    std::string chooser = open_save_chooser(server, probe);

    const std::string old_csv = (folder.path / "old.csv").string();
    // Choosing an existing file is first answered with 409 and a confirm question, and the save
    // handler does not run; the same choice sent again with replace true goes through.
    const Response asked = server.act({{"act", "choose"}, {"dialog", chooser}, {"path", old_csv}});
    EXPECT_EQ(asked.status, 409);
    EXPECT_EQ(asked.body.value("confirm", ""), "Replace '" + old_csv + "'?");
    EXPECT_EQ(events(server.get("/api/state")).find("probe: save to"), std::string::npos)
        << "not before the answer";
    EXPECT_EQ(
        server.act({{"act", "choose"}, {"dialog", chooser}, {"path", old_csv}, {"replace", true}}).status,
        200);
    EXPECT_NE(events(server.get("/api/state")).find("probe: save to " + old_csv), std::string::npos);

    // Neither the open model nor a link to it may be chosen, not even with replace.
    for (const char* name : {"model.json", "alias.json"}) {
        chooser = open_save_chooser(server, probe);
        const Response refused = server.act({{"act", "choose"},
                                             {"dialog", chooser},
                                             {"path", (folder.path / name).string()},
                                             {"replace", true}});
        EXPECT_EQ(refused.status, 422) << name;
        EXPECT_NE(refused.body.value("error", "").find("is the open model"), std::string::npos)
            << refused.body;
        server.act({{"act", "cancel"}, {"dialog", chooser}});
    }
}

TEST(ServeTypedPaths, ATypedPlaceOutsideIsRefusedAndThePageNeverWidensTheRoots) {
    Folder folder, outside;
    const fs::path start = folder.path / "start";
    fs::create_directories(start / "sub");
    fs::create_directory_symlink(outside.path, start / "away");
    Server server(start, model_in(start));
    const std::string probe = open_probe(server);
    const struct {
        std::string text;
        bool typed;
    } cases[] = {
        {"/etc", false},
        {outside.path.string() + "/routes", false},
        // Regression: a place whose first folder did not exist yet passed.
        {"/no-such-folder-yet/routes", false},
        {"../escape", false},
        {"..", false},
        {"away", false},
        {"sub/../../escape", false},
        {"away/routes", false},
        {"sub/routes", true},
        {(start / "new").string(), true},
        {"10.0.0.0/8", true},
        {"/24", true},
        {"plain text", true},
    };
    for (const auto& c : cases) {
        const Response r =
            server.act({{"act", "type"}, {"dialog", probe}, {"control", "edt_text"}, {"text", c.text}});
        EXPECT_EQ(r.status, c.typed ? 200 : 422) << c.text << " " << r.body;
    }
    // The root listing is 403 both before and after the widening probe adds "/" to mod_dirs, and
    // typing "/etc" is still refused afterwards.
    ASSERT_EQ(server.get("/api/files?dir=/").status, 403);
    ASSERT_EQ(server.act({{"act", "menu"}, {"item", "Widening Probe"}}).status, 200);
    EXPECT_EQ(server.get("/api/files?dir=/").status, 403) << "\"/\" added to mod_dirs is no root of the page";
    EXPECT_EQ(
        server.act({{"act", "type"}, {"dialog", probe}, {"control", "edt_text"}, {"text", "/etc"}}).status,
        422);
}

// ---- the picture ---------------------------------------------------------------

// The picture is drawn again only after an act: it must still follow every
// act that changes the model, polls in between sending none.
TEST(ServePicture, FollowsTheActsThatChangeTheModel) {
    Folder folder;
    Server server(folder.path, model_in(folder.path));
    const Response first = server.get("/api/state");
    const std::string hash = first.body["picture_hash"];
    ASSERT_TRUE(first.body.contains("picture"));
    // A poll that names the current picture_hash gets no picture. After the click selects r1, the
    // same hash gets a new picture showing the node as selected, and polling with that picture's
    // own hash again gets none.
    EXPECT_FALSE(server.get("/api/state?picture=" + hash).body.contains("picture"));
    ASSERT_EQ(server.act({{"act", "click"}, {"object", "top.campus.r1"}, {"button", "left"}}).status, 200);
    const Response selected = server.get("/api/state?picture=" + hash);
    ASSERT_TRUE(selected.body.contains("picture")) << "the selection is drawn";
    EXPECT_NE(selected.body["picture"].get<std::string>().find("class=\"node selected\""), std::string::npos);
    EXPECT_FALSE(server.get("/api/state?picture=" + selected.body["picture_hash"].get<std::string>())
                     .body.contains("picture"));
}

// A poll that names the version the page shows is answered with the new
// events alone; every act gives a new version, and a window moved (no
// handler runs) leaves the picture as it was.
TEST(ServePicture, AnIdlePollSendsOnlyTheNewEvents) {
    Folder folder;
    Server server(folder.path, model_in(folder.path));
    const json first = server.get("/api/state").body;
    const std::string version = first["version"];
    // Naming the current version and event count gives only "unchanged" with an empty events
    // array, and none of the fields that describe the view.
    const json idle = server
                          .get("/api/state?version=" + version +
                               "&events=" + std::to_string(first["event_count"].get<int>()))
                          .body;
    EXPECT_TRUE(idle.value("unchanged", false)) << idle;
    for (const char* shown : {"windows", "menu", "picture", "picture_hash", "zoom"})
        EXPECT_FALSE(idle.contains(shown)) << shown;
    EXPECT_EQ(idle["events"], json::array());

    ASSERT_EQ(server.act({{"act", "menu"}, {"item", "Probe"}}).status, 200);
    // After an act, the old version gets a full answer with a new version and the opened dialog,
    // whose default button is btn_ask.
    const json opened =
        server.get("/api/state?version=" + version + "&picture=" + first["picture_hash"].get<std::string>())
            .body;
    EXPECT_FALSE(opened.contains("unchanged"));
    EXPECT_NE(opened["version"], version);
    ASSERT_EQ(opened["windows"].size(), 1u);
    EXPECT_EQ(opened["windows"][0]["default_button"], "btn_ask");
    const std::string id = opened["windows"][0]["id"];

    // A move changes the version but keeps the picture hash, since no handler ran and the model
    // did not change.
    ASSERT_EQ(server.act({{"act", "move"}, {"dialog", id}, {"x", 30}, {"y", 40}}).status, 200);
    const json moved = server.get("/api/state?version=" + opened["version"].get<std::string>()).body;
    EXPECT_NE(moved["version"], opened["version"]);
    EXPECT_EQ(moved["picture_hash"], first["picture_hash"]);
    EXPECT_EQ(moved["windows"][0]["bounds"]["x"], 30);
}

// ---- the host's own long run: "Run Simulation" -----------------------------------

// A chain of routers in OSPF whose first router has static routes each
// reached through the one before it, redistributed: every round resolves
// one more and every table changes with it, so the run takes all its 50
// rounds, each over a table of every link at every router. With the
// routing export on.
fs::path long_run_model(const fs::path& folder, int routers = 400, int depth = 60) {
    const auto address = [](int link, int end) {
        return "10." + std::to_string(link / 250) + "." + std::to_string(link % 250) + "." +
               std::to_string(end);
    };
    json objects = json::array();
    for (int i = 0; i < routers; ++i) {
        json interfaces = json::array(), ospf = json::array();
        // Router 0 has no "down" interface and the last router has no "up"; each interface present
        // also takes part in OSPF.
        if (i > 0) {
            interfaces.push_back(
                {{"Name", "down"}, {"Address", address(i - 1, 2)}, {"Subnet Mask", "255.255.255.252"}});
            ospf.push_back({{"Name", "down"}});
        }
        if (i + 1 < routers) {
            interfaces.push_back(
                {{"Name", "up"}, {"Address", address(i, 1)}, {"Subnet Mask", "255.255.255.252"}});
            ospf.push_back({{"Name", "up"}});
        }
        json ip = {{"Interface Information", interfaces}}, routing = {{"Interface Information", ospf}};
        if (i == 0) {
            json statics = json::array();
            // Route 0 goes through router 1's down address, and each later route goes through the
            // .1 of the network reached by the route before it. Static routes are redistributed
            // into OSPF.
            for (int level = 0; level < depth; ++level)
                statics.push_back({{"Destination", "172.16." + std::to_string(level) + ".0"},
                                   {"Subnet Mask", "255.255.255.0"},
                                   {"Next Hop", level == 0 ? address(0, 2)
                                                           : "172.16." + std::to_string(level - 1) + ".1"}});
            ip["Static Routing Table"] = statics;
            routing["Redistribution"] = json::array({{{"Protocol", "Static"}}});
        }
        // Forty routers to a row, 80 apart: router 45 is placed at (460, 140).
        objects.push_back(
            {{"name", "top.r" + std::to_string(i)},
             {"type", "node"},
             {"position", {60 + 80 * (i % 40), 60 + 80 * (i / 40)}}, // no layout to wait for
             {"attributes", {{"IP Routing Parameters", {ip}}, {"OSPF Parameters", {routing}}}}});
    }
    // Link i joins router i's "up" to router i + 1's "down", so 400 routers have 399 links.
    for (int i = 0; i + 1 < routers; ++i)
        objects.push_back({{"name", "top.l" + std::to_string(i)},
                           {"type", "link"},
                           {"ends",
                            {{{"node", "top.r" + std::to_string(i)}, {"interface", "up"}},
                             {{"node", "top.r" + std::to_string(i + 1)}, {"interface", "down"}}}}});
    objects.push_back({{"name", "top.Config_Reachability_Analysis"},
                       {"type", "node"},
                       {"attributes", {{"Reachability Info Export", 1}}}});
    const fs::path model = folder / "long.json";
    std::ofstream(model) << json{
        {"format", "xeq-model"}, {"version", 1}, {"name", "long"}, {"objects", objects}};
    return model;
}

std::string text_of(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// While a run goes, a request waits for the run's next step: a round, or
// reading the model and the first round, which take seconds under the
// sanitizers on a busy machine. The server's own bound on a request.
constexpr std::chrono::milliseconds kDuringARun = 30s;

// The menu item's act, sent from a thread of its own: it is answered once
// the run ends or once the server serves another request meanwhile.
class RunStarted {
public:
    // The lambda holds the server by reference, so the Server must outlive this object. A future
    // from std::async waits in its destructor for the act to return.
    explicit RunStarted(Server& server)
        : reply_(std::async(std::launch::async, [&server] {
              return server.act({{"act", "menu"}, {"item", "Run Simulation"}}, kDuringARun);
          })) {}
    Response reply() { return reply_.get(); }

private:
    std::future<Response> reply_;
};

// Polls as the page does until the run is seen going with its progress bar
// moved on by `advances` rounds; the last state polled, and the events
// seen on the way.
json poll_while_running(Server& server, int advances, std::string* seen) {
    json state = json::object();
    int moved = 0;
    // Each poll passes the last event count and version, so it gets only the new events. A
    // progress advance counts only while the state says a run is going, and the loop gives up
    // after 200 polls.
    for (int poll = 0; poll < 200 && moved < advances; ++poll) {
        const Response polled =
            server.get("/api/state?events=" + std::to_string(state.value("event_count", 0)) +
                           "&version=" + state.value("version", ""),
                       "", kDuringARun);
        if (!polled.body.is_object()) {
            ADD_FAILURE() << "a poll was not answered: " << polled.head;
            return state;
        }
        state = polled.body;
        for (const json& e : state["events"]) {
            const std::string line = e;
            *seen += line + "\n";
            if (state.contains("running") && line.starts_with("progress advance: ")) ++moved;
        }
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_GE(moved, advances) << "the run was not seen moving on while polls were answered\n" << *seen;
    return state;
}

// Polls until no run goes; the events seen on the way.
std::string poll_until_ended(Server& server, int events_from) {
    std::string seen;
    for (int poll = 0; poll < 600; ++poll) {
        // The version "x" never matches, so each poll gets the full state; events_from moves on to
        // the count that each answer gives.
        const json state =
            server.get("/api/state?events=" + std::to_string(events_from) + "&version=x", "", kDuringARun)
                .body;
        if (!state.is_object()) break;
        for (const json& e : state["events"]) seen += e.get<std::string>() + "\n";
        events_from = state.value("event_count", events_from);
        if (!state.contains("running")) return seen;
        std::this_thread::sleep_for(50ms);
    }
    ADD_FAILURE() << "the run never ended\n" << seen;
    return seen;
}

TEST(ServeRun, PollsAreAnsweredWhileItRunsOtherActsAreRefusedAndCancelEndsItWritingNothing) {
    Folder folder;
    const fs::path model = long_run_model(folder.path);
    const std::string model_before = text_of(model);
    Server server(folder.path, model);
    RunStarted run(server);
    std::string seen;
    // Two advances seen while a run is going also mean polls were served during it. That is why
    // the started act is answered with 200 and "waiting".
    const json going = poll_while_running(server, 2, &seen);
    EXPECT_EQ(going.value("running", ""), "the routing simulation") << going;
    const Response started = run.reply();
    EXPECT_EQ(started.status, 200);
    EXPECT_TRUE(started.body.value("waiting", false))
        << "the act goes on: its page is answered" << started.body;
    EXPECT_NE(seen.find("progress start: Running the routing simulation (50)"), std::string::npos) << seen;

    // While the run goes, each other act, a second run included, is refused with 409 and the same
    // message.
    for (const json& act : {json{{"act", "menu"}, {"item", "Probe"}},
                            json{{"act", "menu"}, {"item", "Run Simulation"}}, json{{"act", "save"}}}) {
        const Response refused = server.act(act, kDuringARun);
        EXPECT_EQ(refused.status, 409) << act;
        EXPECT_EQ(refused.body.value("error", ""),
                  "the routing simulation is running: wait for its end, or cancel it");
    }

    // After the stop, the end of the progress bar must be followed by the cancel message. Nothing
    // is written, and the model file is left byte for byte as it was.
    const Response cancelled = server.act({{"act", "stop"}}, kDuringARun);
    EXPECT_EQ(cancelled.status, 200) << cancelled.body;
    seen += poll_until_ended(server, going.value("event_count", 0));
    EXPECT_NE(seen.find("progress end\ninfo: the routing simulation was cancelled: nothing written\n"),
              std::string::npos)
        << seen;
    EXPECT_EQ(seen.find("info: wrote"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("settled"), std::string::npos) << "no summary of a run that did not end" << seen;
    EXPECT_FALSE(fs::exists(folder.path / "long.atv.xml"));
    EXPECT_EQ(text_of(model), model_before);

    // The session goes on: no run goes, acts are carried out again.
    EXPECT_EQ(server.act({{"act", "stop"}}).body.value("error", ""), "no run is going");
    ASSERT_EQ(server.act({{"act", "menu"}, {"item", "Probe"}}).status, 200);
    EXPECT_EQ(server.get("/api/state").body["windows"].size(), 1u);
    EXPECT_EQ(server.stop(SIGTERM), 0);
}

// A run that takes the process beyond the memory bound ends, the session
// going on; a bound that is no number of megabytes starts no run.
TEST(ServeRun, TheMemoryBoundEndsTheRunAndTheSessionGoesOn) {
    // A 1 MB bound is exceeded once the run starts, while "0" and "lots" stop the run before it
    // starts. For "lots", then is empty, so its search always finds a match where the message
    // starts.
    const struct {
        const char* bound;
        const char* message;
        const char* then;
    } cases[] = {
        {"1", "warning: the routing simulation was stopped: the process holds ",
         " MB of memory, beyond the bound of 1 MB (XEQHOST_RUN_MEMORY_MB): nothing written"},
        {"0", "warning: the routing simulation did not start: XEQHOST_RUN_MEMORY_MB is \"0\", not a whole ",
         "number of megabytes above 0: nothing written"},
        {"lots", "warning: the routing simulation did not start: XEQHOST_RUN_MEMORY_MB is \"lots\"", ""},
    };
    for (const auto& c : cases) {
        Folder folder;
        // Four routers with two static levels keep each case short; every case has its own folder
        // and server.
        const fs::path model = long_run_model(folder.path, 4, 2);
        Server server(folder.path, model, {std::string("XEQHOST_RUN_MEMORY_MB=") + c.bound});
        const Response ended = server.act({{"act", "menu"}, {"item", "Run Simulation"}});
        EXPECT_EQ(ended.status, 200) << c.bound;
        const std::string seen = events(server.get("/api/state"));
        const size_t message = seen.find(c.message);
        EXPECT_NE(message, std::string::npos) << c.bound << "\n" << seen;
        EXPECT_NE(seen.find(c.then, message), std::string::npos) << c.bound << "\n" << seen;
        EXPECT_EQ(seen.find("info: wrote"), std::string::npos) << seen;
        EXPECT_FALSE(fs::exists(folder.path / "long.atv.xml")) << c.bound;
        EXPECT_EQ(server.act({{"act", "menu"}, {"item", "Probe"}}).status, 200) << c.bound;
        EXPECT_EQ(server.stop(SIGTERM), 0) << c.bound;
    }
}

// ---- stopping -----------------------------------------------------------------

TEST(ServeStop, SigtermAndSigintEndTheServerEvenWhileAPromptWaits) {
    // For each of the two signals, btn_ask leaves a prompt blocking the act and a connection stays
    // open that sends nothing. The server must still exit with 0.
    for (const int sig : {SIGTERM, SIGINT}) {
        Folder folder;
        Server server(folder.path, model_in(folder.path));
        ASSERT_EQ(server.act({{"act", "menu"}, {"item", "Probe"}}).status, 200);
        const std::string id = server.get("/api/state").body["windows"][0]["id"];
        const Response asked = server.act({{"act", "press"}, {"dialog", id}, {"control", "btn_ask"}});
        EXPECT_TRUE(asked.body.value("waiting", false)) << asked.body;
        Connection held(server.port()); // a connection that sends nothing
        EXPECT_EQ(server.stop(sig), 0) << strsignal(sig);
    }
}

TEST(ServeStop, SigtermEndsTheServerWhileARunGoesWritingNothing) {
    Folder folder;
    Server server(folder.path, long_run_model(folder.path));
    RunStarted run(server);
    std::string seen;
    poll_while_running(server, 1, &seen);
    // A SIGTERM during the run must end the server with 0 and leave no output file.
    EXPECT_EQ(server.stop(SIGTERM), 0);
    EXPECT_FALSE(fs::exists(folder.path / "long.atv.xml"));
}

// ---- what the page is sent, and from where it is taken ---------------------------

TEST(ServeHeaders, ThePageRunsOnlyItsOwnFilesUnframedAndSendsNoReferrer) {
    Folder folder;
    Server server(folder.path, model_in(folder.path));
    const Response page = server.get("/");
    ASSERT_EQ(page.status, 200);
    for (const char* header : {"Content-Security-Policy: default-src 'self';", "frame-ancestors 'none'",
                               "Referrer-Policy: no-referrer", "X-Frame-Options: DENY"})
        EXPECT_NE(page.head.find(header), std::string::npos) << header << "\n" << page.head;
}

// Browsers accept brotli, which the library applies at its slowest
// setting: minutes for the state of a large model, the page waiting.
TEST(ServeHeaders, RepliesGoOutUncompressedWhateverThePageAccepts) {
    Folder folder;
    Server server(folder.path, model_in(folder.path));
    // Each reply is checked for having no Content-Encoding header, although the request accepts
    // brotli and gzip.
    for (const char* target : {"/api/state", "/app.js", "/"}) {
        const Response reply = server.get(target, "Accept-Encoding: gzip, deflate, br\r\n");
        EXPECT_EQ(reply.status, 200) << target;
        EXPECT_EQ(reply.head.find("Content-Encoding"), std::string::npos) << target << "\n" << reply.head;
    }
}

TEST(ServeHeaders, HostAndOriginMustNameTheAddressServed) {
    Folder folder;
    Server server(folder.path, model_in(folder.path));
    const std::string port = std::to_string(server.port());
    // Host must name the loopback address or localhost with the served port, and an Origin, if
    // present, must name the same. Another name, another port, a missing Host, a foreign Origin or
    // an Origin of "null" is refused with 403.
    const struct {
        std::string headers;
        int status;
    } cases[] = {
        {"Host: 127.0.0.1:" + port + "\r\n", 200},
        {"Host: localhost:" + port + "\r\n", 200},
        {"Host: 127.0.0.1:" + port + "\r\nOrigin: http://127.0.0.1:" + port + "\r\n", 200},
        {"Host: rebound.example:" + port + "\r\n", 403},
        {"Host: 127.0.0.1:1\r\n", 403},
        {"", 403},
        {"Host: 127.0.0.1:" + port + "\r\nOrigin: http://rebound.example:" + port + "\r\n", 403},
        {"Host: 127.0.0.1:" + port + "\r\nOrigin: null\r\n", 403},
    };
    for (const auto& c : cases) {
        const Response r =
            server.request("GET /api/state?token=" + server.token() + " HTTP/1.1\r\n" + c.headers + "\r\n");
        EXPECT_EQ(r.status, c.status) << c.headers;
    }
}

} // namespace
