#pragma once
// The engine's exception hierarchy. Every exception the engine raises derives from
// Exception and carries exactly one user-visible message.

#include <stdexcept>
#include <string>

namespace quiba {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// Raised by the object lists for bad indexes, capacities, duplicates and puts.
class EListError : public Exception {
public:
    using Exception::Exception;
};

// Raised by streams: put-back overflow, short ReadBuffer/WriteBuffer, files that cannot be opened.
class EStreamError : public Exception {
public:
    using Exception::Exception;
};

class EReadError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class EWriteError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

}  // namespace quiba
