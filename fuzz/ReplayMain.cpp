// Replays every file of the given folders (or the given files) through the fuzz target.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Supplies the main that libFuzzer would otherwise bring, running saved inputs one after another
// in a single process, so whatever the linked target keeps in statics carries over between them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
void RunFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator stop this from parsing as a function
    // declaration.
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An empty file arrives as size 0, possibly with a null pointer.
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}
} // namespace

int main(int argc, char** argv)
{
    size_t count = 0;
    for (int i = 1; i < argc; ++i)
    {
        const std::filesystem::path path(argv[i]);
        if (std::filesystem::is_directory(path))
        {
            // Visiting order is unspecified, and symlinked folders are not entered.
            for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
            {
                if (entry.is_regular_file())
                {
                    RunFile(entry.path());
                    ++count;
                }
            }
        }
        else if (std::filesystem::exists(path))
        {
            RunFile(path);
            ++count;
        }
    }
    // Reached only if no input crashed; paths that don't exist are not counted.
    std::printf("replayed %zu input(s)\n", count);
    return 0;
}
