/*
 * Builds the exception text once, when thrown, so what() just returns a stored string.
 */
#include "CException.h"

namespace Tarvel
{

CException::CException(const std::string& message, const char* fileName, unsigned int line)
    : m_text(message + "(" + (fileName != nullptr ? fileName : "") + ":" + std::to_string(line) + ")")
{
}

} // namespace Tarvel
