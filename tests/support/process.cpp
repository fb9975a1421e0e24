/*
 * Starts a program as a child process for tests and collects what it writes and how it ends.
 * Standard input is /dev/null, standard error goes to a given descriptor, and standard output goes
 * to a pipe, a given descriptor, a file, or nowhere. ChildArgs turns an Invocation into the argv
 * and envp arrays. start_child then uses posix_spawn, or fork and execve when an address-space
 * limit must be set. run_process drains both pipes until they close or the deadline passes, then
 * reaps the child with wait4. spawn_process and wait_process split the start from the wait for
 * callers that read the output themselves.
 */
#include "support/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <string_view>
#include <system_error>

// This process's environment, which child_environment copies before applying the changes.
extern char** environ;

namespace zelk_test {
namespace {

[[noreturn]] void throw_errno(int err, const char* what) {
    throw std::system_error(err, std::generic_category(), what);
}

// Closes on scope exit; the parent keeps only its read ends.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    void reset() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

struct Pipe {
    Fd read, write;
    Pipe() {
        std::array<int, 2> fds{};
        // With O_CLOEXEC, no exec'd child inherits these descriptors as they are. A child keeps
        // only the copies that dup2 places on 0, 1 and 2, because dup2 clears the flag on the
        // copy.
        if (::pipe2(fds.data(), O_CLOEXEC) != 0) throw_errno(errno, "pipe2");
        read.fd = fds[0];
        write.fd = fds[1];
    }
};

// Copies this process's environment, then applies each change in order. A change first removes
// every entry for exactly that name, so a change to HOME leaves "HOMEDIR=..." alone and removes
// duplicate HOME entries. If the change has a value, it then appends "name=value". Example:
// {"HOME","/x"} turns "HOME=/root" into "HOME=/x", placed at the end.
std::vector<std::string> child_environment(const std::vector<EnvChange>& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    for (const EnvChange& c : changes) {
        std::erase_if(env, [&](const std::string& entry) {
            return entry.size() > c.name.size() && entry.compare(0, c.name.size(), c.name) == 0 &&
                   entry[c.name.size()] == '=';
        });
        if (c.value) env.push_back(c.name + "=" + *c.value);
    }
    return env;
}

// The pointers point into the strings' own buffers and end with a null, as exec requires. Build
// them only after `strings` has stopped changing, and use them only while it lives.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Where the child's standard output comes from: a descriptor to take as it
// is, a file to open, or nothing (closed).
struct StdoutSource {
    int fd = -1;
    const char* path = nullptr;
};

// The file actions run in the child in the order they are added: stdin first, then stdout, then
// stderr. A descriptor in `out` takes precedence over a path, and with neither, stdout is closed.
pid_t spawn_child(const char* program, char** argv, char** envp, const StdoutSource& out, int err_fd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (out.fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, out.fd, STDOUT_FILENO);
    else if (out.path)
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.path, O_WRONLY, 0);
    else
        posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err_fd, STDERR_FILENO);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    // An ignored signal stays ignored across exec. Resetting SIGPIPE to default lets a write to a
    // broken pipe kill the child, whatever this process does with the signal.
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    int spawned = ::posix_spawn(&pid, program, &actions, &attr, argv, envp);
    // posix_spawn returns its error number instead of setting errno. Both objects are destroyed
    // before that number is checked, so a failure leaks neither.
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (spawned != 0) throw_errno(spawned, "posix_spawn");
    return pid;
}

// posix_spawn cannot set a resource limit, so a limited child is forked and
// sets its own before the exec. Between the two it makes only
// async-signal-safe calls, as a fork of a threaded process must.
pid_t fork_limited_child(const char* program, char** argv, char** envp, const StdoutSource& out, int err_fd,
                         std::uint64_t address_space) {
    // Soft and hard limits are equal, so the child cannot raise its own limit. The value is built
    // before the fork, so the child does no work beyond the system calls below.
    const rlimit limit{address_space, address_space};
    pid_t pid = ::fork();
    if (pid < 0) throw_errno(errno, "fork");
    if (pid > 0) return pid;
    int in = ::open("/dev/null", O_RDONLY);
    // Any setup failure exits with 127, the same code as a failed exec, so the caller sees both as
    // exit status 127.
    if (in < 0 || ::dup2(in, STDIN_FILENO) < 0) ::_exit(127);
    if (out.fd >= 0) {
        if (::dup2(out.fd, STDOUT_FILENO) < 0) ::_exit(127);
    } else if (out.path) {
        // There is no O_CREAT, so the file must already exist, as /dev/full does.
        int file = ::open(out.path, O_WRONLY);
        if (file < 0 || ::dup2(file, STDOUT_FILENO) < 0) ::_exit(127);
    } else {
        ::close(STDOUT_FILENO);
    }
    if (::dup2(err_fd, STDERR_FILENO) < 0) ::_exit(127);
    // Same SIGPIPE reset as POSIX_SPAWN_SETSIGDEF on the spawn path.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &dfl, nullptr);
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(127);
    ::execve(program, argv, envp);
    ::_exit(127);
}

// The argument and environment strings of a child, and the pointer arrays
// that exec takes, which point into them.
struct ChildArgs {
    std::vector<std::string> argv_strings, env_strings;
    std::vector<char*> argv, envp;
    explicit ChildArgs(const Invocation& inv) {
        // argv[0] defaults to the program path as given.
        argv_strings.push_back(inv.argv0.value_or(inv.program.string()));
        argv_strings.insert(argv_strings.end(), inv.args.begin(), inv.args.end());
        argv = pointers(argv_strings);
        env_strings = child_environment(inv.env);
        envp = pointers(env_strings);
    }
};

pid_t start_child(const Invocation& inv, const StdoutSource& out, int err_fd) {
    ChildArgs args(inv);
    return inv.address_space_limit ? fork_limited_child(inv.program.c_str(), args.argv.data(), args.envp.data(), out,
                                                        err_fd, *inv.address_space_limit)
                                   : spawn_child(inv.program.c_str(), args.argv.data(), args.envp.data(), out, err_fd);
}

// A signal maps to 128 plus its number: SIGKILL (9) gives 137. A normal exit gives its code, so
// exit(3) gives 3.
int status_of(int wstatus) { return WIFSIGNALED(wstatus) ? 128 + WTERMSIG(wstatus) : WEXITSTATUS(wstatus); }

}  // namespace

pid_t spawn_process(const Invocation& inv, int out_fd, int err_fd) {
    return start_child(inv, StdoutSource{.fd = out_fd}, err_fd);
}

// Polls waitpid every 5 ms without blocking. A result of 0 means the child is still running.
std::optional<int> wait_process(pid_t pid, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int wstatus = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &wstatus, WNOHANG);
        if (done == pid) return status_of(wstatus);
        if (done < 0 && errno != EINTR) throw_errno(errno, "waitpid");
        // Past the deadline, the child is killed and then reaped with a blocking wait, retried on
        // EINTR, so no zombie is left behind.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
            }
            return std::nullopt;
        }
        ::usleep(5000);
    }
}

ProcessResult run_process(const Invocation& inv) {
    Pipe out, err;
    // A pipe whose reader is gone before the child starts.
    std::optional<Pipe> broken;
    StdoutSource stdout_source;
    switch (inv.stdout_to) {
    case Stdout::Captured: stdout_source.fd = out.write.fd; break;
    case Stdout::Closed: break;
    case Stdout::Full: stdout_source.path = "/dev/full"; break;
    case Stdout::BrokenPipe:
        broken.emplace();
        broken->read.reset();
        stdout_source.fd = broken->write.fd;
        break;
    }

    const pid_t pid = start_child(inv, stdout_source, err.write.fd);
    // This process must close its own write ends, or the read ends would never see end of stream.
    // In the Closed and Full cases, `out.write` was never handed to the child, so `out.read` ends
    // at once and `result.out` stays empty.
    out.write.reset();
    err.write.reset();
    broken.reset();

    ProcessResult result;
    std::array<pollfd, 2> fds{pollfd{out.read.fd, POLLIN, 0}, pollfd{err.read.fd, POLLIN, 0}};
    std::array<std::string*, 2> sinks{&result.out, &result.err};
    const auto deadline = std::chrono::steady_clock::now() + inv.timeout;
    std::array<char, 4096> buffer{};
    // Both pipes are drained together, so a child that fills one of them
    // while we wait on the other cannot stall.
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        // The time left is recomputed each round and truncated to milliseconds, so less than 1 ms
        // left counts as a timeout.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            // Output read so far is kept. The wait4 below reaps the killed child.
            result.timed_out = true;
            ::kill(pid, SIGKILL);
            break;
        }
        int ready = ::poll(fds.data(), fds.size(), static_cast<int>(left.count()));
        // An interrupted poll is retried with a fresh time left.
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) throw_errno(errno, "poll");
        for (std::size_t i = 0; i < fds.size(); ++i) {
            // revents may be POLLHUP without data. The read then returns 0 and the stream is
            // marked ended. poll ignores negative descriptors.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t n = ::read(fds[i].fd, buffer.data(), buffer.size());
            if (n > 0) {
                sinks[i]->append(buffer.data(), static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                fds[i].fd = -1;  // end of stream; the Fd closes it
            }
        }
    }

    int wstatus = 0;
    rusage usage{};
    while (::wait4(pid, &wstatus, 0, &usage) < 0)
        if (errno != EINTR) throw_errno(errno, "wait4");
    // ru_maxrss is in KiB on Linux.
    result.peak_rss_kib = usage.ru_maxrss;
    result.status = status_of(wstatus);
    return result;
}

}  // namespace zelk_test
