// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Firmware check and download through the controller's boot loader. Runs on the
// communications thread; reports progress by posting to a progress window and the result by
// posting UWM_DOWNLOAD_COMPLETE to the owner view.

#include <QObject>
#include <QPointer>
#include <string>

#include "device/CSerialThread.h"
#include "device/FirmwareImage.h"

namespace ostrimo::device {

struct FirmwareDownloadRequest : DownloadRequest {
  ~FirmwareDownloadRequest() override;  // closes the progress window

  std::uint32_t baudRate = 115200;
  QPointer<QObject> progress;   // the progress window, or none
  QPointer<QObject> ownerView;  // receives UWM_DOWNLOAD_COMPLETE
  QPointer<QObject> logTarget;  // set by the thread
  double extraSeconds = 1.0;
  CSerialThread* thread = nullptr;  // set by the thread
  SerialPort* port = nullptr;       // set by the thread
  std::uint32_t progressCount = 0;
  bool force = false;
  // Set when the reset got no greeting: the controller may still run its firmware, at the
  // configured rate, which the port is back at. Any other time-out leaves it in its boot
  // loader or with a partly written image.
  bool resetUnanswered = false;
  std::string firmware = kEmbeddedFirmware;  // resource path or file of the section dump
};

inline constexpr std::uint32_t kResetBytes = 960;
inline constexpr std::uint32_t kDownloadBlock = 1000;
inline constexpr std::uint8_t kBootGreeting = 0xAC;

// The whole sequence for one request; ends by posting UWM_DOWNLOAD_COMPLETE with the request.
void HandleDownloadRequest(CSerialThread& thread, std::unique_ptr<DownloadRequest> request);

// The steps, for the handler and for tests.
bool CheckFirmware(FirmwareDownloadRequest& r, const FirmwareImage& image);
platform::ErrorCode ResetController(FirmwareDownloadRequest& r);
platform::ErrorCode DownloadImage(FirmwareDownloadRequest& r, const FirmwareImage& image);

}  // namespace ostrimo::device
