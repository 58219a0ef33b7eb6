// pingcaster-play: plays a recorded raw file into the main program's
// simulation input without a window, with the data-sending tool's own engine.
// For demonstrations and scripted runs on a machine without a sonar.
//
//   pingcaster-play FILE.ndf [--interval MS] [--loop]
//
// It switches the main program to its simulation input, connects (retrying
// until the main program's simulation server answers), plays the file (again
// and again with --loop) and on SIGINT/SIGTERM, at the end of the file or when
// the main program goes away switches it back to its device input.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "sender/engine/PingcasterEngine.h"

namespace {

std::atomic<bool> g_stop{false};

void OnSignal(int) { g_stop = true; }

void SleepMs(int ms)
{
    for (int i = 0; i < ms / 50 && !g_stop; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

int Usage()
{
    std::fprintf(stderr, "usage: pingcaster-play FILE.ndf [--interval MS] [--loop]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string path;
    int intervalMs = 10;
    bool loop = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--loop") == 0)
            loop = true;
        else if (std::strcmp(argv[i], "--interval") == 0 && i + 1 < argc)
            intervalMs = std::atoi(argv[++i]);
        else if (argv[i][0] != '-' && path.empty())
            path = argv[i];
        else
            return Usage();
    }
    if (path.empty())
        return Usage();
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    bool fileError = false;
    pingcaster::EngineCallbacks callbacks;
    callbacks.message = [&](const std::string& text) {
        std::fprintf(stderr, "pingcaster-play: %s\n", text.c_str());
        fileError = fileError || text == "Open File Err!" || text == "File Format Err!";
    };
    pingcaster::CPingcasterEngine engine(callbacks);
    engine.ApplyInterval(intervalMs);

    while (!g_stop && !engine.ConnectSimulation()) {
        std::fprintf(stderr, "pingcaster-play: the main program's simulation input does not answer yet; retrying\n");
        SleepMs(2000);
    }
    int status = 0;
    if (!g_stop) {
        engine.BrowseFile(path);
        if (fileError) {
            status = 1;
        } else {
            std::fprintf(stderr, "pingcaster-play: playing %s\n", path.c_str());
            do {
                engine.Start();
                while (!g_stop && engine.Sending() && engine.Links().SonarAndAuxUp())
                    SleepMs(100);
                if (!engine.Links().SonarAndAuxUp()) {
                    std::fprintf(stderr, "pingcaster-play: the main program closed the connection\n");
                    break;
                }
            } while (loop && !g_stop);
        }
    }
    engine.ResetSimulation();
    engine.Close();
    std::fprintf(stderr, "pingcaster-play: done\n");
    return status;
}
