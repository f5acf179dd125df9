#pragma once

#include <exception>
#include <string>

namespace Tarvel
{

// The system's exception: "<message>(<file>:<line>)". Throw sites pass the bare
// file name of their source (see THROW_TARVEL_EXCEPTION).
// Threads: a value; thrown and caught on any thread.
class CException : public std::exception
{
public:
    CException(const std::string& message, const char* fileName, unsigned int line);

    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

} // namespace Tarvel

// Bare file name of the current source file, for messages and exceptions.
#define TARVEL_SOURCE_FILE_NAME ::GetFileNameFromPath(__FILE__, "/\\")

#define THROW_TARVEL_EXCEPTION(message) throw ::Tarvel::CException((message), TARVEL_SOURCE_FILE_NAME, __LINE__)

// Declared here too so that the macro above works without CLog.h.
const char* GetFileNameFromPath(const char* path, const char* separators);
