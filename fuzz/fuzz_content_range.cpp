// Reads an arbitrary header value as "Content-Range" and "Content-Length". What is read
// must be consistent: a range never ends before it starts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "HttpHeaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Tarvel::UpdateManager;
    const std::string value(reinterpret_cast<const char*>(data), size);
    uint64_t total = 0;
    ParseContentRangeTotal(value, total);
    uint64_t first = 0;
    uint64_t last = 0;
    if (ParseContentRange(value, first, last) && last < first)
        std::abort();
    int64_t length = 0;
    if (ParseContentLength(value, length) && length < 0)
        std::abort();
    return 0;
}
