/*
 * Reads the rest of a stream into memory, picks a decoder by the leading signature bytes and turns
 * the result into a JUCE image. The three decoders share one route: a source over the memory block
 * feeds the C library, the rows land in a Pixels buffer, and ToImage converts that buffer. libpng
 * and libjpeg report errors by longjmp, so their decoding steps sit in separate functions that
 * hold the setjmp, while the callers own the buffers and library structures. A refused or failed
 * decode ends as the null image.
 */
#include "core/graphics/ImageDecoding.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

namespace Tarvel::JuceTarvelLib
{

namespace
{

// Decoded rows of 8-bit RGBA (PNG) or RGB (JPEG) pixels.
struct Pixels
{
    int width = 0;
    int height = 0;
    bool alpha = false;
    std::vector<uint8_t> bytes;
};

// The side limits are tested first, so the product stays below 2^62 and fits the signed cast. 4096
// by 4096 is exactly the 2^24 limit and passes; 4096 by 4097 is refused.
bool Acceptable(uint64_t width, uint64_t height)
{
    return width > 0 && height > 0 && width <= 0x7FFFFFFF && height <= 0x7FFFFFFF &&
           static_cast<int64_t>(width * height) <= MaxDecodedPixels;
}

// The buffer must hold height rows of width * channels bytes without padding. The image is created
// uncleared because the loops write each of its pixels. When pixels.alpha is false, a fourth
// channel is stepped over but has no effect.
juce::Image ToImage(const Pixels& pixels, int channels)
{
    juce::Image image(pixels.alpha ? juce::Image::ARGB : juce::Image::RGB, pixels.width, pixels.height, false);
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < pixels.height; ++y)
    {
        const uint8_t* source =
            pixels.bytes.data() + static_cast<size_t>(y) * static_cast<size_t>(pixels.width) * channels;
        for (int x = 0; x < pixels.width; ++x, source += channels)
        {
            const uint8_t alpha = channels == 4 ? source[3] : 0xFF;
            if (pixels.alpha)
            {
                auto* pixel = reinterpret_cast<juce::PixelARGB*>(data.getPixelPointer(x, y));
                pixel->setARGB(alpha, source[0], source[1], source[2]);
                // JUCE keeps ARGB pixels premultiplied, whereas the decoders deliver straight
                // alpha: red 200 at alpha 128 is stored as 100.
                pixel->premultiply();
            }
            else
            {
                auto* pixel = reinterpret_cast<juce::PixelRGB*>(data.getPixelPointer(x, y));
                pixel->setARGB(0xFF, source[0], source[1], source[2]);
            }
        }
    }
    return image;
}

// --- PNG ---

struct PngSource
{
    const uint8_t* data;
    size_t size;
    size_t position;
};

void ReadPngBytes(png_structp png, png_bytep out, png_size_t length)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // position never passes size, so the subtraction cannot wrap. png_error does not return, which
    // keeps the copy below from running on short data.
    if (length > source->size - source->position)
        png_error(png, "truncated");
    std::memcpy(out, source->data + source->position, length);
    source->position += length;
}

// Replaces libpng's default handler, which prints warnings to stderr; decoding continues after a
// warning.
void OnPngWarning(png_structp, png_const_charp) {}

// Returns through longjmp on any error: nothing here owns resources beyond the C structures,
// which the caller frees, and the pixel buffer, which lives in the caller's frame.
bool DecodePngInto(png_structp png, png_infop info, PngSource& source, Pixels& pixels, std::vector<png_bytep>& rows)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_set_read_fn(png, &source, ReadPngBytes);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
    if (!Acceptable(width, height))
        return false;
    // Must be noted before the transformations below, which give opaque images a fourth channel
    // too. A palette image counts as transparent through its tRNS chunk.
    pixels.alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;

    // The transformations have to be requested after png_read_info and before
    // png_read_update_info, which applies them to the row layout. Together they bring the PNG
    // colour types to four 8-bit channels, the layout that the stride of width * 4 relies on.
    png_set_strip_16(png);
    png_set_expand(png); // palettes, low bit depths and tRNS to 8-bit channels
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // Fills in opaque alpha only where the image has none; alpha from the file or from tRNS is
    // kept.
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    pixels.width = static_cast<int>(width);
    pixels.height = static_cast<int>(height);
    const size_t stride = static_cast<size_t>(width) * 4;
    pixels.bytes.resize(stride * height);
    // Row pointers are taken only after the buffer has its final size, since a later resize could
    // move the bytes and leave them dangling.
    rows.resize(height);
    for (size_t y = 0; y < height; ++y)
        rows[y] = pixels.bytes.data() + stride * y;
    png_read_image(png, rows.data());
    // Reads on to the end chunk, so a file cut off after its pixel data still fails.
    png_read_end(png, nullptr);
    return true;
}

juce::Image DecodePng(const uint8_t* data, size_t size)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, OnPngWarning);
    if (png == nullptr)
        return {};
    png_infop info = png_create_info_struct(png);
    PngSource source{data, size, 0};
    Pixels pixels;
    std::vector<png_bytep> rows;
    const bool decoded = info != nullptr && DecodePngInto(png, info, source, pixels, rows);
    png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    return decoded ? ToImage(pixels, 4) : juce::Image();
}

// --- JPEG ---

struct JpegErrors
{
    // Has to stay the first member: OnJpegError casts the library's pointer to the manager back to
    // the enclosing JpegErrors.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg expects this handler not to return, and its default one exits the process. The jump
// lands at the setjmp in DecodeJpegInto, which then returns false.
void OnJpegError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

void OnJpegMessage(j_common_ptr, int) {}
void OnJpegOutput(j_common_ptr) {}

bool DecodeJpegInto(jpeg_decompress_struct& jpeg, JpegErrors& errors, const uint8_t* data, size_t size, Pixels& pixels)
{
    if (setjmp(errors.jump) != 0)
        return false;
    jpeg_create_decompress(&jpeg);
    jpeg_mem_src(&jpeg, data, static_cast<unsigned long>(size));
    jpeg_read_header(&jpeg, TRUE);
    if (!Acceptable(jpeg.image_width, jpeg.image_height))
        return false;
    // Set after the header is read, which chooses a default, and before decompression starts,
    // which fixes the conversion. Greyscale is expanded to RGB; CMYK has no such conversion in
    // libjpeg and ends in OnJpegError.
    jpeg.out_color_space = JCS_RGB;
    jpeg_start_decompress(&jpeg);
    if (jpeg.output_components != 3)
        return false;
    pixels.width = static_cast<int>(jpeg.output_width);
    pixels.height = static_cast<int>(jpeg.output_height);
    const size_t stride = static_cast<size_t>(jpeg.output_width) * 3;
    pixels.bytes.resize(stride * jpeg.output_height);
    while (jpeg.output_scanline < jpeg.output_height)
    {
        // jpeg_read_scanlines advances output_scanline, so the target row is worked out again on
        // each turn.
        JSAMPROW row = pixels.bytes.data() + stride * jpeg.output_scanline;
        jpeg_read_scanlines(&jpeg, &row, 1);
    }
    jpeg_finish_decompress(&jpeg);
    return true;
}

juce::Image DecodeJpeg(const uint8_t* data, size_t size)
{
    jpeg_decompress_struct jpeg{};
    JpegErrors errors{};
    // The error manager must be in place before DecodeJpegInto creates the decompressor, because
    // creation itself can report an error.
    jpeg.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = OnJpegError;
    errors.manager.emit_message = OnJpegMessage;
    errors.manager.output_message = OnJpegOutput;
    Pixels pixels;
    const bool decoded = DecodeJpegInto(jpeg, errors, data, size, pixels);
    jpeg_destroy_decompress(&jpeg);
    return decoded ? ToImage(pixels, 3) : juce::Image();
}

// --- GIF: the first image of the file ---

struct GifSource
{
    const uint8_t* data;
    size_t size;
    size_t position;
};

int ReadGifBytes(GifFileType* gif, GifByteType* out, int length)
{
    auto* source = static_cast<GifSource*>(gif->UserData);
    // At the end of the data fewer bytes than asked for are copied, and giflib treats the short
    // count as a read error.
    const size_t count = std::min(static_cast<size_t>(std::max(length, 0)), source->size - source->position);
    std::memcpy(out, source->data + source->position, count);
    source->position += count;
    return static_cast<int>(count);
}

bool ReadGifFirstImage(GifFileType* gif, Pixels& pixels)
{
    int transparent = -1;
    for (;;)
    {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            return false;
        if (type == EXTENSION_RECORD_TYPE)
        {
            int code = 0;
            GifByteType* extension = nullptr;
            if (DGifGetExtension(gif, &code, &extension) == GIF_ERROR)
                return false;
            // Byte 0 is the block's length, bit 0 of byte 1 says that a transparent index is
            // present, and byte 4 holds it after two delay bytes. A length of at least 4 is needed
            // for byte 4 to exist.
            if (code == GRAPHICS_EXT_FUNC_CODE && extension != nullptr && extension[0] >= 4 && (extension[1] & 1) != 0)
                transparent = extension[4];
            // The remaining sub-blocks must be drained before the next record can be read; giflib
            // sets the pointer to null at the last one.
            while (extension != nullptr)
            {
                if (DGifGetExtensionNext(gif, &extension) == GIF_ERROR)
                    return false;
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            return false;
        break;
    }

    if (DGifGetImageDesc(gif) == GIF_ERROR)
        return false;
    const int width = gif->Image.Width;
    const int height = gif->Image.Height;
    // An image's own colour table takes precedence over the global one. Both belong to gif, so the
    // conversion to RGBA below has to finish before DecodeGif closes it.
    const ColorMapObject* colours = gif->Image.ColorMap != nullptr ? gif->Image.ColorMap : gif->SColorMap;
    if (width <= 0 || height <= 0 || !Acceptable(static_cast<uint64_t>(width), static_cast<uint64_t>(height)) ||
        colours == nullptr)
        return false;

    std::vector<GifPixelType> indices(static_cast<size_t>(width) * static_cast<size_t>(height));
    const auto readRow = [&](int y) {
        return DGifGetLine(gif, indices.data() + static_cast<size_t>(y) * static_cast<size_t>(width), width) !=
               GIF_ERROR;
    };
    if (gif->Image.Interlace)
    {
        // Interlaced rows arrive in four passes. For a height of 10 they are 0, 8, then 4, then 2,
        // 6, then 1, 3, 5, 7, 9.
        static constexpr int start[] = {0, 4, 2, 1};
        static constexpr int step[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = start[pass]; y < height; y += step[pass])
                if (!readRow(y))
                    return false;
    }
    else
    {
        for (int y = 0; y < height; ++y)
            if (!readRow(y))
                return false;
    }

    pixels.width = width;
    pixels.height = height;
    pixels.alpha = transparent >= 0;
    pixels.bytes.resize(indices.size() * 4);
    for (size_t i = 0; i < indices.size(); ++i)
    {
        uint8_t* pixel = pixels.bytes.data() + 4 * i;
        const int index = indices[i];
        // An index beyond the colour table is cleared like the transparent one, which avoids
        // reading past the table. Without a transparent index ToImage ignores alpha, so such a
        // pixel comes out black.
        if (index == transparent || index >= colours->ColorCount)
        {
            std::memset(pixel, 0, 4);
            continue;
        }
        const GifColorType& colour = colours->Colors[index];
        pixel[0] = colour.Red;
        pixel[1] = colour.Green;
        pixel[2] = colour.Blue;
        pixel[3] = 0xFF;
    }
    return true;
}

juce::Image DecodeGif(const uint8_t* data, size_t size)
{
    GifSource source{data, size, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, ReadGifBytes, &error);
    if (gif == nullptr)
        return {};
    Pixels pixels;
    const bool decoded = ReadGifFirstImage(gif, pixels);
    DGifCloseFile(gif, &error);
    return decoded ? ToImage(pixels, 4) : juce::Image();
}

} // namespace

juce::Image DecodeImage(juce::InputStream& stream)
{
    juce::MemoryBlock block;
    stream.readIntoMemoryBlock(block);
    const auto* data = static_cast<const uint8_t*>(block.getData());
    const size_t size = block.getSize();
    try
    {
        static constexpr uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        // The size is tested before the bytes are touched, so an empty or very short stream falls
        // through to the null image. The block outlives the decoders, which only point into it.
        if (size >= 8 && std::memcmp(data, pngSignature, 8) == 0)
            return DecodePng(data, size);
        if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
            return DecodeJpeg(data, size);
        if (size >= 3 && std::memcmp(data, "GIF", 3) == 0)
            return DecodeGif(data, size);
    }
    catch (const std::bad_alloc&)
    {
    }
    return {};
}

} // namespace Tarvel::JuceTarvelLib
