#include "render/VideoEncoder.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>

#include "picture/ReplacingFile.h"
#include "render/CommandLine.h"
#include "render/ProgressLine.h"
#include "render/ZoomPlan.h"

namespace quarvel {

namespace {

constexpr int kWritten = 0;
constexpr int kNotWritten = 1;
constexpr int kBadArgument = 2;

// The first executable `name` on PATH (a shell's default without one), or
// nothing.
std::optional<std::string> FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    return FindOnPath(name,
                      path != nullptr && *path != '\0' ? path : "/usr/local/bin:/usr/bin:/bin");
}

// How many frames the folder's table lists, or the message saying why it
// holds no zoom's frames, or which one is missing.
struct FrameCount {
    int frames = 0;
    std::string problem;
};

FrameCount CountFrames(const std::string& folder) {
    const std::string table = folder + kFramesTable;
    std::ifstream in(table);
    if (!in) {
        return {0, "\"" + table +
                       "\" cannot be read: the folder holds no zoom's frames "
                       "(--render-zoom writes them)"};
    }
    int frames = 0;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(std::to_string(frames) + "\t", 0) != 0) {
            return {0, "\"" + table + "\" is not a table of frames (line " +
                           std::to_string(frames + 1) + ")"};
        }
        ++frames;
    }
    if (frames == 0) {
        return {0, "\"" + table + "\" lists no frames"};
    }
    for (int k = 0; k < frames; ++k) {
        struct stat st {};
        const std::string path = folder + FrameName(k);
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            return {0, "frame " + std::to_string(k) + " of " + std::to_string(frames) + ", \"" +
                           path + "\", is not there yet (--render-zoom renders what is missing)"};
        }
    }
    return {frames, {}};
}

// Runs ffmpeg with `arguments`, reading its progress lines; its own
// messages go to our stderr. The exit status, or -1 when it could not be
// started (errno set).
int RunFfmpeg(const std::string& program, const std::vector<std::string>& arguments, int frames,
              ProgressLine& progress) {
    std::vector<std::string> all = {program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return -1;
    }
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        const int error = errno;
        close(fds[0]);
        close(fds[1]);
        errno = error;
        return -1;
    }
    if (child == 0) {
        // Ended with us: no encoder left writing a file nobody will rename.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(127);
        }
        dup2(fds[1], STDOUT_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line.rfind("frame=", 0) == 0) {
                const int done = std::atoi(line.c_str() + 6);
                progress.Show(
                    static_cast<double>(done) / frames,
                    "encoding frame " + std::to_string(done) + " of " + std::to_string(frames));
            }
        }
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace

std::vector<std::string> VideoArguments(const std::string& folder, int frames,
                                        const std::string& fps, const std::string& out) {
    return {"-nostdin",
            "-hide_banner",
            "-loglevel",
            "error",
            "-nostats",
            "-progress",
            "pipe:1",
            "-framerate",
            fps,
            "-start_number",
            "0",
            "-i",
            folder + "frame-%05d.png",
            "-frames:v",
            std::to_string(frames),
            "-vf",
            "pad=ceil(iw/2)*2:ceil(ih/2)*2",
            "-c:v",
            "libx264",
            "-pix_fmt",
            "yuv420p",
            "-r",
            fps,
            "-fps_mode",
            "cfr",
            "-movflags",
            "+faststart",
            "-f",
            "mp4",
            "-y",
            out};
}

int EncodeVideo(const VideoRequest& request, std::ostream& errors) {
    const std::string folder = request.folder.back() == '/' ? request.folder : request.folder + "/";
    const FrameCount count = CountFrames(folder);
    if (count.frames == 0) {
        errors << "quarvel: --encode-video: " << count.problem << '\n';
        return kBadArgument;
    }
    const std::optional<std::string> ffmpeg = FindProgram("ffmpeg");
    if (!ffmpeg) {
        errors << "quarvel: --encode-video needs ffmpeg, which is not on the PATH (Debian "
                  "package ffmpeg)\n";
        return kNotWritten;
    }
    const auto failed = [&](const std::string& cause) {
        errors << "quarvel: the video could not be saved to \"" << request.out << "\": " << cause
               << ".\n";
        return kNotWritten;
    };
    ReplacingFile file;
    if (!file.Open(request.out)) {
        return failed(file.Failure());
    }
    ProgressLine progress(stderr);
    const int status =
        RunFfmpeg(*ffmpeg, VideoArguments(folder, count.frames, request.fps, file.TemporaryPath()),
                  count.frames, progress);
    progress.Finish();
    if (status < 0) {
        return failed("ffmpeg could not be started: " + DescribeFileError(errno));
    }
    if (status != 0) {
        return failed("ffmpeg failed (exit status " + std::to_string(status) + ")");
    }
    if (!file.Commit()) {
        return failed(file.Failure());
    }
    return kWritten;
}

}  // namespace quarvel
