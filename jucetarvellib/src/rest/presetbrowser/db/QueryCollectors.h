#pragma once

// Row collectors for DatabaseConnection::Execute: each takes its target as the user data and
// lets the query go on (0) after every row.

#include "DatabaseConnection.h"

#include <string>
#include <vector>

namespace Tarvel::JuceTarvelLib
{

// std::string*: the last one-column row's value; null values and other rows leave it.
int CollectSingleText(void* user, const DatabaseRow& row);
// uint64_t*: the last one-column row's value read as a 32-bit decimal; a text that is not one
// throws, which ends the query as an error.
int CollectSingleUnsigned(void* user, const DatabaseRow& row);

// Threads: run on the thread that executes the query, into targets that thread holds.
struct ColumnTexts
{
    std::vector<std::string>* texts = nullptr;
    int* limit = nullptr; // negative: the first row's column count becomes the limit
};
// ColumnTexts*: every non-null value of the first columns of every row, in order.
int CollectColumnTexts(void* user, const DatabaseRow& row);

} // namespace Tarvel::JuceTarvelLib
