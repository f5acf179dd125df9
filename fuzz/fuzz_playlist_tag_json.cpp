// Reads arbitrary bytes as a playlist file and as a tag file: a document either converts or is
// refused, never crashes, and what converts writes back to a document that reads the same.
#include "rest/presetbrowser/files/JsonData.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Tarvel::JuceTarvelLib;

namespace
{

template <class T>
void RoundTrip(const nlohmann::json& document)
{
    T data;
    if (!JsonData::FromJson(document, data))
        return;
    const std::string text = JsonData::ToJson(data).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    T again;
    if (!JsonData::FromJson(nlohmann::json::parse(text), again) || JsonData::ToJson(again) != JsonData::ToJson(data))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const nlohmann::json document = nlohmann::json::parse(data, data + size, nullptr, false);
    if (document.is_discarded())
        return 0;
    RoundTrip<JsonData::Playlist>(document);
    RoundTrip<JsonData::Tag>(document);
    return 0;
}
