// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// System error codes as the logic distinguishes them, and their texts.
// Operating-system errors are mapped onto the same numbering; errno values without a
// counterpart are carried as kErrnoBase + errno and keep the operating system's text.

#include <cstdint>
#include <optional>
#include <string>

namespace ostrimo::platform {

using ErrorCode = std::uint32_t;

inline constexpr ErrorCode kErrorSuccess = 0;
inline constexpr ErrorCode kErrorNotSerialDevice = 1;
inline constexpr ErrorCode kErrorFileNotFound = 2;
inline constexpr ErrorCode kErrorPathNotFound = 3;
inline constexpr ErrorCode kErrorAccessDenied = 5;
inline constexpr ErrorCode kErrorInvalidHandle = 6;
inline constexpr ErrorCode kErrorBadFormat = 11;
inline constexpr ErrorCode kErrorWriteFault = 29;
inline constexpr ErrorCode kErrorReadFault = 30;
inline constexpr ErrorCode kErrorGenFailure = 31;
inline constexpr ErrorCode kErrorSharingViolation = 32;
inline constexpr ErrorCode kErrorDiskFull = 112;
inline constexpr ErrorCode kErrorTerminalInUse = 170;
inline constexpr ErrorCode kErrorInvalidParameter = 87;
inline constexpr ErrorCode kErrorBrokenPipe = 109;
inline constexpr ErrorCode kErrorAlreadyExists = 183;
inline constexpr ErrorCode kErrorNoData = 232;
inline constexpr ErrorCode kErrorConnectionClosing = 240;
inline constexpr ErrorCode kErrorOperationAborted = 995;
inline constexpr ErrorCode kErrorInvalidImage = 193;
inline constexpr ErrorCode kErrorTimeout = 1460;
inline constexpr ErrorCode kErrnoBase = 0x20000000;

// Maps an errno value onto the error numbering.
ErrorCode FromErrno(int err);

// The system's text for a code, without a line end; nullopt when the system has none.
std::optional<std::string> SystemErrorText(ErrorCode code);

}  // namespace ostrimo::platform
