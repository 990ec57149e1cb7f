// The memory a user pays for one quavix.play~: the peak resident size of
// maxrun playing a 3 s sawtooth (made by sox) through the object at speed 1,
// defaults otherwise, at windows of 1024, 4096 and 65536, beside the same
// signal through `rubberband --realtime` with its R2 and R3 engines, each a
// whole process. maxrun with a cuedex~ (an object with no signal work) is
// the host's own share. The table ends with ours over each of the peer's.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The peak resident size of the command in MB, or a negative figure when it fails.
double peakMegabytes(std::vector<std::string> const& command)
{
    pid_t const child = fork();
    if (child == 0) {
        std::vector<char*> argv;
        for (std::string const& word : command)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1.0;
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::vector<std::string> maxrun(fs::path const& sound, std::string const& message, std::string const& box)
{
    return {KVX_MAXRUN_PATH, "-b", "snd=" + sound.string(), "-m", message, "-d", "3000", box};
}

std::vector<std::string> rubberband(fs::path const& sound, fs::path const& out, char const* engine)
{
    return {"rubberband", "--realtime", engine, "-t", "1", sound.string(), out.string()};
}

} // namespace

int main()
{
    fs::path const dir = fs::temp_directory_path() / ("quavix-memory-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::path const sound = dir / "saw.wav";
    std::string const make =
        "sox -n -r 44100 -c 1 -e float -b 32 '" + sound.string() + "' synth 3 sawtooth 130 vol 0.4";
    if (std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "sox could not make the signal\n");
        return 1;
    }
    double const host = peakMegabytes({KVX_MAXRUN_PATH, "-d", "3000", "cuedex~"});
    double const r2 = peakMegabytes(rubberband(sound, dir / "r2.wav", "--fast"));
    double const r3 = peakMegabytes(rubberband(sound, dir / "r3.wav", "--fine"));
    struct Row {
        int window;
        double ours;
    };
    std::vector<Row> rows;
    for (int window : {1024, 4096, 65536})
        rows.push_back({window, peakMegabytes(maxrun(sound, "0 play", "quavix.play~ snd 1 " + std::to_string(window)))});
    fs::remove_all(dir);

    std::printf("%-44s %10s\n", "peak resident size, whole process", "MB");
    std::printf("%-44s %10.1f\n", "maxrun, cuedex~ alone (the host's share)", host);
    for (Row const& r : rows)
        std::printf("%-44s %10.1f\n", ("maxrun, quavix.play~ playing, window " + std::to_string(r.window)).c_str(),
                    r.ours);
    std::printf("%-44s %10.1f\n", "rubberband --realtime --fast (R2)", r2);
    std::printf("%-44s %10.1f\n", "rubberband --realtime --fine (R3)", r3);
    std::printf("\n%-44s %10s %10s %10s\n", "ratio", "over R2", "over R3", "goal MB");
    int const goals[] = {16, 40, 250};
    for (std::size_t i = 0; i < rows.size(); ++i)
        std::printf("%-44s %10.2f %10.2f %10d\n", ("ours, window " + std::to_string(rows[i].window)).c_str(),
                    rows[i].ours / r2, rows[i].ours / r3, goals[i]);
    bool const failed = host < 0 || r2 < 0 || r3 < 0 || rows[0].ours < 0 || rows[1].ours < 0 || rows[2].ours < 0;
    if (failed)
        std::fprintf(stderr, "a run failed (a negative figure above)\n");
    return failed ? 1 : 0;
}
