// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The buffer behind convoria-cli's standard output. It writes through to a C stream and keeps
// the system's reason of the first write that failed, so that the program can end with that
// reason instead of reporting success for output that never arrived (a full disk, a closed
// pipe, a file size limit).
#include <cerrno>
#include <cstdio>
#include <streambuf>

namespace cli {

class CheckedOutput : public std::streambuf {
public:
    // file should be unbuffered: this buffer gathers the bytes and sees each write's result.
    explicit CheckedOutput(std::FILE* file) : file_(file) { setp(buffer_, buffer_ + sizeof buffer_); }
    CheckedOutput(const CheckedOutput&) = delete;
    CheckedOutput& operator=(const CheckedOutput&) = delete;

    bool failed() const { return error_ != 0; }
    int errorNumber() const { return error_; }

protected:
    int_type overflow(int_type c) override
    {
        if (!drain())
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override
    {
        if (!drain())
            return -1;
        errno = 0;
        if (std::fflush(file_) != 0) {
            error_ = errno ? errno : EIO;
            return -1;
        }
        return 0;
    }

private:
    bool drain()
    {
        const std::size_t size = static_cast<std::size_t>(pptr() - pbase());
        setp(buffer_, buffer_ + sizeof buffer_);
        if (error_)
            return false;
        errno = 0;
        if (size && std::fwrite(buffer_, 1, size, file_) != size) {
            error_ = errno ? errno : EIO;
            return false;
        }
        return true;
    }

    std::FILE* file_;
    int error_ = 0;
    char buffer_[1 << 16];
};

} // namespace cli
