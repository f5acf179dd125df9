// The colour syntax of descriptions. JUCE's colour names and arithmetic do the work; the
// results leave as ARGB words.
#include "language/description/ColourSyntax.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "BasicTools.h"
#include "CException.h"
#include "language/description/BasicShared.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

// Declared ahead because the mix and alpha forms below call back into the general parser and the
// constant lookup. ParseColourValue and MixForm::Parse call each other.
juce::Colour ParseColourValue(const BasicShared& context, std::string_view text);
std::optional<juce::Colour> LookupColourConstantValue(const BasicShared& context, std::string_view name);

// std::stof's reading of a number (leading blanks, sign, decimal or hexadecimal digits,
// exponent, inf, nan; whatever follows is ignored), without its dependence on the locale.
float ReadFloatPrefix(std::string_view text)
{
    size_t position = 0;
    // The range from tab to carriage return covers tab, line feed, vertical tab, form feed and
    // carriage return, the blanks of the C locale besides the space.
    while (position < text.size() && (text[position] == ' ' || (text[position] >= '\t' && text[position] <= '\r')))
        ++position;
    bool negative = false;
    if (position < text.size() && (text[position] == '+' || text[position] == '-'))
    {
        negative = text[position] == '-';
        ++position;
    }
    const char* begin = text.data() + position;
    const char* end = text.data() + text.size();
    // std::from_chars reads a minus sign itself, so without this test "--5" would lose its first
    // sign above, be read as -5 and come out as 5.
    if (begin == end || *begin == '+' || *begin == '-')
        throw std::invalid_argument("stof");

    float value = 0.0f;
    std::from_chars_result result{};
    // std::from_chars takes hexadecimal digits without their prefix, so the two prefix characters
    // are stepped over by hand. When no digit follows, as in "0xg", the text still counts as the
    // number 0.
    if (end - begin >= 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X'))
    {
        result = std::from_chars(begin + 2, end, value, std::chars_format::hex);
        if (result.ec == std::errc::invalid_argument)
            result = std::from_chars(begin, begin + 1, value); // just the "0"
    }
    else
    {
        result = std::from_chars(begin, end, value, std::chars_format::general);
    }
    if (result.ec == std::errc::invalid_argument)
        throw std::invalid_argument("stof");
    if (result.ec == std::errc::result_out_of_range)
        throw std::out_of_range("stof");
    // The sign is applied last, as it was cut off before the digits were read: "-2.5abc" gives 2.5
    // and then -2.5.
    return negative ? -value : value;
}

// The number at the end of the mix form: [+-]?([0-9]*[.])?[0-9]+
bool IsMixAmount(std::string_view text)
{
    size_t position = 0;
    if (position < text.size() && (text[position] == '+' || text[position] == '-'))
        ++position;
    const std::string_view rest = text.substr(position);
    // A lone sign must be refused here, since the digit test below is true for an empty text.
    if (rest.empty())
        return false;
    const size_t dot = rest.find('.');
    const auto allDigits = [](std::string_view digits) {
        return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (dot == std::string_view::npos)
        return allDigits(rest);
    // Digits may be absent before the dot but not after it: ".5" passes, "5." fails. A second dot,
    // as in "1.2.3", fails the digit test of the tail.
    return dot + 1 < rest.size() && allDigits(rest.substr(0, dot)) && allDigits(rest.substr(dot + 1));
}

[[noreturn]] void ThrowMalformedMix(std::string_view text)
{
    THROW_TARVEL_EXCEPTION("Attribute color malformed " + std::string(text) +
                           ". Expecting color formated as mix(colorA,colorB,amountOfB).");
}

// Matches the mix form mix(A,B,amount) as the regular expression
// "mix\((.*),(.*),([+-]?([0-9]*[.])?[0-9]+)\)" matches it in full: the amount follows the
// last comma, B lies between the last two commas and A before them; A and B may not hold a
// line break. Nested mixes in A are taken one after the other, not by recursion, and the
// text is scanned once, so that no length or depth of input can exhaust the stack.
class MixForm
{
public:
    // Collects the offsets of commas and of "mix", and a running count of line breaks, so that
    // each nesting level needs only binary searches and no new scan. m_breaksBefore[i] counts the
    // breaks in the first i characters, hence one entry more than the text has.
    explicit MixForm(std::string_view text)
        : m_text(text)
        , m_breaksBefore(text.size() + 1, 0)
    {
        for (size_t i = 0; i < text.size(); ++i)
        {
            if (text[i] == ',')
                m_commas.push_back(i);
            m_breaksBefore[i + 1] = m_breaksBefore[i] + ((text[i] == '\n' || text[i] == '\r') ? 1 : 0);
        }
        for (size_t found = text.find("mix"); found != std::string_view::npos; found = text.find("mix", found + 1))
            m_mixes.push_back(found);
    }

    // Walks from the outermost mix inward through A, stacking each B and amount, then blends from
    // the innermost outward. In "mix(mix(a,b,0.5),c,0.25)" the steps are (c, 0.25) and (b, 0.5).
    // The colour starts as a, moves halfway to b, then a quarter of the way to c. No colour is
    // resolved until the whole nesting has matched.
    juce::Colour Parse(const BasicShared& context) const
    {
        struct Step
        {
            // A view into the text, so steps copy no characters and must not outlive it.
            std::string_view second;
            float amount;
        };
        std::vector<Step> steps;
        size_t begin = 0;
        size_t end = m_text.size();
        for (;;)
        {
            size_t firstComma = 0;
            size_t lastComma = 0;
            if (!Match(begin, end, firstComma, lastComma))
                ThrowMalformedMix(m_text.substr(begin, end - begin));
            const std::string amountText(m_text.substr(lastComma + 1, end - 1 - (lastComma + 1)));
            // Match has admitted only a sign, digits and a dot, so no NaN gets here. Amounts
            // outside the range are pulled in: "1.5" acts as 1 and "-0.2" as 0.
            const float amount = std::clamp(ReadFloatPrefix(amountText), 0.0f, 1.0f);
            steps.push_back({m_text.substr(firstComma + 1, lastComma - firstComma - 1), amount});
            const size_t firstBegin = begin + 4;
            // Once A contains "mix" anywhere, the next round requires all of A to be a mix form
            // and otherwise throws. This is the same test by which ParseColourValue picks the mix
            // form.
            if (!ContainsMix(firstBegin, firstComma))
            {
                juce::Colour colour = ParseColourValue(context, m_text.substr(firstBegin, firstComma - firstBegin));
                // B lies between two neighbouring commas and so holds none. If it contains "mix",
                // the nested parse fails in Match, which keeps this call from recursing any
                // deeper.
                for (auto step = steps.rbegin(); step != steps.rend(); ++step)
                    colour = colour.interpolatedWith(ParseColourValue(context, step->second), step->amount);
                return colour;
            }
            begin = firstBegin;
            end = firstComma;
        }
    }

private:
    // Tests the window from begin to end and hands back the two commas that split it. Because the
    // last two commas decide, a mix is accepted as A but not as B: "mix(a,mix(b,c,0.5),0.25)"
    // splits into A "a,mix(b,c" and B "0.5)", and A then fails the next round.
    bool Match(size_t begin, size_t end, size_t& firstComma, size_t& lastComma) const
    {
        const std::string_view window = m_text.substr(begin, end - begin);
        // Eight characters is the shortest possible match, "mix(,,0)", with both colours empty. An
        // empty colour is refused later by ParseColourValue.
        if (window.size() < 8 || !window.starts_with("mix(") || window.back() != ')')
            return false;
        const size_t innerBegin = begin + 4;
        const size_t innerEnd = end - 1;
        // The last two commas of the inner text.
        auto after = std::lower_bound(m_commas.begin(), m_commas.end(), innerEnd);
        if (after == m_commas.begin() || *(after - 1) < innerBegin)
            return false;
        lastComma = *(after - 1);
        if (after - 1 == m_commas.begin() || *(after - 2) < innerBegin)
            return false;
        firstComma = *(after - 2);
        // Equal counts at both offsets mean no line break in A or B. The amount needs no such
        // test, since IsMixAmount refuses breaks.
        if (m_breaksBefore[lastComma] != m_breaksBefore[innerBegin])
            return false;
        return IsMixAmount(m_text.substr(lastComma + 1, innerEnd - lastComma - 1));
    }

    // Looking at the first "mix" from begin on is enough: if that one does not end by the given
    // end, no later one does.
    bool ContainsMix(size_t begin, size_t end) const
    {
        const auto found = std::lower_bound(m_mixes.begin(), m_mixes.end(), begin);
        return found != m_mixes.end() && *found + 3 <= end;
    }

    // Not owned: the viewed text must stay alive as long as this object. The offsets below all
    // count from its start, also while Parse works on an inner window.
    std::string_view m_text;
    std::vector<size_t> m_commas;
    std::vector<size_t> m_mixes;
    std::vector<uint32_t> m_breaksBefore;
};

// Only a colour constant may stand before the slash; a JUCE name or hexadecimal digits there end
// in the exception below. The name is tried as written first, then with its constants expanded.
juce::Colour ParseAlphaForm(const BasicShared& context, std::string_view text)
{
    std::vector<std::string_view> pieces;
    SplitStringViews(text, pieces, "/");
    if (pieces.size() != 2)
        THROW_TARVEL_EXCEPTION("Attribute color malformed " + std::string(text) +
                               ". Expecting color formated as COLOR_NAME/alpha_value.");
    std::optional<juce::Colour> colour = LookupColourConstantValue(context, pieces[0]);
    if (!colour)
        colour = LookupColourConstantValue(context, context.ExpandKnownConstants(std::string(pieces[0])));
    if (!colour)
        THROW_TARVEL_EXCEPTION(std::string(pieces[0]) + " is not a valid color constant name.");
    // Only the leading number counts, so "50%" reads as 50.
    float percent = ReadFloatPrefix(pieces[1]);
    // std::clamp would pass a NaN through, and that has no meaningful conversion to an integer; it
    // is taken as 0, fully transparent.
    percent = std::isnan(percent) ? 0.0f : std::clamp(percent, 0.0f, 100.0f);
    // The percentage scales the constant's own alpha and does not replace it: alpha 200 at 25
    // percent gives 50.
    const int alpha = std::min(255, juce::roundToInt(colour->getAlpha() * percent * 0.01));
    return colour->withAlpha(static_cast<juce::uint8>(alpha));
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Strips one pair of ${} or {} and looks up what remains, so "${Accent}", "{Accent}" and "Accent"
// find the same entry. An unknown name gives no value and is not an error here.
std::optional<juce::Colour> LookupColourConstantValue(const BasicShared& context, std::string_view name)
{
    if (name.size() >= 3 && name.starts_with("${") && name.ends_with("}"))
        name = name.substr(2, name.size() - 3);
    else if (name.size() >= 2 && name.starts_with("{") && name.ends_with("}"))
        name = name.substr(1, name.size() - 2);
    const auto found = context.colourConstants.find(name);
    if (found == context.colourConstants.end())
        return std::nullopt;
    return juce::Colour(found->second);
}

std::optional<juce::Colour> ParseHexColourValue(std::string_view text)
{
    // JUCE's names are plain ASCII; other texts cannot name one (and JUCE takes ASCII only).
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return c > 0 && c < 0x7F; });
    if (ascii)
    {
        // White doubles as the answer for an unknown name, so a white result proves nothing. That
        // is why the text "white" is tested on its own below.
        const juce::Colour named =
            juce::Colours::findColourForName(juce::String(text.data(), text.size()), juce::Colours::white);
        if (named != juce::Colours::white)
            return named;
    }
    if (text == "white")
        return juce::Colours::white;

    std::string_view digits = text;
    if (digits.starts_with("#"))
        digits.remove_prefix(1);
    else if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits.remove_prefix(2);
    // With length and characters settled here, the conversion below cannot fail or overflow: eight
    // hexadecimal digits just fill 32 bits.
    if ((digits.size() != 6 && digits.size() != 8) || !std::all_of(digits.begin(), digits.end(), IsHexDigit))
        return std::nullopt;
    uint32_t value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    // Six digits carry no alpha and become opaque: "#336699" gives 0xFF336699. Eight digits keep
    // their first two as alpha.
    if (digits.size() == 6)
        value |= 0xFF000000u;
    return juce::Colour(value);
}

juce::Colour ParseHexColourValueOrThrow(std::string_view text)
{
    if (const auto colour = ParseHexColourValue(text))
        return *colour;
    THROW_TARVEL_EXCEPTION("Attribute color malformed " + std::string(text));
}

// The order of the tests decides what a text means. Mix comes before the slash because its parts
// may be alpha forms, as in mix(A/50,B,0.5). Constants come before literals, so a constant hides a
// JUCE colour of the same name. A constant whose name contains "mix" or a slash cannot be reached
// by that name here.
juce::Colour ParseColourValue(const BasicShared& context, std::string_view text)
{
    if (text.empty())
        THROW_TARVEL_EXCEPTION("Attribute color empty");
    if (text.find("mix") != std::string_view::npos)
        return MixForm(text).Parse(context);
    if (text.find('/') != std::string_view::npos)
        return ParseAlphaForm(context, text);

    if (const auto constant = LookupColourConstantValue(context, text))
        return *constant;
    const std::string written(text);
    if (const auto constant = LookupColourConstantValue(context, context.ExpandKnownConstants(written)))
        return *constant;
    if (const auto literal = ParseHexColourValue(text))
        return *literal;
    // A text constant may hold the digits of a colour; here an unknown ${NAME} is an error.
    return ParseHexColourValueOrThrow(context.BasicShared::ExpandConstants(written));
}

} // namespace

uint32_t ParseColourArgb(const BasicShared& context, std::string_view text)
{
    return ParseColourValue(context, text).getARGB();
}

std::optional<uint32_t> ParseHexColourArgb(std::string_view text)
{
    if (const auto colour = ParseHexColourValue(text))
        return colour->getARGB();
    return std::nullopt;
}

uint32_t ParseHexColourArgbOrThrow(std::string_view text)
{
    return ParseHexColourValueOrThrow(text).getARGB();
}

std::optional<uint32_t> LookupColourConstantArgb(const BasicShared& context, std::string_view name)
{
    if (const auto colour = LookupColourConstantValue(context, name))
        return colour->getARGB();
    return std::nullopt;
}

} // namespace Tarvel::JuceTarvelLib
