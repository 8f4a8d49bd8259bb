// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// String ids of the window texts (platform/strings/ui.inc): the document type, the log page and
// the setup framework and its pages. The tab titles sit with the page ids in PageIds.h. Constants
// only; no thread.

namespace ostrimo::ui {

// The document type's strings, fields separated by '\n'.
inline constexpr int kIdDocumentStrings = 129;
// The log page's save dialog and its failure box.
inline constexpr int kIdLogFileFilter = 131;
inline constexpr int kIdSaveLogTitle = 133;
inline constexpr int kIdLogOpenFailed = 134;
// The validation message of a page that has no validity rule of its own.
inline constexpr int kValidityMethodMissing = 5024;
// Validation messages of the setup pages (the text is in ui.inc beside the id).
inline constexpr int kIdHighCalMassInvalid = 5000;
inline constexpr int kIdLowCalMassInvalid = 5001;
inline constexpr int kIdCalMassOrder = 5002;
inline constexpr int kIdHighCalIonEnergyInvalid = 5003;
inline constexpr int kIdLowCalIonEnergyInvalid = 5004;
inline constexpr int kIdLowCalResolutionInvalid = 5006;
inline constexpr int kIdHighCalResolutionInvalid = 5007;
inline constexpr int kIdHighCalPositionInvalid = 5009;
inline constexpr int kIdLowCalPositionInvalid = 5010;
inline constexpr int kIdTotalAmpOffsetInvalid = 5012;
inline constexpr int kIdPartialAmpOffsetInvalid = 5013;
inline constexpr int kIdTotalCapInvalid = 5014;
inline constexpr int kIdPartialCapInvalid = 5015;
inline constexpr int kIdRfSettleInvalid = 5016;
inline constexpr int kIdSwSettleInvalid = 5017;
inline constexpr int kIdNoBaudRate = 5018;
inline constexpr int kIdNoPort = 5019;
inline constexpr int kIdFocus1Invalid = 5020;
inline constexpr int kIdFocus2Invalid = 5021;
inline constexpr int kIdEnergyTooLow = 5022;
inline constexpr int kIdEmissionTooHigh = 5023;
inline constexpr int kIdMassOrder = 5025;
inline constexpr int kIdPiraniZeroInvalid = 5026;
inline constexpr int kIdPirani1AtmInvalid = 5027;
inline constexpr int kIdPacketFrequencyInvalid = 5028;
inline constexpr int kIdNoModeSelected = 5029;
inline constexpr int kIdMassTableEmpty = 5030;
inline constexpr int kIdMissingDwell = 5031;
inline constexpr int kIdRowProblems = 5032;
inline constexpr int kIdWarningOrder = 5033;
inline constexpr int kIdAlarmOrder = 5034;
inline constexpr int kIdLowWarningRange = 5035;
inline constexpr int kIdHighWarningRange = 5036;
inline constexpr int kIdHighAlarmRange = 5037;
inline constexpr int kIdLowAlarmRange = 5038;
inline constexpr int kIdMassRange = 5039;
inline constexpr int kIdSameColours = 5040;
inline constexpr int kIdSampleRange = 5041;
inline constexpr int kIdNoMassEnabled = 5042;
inline constexpr int kIdMultiplierVoltageInvalid = 5043;
inline constexpr int kIdConfigurationLoadFailed = 5044;
inline constexpr int kIdNoConfigurationName = 5045;
// The configuration page's file dialogs, save failure, window titles without a loaded file, and
// the question before a save of invalid pages.
inline constexpr int kIdConfigurationFilter = 169;
inline constexpr int kIdConfigurationSaveFailed = 171;
inline constexpr int kIdLoadConfigurationTitle = 217;
inline constexpr int kIdSaveConfigurationTitle = 218;
inline constexpr int kIdNoFileCaption = 8543;         // the caption edited before the window asked
inline constexpr int kIdFileNotOpenedCaption = 8544;  // the file could not be opened
inline constexpr int kIdSaveInvalidPagesQuestion = 8545;
inline constexpr int kIdCommunicationsError = 5046;
inline constexpr int kIdGroundThresholdInvalid = 5052;
inline constexpr int kIdTargetPressureInvalid = 5053;
inline constexpr int kIdGroundThresholdVoltageInvalid = 5054;
inline constexpr int kIdPiraniThresholdVoltageInvalid = 5055;
inline constexpr int kIdMultiplierScaleInvalid = 5056;
inline constexpr int kIdNoScanSpeed = 5057;
inline constexpr int kIdPacketTimeoutInvalid = 5058;
inline constexpr int kIdMassesEqual = 5059;
inline constexpr int kIdMissingMass = 5090;
// The data recording page: the data file question and the page's validation messages.
inline constexpr int kIdDataFileFilter = 706;
inline constexpr int kIdDataFileExtension = 707;
inline constexpr int kIdRecordingNeedsFile = 3000;
inline constexpr int kIdRecordingNeedsDirectory = 3006;
inline constexpr int kIdRecordingDirectoryInvalid = 3007;
inline constexpr int kIdNoRecordingTarget = 3009;
// The printing page's picture lists: the first item of each stands for the locale's format.
inline constexpr int kIdSystemDefaultFormat = 1200;
// Tooltips of the operating page's information icons.
inline constexpr int kIdTargetPressureTip = 337;
inline constexpr int kIdMultiplierTip = 344;

}  // namespace ostrimo::ui
