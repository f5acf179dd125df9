// Reads an arbitrary header value as "Content-Disposition", and as a URL to be logged. An
// extension always starts with its "."; a logged URL never keeps a query.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "HttpHeaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Tarvel::UpdateManager;
    const std::string value(reinterpret_cast<const char*>(data), size);
    const std::string extension = ExtensionFromContentDisposition(value);
    if (!extension.empty() && extension[0] != '.')
        std::abort();
    if (UrlForLog(value).find('?') != std::string::npos)
        std::abort();
    return 0;
}
