// Random rectangles through the tutorial overlay's geometry: the normalisation and the outline
// walk always end, and every outline stays within its bound.
#include "rest/tutorials/TutoFocusGeometry.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::TutoFocusGeometry;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<TutoRect> rects;
    for (size_t i = 0; i + 4 <= size && rects.size() < 16; i += 4)
        AddFocusRectangle(rects, {data[i], data[i + 1], data[i + 2] % 64, data[i + 3] % 64}, 256, 256);
    NormaliseRectangles(rects);
    for (const TutoRect& r : rects)
        if (r.w <= 0 || r.h <= 0)
            std::abort();
    for (const Outline& outline : BuildOutlinePath(rects))
        if (outline.empty() || outline.size() > 16 * rects.size() + 17)
            std::abort();
    return 0;
}
