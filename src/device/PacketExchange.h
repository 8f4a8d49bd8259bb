// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One request/reply exchange over a serial port, on the communications thread.

#include <QObject>
#include <atomic>

#include "device/DevicePacket.h"
#include "device/SerialPort.h"

namespace ostrimo::device {

// Codes of failed attempts that the port itself does not name.
inline constexpr ErrorCode kErrorBadChecksum = 23;           // a damaged reply frame
inline constexpr ErrorCode kErrorNotAcknowledged = 0x10001;  // nack, or an ack for another request

inline constexpr int kExchangeAttempts = 3;

// Waits for one complete frame in packet.reply within packet.timeLimitMs.
ErrorCode ReceiveFrame(SerialPort& port, DevicePacket& packet, const std::atomic<bool>& run,
                       QObject* log);

// Sends the request and waits for its acknowledgement, up to three attempts.
ErrorCode ExchangePacket(SerialPort& port, DevicePacket& packet, const std::atomic<bool>& run,
                         QObject* log);

}  // namespace ostrimo::device
