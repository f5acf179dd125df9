#pragma once

// Characters a user may type where a name is asked for (text boxes and name checks).
// Free texts such as comments allow AllowedNameCharacters followed by AdditionalTextCharacters.
extern const char* const AllowedNameCharacters;
extern const char* const AdditionalTextCharacters;
