/*
 * Finds the scale for windows by asking several sources in a fixed order and taking the first
 * usable answer. The environment is tried before a connection is opened; otherwise the settings
 * property and the resource text are fetched from the X server, and the same selection runs over
 * the results. Fetching is kept apart from parsing, so the parsers work on plain strings and
 * report damaged, missing or out-of-range input as no value, which lets the selection move on to
 * its next source.
 */
#include "platform/DesktopScale.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace Tarvel::Platform
{

namespace
{

// Both limits are inclusive and shared by the text and the dpi parser; in dpi they are 48 and 384.
constexpr double kMinimumScale = 0.5;
constexpr double kMaximumScale = 4.0;

// The caller checks that size bytes from at exist. Bytes 01 02 give 513 with the low byte first
// and 258 with bigEndian. The cast to uint8_t keeps a byte above 127 from being sign-extended into
// the higher bits.
uint32_t DesktopScaleWord(const std::string& bytes, size_t at, bool bigEndian, int size)
{
    uint32_t value = 0;
    for (int i = 0; i < size; ++i)
    {
        const auto byte = static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
        value |= static_cast<uint32_t>(byte) << (8 * (bigEndian ? size - 1 - i : i));
    }
    return value;
}

// Rounds up to a multiple of 4: 23 becomes 24, and 24 stays 24.
size_t DesktopScalePadded(size_t length)
{
    return (length + 3) & ~static_cast<size_t>(3);
}

// Xlib's default handler ends the process on a protocol error; this one just returns.
int DesktopScaleIgnoreError(Display*, XErrorEvent*)
{
    return 0;
}

// The bytes of the XSETTINGS manager's property on the default screen; empty without one.
std::string DesktopScaleXSettings(Display* display)
{
    const std::string selection = "_XSETTINGS_S" + std::to_string(DefaultScreen(display));
    const Atom selectionAtom = XInternAtom(display, selection.c_str(), False);
    const Window owner = XGetSelectionOwner(display, selectionAtom);
    if (owner == None)
        return {};
    const Atom property = XInternAtom(display, "_XSETTINGS_SETTINGS", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string bytes;
    // The owner may go away meanwhile: its error is no reason to end the program.
    auto* previous = XSetErrorHandler(DesktopScaleIgnoreError);
    // The length is counted in 32-bit units, so at most 256 KiB are read. Format 8 means that
    // count is a number of bytes.
    if (XGetWindowProperty(display, owner, property, 0, 1 << 16, False, property, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && format == 8)
        bytes.assign(reinterpret_cast<const char*>(data), count);
    if (data != nullptr)
        XFree(data);
    // Waits until the server has handled the requests so far, so that their errors still meet the
    // ignoring handler and not the restored one.
    XSync(display, False);
    XSetErrorHandler(previous);
    return bytes;
}

} // namespace

std::optional<double> ParseScaleText(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    std::istringstream in(text);
    // Keeps the decimal point a dot whatever the program's global locale is.
    in.imbue(std::locale::classic());
    double value = 0;
    in >> value;
    // Trailing blanks are accepted, but "2x" and "1,5" are refused because something is left after
    // the number.
    if (in.fail() || !(in >> std::ws).eof() || value < kMinimumScale || value > kMaximumScale)
        return std::nullopt;
    return value;
}

std::optional<int> ParseXSettingsInteger(const std::string& property, const std::string& name)
{
    // byte order, 3 unused, serial, count; then each setting: type, unused, name length, the
    // name padded to 4, the last change's serial, and its value.
    if (property.size() < 12)
        return std::nullopt;
    const bool bigEndian = property[0] != 0; // LSBFirst is 0
    const uint32_t settings = DesktopScaleWord(property, 8, bigEndian, 4);
    size_t at = 12;
    for (uint32_t i = 0; i < settings; ++i)
    {
        if (at + 4 > property.size())
            return std::nullopt;
        const auto type = static_cast<uint8_t>(property[at]);
        const size_t nameLength = DesktopScaleWord(property, at + 2, bigEndian, 2);
        at += 4;
        if (at + DesktopScalePadded(nameLength) + 4 > property.size())
            return std::nullopt;
        const std::string settingName = property.substr(at, nameLength);
        // Skips the padded name and the serial, so at stands on the value: a 23-byte name moves it
        // by 24 + 4.
        at += DesktopScalePadded(nameLength) + 4;
        switch (type)
        {
        case 0: // integer
            if (at + 4 > property.size())
                return std::nullopt;
            if (settingName == name)
                return static_cast<int32_t>(DesktopScaleWord(property, at, bigEndian, 4));
            at += 4;
            break;
        case 1: // string
        {
            if (at + 4 > property.size())
                return std::nullopt;
            const size_t length = DesktopScaleWord(property, at, bigEndian, 4);
            // Checked before the rounding and adding below, so that a huge length cannot wrap at
            // around to an earlier position.
            if (length > property.size())
                return std::nullopt;
            at += 4 + DesktopScalePadded(length);
            break;
        }
        case 2: // colour
            // A colour is four 16-bit channels. If this passes the end, the check at the top of
            // the next round stops the walk.
            at += 8;
            break;
        default:
            // The size of an unknown type's value is unknown too, so the next setting cannot be
            // found.
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<double> ParseXftDpiScale(const std::string& resources)
{
    std::istringstream lines(resources);
    std::string line;
    while (std::getline(lines, line))
    {
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string key = line.substr(0, colon);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
            key.pop_back();
        if (key != "Xft.dpi")
            continue;
        std::istringstream in(line.substr(colon + 1));
        in.imbue(std::locale::classic());
        double dpi = 0;
        in >> dpi;
        // The first "Xft.dpi" line decides: when its value is unusable, later lines are not tried.
        if (in.fail() || !(in >> std::ws).eof())
            return std::nullopt;
        // 96 dpi counts as scale 1, so 120 gives 1.25.
        const double factor = dpi / 96.0;
        if (factor < kMinimumScale || factor > kMaximumScale)
            return std::nullopt;
        return factor;
    }
    return std::nullopt;
}

DesktopScale DesktopScaleFrom(std::optional<int> windowScalingFactor, const char* resources)
{
    // An unusable GDK_SCALE does not end the search; QT_SCALE_FACTOR is tried next.
    for (const char* variable : {"GDK_SCALE", "QT_SCALE_FACTOR"})
        if (const char* text = std::getenv(variable))
            if (const auto factor = ParseScaleText(text))
                return {*factor, variable};
    // Going through text applies the same limits, so 1 to 4 pass and 0 or 5 fall through to the
    // resources.
    if (windowScalingFactor && ParseScaleText(std::to_string(*windowScalingFactor)))
        return {static_cast<double>(*windowScalingFactor), "XSETTINGS Gdk/WindowScalingFactor"};
    if (resources != nullptr)
        if (const auto dpiFactor = ParseXftDpiScale(resources))
            return {*dpiFactor, "Xft.dpi"};
    return {};
}

DesktopScale ReadDesktopScale(const std::string& displayName)
{
    // A variable answers without a connection.
    if (const DesktopScale scale = DesktopScaleFrom(std::nullopt, nullptr); !scale.source.empty())
        return scale;
    // With a null name Xlib takes the display from $DISPLAY.
    Display* display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (display == nullptr)
        return {};
    // Must finish before the connection is closed, as the resource string belongs to the display;
    // the result keeps its own copy of what it needs.
    const DesktopScale scale =
        DesktopScaleFrom(ParseXSettingsInteger(DesktopScaleXSettings(display), "Gdk/WindowScalingFactor"),
                         XResourceManagerString(display));
    XCloseDisplay(display);
    return scale;
}

} // namespace Tarvel::Platform
