// `xeqhost serve`: the host's face in a web browser. One page shows the
// model's picture, the host menu and every window of the user-interface
// model, and forwards what the user does there as acts on that model.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "session.hpp"

namespace xeqhost {

struct ServeOptions {
    Session::Options session;
    std::string address = "127.0.0.1"; // where the server listens
    int port = 0;                      // 0: any free port
};

// The page's acts carried out on a session as the server carries them
// out, without a network or a queue: for the acts' fuzz target. No
// handler may wait for the user (a prompt's wait needs the server's loop).
class PageActs {
public:
    explicit PageActs(Session& session);
    ~PageActs();
    PageActs(const PageActs&) = delete;
    PageActs& operator=(const PageActs&) = delete;

    // The reply's HTTP status and JSON body for one act body as posted.
    std::pair<int, std::string> act(const std::string& body);

private:
    class Taker;
    std::unique_ptr<Taker> taker_;
};

// Serves until SIGINT or SIGTERM; the address to open (with the session's
// token) is printed on standard output once the server listens. Returns
// the exit status.
int serve(const ServeOptions& options);

} // namespace xeqhost
