// The failures the typing test raises, each carrying the exact text it is reported with.
#pragma once

#include "ansi_text.h"

#include <exception>

namespace quarvel::core {

/** Base of every failure of the program; the message is code page 936 text. */
class Exception : public std::exception
{
public:
    explicit Exception(AnsiString message, AnsiString detail = {})
        : m_message(std::move(message)), m_detail(std::move(detail))
    {
    }
    const char* what() const noexcept override { return m_message.c_str(); }
    const AnsiString& message() const noexcept { return m_message; }
    /**
     * Lines shown after the message exactly as they are (a record that could not be stored,
     * so that it can be taken down by hand); empty for most errors.
     */
    const AnsiString& detail() const noexcept { return m_detail; }

private:
    AnsiString m_message;
    AnsiString m_detail;
};

/** The silent abort: ends the running handler without any message. */
class EAbort : public Exception
{
public:
    EAbort() : Exception("Operation aborted") {}
};

/** A text that is not an integer: "'%s' is not a valid integer value". */
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

/** A file that cannot be opened: "Cannot open file "%s". %s". */
class EFOpenError : public Exception
{
public:
    using Exception::Exception;
};

/** A file that cannot be read into a box: "Failed to Load Stream". */
class EStreamError : public Exception
{
public:
    using Exception::Exception;
};

/** The results file cannot be written: "Unable to write to %s". */
class EIniFileError : public Exception
{
public:
    using Exception::Exception;
};

/** The clipboard is held by another program: "Cannot open clipboard". */
class EClipboardError : public Exception
{
public:
    EClipboardError() : Exception("Cannot open clipboard") {}
};

/** Raises the silent abort. */
[[noreturn]] inline void Abort()
{
    throw EAbort();
}

} // namespace quarvel::core
