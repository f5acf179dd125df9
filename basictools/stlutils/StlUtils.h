#pragma once

#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace stlutils
{

// The texts of [first, last) in order, with separator between each two. Random-access
// ranges are checked: an end before the beginning throws std::invalid_argument.
template <typename Iterator>
std::string join(const std::string& separator, Iterator first, Iterator last)
{
    using Category = typename std::iterator_traits<Iterator>::iterator_category;
    if constexpr (std::is_base_of_v<std::random_access_iterator_tag, Category>)
    {
        if (last < first)
            throw std::invalid_argument("stlutils::join : end must be reachable from begin");
    }
    if (first == last)
        return std::string();

    size_t size = 0;
    size_t count = 0;
    for (Iterator it = first; it != last; ++it, ++count)
        size += std::string_view(*it).size();
    std::string out;
    out.reserve(size + separator.size() * (count - 1));

    out += *first;
    for (++first; first != last; ++first)
    {
        out += separator;
        out += *first;
    }
    return out;
}

} // namespace stlutils
