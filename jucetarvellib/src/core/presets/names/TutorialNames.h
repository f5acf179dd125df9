#pragma once

// Text kinds of a tutorial step and the two switch states of the tutorial editor. The same
// vocabulary as the message popup's fields and switch states, shared rather than copied.

#include <array>
#include <string>
#include <unordered_map>

namespace Tarvel::JuceTarvelLib::TutorialTextKinds
{

inline constexpr int Count = 11;
extern const std::unordered_map<int, std::string>& NameByNumber;
// The number is the position of the kind's style in its style table; at() on an unknown
// name throws out_of_range.
extern const std::unordered_map<std::string, int>& NumberByName;
extern const std::unordered_map<int, int>& NumberByNumber;
extern const std::array<std::string, Count>& Names;

} // namespace Tarvel::JuceTarvelLib::TutorialTextKinds

namespace Tarvel::JuceTarvelLib::TutorialSwitchNames
{

inline constexpr int SwitchOn = 1;
inline constexpr int SwitchOff = 2;
extern const std::unordered_map<int, std::string>& NameByNumber;
extern const std::unordered_map<std::string, int>& NumberByName;

} // namespace Tarvel::JuceTarvelLib::TutorialSwitchNames
