// Fixtures of the font and image tests: a private resource folder, image and strip files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "Resources.h"
#include "BasicToolsTestSupport.h"

namespace GraphicsTest
{

using Bytes = std::vector<uint8_t>;

// Missing parent folders are created first, because an output stream makes the file but no
// directories. Binary mode keeps the bytes exactly as given, and an existing file is replaced.
inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    WriteFile(path, Bytes(text.begin(), text.end()));
}

// The image is created uncleared, which is fine only because clear() then writes its whole area.
// The encoded bytes are copied out, since the stream owns its buffer and dies on return.
inline Bytes Encode(juce::ImageFileFormat& format, int width, int height, juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, width, height, false);
    image.clear(image.getBounds(), colour);
    juce::MemoryOutputStream out;
    format.writeImageToStream(image, out);
    const auto* data = static_cast<const uint8_t*>(out.getData());
    return Bytes(data, data + out.getDataSize());
}

inline Bytes Png(int width, int height, juce::Colour colour = juce::Colours::red)
{
    juce::PNGImageFormat format;
    return Encode(format, width, height, colour);
}

inline Bytes Jpeg(int width, int height, juce::Colour colour = juce::Colours::blue)
{
    juce::JPEGImageFormat format;
    return Encode(format, width, height, colour);
}

// Writes the lowest byte first and grows the vector with zeros when it is too short. With 8 bytes,
// at = 8 and value 0x0102, the size becomes 12 and bytes 8 to 11 are 02 01 00 00.
inline void PutLittle32(Bytes& bytes, size_t at, uint32_t value)
{
    if (bytes.size() < at + 4)
        bytes.resize(at + 4);
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// An image-strip file holding the given images; count and offsets can be made to lie.
struct StripFile
{
    std::vector<Bytes> images;
    uint32_t width = 0;
    uint32_t height = 0;
    // Replaces only the count written in the header; the offset table keeps one entry per image.
    std::optional<uint32_t> count;

    // Layout: tag and four zero bytes, count at 8, width at 12, height at 16, one 4-byte offset
    // per image from 20, then the images. Offsets count from the start of the file: images of 100
    // and 50 bytes get 28 and 128, and the file has 178 bytes.
    Bytes Build() const
    {
        Bytes bytes{'T', 'S', 'T', 'R', 0, 0, 0, 0};
        PutLittle32(bytes, 8, count.value_or(static_cast<uint32_t>(images.size())));
        PutLittle32(bytes, 12, width);
        PutLittle32(bytes, 16, height);
        size_t offset = 20 + 4 * images.size();
        for (size_t i = 0; i < images.size(); ++i)
        {
            PutLittle32(bytes, 20 + 4 * i, static_cast<uint32_t>(offset));
            offset += images[i].size();
        }
        // Appending lands right behind the table because the writes above have already grown the
        // vector to that point; with no images it ends at 20.
        for (const Bytes& image : images)
            bytes.insert(bytes.end(), image.begin(), image.end());
        return bytes;
    }
};

// Makes a fresh temporary folder the resources folder for the object's lifetime.
class ScopedResources
{
public:
    // The previous folder is read in the initialiser list, before the body replaces it, so that
    // the destructor can put it back.
    explicit ScopedResources(const std::string& prefix)
        : m_folder(prefix)
        , m_previous(Tarvel::Resources::GetInstance()->GetResourcesFolder())
    {
        std::filesystem::create_directories(Resources());
        Tarvel::Resources::GetInstance()->SetResourcesFolder(Resources().string() + "/");
    }
    ~ScopedResources() { Tarvel::Resources::GetInstance()->SetResourcesFolder(m_previous); }
    // A copy would restore the previous folder a second time, possibly while the other object is
    // still in use.
    ScopedResources(const ScopedResources&) = delete;
    ScopedResources& operator=(const ScopedResources&) = delete;

    // <temp>/resources: the resource folder; its parent holds "Shared" in some tests.
    std::filesystem::path Resources() const { return m_folder.Path() / "resources"; }
    std::filesystem::path Root() const { return m_folder.Path(); }
    std::string Path(const std::string& name) const { return (Resources() / name).string(); }

private:
    TestSupport::TempFolder m_folder;
    std::string m_previous;
};

} // namespace GraphicsTest
