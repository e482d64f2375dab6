// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A FIFO that tells whether anyone opened it for reading. A reader that opens a FIFO waits
// for a writer; the watch plays that writer the moment a reader appears (and goes away at
// once, so the reader sees the end of the data), which both records the open and keeps a
// faulty reader from hanging the test.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <cerrno>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fifowatch {

// Windows has no FIFOs in its file system: there, made() is false and a test skips what needs one.
constexpr const char* noFifoReason = "needs a FIFO or a device file (/dev/zero); Windows has neither in its file system";

class FifoWatch {
public:
    explicit FifoWatch(std::string path) : path_(std::move(path))
    {
#ifndef _WIN32
        ::unlink(path_.c_str());
        made_ = ::mkfifo(path_.c_str(), 0666) == 0;
        if (made_)
            thread_ = std::thread([this] { watch(); });
#endif
    }
    ~FifoWatch()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
#ifndef _WIN32
        if (made_)
            ::unlink(path_.c_str());
#endif
    }
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;

    bool made() const { return made_; }
    const std::string& path() const { return path_; }
    // True once any reader has had the FIFO open.
    bool openedForReading() const { return opened_; }

private:
    void watch()
    {
#ifndef _WIN32
        while (!stop_) {
            // Opening the write end without waiting succeeds only while a reader has it open.
            const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                opened_ = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
#endif
    }

    std::string path_;
    bool made_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<bool> opened_{false};
    std::thread thread_;
};

} // namespace fifowatch
