// The real brask in a temporary game directory, run the way a player runs it, with what a test
// needs to judge how it ended: its exit status, its CPU time and its peak memory.
//
//   CastleRun game(dir, {"DISPLAY=:5", "SDL_AUDIODRIVER=dummy"});
//   ... keys through the X server ...
//   const CastleEnd end = game.waitForEnd(5s);   // status, CPU seconds, peak resident kilobytes
//
// Standard output and error go to files in the game directory (a pipe nobody reads could block
// the game), and the child dies with the test process. One CastleRun is used from one thread.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace brask::testing {

struct CastleEnd {
    bool ended = false;           // false: still running when the wait gave up (it is then killed)
    int exitStatus = -1;          // when it exited
    int signal = 0;               // when a signal ended it
    double cpuSeconds = 0;        // user + system, the whole run
    long peakKilobytes = 0;       // peak resident set of the game's own image (VmHWM); 0 if unseen
    std::chrono::milliseconds took{0};  // from the start of waitForEnd
};

class CastleRun {
public:
    // Runs `program` (the copy of brask inside the game directory) with `environment` entries
    // "NAME=value" added to the test's own environment.
    CastleRun(const std::filesystem::path& program, const std::vector<std::string>& environment)
        : outputPath_(program.parent_path() / "stdout.txt"), errorPath_(program.parent_path() / "stderr.txt") {
        std::vector<std::string> text = {program.string()};
        std::vector<std::string> env;
        for (char** entry = environ; *entry != nullptr; ++entry) env.emplace_back(*entry);
        env.insert(env.end(), environment.begin(), environment.end());
        std::vector<char*> argv = {text[0].data(), nullptr};
        std::vector<char*> envp;
        for (std::string& entry : env) envp.push_back(entry.data());
        envp.push_back(nullptr);
        const int out = ::open(outputPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int err = ::open(errorPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        // Closed by the exec: until then /proc shows the forked copy of the test process, whose
        // size (large under ASan) is not the game's.
        int execed[2];
        if (out < 0 || err < 0 || in < 0 || ::pipe2(execed, O_CLOEXEC) != 0) {
            throw std::runtime_error("cannot open the game's output files");
        }
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        ::close(out);
        ::close(err);
        ::close(in);
        ::close(execed[1]);
        char none;
        while (pid_ > 0 && ::read(execed[0], &none, 1) < 0 && errno == EINTR) {
        }
        ::close(execed[0]);
        if (pid_ < 0) throw std::runtime_error("fork failed");
    }

    ~CastleRun() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    CastleRun(const CastleRun&) = delete;
    CastleRun& operator=(const CastleRun&) = delete;

    pid_t pid() const { return pid_; }
    void signal(int signalNumber) const { ::kill(pid_, signalNumber); }

    // CPU seconds (user + system) used so far, from /proc; -1 once it has ended.
    double cpuSecondsSoFar() const {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const std::size_t close = text.rfind(')');
        if (close == std::string::npos) return -1;
        // Fields after the command: state is field 3, utime 14, stime 15.
        std::size_t pos = close + 2;
        unsigned long long ticks[2] = {0, 0};
        for (int field = 3; field <= 15; ++field) {
            const std::size_t next = text.find(' ', pos);
            if (field >= 14) ticks[field - 14] = std::stoull(text.substr(pos, next - pos));
            pos = next + 1;
        }
        return static_cast<double>(ticks[0] + ticks[1]) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }

    // Waits up to `timeout` for the end; kills the game if it is still running then.
    CastleEnd waitForEnd(std::chrono::milliseconds timeout) {
        CastleEnd end;
        const auto started = std::chrono::steady_clock::now();
        int status = 0;
        rusage usage{};
        for (;;) {
            samplePeak();
            const pid_t done = ::wait4(pid_, &status, WNOHANG, &usage);
            if (done == pid_) break;
            if (std::chrono::steady_clock::now() - started > timeout) {
                ::kill(pid_, SIGKILL);
                ::wait4(pid_, &status, 0, &usage);
                pid_ = -1;
                end.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
                fill(end, usage);
                return end;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid_ = -1;
        end.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        end.ended = true;
        if (WIFEXITED(status)) end.exitStatus = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
        fill(end, usage);
        return end;
    }

    std::string output() const { return readAll(outputPath_); }
    std::string errorOutput() const { return readAll(errorPath_); }

private:
    // The kernel's ru_maxrss for a child also counts the test process's own size when it forked
    // (large under ASan's quarantine), so the game's peak is read from its own image while it runs.
    void samplePeak() {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("VmHWM:", 0) == 0) peakSeen_ = std::max(peakSeen_, std::stol(line.substr(6)));
        }
    }

    void fill(CastleEnd& end, const rusage& usage) const {
        end.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        end.peakKilobytes = peakSeen_;  // 0 when it ended before the first look
    }

    static std::string readAll(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    pid_t pid_ = -1;
    long peakSeen_ = 0;
    std::filesystem::path outputPath_;
    std::filesystem::path errorPath_;
};

}  // namespace brask::testing
