// Reads arbitrary bytes as a "log.conf" file.
#include "CLog.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/fuzz_log_conf_" +
               std::to_string(::getpid()) + ".conf";
    }();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // The reader prints what it finds on standard output; keep the run quiet.
    std::streambuf* previous = std::cout.rdbuf(nullptr);
    CLog::Settings settings = CLog::ReadConfiguration(path);
    std::cout.rdbuf(previous);
    std::cout.clear();
    (void)settings;
    std::remove(path.c_str());
    return 0;
}
