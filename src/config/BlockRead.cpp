// The read operations of the configuration blocks: which elements each block takes and how their
// attributes become fields.

#include <variant>

#include "config/SensorConfiguration.h"
#include "config/XmlText.h"
#include "trace/TraceLog.h"

namespace ostrimo::config {

namespace {

struct Ignored {};
struct Unknown {};
// Where an attribute goes.
using Slot = std::variant<Unknown, Ignored, int*, unsigned*, double*, std::string*>;

void ReportUnknownAttribute(QObject* owner, std::string_view element, std::string_view name) {
  const std::string e(element), n(name);
  trace::Log<trace::TraceFormatError>(owner, trace::StringId{208}, e.c_str(), n.c_str());
}

// Goes through the attributes in order; lookup maps a name to its slot.
template <class Lookup>
void ReadAttributes(QObject* owner, std::string_view element, const AttributeList& attributes,
                    Lookup lookup) {
  for (const Attribute& a : attributes) {
    const Slot slot = lookup(a.name);
    if (std::holds_alternative<Unknown>(slot)) {
      ReportUnknownAttribute(owner, element, a.name);
    } else if (auto* i = std::get_if<int*>(&slot)) {
      **i = ReadInt(a.value);
    } else if (auto* u = std::get_if<unsigned*>(&slot)) {
      **u = ReadUnsigned(a.value);
    } else if (auto* d = std::get_if<double*>(&slot)) {
      **d = ReadDouble(a.value);
    } else if (auto* s = std::get_if<std::string*>(&slot)) {
      (*s)->assign(a.value);
    }
  }
}

}  // namespace

int CommunicationParameters::Read(QObject* owner, std::string_view element,
                                  const AttributeList& attributes) {
  if (element != "CommunicationParameters") return kReadNotMine;
  ReadAttributes(owner, element, attributes, [this](std::string_view n) -> Slot {
    if (n == "Port") return &Port;
    if (n == "Baud") return &Baud;
    if (n == "PacketFrequency") return &PacketFrequency;
    if (n == "PacketTimeout") return &PacketTimeout;
    if (n == "CommunicationsType") return &CommunicationsType;
    if (n == "UserFrequency") return &UserFrequency;
    if (n == "UserTimeout") return &UserTimeout;
    if (n == "NamedPort") return &NamedPort;
    return Unknown{};
  });
  return kReadTaken;
}

int ConfigurationParameters::Read(QObject* owner, std::string_view element,
                                  const AttributeList& attributes) {
  if (element != "ConfigurationParameters") return kReadNotMine;
  ReadAttributes(owner, element, attributes, [this](std::string_view n) -> Slot {
    if (n == "Filename") return &Filename;
    if (n == "Description") return &Description;
    if (n == "TimeStamp" || n == "OstrimoVersion") return Ignored{};
    if (n == "DateTime") return &DateTime;
    if (n == "Caption") return &Caption;
    if (n == "Serial") return &Serial;
    if (n == "Model") return &Model;
    return Unknown{};
  });
  return kReadTaken;
}

int ScanParameters::Read(QObject* owner, std::string_view element,
                         const AttributeList& attributes) {
  if (element != "ScanParameters") return kReadNotMine;
  ReadAttributes(owner, element, attributes, [this](std::string_view n) -> Slot {
    if (n == "ScanSpeed") return &ScanSpeed;
    if (n == "LowMass") return &LowMass;
    if (n == "HighMass") return &HighMass;
    if (n == "SamplesPerAMU") return &SamplesPerAMU;
    return Unknown{};
  });
  return kReadTaken;
}

int OperatingParameters::Read(QObject* owner, std::string_view element,
                              const AttributeList& attributes) {
  if (element != "OperatingParameters") return kReadNotMine;
  ReadAttributes(owner, element, attributes, [this](std::string_view n) -> Slot {
    if (n == "Mode") return &Mode;
    if (n == "Focus1") return &Focus1;
    if (n == "Focus2") return &Focus2;
    if (n == "ElectronEnergy") return &ElectronEnergy;
    if (n == "FilamentEmission") return &FilamentEmission;
    if (n == "EnableElectronMultiplier") return &EnableElectronMultiplier;
    if (n == "MultiplierVoltage") return &MultiplierVoltage;
    if (n == "AutoZero") return &AutoZero;
    if (n == "ScanMode") return &ScanMode;
    if (n == "Filament") return &Filament;
    if (n == "PressureUnits") return &PressureUnits;
    if (n == "TargetPressureUnits") return &TargetPressureUnits;
    if (n == "FilamentForceOffStartup") return &FilamentForceOffStartup;
    if (n == "TargetPressure") return &TargetPressure;
    if (n == "MultiplierScale") return &MultiplierScale;
    return Unknown{};
  });
  // The filament never comes on by itself after a load when the option is set.
  if (FilamentForceOffStartup != 0) Filament = 0;
  return kReadTaken;
}

int CalibrationParameters::Read(QObject* owner, std::string_view element,
                                const AttributeList& attributes) {
  if (element != "CalibrationParameters") return kReadNotMine;
  ReadAttributes(owner, element, attributes, [this](std::string_view n) -> Slot {
    if (n == "LowCalMass") return &LowCalMass;
    if (n == "LowCalResolution") return &LowCalResolution;
    if (n == "LowCalPosition") return &LowCalPosition;
    if (n == "LowCalIonEnergy") return &LowCalIonEnergy;
    if (n == "HighCalMass") return &HighCalMass;
    if (n == "HighCalResolution") return &HighCalResolution;
    if (n == "HighCalPosition") return &HighCalPosition;
    if (n == "HighCalIonEnergy") return &HighCalIonEnergy;
    if (n == "TotalAmpOffset") return &TotalAmpOffset;
    if (n == "PartialAmpOffset") return &PartialAmpOffset;
    if (n == "TotalIntegratingCap") return &TotalIntegratingCap;
    if (n == "PartialIntegratingCap") return &PartialIntegratingCap;
    if (n == "RFSettleTime") return &RFSettleTime;
    if (n == "SWSettleTime") return &SWSettleTime;
    if (n == "PiraniZero") return &PiraniZero;
    if (n == "Pirani1ATM") return &Pirani1ATM;
    if (n == "PiraniAutoRecalibrate") return &PiraniAutoRecalibrate;
    if (n == "TotalSensitivity") return &TotalSensitivity;
    if (n == "PartialSensitivity") return &PartialSensitivity;
    if (n == "DisablePressureProtection") return &DisablePressureProtection;
    if (n == "FilamentControlP") return &FilamentControlP;
    if (n == "FilamentControlI") return &FilamentControlI;
    if (n == "FilamentControlD") return &FilamentControlD;
    if (n == "FilamentControlW") return &FilamentControlW;
    if (n == "FilamentControlG") return &FilamentControlG;
    if (n == "GroundThreshold") return &GroundThreshold;
    if (n == "GroundThresholdVoltage") return &GroundThresholdVoltage;
    if (n == "PiraniThresholdVoltage") return &PiraniThresholdVoltage;
    if (n == "ExternalIonSupply") return &ExternalIonSupply;
    if (n == "debug") return &debug;
    return Unknown{};
  });
  return kReadTaken;
}

int LogFileParameters::Read(QObject* owner, std::string_view element,
                            const AttributeList& attributes) {
  if (element != "LogFileParameters") return kReadNotMine;
  ReadAttributes(owner, element, attributes, [this](std::string_view n) -> Slot {
    if (n == "Mode") return &Mode;
    if (n == "FileName") return &FileName;
    if (n == "DirectoryName") return &DirectoryName;
    if (n == "CreationOption") return &CreationOption;
    if (n == "NSweeps") return &NSweeps;
    if (n == "FileRecordingOn") return &FileRecordingOn;
    return Unknown{};
  });
  return kReadTaken;
}

int MassTableParameters::Read(QObject* owner, std::string_view element,
                              const AttributeList& attributes) {
  if (element == "MassTableParameters") {
    Present = 0;
    ReadAttributes(owner, element, attributes, [this](std::string_view n) -> Slot {
      if (n == "Samples") return &Samples;
      if (n == "AudioOutput") return &AudioOutput;
      return Unknown{};
    });
    Present = 1;
    return kReadTaken;
  }
  if (!element.starts_with("Mass")) return kReadNotMine;
  // A row; the number in its element name is not used, rows keep file order.
  MassTableRow row;
  ReadAttributes(owner, element, attributes, [&row](std::string_view n) -> Slot {
    if (n == "Enabled") return &row.Enabled;
    if (n == "Sound") return &row.Sound;
    if (n == "Mass") return &row.Mass;
    if (n == "Description") return &row.Description;
    if (n == "Dwell") return &row.Dwell;
    if (n == "Color") return &row.Color;
    if (n == "HighWarning") return &row.HighWarning;
    if (n == "HighAlarm") return &row.HighAlarm;
    if (n == "LowWarning") return &row.LowWarning;
    if (n == "LowAlarm") return &row.LowAlarm;
    return Unknown{};
  });
  row.DwellIndex = MassTableRow::DwellIndexOf(row.Dwell);
  Rows.push_back(std::move(row));
  return kReadTaken;
}

int PrintingParameters::Read(QObject* owner, std::string_view element,
                             const AttributeList& attributes) {
  if (element != "PrintingParameters") return kReadNotMine;
  ReadAttributes(owner, element, attributes, [this](std::string_view n) -> Slot {
    if (n == "InvertColors") return &InvertColors;
    if (n == "ShowConfigurationFile") return &ShowConfigurationFile;
    if (n == "ShowDescription") return &ShowDescription;
    if (n == "ShowTotalPressure") return &ShowTotalPressure;
    if (n == "ShowPiraniPressure") return &ShowPiraniPressure;
    if (n == "DateFormat") return &DateFormat;
    if (n == "TimeFormat") return &TimeFormat;
    return Unknown{};
  });
  return kReadTaken;
}

int GraphParametersData::Read(QObject* owner, std::string_view element,
                              const AttributeList& attributes) {
  if (element == "GraphParametersData") return kReadTaken;
  if (element == "GraphParameters") {
    GraphParameters entry;
    ReadAttributes(owner, element, attributes, [&entry](std::string_view n) -> Slot {
      if (n == "HScale") return &entry.HScale;
      return Unknown{};
    });
    Entries.push_back(entry);
    return kReadTaken;
  }
  if (element == "Y-Axis") {
    if (Entries.empty()) return kReadNotMine;
    YAxis& axis = Entries.back().Axis;
    ReadAttributes(owner, element, attributes, [&axis](std::string_view n) -> Slot {
      if (n == "Span") return &axis.Span;
      if (n == "FullScale") return &axis.FullScale;
      if (n == "ScaleAbsolute") return &axis.ScaleAbsolute;
      if (n == "ZeroAbsolute") return &axis.ZeroAbsolute;
      if (n == "Mode") return &axis.Mode;
      return Unknown{};
    });
    return kReadTaken;
  }
  return kReadNotMine;
}

int WindowParameters::Read(QObject* owner, std::string_view element,
                           const AttributeList& attributes) {
  if (element == "WindowParameters") return kReadTaken;
  WindowPlacementRecord* record = element == "Frame"   ? &Frame
                                  : element == "Setup" ? &Setup
                                  : element == "Main"  ? &Main
                                                       : nullptr;
  if (!record) return kReadNotMine;
  ReadAttributes(owner, element, attributes, [record](std::string_view n) -> Slot {
    WindowPlacementRecord& r = *record;
    if (n == "flags") return &r.flags;
    if (n == "showCmd") return &r.showCmd;
    if (n == "ptMinPosition.x") return &r.ptMinPosition.x;
    if (n == "ptMinPosition.y") return &r.ptMinPosition.y;
    if (n == "ptMaxPosition.x") return &r.ptMaxPosition.x;
    if (n == "ptMaxPosition.y") return &r.ptMaxPosition.y;
    if (n == "rcNormalPosition.left") return &r.rcNormalPosition.left;
    if (n == "rcNormalPosition.top") return &r.rcNormalPosition.top;
    if (n == "rcNormalPosition.right") return &r.rcNormalPosition.right;
    if (n == "rcNormalPosition.bottom") return &r.rcNormalPosition.bottom;
    return Unknown{};
  });
  return kReadTaken;
}

int PlotParameters::Read(QObject* owner, std::string_view element,
                         const AttributeList& attributes) {
  if (element != "PlotParameters") return kReadNotMine;
  ReadAttributes(owner, element, attributes, [this](std::string_view n) -> Slot {
    if (n == "MouseWheel") return &MouseWheel;
    if (n == "BkColor") return &BkColor;
    if (n == "LineColor") return &LineColor;
    if (n == "ScanColor") return &ScanColor;
    if (n == "PiraniColor") return &PiraniColor;
    if (n == "TotalColor") return &TotalColor;
    if (n == "LogYAxis") return &LogYAxis;
    if (n == "PressureLogYAxis") return &PressureLogYAxis;
    return Unknown{};
  });
  return kReadTaken;
}

// The read-back values come from the controller, never from a file.
int Outputs::Read(QObject*, std::string_view element, const AttributeList&) {
  return element == "Outputs" ? kReadTaken : kReadNotMine;
}

}  // namespace ostrimo::config
