/*
 * Builds and owns each exception's message as a C string on the heap. Every constructor stores
 * type and code and calls createMsg, which joins up to two texts. It uses a default text when both
 * are empty and a static text when allocation fails, and releaseMsg frees everything except that
 * static text. The derived classes pass their type code and, for several, a fixed prefix joined in
 * front of the text.
 */
#include "grelm/QVXError.h"

#include <cstdlib>
#include <cstring>

namespace qvx_2_99_94 {

namespace {

char const* const kDefaultMessage = "QVXError  exception without error message\n";
// Shown when even the message cannot be allocated; never freed.
char const* const kNoMemoryMessage = "QVXError: no memory for the error message\n";

// The prefix is joined with no separator, so ParameterFileError's text follows
// "Quavix::ParameterFileError" directly.
std::string join(char const* prefix, std::string const& text, std::string const& more = std::string())
{
    return prefix + text + more;
}

} // namespace

QVXError::QVXError() : type(EXC_GENERAL), code(-1) { createMsg(nullptr, nullptr); }

QVXError::QVXError(char const* text, char const* more, ExceptionE t, int c) : type(t), code(c)
{
    createMsg(text, more);
}

QVXError::QVXError(std::string const& text, ExceptionE t, int c) : type(t), code(c)
{
    createMsg(text.c_str(), nullptr);
}

// The copy allocates its own message, so each exception frees only its own buffer.
QVXError::QVXError(QVXError const& other) : std::exception(other), type(other.type), code(other.code)
{
    createMsg(other.message, nullptr);
}

QVXError& QVXError::operator=(QVXError const& other)
{
    // The self-check keeps releaseMsg from freeing the message before it is copied.
    if (this != &other) {
        releaseMsg();
        type = other.type;
        code = other.code;
        createMsg(other.message, nullptr);
    }
    return *this;
}

QVXError::~QVXError() { releaseMsg(); }

QVXError* QVXError::clone() const { return new QVXError(*this); }

void QVXError::createMsg(char const* first, char const* second)
{
    std::size_t const a = first ? std::strlen(first) : 0;
    std::size_t const b = second ? std::strlen(second) : 0;
    // Empty or null texts give a heap copy of the default text, so it can be freed like any other
    // message.
    if (a + b == 0) {
        message = ::strdup(kDefaultMessage);
    } else {
        // One byte beyond both lengths holds the terminator: "ab" plus "c" takes 4 bytes.
        message = static_cast<char*>(std::malloc(a + b + 1));
        if (message) {
            if (a)
                std::memcpy(message, first, a);
            if (b)
                std::memcpy(message + a, second, b);
            message[a + b] = '\0';
        }
    }
    // A failure of either allocation lands here; releaseMsg recognises the static text by its
    // address.
    if (!message)
        message = const_cast<char*>(kNoMemoryMessage);
}

void QVXError::releaseMsg() noexcept
{
    if (message != kNoMemoryMessage)
        std::free(message);
    // Nulling the pointer keeps a later release from freeing it twice, since free does nothing
    // with null.
    message = nullptr;
}

RunTimeError::RunTimeError(char const* text, char const* more, ExceptionE t, int c) : QVXError(text, more, t, c) {}

RunTimeError::RunTimeError(std::string const& text, ExceptionE t, int c) : QVXError(text, t, c) {}

OutOfMemory::OutOfMemory(char const* text, char const* more) : RunTimeError(text, more, EXC_OUT_OF_MEMORY, -1) {}

OutOfMemory::OutOfMemory(char const* text) : RunTimeError(text, nullptr, EXC_OUT_OF_MEMORY, -1) {}

OutBufUnderflow::OutBufUnderflow(std::string const& text, int c)
    : RunTimeError(join("Quavix::Output buffer underflow::", text), EXC_OUTBUF_UNDERFLOW, c)
{
}

OutBufUnderflow::OutBufUnderflow(std::string const& text, std::string const& more, int c)
    : RunTimeError(join("Quavix::Output buffer underflow::", text, more), EXC_OUTBUF_UNDERFLOW, c)
{
}

ParameterFileError::ParameterFileError(std::string const& text, int c)
    : RunTimeError(join("Quavix::ParameterFileError", text), EXC_PARAMETER_FILE, c)
{
}

ParameterFileError::ParameterFileError(std::string const& text, std::string const& more, int c)
    : RunTimeError(join("Quavix::ParameterFileError", text, more), EXC_PARAMETER_FILE, c)
{
}

ParameterError::ParameterError(std::string const& text, int c)
    : RunTimeError(join("Quavix::Parameter Error::", text), EXC_PARAMETER, c)
{
}

ParameterError::ParameterError(std::string const& text, std::string const& more, int c)
    : RunTimeError(join("Quavix::Parameter Error::", text, more), EXC_PARAMETER, c)
{
}

// KernelExit takes the code first and passes the text with no prefix.
KernelExit::KernelExit(int c, std::string const& text) : RunTimeError(text, EXC_KERNEL_EXIT, c) {}

LogicError::LogicError(std::string const& text, ExceptionE t, int c) : QVXError(text, t, c) {}

InternalError::InternalError(std::string const& text, int c)
    : LogicError(join("Quavix::InternalError::", text), EXC_INTERNAL, c)
{
}

InternalError::InternalError(std::string const& text, std::string const& more, int c)
    : LogicError(join("Quavix::InternalError::", text, more), EXC_INTERNAL, c)
{
}

} // namespace qvx_2_99_94
