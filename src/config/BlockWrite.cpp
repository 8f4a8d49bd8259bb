// The write operations of the configuration blocks: the exact text of each element.

#include <cstdarg>

#include "config/ConfigurationWriter.h"
#include "config/SensorConfiguration.h"
#include "config/XmlText.h"
#include "platform/Format.h"

namespace ostrimo::config {

namespace {

// Formats one line and writes it with one string write.
void Line(ConfigurationText& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Line(ConfigurationText& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  out.Write(platform::FormatV(format, args));
  va_end(args);
}

// A text attribute line with the 6-space indent of a simple block.
void TextLine(ConfigurationText& out, const char* name, const std::string& value) {
  Line(out, "      %s=\"%s\"\n", name, AttributeText(value).c_str());
}

}  // namespace

int CommunicationParameters::Write(ConfigurationText& out) {
  if (!Present) return 1;
  out.Write("   <CommunicationParameters\n");
  TextLine(out, "Port", Port);
  Line(out, "      Baud=\"%d\"\n", Baud);
  Line(out, "      PacketFrequency=\"%3.1f\"\n", PacketFrequency);
  Line(out, "      PacketTimeout=\"%3.1f\"\n", PacketTimeout);
  Line(out, "      CommunicationsType=\"%d\"\n", CommunicationsType);
  Line(out, "      UserFrequency=\"%3.1f\"\n", UserFrequency);
  Line(out, "      UserTimeout=\"%3.1f\"\n", UserTimeout);
  TextLine(out, "NamedPort", NamedPort);
  out.Write("   />\n");
  return 1;
}

int ConfigurationParameters::Write(ConfigurationText& out) {
  if (!Present) return 1;
  DateTime = DateTimeText(TimeStamp);
  out.Write("   <ConfigurationParameters\n");
  TextLine(out, "Filename", Filename);
  if (!Description.empty()) TextLine(out, "Description", Description);
  const SystemTime& t = TimeStamp;
  Line(out, "      TimeStamp=\"%04x%04x%04x%04x%04x%04x%04x%04x\"\n", t.year, t.month, t.dayOfWeek,
       t.day, t.hour, t.minute, t.second, t.milliseconds);
  TextLine(out, "DateTime", DateTime);
  TextLine(out, "Caption", Caption);
  Line(out, "      Serial=\"%d\"\n", Serial);
  Line(out, "      Model=\"%d\"\n", Model);
  TextLine(out, "OstrimoVersion", OstrimoVersion);
  out.Write("   />\n");
  return 1;
}

int ScanParameters::Write(ConfigurationText& out) {
  if (!Present) return 1;
  out.Write("   <ScanParameters\n");
  if (ScanSpeed >= 1)
    Line(out, "      ScanSpeed=\"%.0f\"\n", ScanSpeed);
  else
    Line(out, "      ScanSpeed=\"%0.1f\"\n", ScanSpeed);
  Line(out, "      LowMass=\"%d\"\n", LowMass);
  Line(out, "      HighMass=\"%d\"\n", HighMass);
  Line(out, "      SamplesPerAMU=\"%d\"\n", SamplesPerAMU);
  out.Write("   />\n");
  return 1;
}

int OperatingParameters::Write(ConfigurationText& out) {
  if (!Present) return 1;
  out.Write("   <OperatingParameters\n");
  TextLine(out, "Mode", Mode);
  Line(out, "      Focus1=\"%d\"\n", Focus1);
  Line(out, "      Focus2=\"%d\"\n", Focus2);
  Line(out, "      ElectronEnergy=\"%1.1f\"\n", ElectronEnergy);
  Line(out, "      FilamentEmission=\"%0.1f\"\n", FilamentEmission);
  TextLine(out, "AutoZero", AutoZero);
  TextLine(out, "ScanMode", ScanMode);
  Line(out, "      Filament=\"%d\"\n", Filament);
  TextLine(out, "PressureUnits", PressureUnits);
  Line(out, "      EnableElectronMultiplier=\"%d\"\n", EnableElectronMultiplier);
  Line(out, "      MultiplierVoltage=\"%1.0f\"\n", MultiplierVoltage);
  Line(out, "      FilamentForceOffStartup=\"%u\"\n", FilamentForceOffStartup);
  Line(out, "      TargetPressure=\"%4.2e\"\n", TargetPressure);
  TextLine(out, "TargetPressureUnits", TargetPressureUnits);
  Line(out, "      MultiplierScale=\"%4.2e\"\n", MultiplierScale);
  out.Write("   />\n");
  return 1;
}

int CalibrationParameters::Write(ConfigurationText& out) {
  if (!Present) return 1;
  out.Write("   <CalibrationParameters\n");
  Line(out, "      LowCalMass=\"%d\"\n", LowCalMass);
  Line(out, "      LowCalResolution=\"%d\"\n", LowCalResolution);
  Line(out, "      LowCalPosition=\"%1.2f\"\n", LowCalPosition);
  Line(out, "      LowCalIonEnergy=\"%1.1f\"\n", LowCalIonEnergy);
  Line(out, "      HighCalMass=\"%d\"\n", HighCalMass);
  Line(out, "      HighCalResolution=\"%d\"\n", HighCalResolution);
  Line(out, "      HighCalPosition=\"%1.2f\"\n", HighCalPosition);
  Line(out, "      HighCalIonEnergy=\"%1.1f\"\n", HighCalIonEnergy);
  Line(out, "      TotalAmpOffset=\"%d\"\n", TotalAmpOffset);
  Line(out, "      PartialAmpOffset=\"%d\"\n", PartialAmpOffset);
  Line(out, "      TotalIntegratingCap=\"%1.2f\"\n", TotalIntegratingCap);
  Line(out, "      PartialIntegratingCap=\"%1.2f\"\n", PartialIntegratingCap);
  Line(out, "      RFSettleTime=\"%d\"\n", RFSettleTime);
  Line(out, "      SWSettleTime=\"%d\"\n", SWSettleTime);
  Line(out, "      Pirani1ATM=\"%3.5f\"\n", Pirani1ATM);
  Line(out, "      PiraniZero=\"%3.5f\"\n", PiraniZero);
  Line(out, "      PiraniAutoRecalibrate=\"%d\"\n", PiraniAutoRecalibrate);
  Line(out, "      PartialSensitivity=\"%4.2e\"\n", PartialSensitivity);
  Line(out, "      TotalSensitivity=\"%4.2e\"\n", TotalSensitivity);
  Line(out, "      debug=\"%d\"\n", debug);
  Line(out, "      DisablePressureProtection=\"%1.6f\"\n", DisablePressureProtection);
  Line(out, "      FilamentControlP=\"%1.6f\"\n", FilamentControlP);
  Line(out, "      FilamentControlI=\"%1.6f\"\n", FilamentControlI);
  Line(out, "      FilamentControlD=\"%1.6f\"\n", FilamentControlD);
  Line(out, "      FilamentControlW=\"%1.6f\"\n", FilamentControlW);
  Line(out, "      FilamentControlG=\"%1.6f\"\n", FilamentControlG);
  Line(out, "      GroundThreshold=\"%f\"\n", GroundThreshold);
  Line(out, "      GroundThresholdVoltage=\"%f\"\n", GroundThresholdVoltage);
  Line(out, "      PiraniThresholdVoltage=\"%f\"\n", PiraniThresholdVoltage);
  Line(out, "      ExternalIonSupply=\"%d\"\n", ExternalIonSupply);
  out.Write("   />\n");
  return 1;
}

int LogFileParameters::Write(ConfigurationText& out) {
  if (!Present) return 1;
  out.Write("   <LogFileParameters\n");
  Line(out, "      Mode=\"%d\"\n", Mode);
  TextLine(out, "FileName", FileName);
  TextLine(out, "DirectoryName", DirectoryName);
  Line(out, "      CreationOption=\"%d\"\n", CreationOption);
  Line(out, "      NSweeps=\"%u\"\n", NSweeps);
  Line(out, "      FileRecordingOn=\"%u\"\n", FileRecordingOn);
  out.Write("   />\n");
  return 1;
}

int MassTableParameters::Write(ConfigurationText& out) {
  if (!Present) return 1;
  out.Write("   <MassTableParameters\n");
  Line(out, "      Samples=\"%d\"\n", Samples);
  Line(out, "      AudioOutput=\"%d\"\n", AudioOutput);
  out.Write("   > \n");
  int n = 0;
  for (const MassTableRow& row : Rows) {
    Line(out, "       <Mass%d\n", ++n);
    Line(out, "            Enabled=\"%d\"\n", row.Enabled);
    Line(out, "            Sound=\"%d\"\n", row.Sound);
    Line(out, "            Mass=\"%d\"\n", row.Mass);
    Line(out, "            Description=\"%s\"\n", AttributeText(row.Description).c_str());
    Line(out, "            Color=\"%s\"\n", AttributeText(row.Color).c_str());
    Line(out, "            Dwell=\"%s\"\n", AttributeText(row.Dwell).c_str());
    Line(out, "            HighWarning=\"%g\"\n", row.HighWarning);
    Line(out, "            HighAlarm=\"%g\"\n", row.HighAlarm);
    Line(out, "            LowWarning=\"%g\"\n", row.LowWarning);
    Line(out, "            LowAlarm=\"%g\"\n", row.LowAlarm);
    out.Write("       />\n");
  }
  out.Write("   </MassTableParameters>\n");
  return 1;
}

int PrintingParameters::Write(ConfigurationText& out) {
  if (!Present) return 1;
  out.Write("   <PrintingParameters\n");
  Line(out, "      InvertColors=\"%d\"\n", InvertColors);
  Line(out, "      ShowConfigurationFile=\"%d\"\n", ShowConfigurationFile);
  Line(out, "      ShowDescription=\"%d\"\n", ShowDescription);
  Line(out, "      ShowTotalPressure=\"%d\"\n", ShowTotalPressure);
  Line(out, "      ShowPiraniPressure=\"%d\"\n", ShowPiraniPressure);
  TextLine(out, "DateFormat", DateFormat);
  TextLine(out, "TimeFormat", TimeFormat);
  out.Write("   />\n");
  return 1;
}

int GraphParametersData::Write(ConfigurationText& out) {
  if (!Present) return 1;
  out.Write("   <GraphParametersData>\n");
  for (const GraphParameters& entry : Entries) {
    if (entry.Axis.Mode == -1) continue;
    out.Write("      <GraphParameters\n");
    Line(out, "             HScale=\"%d\"\n", entry.HScale);
    out.Write("      >\n");
    out.Write("          <Y-Axis\n");
    Line(out, "               ScaleAbsolute=\"%d\"\n", entry.Axis.ScaleAbsolute);
    Line(out, "               ZeroAbsolute=\"%d\"\n", entry.Axis.ZeroAbsolute);
    Line(out, "               Mode=\"%d\"\n", entry.Axis.Mode);
    out.Write("          />\n");
    out.Write("      </GraphParameters>\n");
  }
  out.Write("   </GraphParametersData>\n");
  return 1;
}

namespace {

void WritePlacement(ConfigurationText& out, const char* name, WindowPlacementRecord& r) {
  Line(out, "       <%s\n", name);
  const struct {
    const char* name;
    int value;
  } fields[] = {
      {"flags", r.flags},
      {"showCmd", r.showCmd},
      {"ptMinPosition.x", r.ptMinPosition.x},
      {"ptMinPosition.y", r.ptMinPosition.y},
      {"ptMaxPosition.x", r.ptMaxPosition.x},
      {"ptMaxPosition.y", r.ptMaxPosition.y},
      {"rcNormalPosition.left", r.rcNormalPosition.left},
      {"rcNormalPosition.top", r.rcNormalPosition.top},
      {"rcNormalPosition.right", r.rcNormalPosition.right},
      {"rcNormalPosition.bottom", r.rcNormalPosition.bottom},
  };
  for (const auto& f : fields) Line(out, "            %s=\"%d\"\n", f.name, f.value);
  out.Write("       />\n");
  r.Valid = 1;
}

}  // namespace

int WindowParameters::Write(ConfigurationText& out) {
  if (!Present) return 1;
  out.Write("   <WindowParameters>\n");
  WritePlacement(out, "Frame", Frame);
  WritePlacement(out, "Setup", Setup);
  WritePlacement(out, "Main", Main);
  out.Write("   </WindowParameters>\n");
  return 1;
}

int PlotParameters::Write(ConfigurationText& out) {
  if (!Present) return 1;
  out.Write("   <PlotParameters\n");
  TextLine(out, "BkColor", BkColor);
  TextLine(out, "LineColor", LineColor);
  TextLine(out, "ScanColor", ScanColor);
  Line(out, "      MouseWheel=\"%d\"\n", MouseWheel);
  Line(out, "      LogYAxis=\"%d\"\n", LogYAxis);
  Line(out, "      PressureLogYAxis=\"%d\"\n", PressureLogYAxis);
  TextLine(out, "PiraniColor", PiraniColor);
  TextLine(out, "TotalColor", TotalColor);
  out.Write("   />\n");
  return 1;
}

// Written whatever its Present flag.
int Outputs::Write(ConfigurationText& out) {
  out.Write("   <Outputs\n");
  const struct {
    const char* name;
    float value;
  } values[] = {
      {"DegasCurrent", DegasCurrent},
      {"ElectronicsTemperature", ElectronicsTemperature},
      {"PowerSupply", PowerSupply},
      {"FilamentVoltage", FilamentVoltage},
      {"FilamentResistance", FilamentResistance},
      {"SensorTemperature", SensorTemperature},
      {"Source1Current", Source1Current},
      {"Source2Current", Source2Current},
      {"RFAmpVoltage", RFAmpVoltage},
      {"PiraniCorr", PiraniCorr},
      {"PiraniTemp", PiraniTemp},
      {"PiraniPress", PiraniPress},
      {"GroundReference", GroundReference},
      {"DCPlusFB", DCPlusFB},
      {"DCMinusFB", DCMinusFB},
      {"FilamentDACFine", FilamentDACFine},
      {"FilamentDACCoarse", FilamentDACCoarse},
      {"ReferenceVoltage", ReferenceVoltage},
      {"Focus1", Focus1},
      {"Focus2", Focus2},
      {"FilamentPWM", FilamentPWM},
  };
  for (const auto& v : values)
    Line(out, "      %s=\"%0.4f\"\n", v.name, static_cast<double>(v.value));
  Line(out, "      FilamentStatus=\"%1d\"\n", FilamentStatus);
  Line(out, "      BACurrent=\"%8.4e\"\n", static_cast<double>(BACurrent));
  Line(out, "      DegasTimeLeft=\"%d\"\n", DegasTimeLeft);
  Line(out, "      PiraniPressureOut=\"%8.4e\"\n", static_cast<double>(PiraniPressureOut));
  Line(out, "      TotalPressureOut=\"%8.4e\"\n", static_cast<double>(TotalPressureOut));
  out.Write("   />\n");
  return 1;
}

}  // namespace ostrimo::config
