#pragma once

// The catalogue of the maker's products, by product number (the instrument index presets
// store). Number 0 is the product the framework is built into: the console is none, so its
// row is empty. Every table is a constant, read from any thread without locking.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace Tarvel::JuceTarvelLib::PresetTaxonomy
{

enum ProductCategory : int32_t
{
    NoCategory = 0,
    AnalogSynthesizers = 1,
    DigitalSynthesizers = 2,
    Pianos = 3,
    Organs = 4,
    Vocals = 5,
    Strings = 6,
    Samplers = 7,
    Other = 8,
    Effects = 9,
    Companion = 10,
};

struct ProductInfo
{
    std::string_view name;       // display name, without suffix or version
    uint32_t version = 0;        // major version; 0 and 1 add nothing to the full name
    std::string_view identifier; // lower-case, used in paths
    int32_t category = NoCategory;
    std::string_view suffix; // between the name and the version: " V", " " or nothing
    std::string_view slug;   // lower-case page name; empty for internal rows
};

inline constexpr uint32_t kProductCount = 105;
// The multi-instrument player, whose presets hold several parts.
inline constexpr uint32_t kMultiProduct = 60;

extern const std::array<ProductInfo, kProductCount> ProductCatalogue;

const std::map<int32_t, std::string_view>& ProductCategoryNames();
// Superseded product version to its newer version.
const std::map<uint32_t, uint32_t>& ProductSuccessors();
const std::map<uint32_t, std::string_view>& ProductShortNames();
// Former product name to the current one, compared as exact texts.
const std::map<std::string_view, std::string_view>& FormerProductNames();
// A multi preset's first part's product name to its two effect selector positions.
const std::map<std::string_view, std::pair<int32_t, int32_t>>& MultiEffectDefaults();

// Look-ups by number treat 105 and above as having no row.
const ProductInfo* FindProduct(uint32_t product);
bool IsEffect(uint32_t product);
// The product the framework is built into (row 0).
bool IsCurrentProductEffect();
bool IsSuperseded(uint32_t product);

std::string GetInstrumentDisplayName(uint32_t product);
// The short name where there is one, else the name.
std::string GetInstrumentDisplayNameWithOverride(uint32_t product);
// The lowest number whose name is the text; 0 when none.
int32_t FindInstrumentByDisplayName(std::string_view name);
// Name and suffix, then the version above 1 when asked for (never for the products whose
// name already says it).
std::string GetInstrumentName(uint32_t product, bool withVersion = true);
// The lowest number whose full name with its version is the text; 0 when none.
int32_t GetInstrumentIndex(std::string_view fullName);

// The effect selectors of a multi preset whose first part is of this product: 0 and 0 for
// product 0, 5 and 7 for a product without defaults.
std::pair<int32_t, int32_t> GetMultiEffectDefaults(uint32_t firstPartProduct);
// A selector position as the normalised value of "FX1_SELECTOR" and "FX2_SELECTOR".
inline constexpr float kEffectSelectorStep = 0.083333336f;

} // namespace Tarvel::JuceTarvelLib::PresetTaxonomy
