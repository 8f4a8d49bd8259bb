// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sensor window's setup pages: the template id that names a page in messages and selections,
// and the string id of its tab title. Constants only; no thread.

namespace ostrimo::ui::page {

// The setup container that holds the pages.
inline constexpr int kContainerId = 1003;

// Template ids.
inline constexpr int kConfiguration = 137;
inline constexpr int kCommunications = 130;
inline constexpr int kRecordData = 193;
inline constexpr int kScanning = 134;
inline constexpr int kOperating = 131;
inline constexpr int kCalibration = 135;
inline constexpr int kDiagnostics = 147;
inline constexpr int kOutputs = 140;
inline constexpr int kMassTable = 141;
inline constexpr int kPlot = 148;
inline constexpr int kPrinting = 145;
inline constexpr int kLog = 133;

// Tab title string ids, in tab order.
inline constexpr int kConfigurationTitle = 7000;
inline constexpr int kCommunicationsTitle = 7001;
inline constexpr int kRecordDataTitle = 7002;
inline constexpr int kScanningTitle = 7003;
inline constexpr int kOperatingTitle = 7004;
inline constexpr int kCalibrationTitle = 7005;
inline constexpr int kDiagnosticsTitle = 7006;
inline constexpr int kOutputsTitle = 7007;
inline constexpr int kMassTableTitle = 7008;
inline constexpr int kPlotTitle = 7009;
inline constexpr int kPrintingTitle = 7010;
inline constexpr int kLogTitle = 7011;

}  // namespace ostrimo::ui::page
