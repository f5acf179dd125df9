/*
 * Describes every product by its number, which is its row in the catalogue, so rows must not be
 * reordered or removed. The lookups by number go through FindProduct, which guards the range, and
 * derive three kinds of name: the plain name, a short name where one is listed, and the full name
 * with suffix and version. The searches by name go the other way, comparing each row in turn, and
 * return 0 when nothing matches. Generations of a product have separate rows that may share a
 * plain name, as 16, 28 and 73 do. Side tables add successors, former names and default effects.
 */
#include "core/presets/taxonomy/ProductCatalogue.h"

namespace Tarvel::JuceTarvelLib::PresetTaxonomy
{

// Name, version, identifier, category, suffix, slug.
constexpr std::array<ProductInfo, kProductCount> ProductCatalogue{{
    {"", 0, "", NoCategory, "", ""},                                          // 0
    {"Sorvanel", 4, "sorvanel", Other, " ", "sorvanel"},                      // 1
    {"Cormivin", 3, "cormivin", AnalogSynthesizers, " V", "cormivin"},        // 2
    {"Ashizan", 3, "ashizan", AnalogSynthesizers, " V", "ashizan"},           // 3
    {"Yarador", 3, "yarador", AnalogSynthesizers, " V", "yarador"},           // 4
    {"Selrozan", 3, "selrozan", AnalogSynthesizers, " V", "selrozan"},        // 5
    {"Morovin", 3, "morovin", AnalogSynthesizers, " V", "morovin"},           // 6
    {"Pelemek", 3, "pelemek", AnalogSynthesizers, " V", "pelemek"},           // 7
    {"Ravisol", 2, "ravisol", AnalogSynthesizers, " V", "ravisol"},           // 8
    {"Tamanor", 2, "tamanor", Pianos, " V", "tamanor"},                       // 9
    {"Gililia", 0, "gililia", NoCategory, " V", "gililia"},                   // 10
    {"Brerosol", 2, "brerosol", Organs, " V", "brerosol"},                    // 11
    {"Ravmitis", 2, "ravmitis", Strings, " V", "ravmitis"},                   // 12
    {"Quinrorin", 2, "quinrorin", AnalogSynthesizers, " V", "quinrorin"},     // 13
    {"Dunelia", 1, "dunelia", Organs, " V", "dunelia"},                       // 14
    {"Cynevin", 2, "cynevin", DigitalSynthesizers, " V", "cynevin"},          // 15
    {"Vinador", 1, "vinador", Pianos, " V", "vinador"},                       // 16
    {"Isolodor", 1, "isolodor", Pianos, " V", "isolodor"},                    // 17
    {"Zelelia", 1, "zelelia", Organs, " V", "zelelia"},                       // 18
    {"Vorovex", 1, "vorovex", DigitalSynthesizers, "", ""},                   // 19
    {"Ardtaros Chorus", 1, "ardtaroschorus", Effects, "", ""},                // 20
    {"Kalrodal", 1, "kalrodal", Pianos, "", ""},                              // 21
    {"Dunralune", 6, "dunralune", DigitalSynthesizers, "", "dunralune"},      // 22
    {"Nerdelune", 1, "nerdelune", Pianos, " V", "nerdelune"},                 // 23
    {"Tesrosol Echo", 1, "tesrosolecho", Effects, "", "tesrosol-echo"},       // 24
    {"Melvedal", 1, "melvedal", DigitalSynthesizers, " V", "melvedal"},       // 25
    {"Garrodor", 1, "garrodor", Samplers, " V", "garrodor"},                  // 26
    {"Bretaros", 1, "bretaros", AnalogSynthesizers, " V", "bretaros"},        // 27
    {"Vinador", 2, "vinador", Pianos, " V", "vinador"},                       // 28
    {"Torveven Gate", 1, "torvevengate", Effects, "", "torveven-gate"},       // 29
    {"Gilador Echo", 1, "giladorecho", Effects, "", "gilador-echo"},          // 30
    {"Selvethy Limit", 1, "selvethylimit", Effects, "", "selvethy-limit"},    // 31
    {"Calrovex Shift", 1, "calrovexshift", Effects, "", "calrovex-shift"},    // 32
    {"Kaledor Filter", 1, "kaledorfilter", Effects, "", "kaledor-filter"},    // 33
    {"Lordedor", 1, "lordedor", NoCategory, "", ""},                          // 34
    {"Mordesol", 1, "mordesol", Samplers, " V", "mordesol"},                  // 35
    {"Yarrodal", 1, "yarrodal", DigitalSynthesizers, " V", "yarrodal"},       // 36
    {"Gardezan", 1, "gardezan", DigitalSynthesizers, " V", "gardezan"},       // 37
    {"Zelelia", 2, "zelelia", Organs, " V", "zelelia"},                       // 38
    {"Zanvenel", 1, "zanvenel", NoCategory, "", "zanvenel"},                  // 39
    {"Kalvetis Shift", 1, "kalvetisshift", Effects, "", "kalvetis-shift"},    // 40
    {"Brenivin Drive", 1, "brenivindrive", Effects, "", "brenivin-drive"},    // 41
    {"Garilune Phase", 1, "garilunephase", Effects, "", "garilune-phase"},    // 42
    {"Falnidor Delay", 1, "falnidordelay", Effects, "", "falnidor-delay"},    // 43
    {"Jarlolia Filter", 1, "jarloliafilter", Effects, "", "jarlolia-filter"}, // 44
    {"Lumlolia Filter", 1, "lumloliafilter", Effects, "", "lumlolia-filter"}, // 45
    {"Cynlomek EQ", 1, "cynlomekeq", Effects, "", "cynlomek-eq"},             // 46
    {"Elyoven Verb", 1, "elyovenverb", Effects, "", "elyoven-verb"},          // 47
    {"Nerilune", 3, "nerilune", Companion, "", "nerilune"},                   // 48
    {"Zanonel Gate", 1, "zanonelgate", Effects, "", "zanonel-gate"},          // 49
    {"Tamigan", 1, "tamigan", NoCategory, "", "tamigan"},                     // 50
    {"Garaven", 1, "garaven", AnalogSynthesizers, " V", "garaven"},           // 51
    {"Giltamek", 1, "giltamek", Vocals, " V", "giltamek"},                    // 52
    {"Vorrothy", 1, "vorrothy", Samplers, " V", "vorrothy"},                  // 53
    {"Lumdenor Shift", 1, "lumdenorshift", Effects, "", "lumdenor-shift"},    // 54
    {"Yarmivin Gate", 1, "yarmivingate", Effects, "", "yarmivin-gate"},       // 55
    {"Ardtazan Phase", 1, "ardtazanphase", Effects, "", "ardtazan-phase"},    // 56
    {"Fallomar", 1, "fallomar", AnalogSynthesizers, " V", "fallomar"},        // 57
    {"Pelemek", 4, "pelemek", AnalogSynthesizers, " V", "pelemek"},           // 58
    {"Isolodor", 2, "isolodor", Pianos, " V", "isolodor"},                    // 59
    {"Sorvanel", 5, "sorvanel", Other, " V", "sorvanel"},                     // 60
    {"Lormizan Comp", 1, "lormizancomp", Effects, "", "lormizan-comp"},       // 61
    {"Palerin Gate", 1, "paleringate", Effects, "", "palerin-gate"},          // 62
    {"Torethy Shift", 1, "torethyshift", Effects, "", "torethy-shift"},       // 63
    {"Morenel Shift", 1, "morenelshift", Effects, "", "morenel-shift"},       // 64
    {"Savtamar", 1, "savtamar", DigitalSynthesizers, " V", "savtamar"},       // 65
    {"Dunronel", 3, "dunronel", DigitalSynthesizers, " V", "dunronel"},       // 66
    {"Draozan", 1, "draozan", Companion, " V", "draozan"},                    // 67
    {"Savmigan", 1, "savmigan", AnalogSynthesizers, " V", "savmigan"},        // 68
    {"Calromek", 1, "calromek", Samplers, "", ""},                            // 69
    {"Loremar", 1, "loremar", AnalogSynthesizers, " V", "loremar"},           // 70
    {"Melnivex", 1, "melnivex", NoCategory, "", ""},                          // 71
    {"Yarador", 4, "yarador", AnalogSynthesizers, " V", "yarador"},           // 72
    {"Vinador", 3, "vinador", Pianos, " V", "vinador"},                       // 73
    {"Lorrador Delay", 1, "lorradordelay", Effects, "", "lorrador-delay"},    // 74
    {"Quindethy", 1, "quindethy", DigitalSynthesizers, " V", "quindethy"},    // 75
    {"Eldravex Limit", 1, "eldravexlimit", Effects, "", "eldravex-limit"},    // 76
    {"Tortanel", 1, "tortanel", Samplers, "", "tortanel"},                    // 77
    {"Vintamek", 1, "vintamek", Samplers, "", "vintamek"},                    // 78
    {"Savdelia Comp", 1, "savdeliacomp", Effects, "", "savdelia-comp"},       // 79
    {"Orirador Limit", 1, "oriradorlimit", Effects, "", "orirador-limit"},    // 80
    {"Haltamek Delay", 1, "haltamekdelay", Effects, "", "haltamek-delay"},    // 81
    {"Calolia", 1, "calolia", Samplers, "", "calolia"},                       // 82
    {"Peltathy EQ", 1, "peltathyeq", Effects, "", "peltathy-eq"},             // 83
    {"Corrorin", 1, "corrorin", Samplers, "", "corrorin"},                    // 84
    {"Zellolune Drive", 1, "zellolunedrive", Effects, "", "zellolune-drive"}, // 85
    {"Orinimek", 1, "orinimek", Samplers, "", "orinimek"},                    // 86
    {"Doranel", 1, "doranel", AnalogSynthesizers, " V", "doranel"},           // 87
    {"Tamanor", 3, "tamanor", Pianos, " V", "tamanor"},                       // 88
    {"Fennigan Drive", 1, "fennigandrive", Effects, "", "fennigan-drive"},    // 89
    {"Bryromek Gate", 1, "bryromekgate", Effects, "", "bryromek-gate"},       // 90
    {"Dorvemek", 1, "dorvemek", AnalogSynthesizers, " V", "dorvemek"},        // 91
    {"Tesomar", 1, "tesomar", Samplers, " V", "tesomar"},                     // 92
    {"Cornirin Chorus", 1, "cornirinchorus", Effects, "", "cornirin-chorus"}, // 93
    {"Ashizan", 4, "ashizan", AnalogSynthesizers, " V", "ashizan"},           // 94
    {"Vinninel Gate", 1, "vinninelgate", Effects, "", "vinninel-gate"},       // 95
    {"Yarvedor", 1, "yarvedor", Samplers, "", "yarvedor"},                    // 96
    {"Zanezan", 1, "zanezan", DigitalSynthesizers, " V", "zanezan"},          // 97
    {"Cynovex", 1, "cynovex", DigitalSynthesizers, " V", "cynovex"},          // 98
    {"Nerlothy Verb", 1, "nerlothyverb", Effects, "", "nerlothy-verb"},       // 99
    {"Dorlodal Phase", 1, "dorlodalphase", Effects, "", "dorlodal-phase"},    // 100
    {"Eldetis", 1, "eldetis", Samplers, "", "eldetis"},                       // 101
    {"Isoamar", 1, "isoamar", DigitalSynthesizers, " V", "isoamar"},          // 102
    {"Isoamar", 3, "isoamar", DigitalSynthesizers, " V", "isoamar"},          // 103
    {"Torinel Delay", 1, "torineldelay", Effects, "", "torinel-delay"},       // 104
}};

// Keyed by the category constants used in the catalogue rows, so iteration follows their numeric
// values and not the order written here. A new category constant needs an entry here to have a
// name.
const std::map<int32_t, std::string_view>& ProductCategoryNames()
{
    static const std::map<int32_t, std::string_view> names{
        {NoCategory, "No Category"},
        {AnalogSynthesizers, "Analog Synthesizers"},
        {DigitalSynthesizers, "Digital Synthesizers"},
        {Pianos, "Pianos"},
        {Organs, "Organs"},
        {Vocals, "Vocals"},
        {Strings, "Strings"},
        {Samplers, "Samplers"},
        {Other, "Other"},
        {Effects, "Effects"},
        {Companion, "Companion"},
    };
    return names;
}

// Gives one step only: 16 leads to 28, and 28 leads on to 73. A caller that wants the newest
// generation must repeat the lookup until a product has no entry, so an entry that closed a circle
// would keep such a loop running. The pairs cannot be worked out from the names, since 6 is
// followed by 68, which is called differently.
const std::map<uint32_t, uint32_t>& ProductSuccessors()
{
    static const std::map<uint32_t, uint32_t> successors{
        {1, 60}, {3, 94}, {4, 72}, {6, 68}, {7, 58}, {9, 88}, {16, 28}, {17, 59}, {18, 38}, {28, 73},
    };
    return successors;
}

// Overrides for GetInstrumentDisplayNameWithOverride, by product number and not by name. That
// matters for "Sorvanel": product 60 is shown as "Multi", while product 1, which has the same
// plain name, has no entry and keeps it.
const std::map<uint32_t, std::string_view>& ProductShortNames()
{
    static const std::map<uint32_t, std::string_view> names{
        {11, "Brer"}, {60, "Multi"}, {69, "Sampler"}, {77, "Tort"}, {78, "Vint"},
        {82, "Calo"}, {84, "Corr"},  {86, "Orin"},    {96, "Yarv"}, {101, "Elde"},
    };
    return names;
}

// Maps a former name to a present plain name, not to a number, and several generations can share
// that name. The name searches below do not consult this table, so "Vinador Grand" must be
// translated to "Vinador" before FindInstrumentByDisplayName can find it.
const std::map<std::string_view, std::string_view>& FormerProductNames()
{
    static const std::map<std::string_view, std::string_view> names{
        {"Ashizan Mono", "Ashizan"},
        {"Vinador Grand", "Vinador"},
        {"Zelelia Organ", "Zelelia"},
    };
    return names;
}

// Keyed by plain name so that all generations of a product share one entry: "Pelemek" serves both
// 7 and 58. A renamed catalogue row must be renamed here too, or its product silently falls back
// to the general pair in GetMultiEffectDefaults.
const std::map<std::string_view, std::pair<int32_t, int32_t>>& MultiEffectDefaults()
{
    static const std::map<std::string_view, std::pair<int32_t, int32_t>> defaults{
        {"Melvedal", {6, 4}}, {"Doranel", {6, 4}},  {"Selrozan", {6, 4}},  {"Zelelia", {4, 7}},
        {"Pelemek", {4, 7}},  {"Garrodor", {4, 7}}, {"Quindethy", {4, 7}}, {"Gardezan", {4, 7}},
        {"Garaven", {5, 4}},  {"Isoamar", {5, 4}},  {"Cynovex", {5, 4}},   {"Calromek", {5, 6}},
    };
    return defaults;
}

// The range check for the other functions that take a product number. Null means the number is
// past the last row; row 0 is a real row and gives a pointer, so callers that treat 0 specially
// must test for it themselves. The pointer leads into a constant array and stays valid for the
// whole run.
const ProductInfo* FindProduct(uint32_t product)
{
    return product < kProductCount ? &ProductCatalogue[product] : nullptr;
}

// A number outside the catalogue is no effect, which is why TypesOf and CharacteristicsOf give it
// the instrument tables instead of failing.
bool IsEffect(uint32_t product)
{
    const ProductInfo* info = FindProduct(product);
    return info != nullptr && info->category == Effects;
}

// Row 0 stands for the product the code is built into, so the category entered in that row decides
// the answer, and through it the bank list that IsFactoryBank uses.
bool IsCurrentProductEffect()
{
    return IsEffect(0);
}

// True for every product that has a successor, even if that one is superseded in turn: 16 and 28
// are, 73 is not.
bool IsSuperseded(uint32_t product)
{
    return ProductSuccessors().count(product) != 0;
}

// The plain name does not tell generations apart: 16, 28 and 73 all give "Vinador". Use
// GetInstrumentName with the version where the difference matters. A number outside the catalogue
// gives an empty text.
std::string GetInstrumentDisplayName(uint32_t product)
{
    const ProductInfo* info = FindProduct(product);
    return info != nullptr ? std::string(info->name) : std::string();
}

// The short name wins where there is one, so 69 gives "Sampler" and not "Calromek". The result is
// meant for display: FindInstrumentByDisplayName compares plain names only and does not find
// "Sampler".
std::string GetInstrumentDisplayNameWithOverride(uint32_t product)
{
    const auto& shortNames = ProductShortNames();
    if (const auto found = shortNames.find(product); found != shortNames.end())
        return std::string(found->second);
    return GetInstrumentDisplayName(product);
}

// The lowest number wins among generations with the same name, so "Vinador" gives 16 and never 28
// or 73. The result 0 means that no product matched, and callers should test for it before using
// it as a product.
int32_t FindInstrumentByDisplayName(std::string_view name)
{
    for (uint32_t product = 0; product < kProductCount; ++product)
        if (ProductCatalogue[product].name == name)
            return static_cast<int32_t>(product);
    return 0;
}

std::string GetInstrumentName(uint32_t product, bool withVersion)
{
    const ProductInfo* info = FindProduct(product);
    // Row 0 has to be excluded by hand, because FindProduct returns a valid pointer for it.
    if (info == nullptr || product == 0)
        return {};
    // The suffix brings its own space, so the parts are joined without a separator: product 3
    // becomes "Ashizan V" and, with its version, "Ashizan V3".
    std::string full = std::string(info->name) + std::string(info->suffix);
    // These products carry their generation in the name itself.
    const bool versionInName =
        product == 15 || product == 22 || product == 48 || product == kMultiProduct || product == 66;
    // Versions 0 and 1 add no number: 16 stays "Vinador V" while 28 becomes "Vinador V2". For the
    // products excepted above the version is left out although it is higher, so 22, with version
    // 6, is just "Dunralune".
    if (withVersion && !versionInName && info->version > 1)
        full += std::to_string(info->version);
    return full;
}

// The inverse of GetInstrumentName with the version: "Vinador V2" gives 28, but plain "Vinador"
// matches no full name and gives 0. Each step builds the name of one product, so the search always
// follows the naming rule above, at the price of up to one new string per row on each call.
int32_t GetInstrumentIndex(std::string_view fullName)
{
    for (uint32_t product = 0; product < kProductCount; ++product)
        if (GetInstrumentName(product, true) == fullName)
            return static_cast<int32_t>(product);
    return 0;
}

std::pair<int32_t, int32_t> GetMultiEffectDefaults(uint32_t firstPartProduct)
{
    // No product in the first part gives a pair of zeros, which is kept apart from the general
    // default at the end.
    if (firstPartProduct == 0)
        return {0, 0};
    const auto& defaults = MultiEffectDefaults();
    const ProductInfo* info = FindProduct(firstPartProduct);
    // The number is turned into a name first, because the table knows only names. A number outside
    // the catalogue skips the search and takes the default below.
    if (info != nullptr)
        if (const auto found = defaults.find(info->name); found != defaults.end())
            return found->second;
    // Reached by products without an entry of their own, such as 2, and by unknown numbers.
    return {5, 7};
}

} // namespace Tarvel::JuceTarvelLib::PresetTaxonomy
