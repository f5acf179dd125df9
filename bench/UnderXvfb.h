// Benchmarks that need an X server start themselves again under xvfb-run when there is none.
#pragma once

#include <cstdlib>
#include <vector>

#include <unistd.h>

// Without a $DISPLAY, replaces the program by the same command under xvfb-run (with GLX) when
// xvfb-run exists; otherwise returns and the benchmark reports what it can.
inline void RunUnderXvfbWithoutDisplay(int argc, char** argv)
{
    if (std::getenv("DISPLAY") != nullptr || std::getenv("QC_BENCH_UNDER_XVFB") != nullptr ||
        ::access("/usr/bin/xvfb-run", X_OK) != 0)
        return;
    ::setenv("QC_BENCH_UNDER_XVFB", "1", 1);
    std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                            const_cast<char*>("-screen 0 1600x1200x24 +extension GLX")};
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    ::execv("/usr/bin/xvfb-run", args.data());
}
