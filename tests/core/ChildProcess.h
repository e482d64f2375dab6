// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs a piece of a test in a child process, so that it can drop root's privileges (permission
// checks do not apply to root) or take a resource limit without touching the test program.
// The child sends back one text; the parent checks it.
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace childprocess {

// The user and group "nobody": no rights beyond those every user has.
constexpr uid_t kUnprivilegedUser = 65534;
constexpr gid_t kUnprivilegedGroup = 65534;

inline bool runningAsRoot() { return ::geteuid() == 0; }

// The user a file should belong to so that the child may own it: nobody when the test runs as
// root (the child drops to nobody), else the test's own user.
inline uid_t childUser() { return runningAsRoot() ? kUnprivilegedUser : ::geteuid(); }
inline gid_t childGroup() { return runningAsRoot() ? kUnprivilegedGroup : ::getegid(); }

struct Options {
    bool unprivileged = false;  // as root: run the body as nobody
    long fileSizeLimit = -1;    // bytes a file written by the body may reach (RLIMIT_FSIZE)
};

// Runs body in a child process and returns the text it returned. A child that could not set
// itself up, or that died, gives a text that says so (and that no body returns).
inline std::string run(const std::function<std::string()>& body, Options options = {})
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "<no pipe>";
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return "<no fork>";
    }
    if (pid == 0) {
        ::close(fds[0]);
        std::string text;
        bool ready = true;
        if (options.unprivileged && runningAsRoot()) {
            ready = ::setgroups(0, nullptr) == 0 && ::setgid(kUnprivilegedGroup) == 0
                && ::setuid(kUnprivilegedUser) == 0;
            if (!ready)
                text = "<cannot drop privileges>";
        }
        if (ready && options.fileSizeLimit >= 0) {
            // A write past the limit then fails with EFBIG instead of ending the process.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
            ready = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
            if (!ready)
                text = "<cannot limit file sizes>";
        }
        if (ready) {
            try {
                text = body();
            } catch (const std::exception& e) {
                text = std::string("<exception: ") + e.what() + ">";
            } catch (...) {
                text = "<exception>";
            }
        }
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fds[1], text.data() + done, text.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "<child died: status " + std::to_string(status) + "> " + text;
    return text;
}

} // namespace childprocess
