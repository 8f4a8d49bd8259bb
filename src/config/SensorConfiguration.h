// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The whole configuration of one sensor window: how the instrument is reached, operated, scanned
// and calibrated, the mass table, plots, printing, data recording and the window layout. Each of
// the twelve blocks is one XML element of a configuration file; fields carry the names of their
// XML attributes. Plain values, used on one thread at a time (normally the GUI thread).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "config/ConfigurationBlock.h"
#include "platform/FileIdentity.h"
#include "platform/Version.h"

class QObject;

namespace ostrimo::config {

inline constexpr const char* kOstrimoVersion = platform::kProgramVersion;

// 1. The serial link.
struct CommunicationParameters final : ConfigurationBlock {
  int Write(ConfigurationText& out) override;
  int Read(ReadContext& context, std::string_view element,
           const AttributeList& attributes) override;

  std::string Port;  // port name as listed by the communications page
  int Baud = 0;      // download speed, bit/s
  double PacketFrequency = 0;
  double PacketTimeout = 0;
  int CommunicationsType = 0;  // 1 local, 2 slow local, 3 LAN, 4 WAN, 5 user defined
  double UserFrequency = 0;    // for the "User defined" kind
  double UserTimeout = 0;
  std::string NamedPort;  // name of the XML data stream's service port
};

// A date and time as eight 16-bit parts; all 0 means "not set".
struct SystemTime {
  std::uint16_t year = 0;
  std::uint16_t month = 0;
  std::uint16_t dayOfWeek = 0;  // 0 = Sunday
  std::uint16_t day = 0;
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
  std::uint16_t milliseconds = 0;
  bool operator==(const SystemTime&) const = default;

  static SystemTime LocalNow();
};

// 2. Identity of the file and of the unit.
struct ConfigurationParameters final : ConfigurationBlock {
  int Write(ConfigurationText& out) override;
  int Read(ReadContext& context, std::string_view element,
           const AttributeList& attributes) override;

  std::string Filename;  // full path of the file; the file a save writes
  std::string Description;
  SystemTime TimeStamp;  // moment of the last gather
  std::string Caption;   // caption of the sensor window
  int Serial = 0;
  int Model = 0;
  std::string OstrimoVersion = kOstrimoVersion;
  std::string DateTime;  // the time stamp as text, refreshed at every write
};

// 3. The sweep.
struct ScanParameters final : ConfigurationBlock {
  int Write(ConfigurationText& out) override;
  int Read(ReadContext& context, std::string_view element,
           const AttributeList& attributes) override;

  double ScanSpeed = 0;  // amu per second, one of kScanSpeeds
  int LowMass = 0;
  int HighMass = 0;
  int SamplesPerAMU = 1;
  int Dwell = 1;  // not stored in the file; sent as the dwell word of the parameter block
};

// The identity of the selected combo items beside their texts; not stored in the file.
struct OperatingSelections {
  int ModeCode = 0;      // controller mode number, 0 to 6
  int ModeTextId = 147;  // string id of the Mode text
  int ScanModeId = 139;
  int AutoZeroId = 136;
  int PressureUnitsId = 144;
  int TargetPressureUnitsId = 144;
};

// 4. How the head is operated.
struct OperatingParameters final : ConfigurationBlock {
  int Write(ConfigurationText& out) override;
  int Read(ReadContext& context, std::string_view element,
           const AttributeList& attributes) override;

  std::string Mode;             // "Mass sweep", "Trend", "Calibration"
  int Focus1 = 0;               // V
  int Focus2 = 0;               // V
  double ElectronEnergy = 0;    // eV
  double FilamentEmission = 0;  // mA
  int EnableElectronMultiplier = 0;
  double MultiplierVoltage = 0;     // V
  std::string AutoZero;             // "Off", "Per sample"
  std::string ScanMode;             // "Sweep", "Schedule"
  int Filament = 0;                 // 1: the filament is to be on
  std::string PressureUnits;        // "Ion current", "Torr", "Pascal"
  std::string TargetPressureUnits;  // "Torr", "Pascal"
  unsigned FilamentForceOffStartup = 0;
  double TargetPressure = 1e-7;
  double MultiplierScale = 1000;
  OperatingSelections Selections;
};

// 5. Calibration and the low-level electronics settings.
struct CalibrationParameters final : ConfigurationBlock {
  int Write(ConfigurationText& out) override;
  int Read(ReadContext& context, std::string_view element,
           const AttributeList& attributes) override;

  int LowCalMass = 0;
  int LowCalResolution = 0;
  double LowCalPosition = 0;
  double LowCalIonEnergy = 0;
  int HighCalMass = 0;
  int HighCalResolution = 0;
  double HighCalPosition = 0;
  double HighCalIonEnergy = 0;
  int TotalAmpOffset = 0;
  int PartialAmpOffset = 0;
  double TotalIntegratingCap = 0;    // pF
  double PartialIntegratingCap = 0;  // pF
  int RFSettleTime = 0;
  int SWSettleTime = 0;
  double PiraniZero = 0.33;
  double Pirani1ATM = 2.2;
  int PiraniAutoRecalibrate = 0;
  double TotalSensitivity = 0;    // A/A/torr; set by a gather or a read
  double PartialSensitivity = 0;  // A/torr; set by a gather or a read
  double DisablePressureProtection = 0;
  double FilamentControlP = -160000;
  double FilamentControlI = 10000;
  double FilamentControlD = 0;
  double FilamentControlW = 0;
  double FilamentControlG = 0;
  double GroundThreshold = 50;
  double GroundThresholdVoltage = 0.005;
  double PiraniThresholdVoltage = 0.45;
  int ExternalIonSupply = 0;
  int debug = 0;  // kept with the calibration and written back as read
};

// 6. Data file recording.
struct LogFileParameters final : ConfigurationBlock {
  int Write(ConfigurationText& out) override;
  int Read(ReadContext& context, std::string_view element,
           const AttributeList& attributes) override;

  int Mode = 0;
  std::string FileName;
  std::string DirectoryName;
  int CreationOption = 0;
  unsigned NSweeps = 1;
  unsigned FileRecordingOn = 0;
};

struct MassTableRow {
  int Enabled = 0;
  int Sound = 0;
  int Mass = 0;
  std::string Description;
  std::string Dwell;  // "1 ms" ... "10 sec"
  double HighWarning = 0;
  double HighAlarm = 0;
  double LowWarning = 0;
  double LowAlarm = 0;
  std::string Color;  // colour name
  // Not stored in the file.
  int DwellIndex = -1;  // position of Dwell in the dwell list, -1 when it is not there
  int ColorValue = 0;   // 0x00BBGGRR of Color

  // The position of a dwell text in the dwell list, or -1.
  static int DwellIndexOf(std::string_view dwell);
};

// 7. The masses watched in the mass table modes.
struct MassTableParameters final : ConfigurationBlock {
  int Write(ConfigurationText& out) override;
  int Read(ReadContext& context, std::string_view element,
           const AttributeList& attributes) override;

  int Samples = 0;
  int AudioOutput = 0;  // set by a gather or a read
  std::vector<MassTableRow> Rows;

  bool AnyEnabled() const;
  int EnabledCount() const;
  // 5 x the sum of 1 / (scan speed at the dwell index) over the enabled rows with a valid index.
  double CycleSum() const;
};

// 8. Printing.
struct PrintingParameters final : ConfigurationBlock {
  int Write(ConfigurationText& out) override;
  int Read(ReadContext& context, std::string_view element,
           const AttributeList& attributes) override;

  int InvertColors = 1;
  int ShowConfigurationFile = 1;
  int ShowDescription = 1;
  int ShowTotalPressure = 1;
  int ShowPiraniPressure = 1;
  std::string DateFormat;  // picture string, "" for the system default
  std::string TimeFormat;
};

// Axis settings of one graph kind of the main view.
struct YAxis {
  double FullScale = static_cast<double>(1e-7f);
  double Span = static_cast<double>(1.05f);
  int ScaleAbsolute = -1;
  int ZeroAbsolute = -1;
  int Mode = -1;  // graph kind: 0 spectrum, 1 mass table and trend, 2 calibration; -1 unused
  // Used by the view's axis logic; not stored in the file.
  std::array<double, 4> ViewValues = {static_cast<double>(1e-7f), static_cast<double>(1.05f),
                                      static_cast<double>(1e-7f), static_cast<double>(1.05f)};
};

struct GraphParameters {
  std::array<int, 2> ViewInts = {0, 0};  // kept with the entry for the view; not stored
  YAxis Axis;
  int HScale = 0;  // horizontal scale setting
};

// 9. Graph axis settings per graph kind.
struct GraphParametersData final : ConfigurationBlock {
  int Write(ConfigurationText& out) override;
  int Read(ReadContext& context, std::string_view element,
           const AttributeList& attributes) override;

  std::vector<GraphParameters> Entries;
};

struct WindowPoint {
  int x = 0;
  int y = 0;
};

struct WindowRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// A window placement as the window system defines it, and whether it has been written.
struct WindowPlacementRecord {
  int length = 44;
  int flags = 0;
  int showCmd = 0;
  WindowPoint ptMinPosition;
  WindowPoint ptMaxPosition;
  WindowRect rcNormalPosition;
  int Valid = 0;  // set to 1 each time the record is written to a file
  // Set when a file's element filled the record. Only such records are placed on the screen: a
  // block gathered from the windows, or a file without the element, leaves the windows as they
  // are.
  bool ReadFromFile = false;
};

// 10. Window placements.
struct WindowParameters final : ConfigurationBlock {
  int Write(ConfigurationText& out) override;
  int Read(ReadContext& context, std::string_view element,
           const AttributeList& attributes) override;

  WindowPlacementRecord Frame;  // the sensor window's frame
  WindowPlacementRecord Setup;  // its setup container
  WindowPlacementRecord Main;   // the application's main frame
};

// 11. Plot colours and axes.
struct PlotParameters final : ConfigurationBlock {
  int Write(ConfigurationText& out) override;
  int Read(ReadContext& context, std::string_view element,
           const AttributeList& attributes) override;

  int MouseWheel = 0;
  std::string BkColor;
  std::string LineColor;
  std::string ScanColor;
  std::string PiraniColor;
  std::string TotalColor;
  int LogYAxis = 0;  // set by a gather or a read
  int PressureLogYAxis = 1;
};

// 12. Read-back values of the controller from the last operating status. Always written; never
// read from a file.
struct Outputs final : ConfigurationBlock {
  int Write(ConfigurationText& out) override;
  int Read(ReadContext& context, std::string_view element,
           const AttributeList& attributes) override;

  float DegasCurrent = 0;
  float ElectronicsTemperature = 0;
  float PowerSupply = 0;
  float FilamentVoltage = 0;
  float FilamentResistance = 0;
  float SensorTemperature = 0;
  float Source1Current = 0;
  float Source2Current = 0;
  float RFAmpVoltage = 0;
  float PiraniCorr = 0;
  float PiraniTemp = 0;
  float PiraniPress = 0;
  float GroundReference = 0;
  float DCPlusFB = 0;
  float DCMinusFB = 0;
  float FilamentDACFine = 0;
  float FilamentDACCoarse = 0;
  float ReferenceVoltage = 0;
  float Focus1 = 0;
  float Focus2 = 0;
  float FilamentPWM = 0;
  int FilamentStatus = 0;
  float BACurrent = 0;
  int DegasTimeLeft = 0;  // seconds
  float PiraniPressureOut = 0;
  float TotalPressureOut = 0;
  // Not stored in the file.
  double PiraniPressureTorr = 0;   // Pirani pressure of the last good reply, Torr
  std::string TotalPressureText;   // pressure text of the total pressure for the status panel
  std::string PiraniPressureText;  // pressure text of the Pirani pressure for the status panel
};

// What a save writes.
enum class SaveScope {
  Everything = 0,
  ExceptCalibration = 1,
  OnlyCalibration = 2,
};

class SensorConfiguration {
 public:
  SensorConfiguration() = default;

  QObject* owner = nullptr;  // window that traces of reading and writing go to; not owned
  // The file it was read from as it was when opened (not part of the file's text).
  platform::FileIdentity loadedFile;

  CommunicationParameters communicationParameters;
  ConfigurationParameters configurationParameters;
  LogFileParameters logFileParameters;
  ScanParameters scanParameters;
  OperatingParameters operatingParameters;
  CalibrationParameters calibrationParameters;
  MassTableParameters massTableParameters;
  PrintingParameters printingParameters;
  GraphParametersData graphParametersData;
  WindowParameters windowParameters;
  PlotParameters plotParameters;
  Outputs outputs;

  // Sets Present of every block to 0.
  void ClearPresence();
  void ApplySaveScope(SaveScope scope);

  // The blocks in file order, and in the order the reader offers elements to them.
  std::array<ConfigurationBlock*, 12> WriteOrder();
  std::array<ConfigurationBlock*, 12> ReadOrder();
};

}  // namespace ostrimo::config
