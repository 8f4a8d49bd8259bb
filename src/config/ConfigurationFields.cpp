// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/ConfigurationFields.h"

namespace ostrimo::config {

namespace {

// Builds the constant tables that tie XML attribute names to members of the configuration records,
// and hands them out through FieldsOf. An entry holds no value: it holds a function that, given a
// record, returns a typed pointer to one member, so one table serves every instance of its record.
// MemberOf and At derive that function from a pointer to member, while the nested members of a
// window placement use small lambdas instead. The macro at the end turns each table into the
// FieldsOf specialisation that FindField searches. The order of entries is the order of the
// attributes in the file.
template <class T>
struct MemberOf;
// Takes a pointer to member apart, so that At needs a single template argument: for &YAxis::Mode,
// C is YAxis and Record becomes YAxis. The primary template has no body, so an argument that is
// not a pointer to member does not compile.
template <class C, class T>
struct MemberOf<T C::*> {
  using Record = C;
};

// The accessor of one member, for a table entry.
template <auto member>
FieldRef At(typename MemberOf<decltype(member)>::Record& record) {
  // The member's declared type selects the alternative of FieldRef, and a type that FieldRef does
  // not list fails to compile. The pointer leads into the caller's record and is valid only while
  // that record lives.
  return &(record.*member);
}

constexpr Field<CommunicationParameters> kCommunicationParameters[] = {
    {"Port", At<&CommunicationParameters::Port>, nullptr},
    {"Baud", At<&CommunicationParameters::Baud>, "%d"},
    {"PacketFrequency", At<&CommunicationParameters::PacketFrequency>, "%3.1f"},
    {"PacketTimeout", At<&CommunicationParameters::PacketTimeout>, "%3.1f"},
    {"CommunicationsType", At<&CommunicationParameters::CommunicationsType>, "%d"},
    {"UserFrequency", At<&CommunicationParameters::UserFrequency>, "%3.1f"},
    {"UserTimeout", At<&CommunicationParameters::UserTimeout>, "%3.1f"},
    {"NamedPort", At<&CommunicationParameters::NamedPort>, nullptr},
};

// TimeStamp is written as eight groups of four hexadecimal digits without separators, 32
// characters in all; a group holding 2024 becomes 07e8. Since it and OstrimoVersion are marked as
// not read, loading a file leaves both members as they were. Description disappears from the file
// when it is empty.
constexpr Field<ConfigurationParameters> kConfigurationParameters[] = {
    {"Filename", At<&ConfigurationParameters::Filename>, nullptr},
    {"Description", At<&ConfigurationParameters::Description>, nullptr, kFieldOmitEmpty},
    {"TimeStamp", At<&ConfigurationParameters::TimeStamp>, "%04x%04x%04x%04x%04x%04x%04x%04x",
     kFieldNotRead},
    {"DateTime", At<&ConfigurationParameters::DateTime>, nullptr},
    {"Caption", At<&ConfigurationParameters::Caption>, nullptr},
    {"Serial", At<&ConfigurationParameters::Serial>, "%d"},
    {"Model", At<&ConfigurationParameters::Model>, "%d"},
    {"OstrimoVersion", At<&ConfigurationParameters::OstrimoVersion>, nullptr, kFieldNotRead},
};

// ScanSpeed needs its flag because %.0f has no decimals: 144 is written as 144, but 0.5 would
// become 0 and the speed would be lost. With the flag 0.5 is written as 0.5.
constexpr Field<ScanParameters> kScanParameters[] = {
    {"ScanSpeed", At<&ScanParameters::ScanSpeed>, "%.0f", kFieldTenthsBelowOne},
    {"LowMass", At<&ScanParameters::LowMass>, "%d"},
    {"HighMass", At<&ScanParameters::HighMass>, "%d"},
    {"SamplesPerAMU", At<&ScanParameters::SamplesPerAMU>, "%d"},
};

// Mode, AutoZero, ScanMode and the two units are stored as words, not as numbers, so they have no
// format here. The texts they can hold have their ids in ConfigStrings.h, and changing such a text
// also changes what files contain. TargetPressure and MultiplierScale keep three significant
// digits: 0.00012345 is written as 1.23e-04.
constexpr Field<OperatingParameters> kOperatingParameters[] = {
    {"Mode", At<&OperatingParameters::Mode>, nullptr},
    {"Focus1", At<&OperatingParameters::Focus1>, "%d"},
    {"Focus2", At<&OperatingParameters::Focus2>, "%d"},
    {"ElectronEnergy", At<&OperatingParameters::ElectronEnergy>, "%1.1f"},
    {"FilamentEmission", At<&OperatingParameters::FilamentEmission>, "%0.1f"},
    {"AutoZero", At<&OperatingParameters::AutoZero>, nullptr},
    {"ScanMode", At<&OperatingParameters::ScanMode>, nullptr},
    {"Filament", At<&OperatingParameters::Filament>, "%d"},
    {"PressureUnits", At<&OperatingParameters::PressureUnits>, nullptr},
    {"EnableElectronMultiplier", At<&OperatingParameters::EnableElectronMultiplier>, "%d"},
    {"MultiplierVoltage", At<&OperatingParameters::MultiplierVoltage>, "%1.0f"},
    {"FilamentForceOffStartup", At<&OperatingParameters::FilamentForceOffStartup>, "%u"},
    {"TargetPressure", At<&OperatingParameters::TargetPressure>, "%4.2e"},
    {"TargetPressureUnits", At<&OperatingParameters::TargetPressureUnits>, nullptr},
    {"MultiplierScale", At<&OperatingParameters::MultiplierScale>, "%4.2e"},
};

// The fixed-point formats limit how small a stored value can be: %1.6f writes 0.0000004 as
// 0.000000, which reads back as zero. The sensitivities use %4.2e instead, which keeps three
// significant digits at any magnitude. Names are compared exactly, so the lower-case debug must
// stay as it is for existing files.
constexpr Field<CalibrationParameters> kCalibrationParameters[] = {
    {"LowCalMass", At<&CalibrationParameters::LowCalMass>, "%d"},
    {"LowCalResolution", At<&CalibrationParameters::LowCalResolution>, "%d"},
    {"LowCalPosition", At<&CalibrationParameters::LowCalPosition>, "%1.2f"},
    {"LowCalIonEnergy", At<&CalibrationParameters::LowCalIonEnergy>, "%1.1f"},
    {"HighCalMass", At<&CalibrationParameters::HighCalMass>, "%d"},
    {"HighCalResolution", At<&CalibrationParameters::HighCalResolution>, "%d"},
    {"HighCalPosition", At<&CalibrationParameters::HighCalPosition>, "%1.2f"},
    {"HighCalIonEnergy", At<&CalibrationParameters::HighCalIonEnergy>, "%1.1f"},
    {"TotalAmpOffset", At<&CalibrationParameters::TotalAmpOffset>, "%d"},
    {"PartialAmpOffset", At<&CalibrationParameters::PartialAmpOffset>, "%d"},
    {"TotalIntegratingCap", At<&CalibrationParameters::TotalIntegratingCap>, "%1.2f"},
    {"PartialIntegratingCap", At<&CalibrationParameters::PartialIntegratingCap>, "%1.2f"},
    {"RFSettleTime", At<&CalibrationParameters::RFSettleTime>, "%d"},
    {"SWSettleTime", At<&CalibrationParameters::SWSettleTime>, "%d"},
    {"Pirani1ATM", At<&CalibrationParameters::Pirani1ATM>, "%3.5f"},
    {"PiraniZero", At<&CalibrationParameters::PiraniZero>, "%3.5f"},
    {"PiraniAutoRecalibrate", At<&CalibrationParameters::PiraniAutoRecalibrate>, "%d"},
    {"PartialSensitivity", At<&CalibrationParameters::PartialSensitivity>, "%4.2e"},
    {"TotalSensitivity", At<&CalibrationParameters::TotalSensitivity>, "%4.2e"},
    {"debug", At<&CalibrationParameters::debug>, "%d"},
    {"DisablePressureProtection", At<&CalibrationParameters::DisablePressureProtection>, "%1.6f"},
    {"FilamentControlP", At<&CalibrationParameters::FilamentControlP>, "%1.6f"},
    {"FilamentControlI", At<&CalibrationParameters::FilamentControlI>, "%1.6f"},
    {"FilamentControlD", At<&CalibrationParameters::FilamentControlD>, "%1.6f"},
    {"FilamentControlW", At<&CalibrationParameters::FilamentControlW>, "%1.6f"},
    {"FilamentControlG", At<&CalibrationParameters::FilamentControlG>, "%1.6f"},
    {"GroundThreshold", At<&CalibrationParameters::GroundThreshold>, "%f"},
    {"GroundThresholdVoltage", At<&CalibrationParameters::GroundThresholdVoltage>, "%f"},
    {"PiraniThresholdVoltage", At<&CalibrationParameters::PiraniThresholdVoltage>, "%f"},
    {"ExternalIonSupply", At<&CalibrationParameters::ExternalIonSupply>, "%d"},
};

// Mode is a number here but a text in OperatingParameters. The two do not collide, because names
// are looked up only within the table of one record.
constexpr Field<LogFileParameters> kLogFileParameters[] = {
    {"Mode", At<&LogFileParameters::Mode>, "%d"},
    {"FileName", At<&LogFileParameters::FileName>, nullptr},
    {"DirectoryName", At<&LogFileParameters::DirectoryName>, nullptr},
    {"CreationOption", At<&LogFileParameters::CreationOption>, "%d"},
    {"NSweeps", At<&LogFileParameters::NSweeps>, "%u"},
    {"FileRecordingOn", At<&LogFileParameters::FileRecordingOn>, "%u"},
};

// These are the attributes of the table as a whole; those of a single row are in kMassTableRow.
constexpr Field<MassTableParameters> kMassTableParameters[] = {
    {"Samples", At<&MassTableParameters::Samples>, "%d"},
    {"AudioOutput", At<&MassTableParameters::AudioOutput>, "%d"},
};

// Color and Dwell are kept as texts. The four limits use %g, which keeps six significant digits
// and changes to an exponent for small values, so 0.00000125 is written as 1.25e-06 and not
// rounded to zero.
constexpr Field<MassTableRow> kMassTableRow[] = {
    {"Enabled", At<&MassTableRow::Enabled>, "%d"},
    {"Sound", At<&MassTableRow::Sound>, "%d"},
    {"Mass", At<&MassTableRow::Mass>, "%d"},
    {"Description", At<&MassTableRow::Description>, nullptr},
    {"Color", At<&MassTableRow::Color>, nullptr},
    {"Dwell", At<&MassTableRow::Dwell>, nullptr},
    {"HighWarning", At<&MassTableRow::HighWarning>, "%g"},
    {"HighAlarm", At<&MassTableRow::HighAlarm>, "%g"},
    {"LowWarning", At<&MassTableRow::LowWarning>, "%g"},
    {"LowAlarm", At<&MassTableRow::LowAlarm>, "%g"},
};

// The switches are stored as integers, while DateFormat and TimeFormat are texts and are stored as
// they stand.
constexpr Field<PrintingParameters> kPrintingParameters[] = {
    {"InvertColors", At<&PrintingParameters::InvertColors>, "%d"},
    {"ShowConfigurationFile", At<&PrintingParameters::ShowConfigurationFile>, "%d"},
    {"ShowDescription", At<&PrintingParameters::ShowDescription>, "%d"},
    {"ShowTotalPressure", At<&PrintingParameters::ShowTotalPressure>, "%d"},
    {"ShowPiraniPressure", At<&PrintingParameters::ShowPiraniPressure>, "%d"},
    {"DateFormat", At<&PrintingParameters::DateFormat>, nullptr},
    {"TimeFormat", At<&PrintingParameters::TimeFormat>, nullptr},
};

// A single attribute still gets a table, so that this record goes through the same FieldsOf and
// FindField as the others.
constexpr Field<GraphParameters> kGraphParameters[] = {
    {"HScale", At<&GraphParameters::HScale>, "%d"},
};

// Span and FullScale are taken from files that have them but are not written back, so loading and
// saving such a file drops both attributes. Removing the entries would make FindField return null
// for those names.
constexpr Field<YAxis> kYAxis[] = {
    {"ScaleAbsolute", At<&YAxis::ScaleAbsolute>, "%d"},
    {"ZeroAbsolute", At<&YAxis::ZeroAbsolute>, "%d"},
    {"Mode", At<&YAxis::Mode>, "%d"},
    {"Span", At<&YAxis::Span>, "%g", kFieldNotWritten},
    {"FullScale", At<&YAxis::FullScale>, "%g", kFieldNotWritten},
};

// Colours are texts in the file, so they have no number format; the remaining entries are
// integers.
constexpr Field<PlotParameters> kPlotParameters[] = {
    {"BkColor", At<&PlotParameters::BkColor>, nullptr},
    {"LineColor", At<&PlotParameters::LineColor>, nullptr},
    {"ScanColor", At<&PlotParameters::ScanColor>, nullptr},
    {"MouseWheel", At<&PlotParameters::MouseWheel>, "%d"},
    {"LogYAxis", At<&PlotParameters::LogYAxis>, "%d"},
    {"PressureLogYAxis", At<&PlotParameters::PressureLogYAxis>, "%d"},
    {"PiraniColor", At<&PlotParameters::PiraniColor>, nullptr},
    {"TotalColor", At<&PlotParameters::TotalColor>, nullptr},
};

// Four fixed decimals suit most of these readings, but would turn a very small current or pressure
// into 0.0000. BACurrent and the two pressure outputs therefore use %8.4e, which writes
// 0.0000123456 as 1.2346e-05.
constexpr Field<Outputs> kOutputs[] = {
    {"DegasCurrent", At<&Outputs::DegasCurrent>, "%0.4f"},
    {"ElectronicsTemperature", At<&Outputs::ElectronicsTemperature>, "%0.4f"},
    {"PowerSupply", At<&Outputs::PowerSupply>, "%0.4f"},
    {"FilamentVoltage", At<&Outputs::FilamentVoltage>, "%0.4f"},
    {"FilamentResistance", At<&Outputs::FilamentResistance>, "%0.4f"},
    {"SensorTemperature", At<&Outputs::SensorTemperature>, "%0.4f"},
    {"Source1Current", At<&Outputs::Source1Current>, "%0.4f"},
    {"Source2Current", At<&Outputs::Source2Current>, "%0.4f"},
    {"RFAmpVoltage", At<&Outputs::RFAmpVoltage>, "%0.4f"},
    {"PiraniCorr", At<&Outputs::PiraniCorr>, "%0.4f"},
    {"PiraniTemp", At<&Outputs::PiraniTemp>, "%0.4f"},
    {"PiraniPress", At<&Outputs::PiraniPress>, "%0.4f"},
    {"GroundReference", At<&Outputs::GroundReference>, "%0.4f"},
    {"DCPlusFB", At<&Outputs::DCPlusFB>, "%0.4f"},
    {"DCMinusFB", At<&Outputs::DCMinusFB>, "%0.4f"},
    {"FilamentDACFine", At<&Outputs::FilamentDACFine>, "%0.4f"},
    {"FilamentDACCoarse", At<&Outputs::FilamentDACCoarse>, "%0.4f"},
    {"ReferenceVoltage", At<&Outputs::ReferenceVoltage>, "%0.4f"},
    {"Focus1", At<&Outputs::Focus1>, "%0.4f"},
    {"Focus2", At<&Outputs::Focus2>, "%0.4f"},
    {"FilamentPWM", At<&Outputs::FilamentPWM>, "%0.4f"},
    {"FilamentStatus", At<&Outputs::FilamentStatus>, "%1d"},
    {"BACurrent", At<&Outputs::BACurrent>, "%8.4e"},
    {"DegasTimeLeft", At<&Outputs::DegasTimeLeft>, "%d"},
    {"PiraniPressureOut", At<&Outputs::PiraniPressureOut>, "%8.4e"},
    {"TotalPressureOut", At<&Outputs::TotalPressureOut>, "%8.4e"},
};
// A window placement's points and rectangle are written as dotted names.
constexpr Field<WindowPlacementRecord> kWindowPlacementRecord[] = {
    {"flags", At<&WindowPlacementRecord::flags>, "%d"},
    {"showCmd", At<&WindowPlacementRecord::showCmd>, "%d"},
    {"ptMinPosition.x", [](WindowPlacementRecord& r) -> FieldRef { return &r.ptMinPosition.x; },
     "%d"},
    {"ptMinPosition.y", [](WindowPlacementRecord& r) -> FieldRef { return &r.ptMinPosition.y; },
     "%d"},
    {"ptMaxPosition.x", [](WindowPlacementRecord& r) -> FieldRef { return &r.ptMaxPosition.x; },
     "%d"},
    {"ptMaxPosition.y", [](WindowPlacementRecord& r) -> FieldRef { return &r.ptMaxPosition.y; },
     "%d"},
    {"rcNormalPosition.left",
     [](WindowPlacementRecord& r) -> FieldRef { return &r.rcNormalPosition.left; }, "%d"},
    {"rcNormalPosition.top",
     [](WindowPlacementRecord& r) -> FieldRef { return &r.rcNormalPosition.top; }, "%d"},
    {"rcNormalPosition.right",
     [](WindowPlacementRecord& r) -> FieldRef { return &r.rcNormalPosition.right; }, "%d"},
    {"rcNormalPosition.bottom",
     [](WindowPlacementRecord& r) -> FieldRef { return &r.rcNormalPosition.bottom; }, "%d"},
};

}  // namespace

// Pastes k in front of the record's name to find its table, so a table must be called exactly k
// plus the record type. The span refers to an array with static storage and stays valid for the
// whole run.
#define OSTRIMO_FIELDS_OF(Record)                     \
  template <>                                         \
  std::span<const Field<Record>> FieldsOf<Record>() { \
    return k##Record;                                 \
  }

// Each record needs three matching parts: its table above, the specialisation declared in the
// header, and a line here. If this line is missing, code that uses the declared specialisation
// compiles but does not link.
OSTRIMO_FIELDS_OF(CommunicationParameters)
OSTRIMO_FIELDS_OF(ConfigurationParameters)
OSTRIMO_FIELDS_OF(ScanParameters)
OSTRIMO_FIELDS_OF(OperatingParameters)
OSTRIMO_FIELDS_OF(CalibrationParameters)
OSTRIMO_FIELDS_OF(LogFileParameters)
OSTRIMO_FIELDS_OF(MassTableParameters)
OSTRIMO_FIELDS_OF(MassTableRow)
OSTRIMO_FIELDS_OF(PrintingParameters)
OSTRIMO_FIELDS_OF(GraphParameters)
OSTRIMO_FIELDS_OF(YAxis)
OSTRIMO_FIELDS_OF(WindowPlacementRecord)
OSTRIMO_FIELDS_OF(PlotParameters)
OSTRIMO_FIELDS_OF(Outputs)

#undef OSTRIMO_FIELDS_OF

}  // namespace ostrimo::config
