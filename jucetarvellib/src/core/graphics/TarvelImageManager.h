#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include <juce_gui_basics/juce_gui_basics.h>

#include "CSingleton.h"
#include "core/graphics/CaseChecker.h"

namespace Tarvel::JuceTarvelLib
{

// The bitmaps and vector drawings of the interface. Descriptions name images by file names
// relative to the resources, with two placeholders: "__SIZE__" (the image-scale folder, such
// as "100%") and "__SHARED__" (the folder shared by the maker's products). Names resolve
// against the resource folders only, never against the working folder; a name starting with
// "/" is absolute, and "\" in names reads as "/".
//
// An image strip is a numbered series of frames from 1: either the image-strip file ".tstr"
// of the name's folder (frame N is its image N - 1), or separate files base name + N +
// extension. "file.tstr[N]" names frame N of a strip file as an image.
//
// Every load failure ends in the null image (or no drawable) with a log line; only the case
// check of ResolveImageStripPath throws. Message thread only.
class TarvelImageManager : public CSingleton<TarvelImageManager>, public CaseChecker
{
    friend class CSingleton<TarvelImageManager>;

public:
    struct ImageEntry
    {
        juce::Image image;
        int32_t width = 0;
        int32_t height = 0;
    };

    struct StripEntry
    {
        std::string fileName; // placeholders expanded
        std::map<int32_t, juce::Image> frames;
    };

    struct ImageSize
    {
        int32_t width = 0;
        int32_t height = 0;
    };

    // Drops the load time and the cached images, strips and verified paths; drawables,
    // scale and shared folder stay.
    void Reset() override;

    // Full path of the file of the name; the name itself (expanded) when it is found nowhere.
    std::string ResolveImagePath(const std::string& name);
    // Finds the folder of a strip (its strip file, else its first frame file, with
    // stripAware) or of the plain file; path becomes that folder + the name as written.
    bool ResolveImageStripPath(const std::string& name, std::string& path, bool stripAware, bool warnIfMissing);

    juce::Image LoadImage(const std::string& name);
    juce::Image LoadImageFromStrip(const std::string& stripFilePath, uint32_t index);
    const juce::Image& GetImageFromStrip(const std::string& stripName, int32_t frame);

    void ReloadImage(const std::string& name);
    // The cached image of the name, or the null image; loads nothing.
    const juce::Image& GetImage(const std::string& name) const;
    bool GetImageSize(const std::string& name, int32_t& width, int32_t& height, bool useCache);
    bool GetStripFrameSize(const std::string& stripName, int32_t frame, int32_t& width, int32_t& height);
    void ReloadImageStrip(const std::string& stripName);

    // The SVG drawing of the name, owned by the manager; null when it is no SVG.
    juce::Drawable* GetDrawable(const std::string& name);

    void SetScale(const std::string& scaleFolderName);
    void InitSharedFolder();
    void RefreshScaledImages();
    // Forgets every cached image whose file name equals that of the rewritten file.
    void ForgetImage(const std::string& path);

    // The strip file that may hold the frames of the name (expanded).
    std::string GetStripFilePath(const std::string& name) const;
    // The name with the placeholders replaced.
    std::string Expand(const std::string& name) const;

    // Width and height from the header of a PNG, GIF, JPEG or image-strip file, without decoding.
    static std::optional<ImageSize> ReadImageFileSize(const std::string& path);
    static std::optional<ImageSize> ReadImageFileSize(juce::InputStream& stream);
    // Image `index` (from 0) of an image-strip file; the null image, logged, on any failure.
    static juce::Image ReadImageStripEntry(const std::string& path, uint32_t index);
    static juce::Image ReadImageStripEntry(juce::InputStream& stream, const std::string& path, uint32_t index);

    int32_t GetLoadTimeMicroseconds() const { return loadTimeMicroseconds; }
    // Changes whenever a name may resolve to another image (a reset, a reload, a forgotten
    // file, a new scale or shared folder): who keeps an image of a name keeps it until then.
    uint64_t GetGeneration() const { return generation; }
    const std::string& GetScaleName() const { return scaleName; }
    const std::string& GetSharedFolder() const { return sharedFolder; }

private:
    TarvelImageManager() = default;

    void AddLoadTime(int64_t microseconds);
    bool FindAndCheck(const std::string& lookup, const std::string& name, std::string& path, bool warn);
    bool StripFileExists(const std::string& fileName);

    int32_t loadTimeMicroseconds = 0;
    uint64_t generation = 0;
    std::map<std::string, std::unique_ptr<juce::Drawable>> drawables;
    std::unordered_map<std::string, ImageEntry> images;
    std::unordered_map<std::string, StripEntry> strips;
    std::string scaleName;
    std::string sharedFolder;
    std::map<std::string, std::string> substitutions;
};

// True when every pixel has alpha 0 (a null image too).
bool IsImageFullyTransparent(const juce::Image& image);
// Checks a configuration name typed by the user; false with the reason in errorText.
bool ValidateConfigName(const std::string& name, int32_t maxLength, std::string& errorText);
// True for a whole base-10 integer with an optional sign: "12", "-3"; not "+", "1.5", "12 ".
bool IsIntegerString(const std::string& text);

} // namespace Tarvel::JuceTarvelLib
