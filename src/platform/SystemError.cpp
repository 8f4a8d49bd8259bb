// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SystemError.h"

#include <cerrno>
#include <cstring>

namespace ostrimo::platform {

// Translates errno values into the program's error numbers and those numbers into sentences.
// FromErrno folds several errno values into one code where they mean much the same: EACCES and
// EBUSY both become 5, so the errno cannot be recovered from such a code. An errno outside its
// list is shifted up by kErrnoBase instead, and SystemErrorText undoes that shift to ask strerror
// for the words.
ErrorCode FromErrno(int err) {
  switch (err) {
    case 0:
      return kErrorSuccess;
    case EACCES:
    case EPERM:
    case EBUSY:
    case EWOULDBLOCK:
      return kErrorAccessDenied;
    case EBADF:
      return kErrorInvalidHandle;
    case ENOENT:
      return kErrorFileNotFound;
    case ENOTDIR:
      return kErrorPathNotFound;
    case EINVAL:
      return kErrorInvalidParameter;
    case EEXIST:
      return kErrorAlreadyExists;
    case ENOSPC:
    case EDQUOT:
      return kErrorDiskFull;
    case EPIPE:
    case ECONNRESET:
      return kErrorBrokenPipe;
    case ETIMEDOUT:
      return kErrorTimeout;
    case EIO:
      return kErrorGenFailure;
    case ENOTTY:
      return kErrorNotSerialDevice;
    case ECANCELED:
      return kErrorOperationAborted;
    default:
      // EINTR, 4 on Linux, becomes 0x20000004. The named codes end at 1460, far below the base, so
      // a positive errno cannot collide with them.
      return kErrnoBase + static_cast<ErrorCode>(err);
  }
}

// Named codes are answered from the switch, including some that FromErrno does not produce, such
// as kErrorTerminalInUse. Other codes can get a text only through the errno range after it.
std::optional<std::string> SystemErrorText(ErrorCode code) {
  switch (code) {
    case kErrorSuccess:
      return "The operation completed successfully.";
    case kErrorNotSerialDevice:
      return "The device is not a serial port.";
    case kErrorFileNotFound:
      return "The system cannot find the file specified.";
    case kErrorPathNotFound:
      return "The system cannot find the path specified.";
    case kErrorAccessDenied:
      return "Access is denied.";
    case kErrorInvalidHandle:
      return "The handle is invalid (no open port).";
    case kErrorBadFormat:
      return "An attempt was made to load a program with an incorrect format.";
    case kErrorWriteFault:
      return "The system cannot write to the specified device.";
    case kErrorReadFault:
      return "The system cannot read from the specified device.";
    case kErrorGenFailure:
      return "A device attached to the system is not functioning.";
    case kErrorSharingViolation:
      return "The process cannot access the file because it is being used by another process.";
    case kErrorInvalidParameter:
      return "The parameter is incorrect.";
    case kErrorBrokenPipe:
      return "The pipe has been ended.";
    case kErrorDiskFull:
      return "There is not enough space on the disk.";
    case kErrorTerminalInUse:
      return "The device is the terminal of a login session, not a serial port.";
    case kErrorAlreadyExists:
      return "Cannot create a file when that file already exists.";
    case kErrorNoData:
      return "The pipe is being closed.";
    case kErrorConnectionClosing:
      return "The session was canceled.";
    case kErrorOperationAborted:
      return "The I/O operation has been aborted because of either a thread exit or an "
             "application request.";
    case kErrorInvalidImage:
      return "The firmware image is not a usable section dump.";
    case kErrorTimeout:
      return "This operation returned because the timeout period expired.";
    default:
      break;
  }
  // Both ends are excluded, so the errno handed to strerror lies between 1 and 4095. The bare
  // base, which would mean errno 0, ends in nullopt.
  if (code > kErrnoBase && code < kErrnoBase + 4096) {
    return std::string(std::strerror(static_cast<int>(code - kErrnoBase)));
  }
  return std::nullopt;
}

}  // namespace ostrimo::platform
