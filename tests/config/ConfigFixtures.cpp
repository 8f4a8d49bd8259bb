// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/ConfigFixtures.h"

#include "platform/Format.h"

namespace ostrimo::config::testing {

// Builds sample configurations in memory and joins the matching file text. FullConfiguration()
// sets a part of the fields and leaves the rest at their defaults, EveryAttributeConfiguration()
// starts from it and changes what was left, and FullText() strings together the literals of the
// header in file order. A value changed in FullConfiguration() needs the same change in its
// literal. FixedDateTime() gives an empty text for year 0; otherwise it skips the day of the week
// and the milliseconds, so {2024, 3, 2, 5, 14, 7, 9, 250} becomes "2024-03-05 14:07:09".
std::string FixedDateTime(const SystemTime& t) {
  if (t.year == 0) return {};
  return platform::Format("%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                          t.second);
}

// Fields not assigned here still show up in the expected text with their defaults, such as
// MultiplierScale as 1.00e+03, so a changed default breaks the literals too.
SensorConfiguration FullConfiguration() {
  SensorConfiguration c;
  auto& com = c.communicationParameters;
  com.Port = "/dev/ttyUSB0";
  com.Baud = 115200;
  com.PacketFrequency = 2.5;
  com.PacketTimeout = 5;
  com.CommunicationsType = 3;
  com.UserFrequency = 1;
  // Has more decimals than the file keeps: it is written as 12.3, so this value does not survive a
  // save and a load.
  com.UserTimeout = 12.34;
  com.NamedPort = "ostrimo";

  auto& cfg = c.configurationParameters;
  cfg.Filename = "/home/lab/sn1234.cfg";
  cfg.Description = "Chamber A";
  // The order is year, month, day of the week, day, hour, minute, second, milliseconds; the 2 is
  // the weekday and the 5 the day.
  cfg.TimeStamp = {2024, 3, 2, 5, 14, 7, 9, 250};
  cfg.Caption = "RGA 1";
  cfg.Serial = 1234;
  cfg.Model = 200;

  auto& scan = c.scanParameters;
  scan.ScanSpeed = 288;
  scan.LowMass = 1;
  scan.HighMass = 100;
  scan.SamplesPerAMU = 10;

  auto& op = c.operatingParameters;
  op.Mode = "Mass sweep";
  op.Focus1 = -20;
  op.Focus2 = -150;
  op.ElectronEnergy = 70;
  op.FilamentEmission = 2.5;
  op.AutoZero = "Per sample";
  op.ScanMode = "Sweep";
  op.Filament = 1;
  op.PressureUnits = "Torr";
  op.EnableElectronMultiplier = 1;
  op.MultiplierVoltage = 1200;
  op.TargetPressureUnits = "Torr";

  auto& cal = c.calibrationParameters;
  cal.LowCalMass = 2;
  cal.LowCalResolution = 1800;
  cal.LowCalPosition = 0.37;
  cal.LowCalIonEnergy = 4.5;
  cal.HighCalMass = 200;
  cal.HighCalResolution = 2100;
  cal.HighCalPosition = -1.5;
  cal.HighCalIonEnergy = 6;
  cal.TotalAmpOffset = 2000;
  cal.PartialAmpOffset = 2010;
  cal.TotalIntegratingCap = 10;
  cal.PartialIntegratingCap = 1.5;
  cal.RFSettleTime = 50;
  cal.SWSettleTime = 17;
  cal.PiraniAutoRecalibrate = 1;
  cal.PartialSensitivity = 1.5e-4;
  cal.TotalSensitivity = 12;
  cal.debug = 3;
  cal.FilamentControlD = 0.5;
  cal.FilamentControlG = 1.25;

  auto& log = c.logFileParameters;
  log.Mode = 1;
  log.FileName = "/data/run.csv";
  log.DirectoryName = "/data";
  log.CreationOption = 2;
  log.NSweeps = 10;

  auto& mass = c.massTableParameters;
  mass.Samples = 5;
  mass.AudioOutput = 1;
  MassTableRow n2;
  n2.Enabled = 1;
  n2.Sound = 1;
  n2.Mass = 28;
  n2.Description = "N2";
  n2.Color = "Red";
  n2.Dwell = "42 ms";
  n2.HighWarning = 1e-6;
  n2.HighAlarm = 2e-6;
  MassTableRow water;
  water.Enabled = 1;
  water.Mass = 18;
  water.Description = "H2O";
  water.Color = "Blue";
  water.Dwell = "100 ms";
  water.HighWarning = 0.5;
  water.HighAlarm = 1.25;
  // Enabled and Sound stay at their defaults, which gives the table one row that is switched off.
  MassTableRow co2;
  co2.Mass = 44;
  co2.Description = "CO2";
  co2.Color = "Lime";
  co2.Dwell = "1 sec";
  co2.LowWarning = -3e-8;
  co2.LowAlarm = -1;
  // The position decides the element name in the file: n2 becomes Mass1, water Mass2 and co2
  // Mass3. The rows are copies, so changing the local variables after this line has no effect.
  mass.Rows = {n2, water, co2};
  // The index is derived from the Dwell text and has no attribute in the file. The loop needs a
  // reference, since a copy of the row would lose the index.
  for (auto& row : mass.Rows) row.DwellIndex = MassTableRow::DwellIndexOf(row.Dwell);

  auto& print = c.printingParameters;
  print.ShowConfigurationFile = 0;
  print.ShowPiraniPressure = 0;
  print.DateFormat = "dd/MM/yy";
  print.TimeFormat = "HH:mm:ss";

  auto& graph = c.graphParametersData;
  GraphParameters spectrum;
  spectrum.HScale = 3;
  // The first two numbers do not appear in kGraphText. The other three are written as
  // ScaleAbsolute 40, ZeroAbsolute 60 and Mode 0.
  spectrum.Axis = {2e-6, 0.5, 40, 60, 0};
  GraphParameters unused;  // Mode -1: not written
  unused.HScale = 9;
  GraphParameters table;
  table.Axis.Mode = 1;
  // The unused entry stands between two used ones, so skipping it must not disturb the one that
  // follows.
  graph.Entries = {spectrum, unused, table};

  auto& win = c.windowParameters;
  // The leading 44 and the closing 0 of each placement have no attribute in kWindowText; the
  // values between them are written in this order.
  win.Frame = {44, 0, 1, {-1, -1}, {-8, -30}, {10, 20, 810, 620}, 0};
  win.Setup = {44, 0, 1, {0, 0}, {0, 0}, {330, 0, 810, 600}, 0};
  win.Main = {44, 2, 3, {-32000, -32000}, {-1, -1}, {0, 0, 1280, 1000}, 0};

  auto& plot = c.plotParameters;
  plot.BkColor = "Black";
  plot.LineColor = "Lime";
  plot.ScanColor = "Yellow";
  plot.LogYAxis = 1;
  plot.PiraniColor = "Aqua";
  plot.TotalColor = "Red";

  auto& out = c.outputs;
  out.DegasCurrent = 1.5f;
  out.ElectronicsTemperature = 35.25f;
  out.PowerSupply = 24.1f;
  out.GroundReference = -0.0125f;
  out.FilamentStatus = 3;
  out.BACurrent = 1.5e-6f;
  out.DegasTimeLeft = 120;
  out.PiraniPressureOut = 760.0f;
  out.TotalPressureOut = 2.5e-7f;

  // Walks the write order instead of naming the blocks, so a block added to that order is marked
  // as present here as well.
  for (ConfigurationBlock* block : c.WriteOrder()) block->Present = 1;
  return c;
}

SensorConfiguration EveryAttributeConfiguration() {
  SensorConfiguration c = FullConfiguration();
  // Replaces 12.34, because one decimal is enough to write 12.5 without loss.
  c.communicationParameters.UserTimeout = 12.5;
  auto& op = c.operatingParameters;
  op.FilamentForceOffStartup = 1;
  op.TargetPressure = 2.5e-6;
  op.TargetPressureUnits = "Pascal";
  op.MultiplierScale = 2500;
  auto& cal = c.calibrationParameters;
  cal.Pirani1ATM = 2.5;
  cal.PiraniZero = 0.25;
  cal.DisablePressureProtection = 1;
  cal.FilamentControlP = -120000;
  cal.FilamentControlI = 8000;
  cal.FilamentControlW = 0.25;
  cal.GroundThreshold = 40;
  cal.GroundThresholdVoltage = 0.004;
  cal.PiraniThresholdVoltage = 0.5;
  cal.ExternalIonSupply = 1;
  c.logFileParameters.FileRecordingOn = 1;
  auto& rows = c.massTableParameters.Rows;
  // The first row is the N2 row, whose two low limits are still 0 in FullConfiguration().
  rows[0].LowWarning = 1e-9;
  rows[0].LowAlarm = 5e-10;
  auto& print = c.printingParameters;
  // These three default to 1, as kPrintingText shows, so here 0 is the value that differs from the
  // default.
  print.InvertColors = 0;
  print.ShowDescription = 0;
  print.ShowTotalPressure = 0;
  // Index 2 is the written table entry; index 1 is the unused one, whose values never reach the
  // file.
  auto& table = c.graphParametersData.Entries[2];
  table.HScale = 5;
  table.Axis.ScaleAbsolute = 30;
  table.Axis.ZeroAbsolute = 70;
  auto& win = c.windowParameters;
  win.Frame.flags = 1;
  // Replaces the placement whole, because four of its point coordinates were 0. The distinct
  // numbers 3 to 6 also reveal swapped coordinates.
  win.Setup = {44, 4, 2, {3, 4}, {5, 6}, {330, 7, 810, 600}, 0};
  win.Main.rcNormalPosition = {8, 9, 1280, 1000};
  c.plotParameters.MouseWheel = 1;
  c.plotParameters.PressureLogYAxis = 0;
  return c;
}

// The list must follow the write order of the configuration, where the window block has index 9
// and the plot block index 10, as in this list.
std::string FullText() {
  std::string text = kHeader;
  for (const char* block : {kCommunicationText, kConfigurationText, kScanText, kOperatingText,
                            kCalibrationText, kLogFileText, kMassTableText, kPrintingText,
                            kGraphText, kWindowText, kPlotText, kOutputsText}) {
    text += block;
    // Each block text already ends its last line, so this adds an empty line after every block,
    // the last one included.
    text += "\r\n";
  }
  return text + kTrailer;
}

}  // namespace ostrimo::config::testing
