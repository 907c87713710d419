#pragma once

#include <stdexcept>
#include <string>

// The program's one error type: it carries the text the error box shows.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string message() const { return what(); }
};

// The kinds of error the program reports; the kind is for code and tests,
// the message is what the user reads.
#define ZUNPAKO_EXCEPTION(Name, Base)                                                                                  \
    class Name : public Base {                                                                                         \
    public:                                                                                                            \
        using Base::Base;                                                                                              \
    }

ZUNPAKO_EXCEPTION(EInvalidOperation, Exception);
ZUNPAKO_EXCEPTION(EOutOfResources, Exception);
ZUNPAKO_EXCEPTION(EInvalidGraphic, Exception);
ZUNPAKO_EXCEPTION(EStreamError, Exception);
ZUNPAKO_EXCEPTION(EReadError, EStreamError);
ZUNPAKO_EXCEPTION(EWriteError, EStreamError);
ZUNPAKO_EXCEPTION(EFOpenError, EStreamError);
ZUNPAKO_EXCEPTION(EFCreateError, EStreamError);
ZUNPAKO_EXCEPTION(EIniFileException, Exception);
ZUNPAKO_EXCEPTION(EPrinter, Exception);

#undef ZUNPAKO_EXCEPTION

// An error the system reported with its own error number.
class EOSError : public Exception {
public:
    EOSError(int code, const std::string& message) : Exception(message), m_code(code) {}
    int code() const { return m_code; }

private:
    int m_code;
};

// A fatal libjpeg error, carrying libjpeg's message code.
class EJPEG : public Exception {
public:
    EJPEG(int msgCode, const std::string& message) : Exception(message), m_code(msgCode) {}
    int msgCode() const { return m_code; }

private:
    int m_code;
};
