// A long run of the host's own (the routing simulation) in a user's
// session: it runs on the UI thread, where the model may be read, and
// between its steps lets the face serve the user, so that the page is
// answered while it goes and the user can cancel it. A run also ends, the
// session going on, once the process holds more memory than a bound.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace xeqhost {

// Thrown out of a run's step to end it; what() says why, as the user is
// told. cancelled: the user asked for it (not a fault).
class RunStopped : public std::runtime_error {
public:
    RunStopped(const std::string& text, bool cancelled) : std::runtime_error(text), cancelled_(cancelled) {}
    bool cancelled() const { return cancelled_; }

private:
    bool cancelled_;
};

class RunControl {
public:
    // What the face does between a run's steps: carries out the requests of
    // its user that wait, waiting for none; false when the face is closing.
    using ServeWaiting = std::function<bool()>;

    // A face that serves its user while a run goes sets this for as long as
    // it serves (none: the user waits for the run's end, as at a terminal).
    void set_serve_waiting(ServeWaiting serve) { serve_waiting_ = std::move(serve); }

    // A run, from its start to the end of its scope.
    class Run {
    public:
        ~Run() { control_.running_.reset(); }
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;

        // Between two steps of the run: the face serves its user; then the
        // run ends (RunStopped) when the user cancelled it, the face is
        // closing, or the process holds more resident memory than the
        // bound: XEQHOST_RUN_MEMORY_MB megabytes, else half the machine's
        // physical memory.
        void step();

    private:
        friend class RunControl;
        explicit Run(RunControl& control) : control_(control) {}
        RunControl& control_;
    };
    // what: the run's name as messages give it ("the routing simulation").
    // Throws RunStopped when XEQHOST_RUN_MEMORY_MB is set to no whole
    // number of megabytes above 0.
    [[nodiscard]] Run begin(const std::string& what);

    // The name of the run that goes, if one does.
    std::optional<std::string> running() const;

    // The user's cancel: the run ends at its next step. False when no run goes.
    bool cancel();

private:
    struct Going {
        std::string what;
        std::uint64_t memory_bound = 0;
        bool cancelled = false;
    };

    ServeWaiting serve_waiting_;
    std::optional<Going> running_;
};

} // namespace xeqhost
