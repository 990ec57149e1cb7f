#pragma once

// The phase-vocoder library's exception family. Every member carries a type
// code, an integer code (the run's result at the top) and a message that the
// exception owns; clone() is how an error crosses from a worker thread.

#include <exception>
#include <string>

namespace qvx_2_99_94 {

enum ExceptionE : int {
    EXC_OUTBUF_UNDERFLOW = 16,
    EXC_KERNEL_EXIT = 17,
    EXC_PARAMETER = 19,
    EXC_PARAMETER_FILE = 20,
    EXC_OUT_OF_MEMORY = 21,
    EXC_LOGIC = 32,
    EXC_INTERNAL = 33,
    EXC_GENERAL = 48,
};

class QVXError : public std::exception {
public:
    QVXError();
    QVXError(char const* text, char const* more, ExceptionE type, int code);
    QVXError(std::string const& text, ExceptionE type, int code);
    QVXError(QVXError const& other);
    QVXError& operator=(QVXError const& other);
    ~QVXError() override;

    char const* what() const noexcept override { return message; }
    ExceptionE getType() const { return type; }
    int getCode() const { return code; }

    // A heap copy of class QVXError whatever the class of this one; the caller owns it.
    QVXError* clone() const;

protected:
    void createMsg(char const* first, char const* second);

private:
    void releaseMsg() noexcept;

    ExceptionE type;
    char* message = nullptr;
    int code;
};

class RunTimeError : public QVXError {
public:
    RunTimeError(char const* text, char const* more, ExceptionE type, int code);
    RunTimeError(std::string const& text, ExceptionE type, int code);
};

class OutOfMemory : public RunTimeError {
public:
    OutOfMemory(char const* text, char const* more);
    explicit OutOfMemory(char const* text);
};

class OutBufUnderflow : public RunTimeError {
public:
    OutBufUnderflow(std::string const& text, int code);
    OutBufUnderflow(std::string const& text, std::string const& more, int code);
};

class ParameterFileError : public RunTimeError {
public:
    ParameterFileError(std::string const& text, int code);
    ParameterFileError(std::string const& text, std::string const& more, int code);
};

class ParameterError : public RunTimeError {
public:
    ParameterError(std::string const& text, int code);
    ParameterError(std::string const& text, std::string const& more, int code);
};

class KernelExit : public RunTimeError {
public:
    KernelExit(int code, std::string const& text);
};

class LogicError : public QVXError {
public:
    LogicError(std::string const& text, ExceptionE type, int code);
};

class InternalError : public LogicError {
public:
    InternalError(std::string const& text, int code);
    InternalError(std::string const& text, std::string const& more, int code);
};

} // namespace qvx_2_99_94
