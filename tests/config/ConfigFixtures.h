// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A full configuration and its file text, written out by hand line by line.

#include <string>

#include "config/SensorConfiguration.h"

namespace ostrimo::config::testing {

// A fixed, locale-free stand-in for the locale's date and time text.
std::string FixedDateTime(const SystemTime& t);

// Every block present, three mass table rows, three graph entries (one unused) and the three
// window placements.
SensorConfiguration FullConfiguration();

// Line ends are spelled out as \r\n, so the expected bytes are the same on every platform. The
// root element opened here is closed by kTrailer.
inline constexpr const char* kHeader =
    "<?xml version=\"1.0\" encoding=\"us-ascii\"?>\r\n"
    "<ConfigurationData>\r\n";
// Follows directly on the empty line that FullText() puts after the last block.
inline constexpr const char* kTrailer = "</ConfigurationData>\r\n";

// Elements at this level are indented by three blanks and their attributes by six. The non-integer
// numbers have one decimal, so 5 is written as 5.0 and 12.34 is cut to 12.3, while Baud and
// CommunicationsType are plain integers.
inline constexpr const char* kCommunicationText =
    "   <CommunicationParameters\r\n"
    "      Port=\"/dev/ttyUSB0\"\r\n"
    "      Baud=\"115200\"\r\n"
    "      PacketFrequency=\"2.5\"\r\n"
    "      PacketTimeout=\"5.0\"\r\n"
    "      CommunicationsType=\"3\"\r\n"
    "      UserFrequency=\"1.0\"\r\n"
    "      UserTimeout=\"12.3\"\r\n"
    "      NamedPort=\"ostrimo\"\r\n"
    "   />\r\n";

// TimeStamp holds the eight time fields as four hex digits each: 07e8 is 2024, 000e is 14 and 00fa
// is 250 milliseconds. DateTime shows the same moment as FixedDateTime() formats it, without
// weekday and milliseconds. OstrimoVersion is not set by FullConfiguration(), so it has to be kept
// in step with the version the writer puts out.
inline constexpr const char* kConfigurationText =
    "   <ConfigurationParameters\r\n"
    "      Filename=\"/home/lab/sn1234.cfg\"\r\n"
    "      Description=\"Chamber A\"\r\n"
    "      TimeStamp=\"07e8000300020005000e0007000900fa\"\r\n"
    "      DateTime=\"2024-03-05 14:07:09\"\r\n"
    "      Caption=\"RGA 1\"\r\n"
    "      Serial=\"1234\"\r\n"
    "      Model=\"200\"\r\n"
    "      OstrimoVersion=\"1.0.47\"\r\n"
    "   />\r\n";

// All four values are written as plain integers. The block also has a Dwell field in memory, which
// has no attribute here.
inline constexpr const char* kScanText =
    "   <ScanParameters\r\n"
    "      ScanSpeed=\"288\"\r\n"
    "      LowMass=\"1\"\r\n"
    "      HighMass=\"100\"\r\n"
    "      SamplesPerAMU=\"10\"\r\n"
    "   />\r\n";

// Three number styles meet here: plain integers, one fixed decimal as in ElectronEnergy, where 70
// becomes 70.0, and an exponent with two decimals as in TargetPressure. FilamentForceOffStartup,
// TargetPressure and MultiplierScale are left alone by FullConfiguration(), so their texts are the
// defaults.
inline constexpr const char* kOperatingText =
    "   <OperatingParameters\r\n"
    "      Mode=\"Mass sweep\"\r\n"
    "      Focus1=\"-20\"\r\n"
    "      Focus2=\"-150\"\r\n"
    "      ElectronEnergy=\"70.0\"\r\n"
    "      FilamentEmission=\"2.5\"\r\n"
    "      AutoZero=\"Per sample\"\r\n"
    "      ScanMode=\"Sweep\"\r\n"
    "      Filament=\"1\"\r\n"
    "      PressureUnits=\"Torr\"\r\n"
    "      EnableElectronMultiplier=\"1\"\r\n"
    "      MultiplierVoltage=\"1200\"\r\n"
    "      FilamentForceOffStartup=\"0\"\r\n"
    "      TargetPressure=\"1.00e-07\"\r\n"
    "      TargetPressureUnits=\"Torr\"\r\n"
    "      MultiplierScale=\"1.00e+03\"\r\n"
    "   />\r\n";

// The number of decimals depends on the attribute: two for positions and capacitors, one for ion
// energies, five for Pirani1ATM and PiraniZero, and an exponent form for the sensitivities. From
// DisablePressureProtection to PiraniThresholdVoltage everything has six decimals, even a switch,
// so 0 is written as 0.000000. ExternalIonSupply is a plain integer again. Values such as
// FilamentControlP -160000 are defaults that FullConfiguration() does not touch.
inline constexpr const char* kCalibrationText =
    "   <CalibrationParameters\r\n"
    "      LowCalMass=\"2\"\r\n"
    "      LowCalResolution=\"1800\"\r\n"
    "      LowCalPosition=\"0.37\"\r\n"
    "      LowCalIonEnergy=\"4.5\"\r\n"
    "      HighCalMass=\"200\"\r\n"
    "      HighCalResolution=\"2100\"\r\n"
    "      HighCalPosition=\"-1.50\"\r\n"
    "      HighCalIonEnergy=\"6.0\"\r\n"
    "      TotalAmpOffset=\"2000\"\r\n"
    "      PartialAmpOffset=\"2010\"\r\n"
    "      TotalIntegratingCap=\"10.00\"\r\n"
    "      PartialIntegratingCap=\"1.50\"\r\n"
    "      RFSettleTime=\"50\"\r\n"
    "      SWSettleTime=\"17\"\r\n"
    "      Pirani1ATM=\"2.20000\"\r\n"
    "      PiraniZero=\"0.33000\"\r\n"
    "      PiraniAutoRecalibrate=\"1\"\r\n"
    "      PartialSensitivity=\"1.50e-04\"\r\n"
    "      TotalSensitivity=\"1.20e+01\"\r\n"
    "      debug=\"3\"\r\n"
    "      DisablePressureProtection=\"0.000000\"\r\n"
    "      FilamentControlP=\"-160000.000000\"\r\n"
    "      FilamentControlI=\"10000.000000\"\r\n"
    "      FilamentControlD=\"0.500000\"\r\n"
    "      FilamentControlW=\"0.000000\"\r\n"
    "      FilamentControlG=\"1.250000\"\r\n"
    "      GroundThreshold=\"50.000000\"\r\n"
    "      GroundThresholdVoltage=\"0.005000\"\r\n"
    "      PiraniThresholdVoltage=\"0.450000\"\r\n"
    "      ExternalIonSupply=\"0\"\r\n"
    "   />\r\n";

// FileRecordingOn is the one attribute here that FullConfiguration() does not set; its 0 is the
// default.
inline constexpr const char* kLogFileText =
    "   <LogFileParameters\r\n"
    "      Mode=\"1\"\r\n"
    "      FileName=\"/data/run.csv\"\r\n"
    "      DirectoryName=\"/data\"\r\n"
    "      CreationOption=\"2\"\r\n"
    "      NSweeps=\"10\"\r\n"
    "      FileRecordingOn=\"0\"\r\n"
    "   />\r\n";

// The opening tag ends with a blank after the bracket, which is part of the expected bytes and is
// easily lost to an editor that trims lines. Rows are numbered from 1, so Rows[0] is Mass1, and
// they use deeper indents of seven and twelve blanks. The limits take the shortest form that fits:
// 1e-06, 0.5, 1.25, and a bare 0 when unset. The dwell time is stored as its text, and the index
// derived from it is not written.
inline constexpr const char* kMassTableText =
    "   <MassTableParameters\r\n"
    "      Samples=\"5\"\r\n"
    "      AudioOutput=\"1\"\r\n"
    "   > \r\n"
    "       <Mass1\r\n"
    "            Enabled=\"1\"\r\n"
    "            Sound=\"1\"\r\n"
    "            Mass=\"28\"\r\n"
    "            Description=\"N2\"\r\n"
    "            Color=\"Red\"\r\n"
    "            Dwell=\"42 ms\"\r\n"
    "            HighWarning=\"1e-06\"\r\n"
    "            HighAlarm=\"2e-06\"\r\n"
    "            LowWarning=\"0\"\r\n"
    "            LowAlarm=\"0\"\r\n"
    "       />\r\n"
    "       <Mass2\r\n"
    "            Enabled=\"1\"\r\n"
    "            Sound=\"0\"\r\n"
    "            Mass=\"18\"\r\n"
    "            Description=\"H2O\"\r\n"
    "            Color=\"Blue\"\r\n"
    "            Dwell=\"100 ms\"\r\n"
    "            HighWarning=\"0.5\"\r\n"
    "            HighAlarm=\"1.25\"\r\n"
    "            LowWarning=\"0\"\r\n"
    "            LowAlarm=\"0\"\r\n"
    "       />\r\n"
    "       <Mass3\r\n"
    "            Enabled=\"0\"\r\n"
    "            Sound=\"0\"\r\n"
    "            Mass=\"44\"\r\n"
    "            Description=\"CO2\"\r\n"
    "            Color=\"Lime\"\r\n"
    "            Dwell=\"1 sec\"\r\n"
    "            HighWarning=\"0\"\r\n"
    "            HighAlarm=\"0\"\r\n"
    "            LowWarning=\"-3e-08\"\r\n"
    "            LowAlarm=\"-1\"\r\n"
    "       />\r\n"
    "   </MassTableParameters>\r\n";

// The three attributes with 1 are defaults, while the two with 0 are set by FullConfiguration().
// The mix shows whether each switch lands in its own attribute.
inline constexpr const char* kPrintingText =
    "   <PrintingParameters\r\n"
    "      InvertColors=\"1\"\r\n"
    "      ShowConfigurationFile=\"0\"\r\n"
    "      ShowDescription=\"1\"\r\n"
    "      ShowTotalPressure=\"1\"\r\n"
    "      ShowPiraniPressure=\"0\"\r\n"
    "      DateFormat=\"dd/MM/yy\"\r\n"
    "      TimeFormat=\"HH:mm:ss\"\r\n"
    "   />\r\n";

// Three entries in memory give only two elements, because the middle one has Mode -1 and is left
// out without a placeholder. The second element is therefore Entries[2] and not Entries[1]; an
// HScale of 9 in the output would mean that the unused entry was written. The -1 values of the
// second axis are the defaults of the two absolute limits. Of the five axis numbers only the last
// three are written.
inline constexpr const char* kGraphText =
    "   <GraphParametersData>\r\n"
    "      <GraphParameters\r\n"
    "             HScale=\"3\"\r\n"
    "      >\r\n"
    "          <Y-Axis\r\n"
    "               ScaleAbsolute=\"40\"\r\n"
    "               ZeroAbsolute=\"60\"\r\n"
    "               Mode=\"0\"\r\n"
    "          />\r\n"
    "      </GraphParameters>\r\n"
    "      <GraphParameters\r\n"
    "             HScale=\"0\"\r\n"
    "      >\r\n"
    "          <Y-Axis\r\n"
    "               ScaleAbsolute=\"-1\"\r\n"
    "               ZeroAbsolute=\"-1\"\r\n"
    "               Mode=\"1\"\r\n"
    "          />\r\n"
    "      </GraphParameters>\r\n"
    "   </GraphParametersData>\r\n";

// Each placement is written flat, with dots inside the attribute names, which XML allows; they do
// not stand for nested elements. The rectangle is given by its edges and not by a size: Frame runs
// from 10 to 810 across and from 20 to 620 down, so it measures 800 by 600. Negative coordinates
// are valid and keep their sign, as the -32000 of Main shows.
inline constexpr const char* kWindowText =
    "   <WindowParameters>\r\n"
    "       <Frame\r\n"
    "            flags=\"0\"\r\n"
    "            showCmd=\"1\"\r\n"
    "            ptMinPosition.x=\"-1\"\r\n"
    "            ptMinPosition.y=\"-1\"\r\n"
    "            ptMaxPosition.x=\"-8\"\r\n"
    "            ptMaxPosition.y=\"-30\"\r\n"
    "            rcNormalPosition.left=\"10\"\r\n"
    "            rcNormalPosition.top=\"20\"\r\n"
    "            rcNormalPosition.right=\"810\"\r\n"
    "            rcNormalPosition.bottom=\"620\"\r\n"
    "       />\r\n"
    "       <Setup\r\n"
    "            flags=\"0\"\r\n"
    "            showCmd=\"1\"\r\n"
    "            ptMinPosition.x=\"0\"\r\n"
    "            ptMinPosition.y=\"0\"\r\n"
    "            ptMaxPosition.x=\"0\"\r\n"
    "            ptMaxPosition.y=\"0\"\r\n"
    "            rcNormalPosition.left=\"330\"\r\n"
    "            rcNormalPosition.top=\"0\"\r\n"
    "            rcNormalPosition.right=\"810\"\r\n"
    "            rcNormalPosition.bottom=\"600\"\r\n"
    "       />\r\n"
    "       <Main\r\n"
    "            flags=\"2\"\r\n"
    "            showCmd=\"3\"\r\n"
    "            ptMinPosition.x=\"-32000\"\r\n"
    "            ptMinPosition.y=\"-32000\"\r\n"
    "            ptMaxPosition.x=\"-1\"\r\n"
    "            ptMaxPosition.y=\"-1\"\r\n"
    "            rcNormalPosition.left=\"0\"\r\n"
    "            rcNormalPosition.top=\"0\"\r\n"
    "            rcNormalPosition.right=\"1280\"\r\n"
    "            rcNormalPosition.bottom=\"1000\"\r\n"
    "       />\r\n"
    "   </WindowParameters>\r\n";

// MouseWheel 0 and PressureLogYAxis 1 are defaults; the other values come from
// FullConfiguration(). In the file this block stands after the window block, although the reader
// offers the two in the opposite order.
inline constexpr const char* kPlotText =
    "   <PlotParameters\r\n"
    "      BkColor=\"Black\"\r\n"
    "      LineColor=\"Lime\"\r\n"
    "      ScanColor=\"Yellow\"\r\n"
    "      MouseWheel=\"0\"\r\n"
    "      LogYAxis=\"1\"\r\n"
    "      PressureLogYAxis=\"1\"\r\n"
    "      PiraniColor=\"Aqua\"\r\n"
    "      TotalColor=\"Red\"\r\n"
    "   />\r\n";

// Most readings have four fixed decimals, but BACurrent and the two pressures at the end use an
// exponent: with fixed decimals 1.5e-6 and 2.5e-7 would both come out as 0.0000. In that form 760
// becomes 7.6000e+02. FilamentStatus and DegasTimeLeft are plain integers. Focus1 and Focus2 are
// separate from the operating parameters of the same names, so they stay 0 here although those are
// -20 and -150.
inline constexpr const char* kOutputsText =
    "   <Outputs\r\n"
    "      DegasCurrent=\"1.5000\"\r\n"
    "      ElectronicsTemperature=\"35.2500\"\r\n"
    "      PowerSupply=\"24.1000\"\r\n"
    "      FilamentVoltage=\"0.0000\"\r\n"
    "      FilamentResistance=\"0.0000\"\r\n"
    "      SensorTemperature=\"0.0000\"\r\n"
    "      Source1Current=\"0.0000\"\r\n"
    "      Source2Current=\"0.0000\"\r\n"
    "      RFAmpVoltage=\"0.0000\"\r\n"
    "      PiraniCorr=\"0.0000\"\r\n"
    "      PiraniTemp=\"0.0000\"\r\n"
    "      PiraniPress=\"0.0000\"\r\n"
    "      GroundReference=\"-0.0125\"\r\n"
    "      DCPlusFB=\"0.0000\"\r\n"
    "      DCMinusFB=\"0.0000\"\r\n"
    "      FilamentDACFine=\"0.0000\"\r\n"
    "      FilamentDACCoarse=\"0.0000\"\r\n"
    "      ReferenceVoltage=\"0.0000\"\r\n"
    "      Focus1=\"0.0000\"\r\n"
    "      Focus2=\"0.0000\"\r\n"
    "      FilamentPWM=\"0.0000\"\r\n"
    "      FilamentStatus=\"3\"\r\n"
    "      BACurrent=\"1.5000e-06\"\r\n"
    "      DegasTimeLeft=\"120\"\r\n"
    "      PiraniPressureOut=\"7.6000e+02\"\r\n"
    "      TotalPressureOut=\"2.5000e-07\"\r\n"
    "   />\r\n";

// The Outputs element of a fresh configuration.
inline constexpr const char* kZeroOutputsText =
    "   <Outputs\r\n"
    "      DegasCurrent=\"0.0000\"\r\n"
    "      ElectronicsTemperature=\"0.0000\"\r\n"
    "      PowerSupply=\"0.0000\"\r\n"
    "      FilamentVoltage=\"0.0000\"\r\n"
    "      FilamentResistance=\"0.0000\"\r\n"
    "      SensorTemperature=\"0.0000\"\r\n"
    "      Source1Current=\"0.0000\"\r\n"
    "      Source2Current=\"0.0000\"\r\n"
    "      RFAmpVoltage=\"0.0000\"\r\n"
    "      PiraniCorr=\"0.0000\"\r\n"
    "      PiraniTemp=\"0.0000\"\r\n"
    "      PiraniPress=\"0.0000\"\r\n"
    "      GroundReference=\"0.0000\"\r\n"
    "      DCPlusFB=\"0.0000\"\r\n"
    "      DCMinusFB=\"0.0000\"\r\n"
    "      FilamentDACFine=\"0.0000\"\r\n"
    "      FilamentDACCoarse=\"0.0000\"\r\n"
    "      ReferenceVoltage=\"0.0000\"\r\n"
    "      Focus1=\"0.0000\"\r\n"
    "      Focus2=\"0.0000\"\r\n"
    "      FilamentPWM=\"0.0000\"\r\n"
    "      FilamentStatus=\"0\"\r\n"
    "      BACurrent=\"0.0000e+00\"\r\n"
    "      DegasTimeLeft=\"0\"\r\n"
    "      PiraniPressureOut=\"0.0000e+00\"\r\n"
    "      TotalPressureOut=\"0.0000e+00\"\r\n"
    "   />\r\n";

// FullConfiguration() with every attribute of every element away from its default (and from 0
// or empty), each value one the file format writes exactly. FilamentForceOffStartup is set, so
// Filament reads back as 0.
SensorConfiguration EveryAttributeConfiguration();

// The whole text of FullConfiguration().
std::string FullText();

}  // namespace ostrimo::config::testing
