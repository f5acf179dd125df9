/*
 * Defines two character lists that have no character in common.
 */
#include "NameCharacterSets.h"

const char* const AllowedNameCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";
const char* const AdditionalTextCharacters = "+,;:!?=<>#/\\\"";
