/*
 * Turns image names into decoded images, strip frames, sizes and drawables, and keeps the results
 * in maps keyed by the name as the caller wrote it. A name first has its constants replaced from
 * the substitutions, is then searched for among the resources, and the file found is decoded
 * through JUCE's image cache. GetImage only reads what ReloadImage or a refresh has stored,
 * whereas GetImageFromStrip and GetDrawable load on first request. A new scale changes a
 * substitution, so the loaded images whose names depend on it are read again.
 */
#include "core/graphics/TarvelImageManager.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "BasicTools.h"
#include "CException.h"
#include "CLog.h"
#include "ConstantExpansion.h"
#include "Resources.h"
#include "core/graphics/ImageDecoding.h"
#include "language/description/UserXml.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

constexpr const char* kCategory = "gui";
constexpr std::string_view kStripExtension = ".tstr";

// One null image that lives as long as the program, so that the getters returning a reference have
// something to refer to when nothing is found.
const juce::Image& NullImage()
{
    static const juce::Image null;
    return null;
}

bool IsAbsolutePath(const std::string& path)
{
    return !path.empty() && path.front() == '/';
}

bool EndsWith(std::string_view text, std::string_view end)
{
    // The size test comes first: without it the unsigned subtraction would wrap for a text shorter
    // than its ending, and substr would throw.
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// A relative path counts as missing even if the working folder holds such a file. The error_code
// overload makes a failed test give false instead of throwing.
bool Exists(const std::string& path)
{
    std::error_code error;
    return IsAbsolutePath(path) && std::filesystem::exists(path, error);
}

std::string WithSlashes(std::string name)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// "file.tstr[2]" names frame 2 of the strip file: the file itself is what comes before "[".
std::string WithoutFrameSuffix(const std::string& name)
{
    if (!name.empty() && name.back() == ']')
    {
        // The last "[" counts, so "a[1].tstr[2]" gives "a[1].tstr". A name that ends in "]" but
        // has no "[" comes back whole.
        const size_t bracket = name.rfind('[');
        if (bracket != std::string::npos)
            return name.substr(0, bracket);
    }
    return name;
}

// Extension of the last path component, with its dot; empty when there is none.
std::string ExtensionOf(const std::string& name)
{
    const size_t dot = name.rfind('.');
    const size_t slash = name.find_last_of("/\\");
    // A dot before the last slash belongs to a folder: "skin.v2/knob" has no extension, while
    // "skin.v2/knob.png" gives ".png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    return name.substr(dot);
}

std::string WithoutExtension(const std::string& name)
{
    return name.substr(0, name.size() - ExtensionOf(name).size());
}

// The file of frame N of a strip kept as separate files: knob.png -> knob3.png.
std::string FrameFileName(const std::string& stripName, int32_t frame)
{
    return WithoutExtension(stripName) + std::to_string(frame) + ExtensionOf(stripName);
}

// Starts counting when it is constructed. The steady clock never goes back, so a change of the
// system time cannot make a load time negative.
class Stopwatch
{
public:
    int64_t ElapsedMicroseconds() const
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - m_start)
            .count();
    }

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

uint32_t ReadLittle32(const uint8_t* bytes)
{
    // Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 would not
    // fit a signed int. Bytes 10 02 00 00 (hex) give 0x210, which is 528.
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

uint32_t ReadBig32(const uint8_t* bytes)
{
    return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
           (static_cast<uint32_t>(bytes[2]) << 8) | static_cast<uint32_t>(bytes[3]);
}

uint16_t ReadBig16(const uint8_t* bytes)
{
    return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

// A stream may deliver fewer bytes than asked near its end; a short read counts as failure, so
// callers never interpret a partly filled buffer.
bool ReadExactly(juce::InputStream& stream, void* buffer, int size)
{
    return stream.read(buffer, size) == size;
}

// Gives no size when a side exceeds 2147483647, which would turn negative in ImageSize. A side of
// zero passes.
std::optional<TarvelImageManager::ImageSize> SizeOf(uint32_t width, uint32_t height)
{
    constexpr uint32_t largest = static_cast<uint32_t>(std::numeric_limits<int32_t>::max());
    if (width > largest || height > largest)
        return std::nullopt;
    return TarvelImageManager::ImageSize{static_cast<int32_t>(width), static_cast<int32_t>(height)};
}

// Walks the segments of a JPEG file from its first marker to the start-of-frame segment.
std::optional<TarvelImageManager::ImageSize> ReadJpegSize(juce::InputStream& stream)
{
    const int64_t total = stream.getTotalLength();
    // Skips the two-byte start marker, which has no length field.
    int64_t position = 2;
    while (position + 4 <= total)
    {
        std::array<uint8_t, 4> marker{};
        if (!stream.setPosition(position) || !ReadExactly(stream, marker.data(), 4) || marker[0] != 0xFF)
            return std::nullopt;
        const uint8_t kind = marker[1];
        // The kinds that carry the picture's dimensions; other segments are stepped over by their
        // length.
        const bool startOfFrame = kind == 0xC0 || kind == 0xC1 || kind == 0xC2 || kind == 0xC3 || kind == 0xC9 ||
                                  kind == 0xCA || kind == 0xCB;
        if (startOfFrame)
        {
            std::array<uint8_t, 5> frame{}; // precision, height, width
            if (!ReadExactly(stream, frame.data(), 5))
                return std::nullopt;
            // The file stores the height before the width, hence the swapped offsets: frame bytes
            // 08 01 E0 02 80 (hex) give height 480 and width 640.
            return SizeOf(ReadBig16(frame.data() + 3), ReadBig16(frame.data() + 1));
        }
        const uint16_t length = ReadBig16(marker.data() + 2);
        // The length counts its own two bytes: anything shorter would never move on.
        if (length < 2)
            return std::nullopt;
        // The two marker bytes are added to the length: a segment at 2 with length 16 puts the
        // next marker at 20.
        position += 2 + length;
    }
    return std::nullopt;
}

// A decoded image file through JUCE's image cache, keyed as juce::ImageCache::getFromFile
// keys it (path and modification time), so that a rewritten file is read again.
juce::Image LoadImageFile(const std::string& path)
{
    const juce::File file(path);
    const int64_t key = file.hashCode64() + file.getLastModificationTime().toMilliseconds();
    juce::Image image = juce::ImageCache::getFromHashCode(key);
    if (image.isNull())
    {
        juce::FileInputStream stream(file);
        if (!stream.openedOk())
            return image;
        // Refused from the header, before any pixel memory is taken: a small file can claim
        // hundreds of megabytes of pixels.
        const std::optional<TarvelImageManager::ImageSize> size = TarvelImageManager::ReadImageFileSize(stream);
        // Multiplied in 64 bits, because 65536 x 65536 would overflow 32. A file whose size can't
        // be read from its header goes on to the decoder.
        if (size && int64_t{size->width} * size->height > MaxDecodedPixels)
        {
            TLOG(kCategory, CLog::Error,
                 "Image file '" << path << "' is " << size->width << " x " << size->height << " pixels, more than the "
                                << MaxDecodedPixels << " allowed: not loaded");
            return image;
        }
        // Reading the size has moved the stream, and the decoder has to start at the first byte.
        if (stream.setPosition(0))
            image = DecodeImage(stream);
        juce::ImageCache::addImageToCache(image, key);
    }
    return image;
}

} // namespace

// Replaces the constants in a name with the values SetScale and InitSharedFolder put into
// substitutions, so the same name can lead to another file after either call.
std::string TarvelImageManager::Expand(const std::string& name) const
{
    return ExpandConstantsByName(name, substitutions);
}

// Forgets the loaded images, strips and load time. The substitutions, the scale name and the
// drawables stay as they are.
void TarvelImageManager::Reset()
{
    JUCE_ASSERT_MESSAGE_THREAD
    ++generation;
    CaseChecker::Reset();
    loadTimeMicroseconds = 0;
    images.clear();
    strips.clear();
}

void TarvelImageManager::AddLoadTime(int64_t microseconds)
{
    // Summed in 64 bits and capped, so after about 35 minutes of loading the 32-bit total stays at
    // its maximum instead of wrapping to a negative value.
    const int64_t sum = static_cast<int64_t>(loadTimeMicroseconds) + microseconds;
    loadTimeMicroseconds = static_cast<int32_t>(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max()));
}

// Expands the name, turns its backslashes and cuts a frame suffix before searching. A name that is
// not found comes back relative, which the loaders recognise by its missing leading slash and
// refuse; an empty result means there was nothing to look for.
std::string TarvelImageManager::ResolveImagePath(const std::string& name)
{
    const std::string expanded = WithoutFrameSuffix(WithSlashes(Expand(name)));
    if (expanded.empty())
        return expanded;
    // Rooted names and names with a drive letter, such as "C:/a.png", are returned without a
    // search.
    if (expanded.front() == '/' || (expanded.size() > 1 && expanded[1] == ':'))
        return expanded;
    std::string folder;
    if (Resources::GetInstance()->FindFile(expanded, folder, true))
        return folder + expanded;
    return expanded;
}

// Searches the resources for lookup and, on success only, sets path and has the case of the found
// file's path checked. On failure path keeps its former value, which lets callers try several
// candidates in turn.
bool TarvelImageManager::FindAndCheck(const std::string& lookup, const std::string& name, std::string& path, bool warn)
{
    std::string folder;
    if (!Resources::GetInstance()->FindFile(lookup, folder, warn))
        return false;
    path = folder + WithSlashes(name);
    CheckPathCase(folder + lookup);
    return true;
}

bool TarvelImageManager::ResolveImageStripPath(const std::string& name, std::string& path, bool stripAware,
                                               bool warnIfMissing)
{
    const std::string expanded = WithSlashes(Expand(name));
    // Candidates go from the most to the least specific: the strip file, then the file of frame 1
    // (knob.png is tried as knob1.png), then the plain file. The strip file's absence is never
    // warned about, since the next candidates may still be found.
    if (stripAware)
    {
        if (FindAndCheck(GetStripFilePath(expanded), name, path, false))
            return true;
        if (FindAndCheck(FrameFileName(expanded, 1), name, path, warnIfMissing))
            return true;
    }
    return FindAndCheck(WithoutFrameSuffix(expanded), name, path, warnIfMissing);
}

std::string TarvelImageManager::GetStripFilePath(const std::string& name) const
{
    const std::string written = WithSlashes(name);
    // A name that already is a strip file needs only its constants replaced.
    if (ExtensionOf(written) == kStripExtension)
        return Expand(written);
    const std::string base = WithoutExtension(written);
    const size_t slash = base.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : base.substr(0, slash + 1);
    return Expand(folder + std::string(kStripExtension));
}

bool TarvelImageManager::StripFileExists(const std::string& fileName)
{
    // Only a test: most strips have no strip file, which is no reason for a warning.
    const std::string stripFile = WithSlashes(GetStripFilePath(fileName));
    if (IsAbsolutePath(stripFile))
        return Exists(stripFile);
    std::string folder;
    return Resources::GetInstance()->FindFile(stripFile, folder, false, true);
}

// Loads a whole file, or one frame when the name ends in "[N]". Failures give a null image, and
// the time spent on a load attempt is added to the load time. The result is not stored in images;
// ReloadImage and RefreshScaledImages do that.
juce::Image TarvelImageManager::LoadImage(const std::string& name)
{
    JUCE_ASSERT_MESSAGE_THREAD
    TLOG(kCategory, CLog::Info, "[TarvelImageManager] Load image from file " << name);
    const std::string path = ResolveImagePath(name);
    if (path.empty())
        return {};

    const Stopwatch stopwatch;
    if (name.back() != ']')
    {
        // An unresolved name is never looked up in the working folder.
        juce::Image image = IsAbsolutePath(path) ? LoadImageFile(path) : juce::Image();
        AddLoadTime(stopwatch.ElapsedMicroseconds());
        return image;
    }

    const size_t bracket = name.rfind('[');
    if (bracket == std::string::npos)
    {
        TLOG(kCategory, CLog::Error,
             "[TarvelImageManager] Cannot load specific image from strip file defined as \"" << name
                                                                                             << "\" : missing [ ");
        return {};
    }
    try
    {
        // stoi stops at the closing bracket: "knob.tstr[3]" gives frame 3 of "knob.tstr". Text
        // without a number or a number out of range throws a kind of std::logic_error, caught
        // below.
        const int32_t frame = std::stoi(name.substr(bracket + 1));
        juce::Image image = GetImageFromStrip(name.substr(0, bracket), frame);
        AddLoadTime(stopwatch.ElapsedMicroseconds());
        return image;
    }
    catch (const std::logic_error&)
    {
        TLOG(kCategory, CLog::Error,
             "[TarvelImageManager] Cannot load specific image from strip file defined as " << name);
        return {};
    }
}

// Here index counts from 0, unlike the frame numbers in names, which count from 1. The frame is
// cached under its path and index together, so the frames of one file don't replace one another.
juce::Image TarvelImageManager::LoadImageFromStrip(const std::string& stripFilePath, uint32_t index)
{
    TLOG(kCategory, CLog::Info, "[TarvelImageManager] Load image from strip file " << stripFilePath);
    const std::string path = ResolveImagePath(stripFilePath);
    if (path.empty())
        return {};

    const Stopwatch stopwatch;
    const int64_t key = juce::String(path + ":" + std::to_string(index)).hashCode64();
    juce::Image image = juce::ImageCache::getFromHashCode(key);
    if (!image.isValid())
    {
        image = ReadImageStripEntry(path, index);
        juce::ImageCache::addImageToCache(image, key);
    }
    AddLoadTime(stopwatch.ElapsedMicroseconds());
    return image;
}

juce::Image TarvelImageManager::ReadImageStripEntry(const std::string& path, uint32_t index)
{
    if (!IsAbsolutePath(path))
    {
        TLOG(kCategory, CLog::Error, "Failed to read image strip file '" << path << "': No such file or directory");
        return {};
    }
    juce::FileInputStream stream{juce::File(path)};
    if (stream.failedToOpen())
    {
        TLOG(kCategory, CLog::Error,
             "Failed to read image strip file '" << path << "': " << stream.getStatus().getErrorMessage());
        return {};
    }
    return ReadImageStripEntry(stream, path, index);
}

// Reads one image out of a strip file. The layout it relies on is the mark "TSTR", four bytes it
// ignores, the number of images at 8, the common width and height at 12 and 16, and from 20 a
// table with one 32-bit offset per image.
juce::Image TarvelImageManager::ReadImageStripEntry(juce::InputStream& stream, const std::string& path, uint32_t index)
{
    const auto truncated = [&path]() {
        TLOG(kCategory, CLog::Error, "Failed to read image strip file '" << path << "': truncated header");
        return juce::Image();
    };

    std::array<uint8_t, 4> word{};
    if (!ReadExactly(stream, word.data(), 4))
        return truncated();
    if (std::string_view(reinterpret_cast<const char*>(word.data()), 4) != "TSTR")
        return {};
    std::array<uint8_t, 8> reservedAndCount{};
    if (!ReadExactly(stream, reservedAndCount.data(), 8))
        return truncated();
    const uint32_t count = ReadLittle32(reservedAndCount.data() + 4);
    // Checked before the table is used, as an index past the count would read image data as an
    // offset.
    if (index >= count)
    {
        TLOG(kCategory, CLog::Error,
             "Trying to read bad strip index " << index << " in file '" << path << "' containing " << count
                                               << " images.");
        return {};
    }
    // Each table entry takes four bytes, so index 2 is read at 20 + 4 * 2 = 28. The 64-bit product
    // can't overflow for a large index.
    if (!stream.setPosition(20 + 4 * static_cast<int64_t>(index)) || !ReadExactly(stream, word.data(), 4))
        return truncated();
    // The offset counts from the start of the file, and the image stored there is decoded as a
    // file of its own.
    const uint32_t offset = ReadLittle32(word.data());
    if (!stream.setPosition(offset))
        return {};

    return DecodeImage(stream);
}

// Gives a frame, counted from 1, registering the strip and loading the frame when first asked for.
// The reference points into strips, so don't keep it across Reset, ReloadImageStrip or
// RefreshScaledImages, which drop frames. A failed load is logged but not stored, so the next
// request tries again.
const juce::Image& TarvelImageManager::GetImageFromStrip(const std::string& stripName, int32_t frame)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto entry = strips.find(stripName);
    if (entry == strips.end())
    {
        ReloadImageStrip(stripName);
        entry = strips.find(stripName);
        if (entry == strips.end())
            return NullImage();
    }
    if (const auto cached = entry->second.frames.find(frame); cached != entry->second.frames.end())
        return cached->second;

    // Copied, not referenced: the loading below can add to strips, so entry is not used after this
    // point.
    const std::string fileName = entry->second.fileName;
    std::string tried;
    juce::Image image;
    if (ExtensionOf(fileName) == kStripExtension || StripFileExists(fileName))
    {
        tried = GetStripFilePath(fileName);
        // Frame 1 is index 0. Frame 0 wraps to the largest 32-bit index, which the count check of
        // the strip reader turns down.
        image = LoadImageFromStrip(tried, static_cast<uint32_t>(frame) - 1u);
    }
    else
    {
        tried = FrameFileName(fileName, frame);
        image = LoadImage(tried);
    }

    if (image.isNull())
    {
        TLOG(kCategory, CLog::Error,
             TARVEL_SOURCE_FILE_NAME << ":" << __LINE__ << " [GetImageFromStrip] image was not found : " << tried << "("
                                     << stripName << ")");
        return NullImage();
    }
    // LoadImage may have registered other strips: look the entry up again.
    return strips[stripName].frames[frame] = image;
}

// Registers the strip, or drops the frames it has already loaded, and works out its file name
// afresh. No pixels are read here; GetImageFromStrip loads each frame when it is asked for.
void TarvelImageManager::ReloadImageStrip(const std::string& stripName)
{
    JUCE_ASSERT_MESSAGE_THREAD
    ++generation;
    try
    {
        StripEntry& entry = strips[stripName];
        entry.fileName = Expand(stripName);
        entry.frames.clear();
    }
    catch (const std::exception& error)
    {
        TLOG(kCategory, CLog::Error,
             TARVEL_SOURCE_FILE_NAME << ":" << __LINE__ << " [ReloadImageStrip] image was not found : " << stripName
                                     << " " << error.what());
    }
}

// Loads the image and stores it under the unexpanded name, the key GetImage has to be given. A
// failed load still stores an entry, with a null image and a size of 0 x 0; an exception leaves
// any earlier entry as it was.
void TarvelImageManager::ReloadImage(const std::string& name)
{
    JUCE_ASSERT_MESSAGE_THREAD
    ++generation;
    if (name.empty())
        return;
    std::string expanded;
    try
    {
        expanded = Expand(name);
        juce::Image image = LoadImage(expanded);
        ImageEntry& entry = images[name];
        entry.width = image.isNull() ? 0 : image.getWidth();
        entry.height = image.isNull() ? 0 : image.getHeight();
        entry.image = std::move(image);
    }
    catch (const std::exception&)
    {
        TLOG(kCategory, CLog::Error,
             TARVEL_SOURCE_FILE_NAME << ":" << __LINE__ << " [ReloadImage] image was not found : " << expanded << "("
                                     << name << ")");
    }
}

// Never loads: a name that was not loaded before gives the null image, and so does one for which
// only GetImageSize has made an entry.
const juce::Image& TarvelImageManager::GetImage(const std::string& name) const
{
    const auto found = images.find(name);
    return found == images.end() ? NullImage() : found->second.image;
}

// Reads the size from the file's header without decoding it. With useCache a stored entry answers
// first, even one of 0 x 0 left by a failed load, and a size read from the file is stored in an
// entry without touching its image. On failure width and height are left alone.
bool TarvelImageManager::GetImageSize(const std::string& name, int32_t& width, int32_t& height, bool useCache)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (useCache)
    {
        if (const auto found = images.find(name); found != images.end())
        {
            width = found->second.width;
            height = found->second.height;
            return true;
        }
    }
    const std::optional<ImageSize> size = ReadImageFileSize(ResolveImagePath(name));
    if (!size)
        return false;
    width = size->width;
    height = size->height;
    if (useCache)
    {
        ImageEntry& entry = images[name];
        entry.width = width;
        entry.height = height;
    }
    return true;
}

bool TarvelImageManager::GetStripFrameSize(const std::string& stripName, int32_t frame, int32_t& width, int32_t& height)
{
    const std::string expanded = Expand(stripName);
    std::optional<ImageSize> size;
    // A strip file states one size for all its frames, so frame matters only when the frames are
    // separate files.
    if (ExtensionOf(expanded) == kStripExtension || StripFileExists(expanded))
        size = ReadImageFileSize(ResolveImagePath(GetStripFilePath(expanded)));
    else
        size = ReadImageFileSize(ResolveImagePath(FrameFileName(expanded, frame)));
    if (!size)
        return false;
    width = size->width;
    height = size->height;
    return true;
}

// Files ending in ".svg" and relative paths are turned away without being opened.
std::optional<TarvelImageManager::ImageSize> TarvelImageManager::ReadImageFileSize(const std::string& path)
{
    if (EndsWith(path, ".svg") || !IsAbsolutePath(path))
        return std::nullopt;
    juce::FileInputStream stream{juce::File(path)};
    if (stream.failedToOpen())
        return std::nullopt;
    return ReadImageFileSize(stream);
}

// Recognises JPEG, GIF, PNG and strip files by their first bytes, whatever their extension. It
// leaves the stream somewhere past the header, so a caller that decodes next must rewind it.
// Anything shorter than 24 bytes or of another format gives no size.
std::optional<TarvelImageManager::ImageSize> TarvelImageManager::ReadImageFileSize(juce::InputStream& stream)
{
    std::array<uint8_t, 24> header{};
    if (stream.getTotalLength() < 24 || !stream.setPosition(0) || !ReadExactly(stream, header.data(), 24))
        return std::nullopt;
    const uint8_t* bytes = header.data();

    if (bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return ReadJpegSize(stream);
    // GIF keeps its sides as 16-bit values with the low byte first: bytes 40 01 (hex) are 320.
    if (bytes[0] == 'G' && bytes[1] == 'I' && bytes[2] == 'F')
        return SizeOf(bytes[6] | (bytes[7] << 8), bytes[8] | (bytes[9] << 8));
    static constexpr std::array<uint8_t, 8> pngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The size is at a fixed place only because the IHDR chunk comes first, so its name is checked
    // before the bytes at 16 and 20 are taken as width and height.
    if (std::equal(pngSignature.begin(), pngSignature.end(), bytes) &&
        std::string_view(reinterpret_cast<const char*>(bytes + 12), 4) == "IHDR")
        return SizeOf(ReadBig32(bytes + 16), ReadBig32(bytes + 20));
    if (std::string_view(reinterpret_cast<const char*>(bytes), 4) == "TSTR")
        return SizeOf(ReadLittle32(bytes + 12), ReadLittle32(bytes + 16));
    return std::nullopt;
}

// Returns a pointer that drawables goes on owning, so the caller must not delete it.
juce::Drawable* TarvelImageManager::GetDrawable(const std::string& name)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (const auto found = drawables.find(name); found != drawables.end())
        return found->second.get();
    try
    {
        const std::string path = ResolveImagePath(name);
        if (path.empty())
            return nullptr;
        std::unique_ptr<juce::Drawable> drawable;
        if (IsAbsolutePath(path))
        {
            const std::unique_ptr<juce::XmlElement> svg = ReadUserXmlFile(std::filesystem::u8path(path));
            if (svg != nullptr && svg->hasTagName("svg"))
                drawable = juce::Drawable::createFromSVG(*svg);
        }
        if (drawable == nullptr)
            TLOG(kCategory, CLog::Error,
                 TARVEL_SOURCE_FILE_NAME << ":" << __LINE__
                                         << " [GetDrawable] drawable image was not found : " << name);
        juce::Drawable* result = drawable.get();
        // A failed load is stored too, as null: later requests for that name return null without
        // reading the file or logging again. An exception stores nothing, so that name is tried
        // again.
        drawables[name] = std::move(drawable);
        return result;
    }
    catch (const std::exception&)
    {
        TLOG(kCategory, CLog::Error,
             TARVEL_SOURCE_FILE_NAME << ":" << __LINE__ << " [GetDrawable] drawable image was not found : " << name);
        return nullptr;
    }
}

void TarvelImageManager::SetScale(const std::string& scaleFolderName)
{
    JUCE_ASSERT_MESSAGE_THREAD
    ++generation;
    // Set before the refresh below, which expands names with it. Setting the same scale again
    // renews the value but reloads nothing.
    substitutions["__SIZE__"] = scaleFolderName;
    if (scaleFolderName == scaleName)
        return;
    scaleName = scaleFolderName;
    RefreshScaledImages();
}

void TarvelImageManager::InitSharedFolder()
{
    ++generation;
    Resources* resources = Resources::GetInstance();
    const std::string resourcesFolder = resources->GetResourcesFolder();
    const std::string makerShared = resources->GetProgramDataFolder() + "/Tarvel/Shared";
    // The first candidate relies on resourcesFolder ending in a slash: "/opt/app/res/" leads to
    // "/opt/app/Shared". The last one is taken without testing that it exists.
    std::string folder;
    // A resources folder that is not set yet would make the candidates relative to wherever
    // the program was started: those are skipped.
    if (IsAbsolutePath(resourcesFolder) && Exists(resourcesFolder + "../Shared"))
        folder = std::filesystem::path(resourcesFolder + "../Shared").lexically_normal().string();
    else if (Exists(makerShared))
        folder = makerShared;
    else if (IsAbsolutePath(resourcesFolder))
        folder = GetParentFolder(resourcesFolder) + "/Shared";
    if (folder.empty() || folder == sharedFolder)
        return;
    sharedFolder = folder;
    // Images already loaded keep their pixels; a reload or refresh makes them follow the new
    // folder.
    substitutions["__SHARED__"] = folder;
}

// Loads again the images whose names contain a scale or shared-folder constant, and lets the
// affected strips reload their frames on demand. Entries without an image are passed over, as
// there are no pixels to renew.
void TarvelImageManager::RefreshScaledImages()
{
    JUCE_ASSERT_MESSAGE_THREAD
    ++generation;
    const auto scaled = [](const std::string& name) {
        return name.find("__SIZE__") != std::string::npos || name.find("__SHARED__") != std::string::npos;
    };
    // Reloading can register strips (frames named "file.tstr[N]"): collect the names first.
    std::vector<std::string> names;
    for (const auto& [name, entry] : images)
    {
        if (!entry.image.isNull() && scaled(name))
            names.push_back(name);
    }
    for (const std::string& name : names)
    {
        juce::Image image = LoadImage(Expand(name));
        ImageEntry& entry = images[name];
        entry.width = image.isNull() ? 0 : image.getWidth();
        entry.height = image.isNull() ? 0 : image.getHeight();
        entry.image = std::move(image);
    }
    for (auto& [name, entry] : strips)
    {
        if (scaled(name))
        {
            // Only the values change here, not the set of strips, so the loop may go on while it
            // edits them.
            entry.fileName = Expand(name);
            entry.frames.clear();
        }
    }
    // Comes last, when the entries have let go of their former pixels: JUCE frees only images that
    // nothing but its cache still holds.
    juce::ImageCache::releaseUnusedImages();
}

// Compares file names without their folders, so forgetting "a/knob.png" also drops "b/knob.png".
// Strips and drawables are not touched.
void TarvelImageManager::ForgetImage(const std::string& path)
{
    JUCE_ASSERT_MESSAGE_THREAD
    ++generation;
    const std::string fileName = GetFileName(path);
    for (auto it = images.begin(); it != images.end();)
    {
        // erase returns the next entry, so the iterator advances only when nothing was removed.
        if (GetFileName(it->first) == fileName)
            it = images.erase(it);
        else
            ++it;
    }
}

// A null image counts as transparent. The scan stops at the first pixel with any opacity, so only
// a fully transparent image costs a complete pass.
bool IsImageFullyTransparent(const juce::Image& image)
{
    if (image.isNull())
        return true;
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            if (pixels.getPixelColour(x, y).getAlpha() != 0)
                return false;
        }
    }
    return true;
}

// Writes errorText only when it returns false. The length is counted in bytes and compared in 64
// bits, so a negative maxLength refuses every name instead of becoming a huge unsigned limit.
bool ValidateConfigName(const std::string& name, int32_t maxLength, std::string& errorText)
{
    static constexpr std::string_view allowed =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";
    static const std::string badCharacters = "Please use alphanumeric characters or any of ' _-.&(){}[]'";
    if (static_cast<int64_t>(name.size()) > maxLength)
    {
        errorText = "The name's length cannot exceed " + std::to_string(maxLength) + " characters";
        return false;
    }
    if (name.empty())
    {
        errorText = "Please enter a name for this config";
        return false;
    }
    if (name.find_first_not_of(allowed) != std::string::npos)
    {
        errorText = badCharacters;
        return false;
    }
    // The name becomes a file or folder name: "." and ".." would name the folders around it.
    if (name.find_first_not_of('.') == std::string::npos)
    {
        errorText = badCharacters;
        return false;
    }
    return true;
}

// True when the whole text is a decimal number that fits 32 bits, with an optional sign. Leading
// spaces are refused.
bool IsIntegerString(const std::string& text)
{
    if (text.empty())
        return false;
    const char first = text.front();
    if (!(first >= '0' && first <= '9') && first != '-' && first != '+')
        return false;
    // from_chars takes no "+": skip it, but only in front of a digit ("+-3" is no number).
    size_t start = 0;
    if (first == '+')
    {
        if (text.size() < 2 || text[1] < '0' || text[1] > '9')
            return false;
        start = 1;
    }
    int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data() + start, end, value, 10);
    // Both tests are needed: "2147483648" sets the error for being out of range, and "12a" parses
    // as 12 but stops before the end.
    return error == std::errc() && stop == end;
}

} // namespace Tarvel::JuceTarvelLib
