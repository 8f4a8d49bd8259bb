// SPDX-License-Identifier: GPL-3.0-or-later
// Reading configuration files: element offering, block rules, traces and the text limits.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "config/ConfigFixtures.h"
#include "config/ConfigurationReader.h"
#include "config/ConfigurationWriter.h"
#include "trace/DebugSwitches.h"
#include "trace/TraceLog.h"

namespace ostrimo::config {
namespace {

using namespace testing;

// Checks what loading a configuration text leaves in three places: the configuration object, the
// trace queue and the messages meant for the user. A typical test wraps an XML body with Document,
// passes it through Load and compares Lines with the exact trace it expects. The fixture installs
// process-wide hooks before a test and removes them afterwards, so tests must not run without its
// SetUp and TearDown. Tests on real files extend the same fixture with a temporary directory,
// because there the opening, the read limit and the kind of file matter as well.
constexpr const char* kXmlHead = "<?xml version=\"1.0\" encoding=\"us-ascii\"?>\r\n";

std::string Document(const std::string& body) {
  return std::string(kXmlHead) + "<ConfigurationData>\r\n" + body + "</ConfigurationData>\r\n";
}

// One trace entry reduced to what the tests compare: its kind and its text after the prefix that
// Lines cuts off.
struct Line {
  trace::TraceKind kind;
  std::string text;
  // Both members take part, so the right text under the wrong kind still fails a comparison.
  bool operator==(const Line&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the entries when two
// lists differ.
std::ostream& operator<<(std::ostream& os, const Line& l) {
  return os << static_cast<int>(l.kind) << ":" << l.text;
}

// Holds the queue, the configuration and the collected messages for one test. GoogleTest builds a
// new fixture object for each test, so these members start out fresh, while the hooks and switches
// are global and have to be put back by hand.
class ConfigReader : public ::testing::Test {
 protected:
  void SetUp() override {
    trace::InstallQueue(&queue_);
    // A fixed formatter keeps the clock and the time zone out of any date text.
    SetDateTimeFormatter(&FixedDateTime);
    // The lambda keeps a pointer to this fixture, so it must be taken out again before the fixture
    // is destroyed.
    SetParseErrorReporter([this](const std::string& m) { reported_.push_back(m); });
  }
  // Runs before the members are destroyed, so the global hooks stop pointing at queue_ and
  // reported_ while both still exist. The trace switch goes back to off here, since a test that
  // turned it on may have ended early at a failed ASSERT.
  void TearDown() override {
    trace::InstallQueue(nullptr);
    trace::Debug().traceConfigurationRead = false;
    SetDateTimeFormatter(nullptr);
    SetParseErrorReporter(nullptr);
  }
  // Takes the same path as a text read from disk: cut behind the closing name first, then parse.
  // The result is 1 for a loaded text and 0 for a failed one; report decides whether a parse error
  // also reaches reported_.
  int Load(const std::string& text, bool report = true) {
    return LoadConfiguration(config_, "test.cfg", CutConfigurationText(text), report);
  }
  // Takes the entries out of the queue, so a second call returns only what was traced in between.
  // Loops over several inputs rely on this to see one round at a time.
  std::vector<Line> Lines() {
    std::vector<Line> out;
    // The first ten characters of each entry are dropped before the comparison. An entry shorter
    // than that would make substr throw, which fails the test.
    for (auto& e : queue_.Take(100000)) out.push_back({e->Kind(), e->Text().substr(10)});
    return out;
  }

  trace::TraceQueue queue_;
  SensorConfiguration config_;
  std::vector<std::string> reported_;
};

// Each level below the root adds three dots, and an end tag is traced with a slash before the
// name. The self-closing element therefore gives two lines, one for its start and one for its end.
TEST_F(ConfigReader, TracesEachElementWithItsDepth) {
  trace::Debug().traceConfigurationRead = true;
  ASSERT_EQ(Load(Document("   <CommunicationParameters\r\n      Port=\"/dev/ttyS0\"\r\n   />\r\n")),
            1);
  const auto D = trace::TraceKind::Data;
  EXPECT_EQ(Lines(), (std::vector<Line>{{D, "ConfigurationData"},
                                        {D, "...CommunicationParameters"},
                                        {D, ".../CommunicationParameters"},
                                        {D, "/ConfigurationData"}}));
  EXPECT_EQ(config_.communicationParameters.Port, "/dev/ttyS0");
  EXPECT_EQ(config_.communicationParameters.Present, 1);
  // A block that the text does not name stays marked as absent.
  EXPECT_EQ(config_.scanParameters.Present, 0);
}

TEST_F(ConfigReader, NoTraceWhenTheSwitchIsOff) {
  ASSERT_EQ(Load(Document("<ScanParameters LowMass=\"3\"/>")), 1);
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(config_.scanParameters.LowMass, 3);
}

// The flag has to win in both orders. A reader that cleared Filament at the moment it met the flag
// would pass the second text but fail the first, where Filament=\"1\" comes later.
TEST_F(ConfigReader, FilamentForcedOffWhateverTheAttributeOrder) {
  for (const char* element :
       {"<OperatingParameters FilamentForceOffStartup=\"1\" Filament=\"1\"/>",
        "<OperatingParameters Filament=\"1\" FilamentForceOffStartup=\"1\"/>"}) {
    SensorConfiguration c;
    ASSERT_EQ(LoadConfiguration(c, "f", Document(element), false), 1);
    EXPECT_EQ(c.operatingParameters.Filament, 0) << element;
    EXPECT_EQ(c.operatingParameters.FilamentForceOffStartup, 1u);
  }
  // The counter-check: without the flag the attribute is taken as written, so the zeros above come
  // from the flag.
  SensorConfiguration c;
  ASSERT_EQ(LoadConfiguration(c, "f", Document("<OperatingParameters Filament=\"1\"/>"), false), 1);
  EXPECT_EQ(c.operatingParameters.Filament, 1);
}

// Mass7 stands before Mass2 in the text and stays before it in the list: the position in the file
// sets the order, not the number in the element name.
TEST_F(ConfigReader, MassTableRowsAreAppendedInFileOrder) {
  config_.massTableParameters.Rows.resize(1);  // reading does not clear the list
  ASSERT_EQ(
      Load(Document("<MassTableParameters Samples=\"4\" AudioOutput=\"1\">"
                    "<Mass7 Mass=\"44\" Enabled=\"1\" Dwell=\"42 ms\" Description=\"CO&lt;2\"/>"
                    "<Mass2 Mass=\"18\" HighAlarm=\"2.5e-6\" Color=\"Blue\"/>"
                    "</MassTableParameters>")),
      1);
  const auto& m = config_.massTableParameters;
  EXPECT_EQ(m.Present, 1);
  EXPECT_EQ(m.Samples, 4);
  EXPECT_EQ(m.AudioOutput, 1);
  // One row was there before and two are read, which makes three, so the rows from the text start
  // at index 1. The check is fatal because the lines below index into the list.
  ASSERT_EQ(m.Rows.size(), 3u);
  EXPECT_EQ(m.Rows[1].Mass, 44);
  EXPECT_EQ(m.Rows[1].Enabled, 1);
  EXPECT_EQ(m.Rows[1].Description, "CO<2");
  // The text \"42 ms\" is resolved to the index 6 while reading; the row without a Dwell attribute
  // shows -1 further down.
  EXPECT_EQ(m.Rows[1].DwellIndex, 6);
  EXPECT_EQ(m.Rows[2].Mass, 18);
  EXPECT_EQ(m.Rows[2].Enabled, 0);
  EXPECT_DOUBLE_EQ(m.Rows[2].HighAlarm, 2.5e-6);
  EXPECT_EQ(m.Rows[2].Color, "Blue");
  EXPECT_EQ(m.Rows[2].DwellIndex, -1);
}

// An axis has no entry to belong to here. The element is traced and skipped, no entry is made up
// for it, and the load still succeeds with the block marked as present.
TEST_F(ConfigReader, YAxisBeforeAnyGraphParametersIsAnUnknownElement) {
  ASSERT_EQ(Load(Document("<GraphParametersData><Y-Axis Mode=\"1\"/></GraphParametersData>")), 1);
  EXPECT_EQ(Lines(), (std::vector<Line>{{trace::TraceKind::FormatError,
                                         "Unknown XML element in file: \"Y-Axis\""}}));
  EXPECT_TRUE(config_.graphParametersData.Entries.empty());
  EXPECT_EQ(config_.graphParametersData.Present, 1);
}

// The axis is a sibling of the graph entries, not a child, so only the order in the file ties them
// together. The second entry takes the values and the first keeps its defaults.
TEST_F(ConfigReader, YAxisGoesToTheLastGraphEntry) {
  ASSERT_EQ(
      Load(Document("<GraphParametersData>"
                    "<GraphParameters HScale=\"4\"/>"
                    "<GraphParameters HScale=\"7\"/>"
                    "<Y-Axis ScaleAbsolute=\"30\" ZeroAbsolute=\"70\" Mode=\"1\" Span=\"0.5\"/>"
                    "</GraphParametersData>")),
      1);
  const auto& entries = config_.graphParametersData.Entries;
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].HScale, 4);
  EXPECT_EQ(entries[0].Axis.Mode, -1);
  // These defaults are the float values nearest to 1e-7 and 1.05, widened to double. The
  // comparison is exact, so the shorter literals 1e-7 and 1.05 would not match.
  EXPECT_EQ(entries[0].Axis.FullScale, 1.0000000116860974e-07);
  EXPECT_EQ(entries[0].Axis.Span, 1.0499999523162842);
  EXPECT_EQ(entries[1].HScale, 7);
  EXPECT_EQ(entries[1].Axis.ScaleAbsolute, 30);
  EXPECT_EQ(entries[1].Axis.ZeroAbsolute, 70);
  EXPECT_EQ(entries[1].Axis.Mode, 1);
  EXPECT_EQ(entries[1].Axis.Span, 0.5);
  // FullScale is not named in the text, so it keeps its default although the other axis values
  // were replaced.
  EXPECT_EQ(entries[1].Axis.FullScale, 1.0000000116860974e-07);
  // The first entry, with Mode -1, is not written again.
  config_.graphParametersData.Present = 1;
  const std::string text = WriteConfigurationText(config_);
  EXPECT_EQ(text.find("HScale=\"4\""), std::string::npos);
  EXPECT_NE(text.find("HScale=\"7\""), std::string::npos);
}

// Only the placements a file names are marked for the screen; reading leaves Valid alone.
TEST_F(ConfigReader, PlacementRecordsKnowWhetherTheFileHadThem) {
  // The attribute names contain dots and map onto nested members: rcNormalPosition.right sets the
  // right edge of the normal rectangle.
  ASSERT_EQ(Load(Document("<WindowParameters><Main showCmd=\"3\" rcNormalPosition.right=\"900\"/>"
                          "</WindowParameters>")),
            1);
  const auto& w = config_.windowParameters;
  EXPECT_EQ(w.Present, 1);
  EXPECT_FALSE(w.Frame.ReadFromFile);
  EXPECT_FALSE(w.Setup.ReadFromFile);
  EXPECT_TRUE(w.Main.ReadFromFile);
  EXPECT_EQ(w.Main.showCmd, 3);
  EXPECT_EQ(w.Main.rcNormalPosition.right, 900);
  EXPECT_EQ(w.Main.Valid, 0);
}
// An unknown name does not end the element: HighMass follows Bogus and is still read. Frame stands
// directly under the root here and still reaches windowParameters, marking that block as present.
TEST_F(ConfigReader, UnknownAttributesAreTracedAndSkipped) {
  ASSERT_EQ(Load(Document("<ScanParameters LowMass=\"2\" Bogus=\"1\" HighMass=\"50\"/>"
                          "<Frame showCmd=\"3\" length=\"44\"/>")),
            1);
  const auto E = trace::TraceKind::FormatError;
  EXPECT_EQ(Lines(), (std::vector<Line>{{E, "Unknown attribute ScanParameters.Bogus"},
                                        {E, "Unknown attribute Frame.length"}}));
  EXPECT_EQ(config_.scanParameters.LowMass, 2);
  EXPECT_EQ(config_.scanParameters.HighMass, 50);
  EXPECT_EQ(config_.windowParameters.Frame.showCmd, 3);
  EXPECT_EQ(config_.windowParameters.Frame.Valid, 0);
  EXPECT_EQ(config_.windowParameters.Present, 1);
}

// DateTime is stored as plain text without being checked as a date. TimeStamp and OstrimoVersion
// are known names whose values are dropped, so unlike unknown attributes they leave no trace line.
TEST_F(ConfigReader, ConfigurationParametersTakeDateTimeAndIgnoreTimeStampAndVersion) {
  ASSERT_EQ(Load(Document("<ConfigurationParameters Filename=\"/x.cfg\" TimeStamp=\"07e8\" "
                          "DateTime=\"yesterday\" OstrimoVersion=\"9.9\" Serial=\"77\"/>")),
            1);
  EXPECT_TRUE(Lines().empty());
  const auto& c = config_.configurationParameters;
  EXPECT_EQ(c.Filename, "/x.cfg");
  EXPECT_EQ(c.DateTime, "yesterday");
  EXPECT_EQ(c.TimeStamp, SystemTime{});
  EXPECT_EQ(c.OstrimoVersion, "1.0.47");
  EXPECT_EQ(c.Serial, 77);
}

// Even an unknown attribute goes untraced in this element, since none of its attributes are looked
// at. Only the presence of the block is recorded.
TEST_F(ConfigReader, OutputsAttributesAreNotRead) {
  ASSERT_EQ(Load(Document("<Outputs DegasCurrent=\"5.0\" Anything=\"x\"/>")), 1);
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(config_.outputs.DegasCurrent, 0.0f);
  EXPECT_EQ(config_.outputs.Present, 1);
}

// Each text goes into an integer and a floating-point field that hold other values before;
// nullopt: the value is reported and the field keeps what it had.
TEST_F(ConfigReader, ValueConversions) {
  // No text in the table converts to 77 or 7.5, so a kept value cannot be mistaken for a converted
  // one.
  constexpr int kBefore = 77;
  constexpr double kBeforeSpeed = 7.5;
  // Numbers are read as far as they go: \"1e3\" is 1 for the integer, which stops at the letter,
  // but 1000 for the double. Out of range differs by direction: \"1e999\" is refused as a double,
  // while \"1e-999\" becomes 0. Hexadecimal texts are refused outright, not read as the 0 before
  // the x. The smallest int is spelled as a subtraction because 2147483648 alone does not fit an
  // int.
  const struct {
    const char* text;
    std::optional<int> asInt;
    std::optional<double> asDouble;
  } cases[] = {
      {"12", 12, 12},
      {"12abc", 12, 12},
      {" -5", -5, -5},
      {"+7", 7, 7},
      {"1e3", 1, 1000},
      {"2.5", 2, 2.5},
      {".5", std::nullopt, 0.5},
      {"1e-999", 1, 0.0},
      {"2147483647", 2147483647, 2147483647.0},
      {"-2147483648", -2147483647 - 1, -2147483648.0},
      {"99999999999", std::nullopt, 99999999999.0},
      {"-99999999999", std::nullopt, -99999999999.0},
      {"99999999999999999999999", std::nullopt, 1e23},
      {"1e300", 1, 1e300},
      {"1e999", 1, std::nullopt},
      {"-1e999", -1, std::nullopt},
      {"nan", std::nullopt, std::nullopt},
      {"-nan", std::nullopt, std::nullopt},
      {"inf", std::nullopt, std::nullopt},
      {"Infinity", std::nullopt, std::nullopt},
      {"0x1p4", std::nullopt, std::nullopt},
      {"0x10", std::nullopt, std::nullopt},
      {"abc", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"-", std::nullopt, std::nullopt},
      {"e5", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SensorConfiguration config;
    config.scanParameters.LowMass = kBefore;
    config.scanParameters.ScanSpeed = kBeforeSpeed;
    const std::string doc = Document(std::string("<ScanParameters LowMass=\"") + c.text +
                                     "\" ScanSpeed=\"" + c.text + "\"/>");
    ASSERT_EQ(LoadConfiguration(config, "f", doc, false), 1);
    EXPECT_EQ(config.scanParameters.LowMass, c.asInt.value_or(kBefore));
    EXPECT_EQ(config.scanParameters.ScanSpeed, c.asDouble.value_or(kBeforeSpeed));
    // The reports are expected in attribute order, LowMass before ScanSpeed; a text that fits both
    // fields must leave no trace at all.
    std::vector<Line> expected;
    const auto E = trace::TraceKind::FormatError;
    const std::string where = " in line 3; the field keeps its value";
    if (!c.asInt) expected.push_back({E, "Unreadable value ScanParameters.LowMass" + where});
    if (!c.asDouble) expected.push_back({E, "Unreadable value ScanParameters.ScanSpeed" + where});
    EXPECT_EQ(Lines(), expected);
  }
}

// The line named is the attribute's own, also inside an element that spans several lines and
// after values that hold what looks like the attribute.
TEST_F(ConfigReader, UnreadableValueNamesTheLineOfItsAttribute) {
  ASSERT_EQ(Load(Document("   <CalibrationParameters\r\n"
                          "      LowCalMass=\"5\"\r\n"
                          "      TotalIntegratingCap=\"inf\"\r\n"
                          "      PiraniZero=\"0.5\"\r\n   />\r\n"
                          "<ConfigurationParameters Description=\"Serial=&quot;x\r\ny\"\r\n"
                          "   Serial=\"0x20\"/>\r\n")),
            1);
  const auto E = trace::TraceKind::FormatError;
  const std::string keeps = "; the field keeps its value";
  EXPECT_EQ(Lines(),
            (std::vector<Line>{
                {E, "Unreadable value CalibrationParameters.TotalIntegratingCap in line 5" + keeps},
                {E, "Unreadable value ConfigurationParameters.Serial in line 10" + keeps}}));
  EXPECT_EQ(config_.calibrationParameters.LowCalMass, 5);
  EXPECT_EQ(config_.calibrationParameters.TotalIntegratingCap, 0.0);
  EXPECT_EQ(config_.calibrationParameters.PiraniZero, 0.5);
  EXPECT_EQ(config_.configurationParameters.Serial, 0);
}

// Deep nesting would trace its depth again on every line: the trace stops at a bound and says
// so once.
TEST_F(ConfigReader, DeeplyNestedElementsTraceABoundedText) {
  trace::Debug().traceConfigurationRead = true;
  std::string body;
  constexpr int kDepth = 3000;
  for (int i = 0; i < kDepth; ++i) body += "<a>";
  for (int i = 0; i < kDepth; ++i) body += "</a>";
  ASSERT_EQ(Load(Document(body)), 1);
  size_t traced = 0;
  int cuts = 0;
  const std::string cut =
      "The element trace stops after 65536 characters; the rest of the file "
      "is read without it";
  // Other kinds are left out of both counts, such as the FormatError lines for the unknown
  // element.
  for (const Line& l : Lines()) {
    // Any other FormatData text adds 100, so a sum of 1 proves that the notice came once and
    // nothing else came under that kind.
    if (l.kind == trace::TraceKind::FormatData) cuts += l.text == cut ? 1 : 100;
    if (l.kind == trace::TraceKind::Data) traced += l.text.size();
  }
  EXPECT_EQ(cuts, 1);
  EXPECT_LE(traced, kMaxReadTraceCharacters);
  // The lower bound catches a trace that stops far too early, which the upper bound alone would
  // accept.
  EXPECT_GT(traced, kMaxReadTraceCharacters / 2);
}

// For a 32-bit field, -1 wraps to 4294967295, the same value as the largest number written out.
// Neither text is treated as unreadable.
TEST_F(ConfigReader, UnsignedFieldsWrapNegativeTexts) {
  ASSERT_EQ(Load(Document("<LogFileParameters NSweeps=\"-1\" FileRecordingOn=\"4294967295\"/>")),
            1);
  EXPECT_EQ(config_.logFileParameters.NSweeps, 4294967295u);
  EXPECT_EQ(config_.logFileParameters.FileRecordingOn, 4294967295u);
}

// The column is that of the name in the wrong end tag: <Oops> takes columns 1 to 6 and the two
// characters </ take 7 and 8, which leaves 9. The trace gets the file and the position as two
// entries, while the user gets one message with line breaks.
TEST_F(ConfigReader, ParseErrorIsTracedAndReported) {
  ASSERT_EQ(Load(Document("<ScanParameters LowMass=\"2\">\r\n<Oops></ScanParameters>")), 0);
  const auto E = trace::TraceKind::FormatError;
  EXPECT_EQ(Lines(), (std::vector<Line>{{E, "Unknown XML element in file: \"Oops\""},
                                        {E, "Error in configuration file test.cfg"},
                                        {E, "line 4: mismatched tag (column 9)"}}));
  EXPECT_EQ(reported_,
            std::vector<std::string>{
                "Error in configuration file\ntest.cfg\nLine 4: mismatched tag (column 9)"});
  // What was taken before the error stays.
  EXPECT_EQ(config_.scanParameters.LowMass, 2);
}

// Switching the report off silences only the user message; the two trace lines are written all the
// same.
TEST_F(ConfigReader, ParseErrorWithoutReportShowsNoMessage) {
  ASSERT_EQ(Load("not xml at all", false), 0);
  EXPECT_TRUE(reported_.empty());
  EXPECT_EQ(Lines().size(), 2u);
}

// The two bytes are the micro sign in UTF-8. The head declares us-ascii, so the parser refuses
// bytes above 127; such characters have to be written as references.
TEST_F(ConfigReader, NonAsciiBytesInTheFileAreRejected) {
  ASSERT_EQ(Load(Document("<ConfigurationParameters Caption=\"\xc2\xb5\"/>"), false), 0);
}

// A file cut short (a full disk, an interrupted copy) names the line and column where it breaks
// off; a root without its end tag never loads, even when it is otherwise well formed.
TEST_F(ConfigReader, AFileCutShortNamesTheLineWhereItBreaksOff) {
  const std::string whole =
      Document("<ScanParameters\r\n      LowMass=\"2\"\r\n      HighMass=\"50\"/>");
  const struct {
    std::string text, line;
  } cases[] = {
      {whole.substr(0, whole.find("HighMass") + 6), "line 3: unclosed token (column 1)"},
      {whole.substr(0, whole.find("</ConfigurationData>")), "line 5: no element found (column 22)"},
      {"<?xml version=\"1.0\" encoding=\"us-ascii\"?>\r\n<ConfigurationData/>\r\n",
       "line 3: no </ConfigurationData> end tag: the file is incomplete (column 1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Load(c.text, false), 0);
    const std::vector<Line> lines = Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().text, c.line);
  }
}

// The twenty characters count from the slash: /ConfigurationData> is 19 long, so one more
// character, the carriage return, is kept. A text that ends sooner, or that has no closing name,
// comes back whole.
TEST(CutConfigurationText, KeepsTwentyCharactersFromTheClosingName) {
  EXPECT_EQ(CutConfigurationText("<a></ConfigurationData>\r\nGARBAGE"),
            "<a></ConfigurationData>\r");
  EXPECT_EQ(CutConfigurationText("<a></ConfigurationData>"), "<a></ConfigurationData>");
  EXPECT_EQ(CutConfigurationText("<?xml version=\"1.0\" encoding=\"us-ascii\"?><a/>"),
            "<?xml version=\"1.0\" encoding=\"us-ascii\"?><a/>");
  EXPECT_EQ(CutConfigurationText("short"), "short");
}

// Adds a directory of its own for each test, so that files can be read through
// LoadConfigurationFile.
class ConfigFile : public ConfigReader {
 protected:
  void SetUp() override {
    ConfigReader::SetUp();
    // mkdtemp writes the final name over the six X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char dir[] = "/tmp/ostrimo-config-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
  }
  // Undoes SetUp in reverse order: the directory goes first, then the hooks of the base fixture.
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    ConfigReader::TearDown();
  }
  std::string Put(const std::string& name, const std::string& bytes) {
    const std::string path = dir_ + "/" + name;
    // The stream is a temporary that closes at the end of this statement, so the bytes are written
    // out before the path is returned. Binary mode keeps them exactly as given.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string dir_;
};

TEST_F(ConfigFile, ClosingTagBeyondTheReadLimitFails) {
  // Measuring the document with an empty description gives the fill needed for exactly 25000
  // bytes. The slash of the closing tag then stands at offset 24979, 21 characters before the end.
  const std::string empty = Document("<ConfigurationParameters Description=\"\"/>");
  const std::string body =
      "<ConfigurationParameters Description=\"" + std::string(25000 - empty.size(), 'x') + "\"/>";
  const std::string text = Document(body);
  ASSERT_EQ(text.size(), 25000u);
  ASSERT_GT(text.find("/ConfigurationData"), kMaxConfigurationBytes);
  const std::string path = Put("big.cfg", text);
  EXPECT_EQ(LoadConfigurationFile(config_, path, true), 0);
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "Reading configuration file \"" + path + "\"");
  EXPECT_EQ(lines[1].text, "Error in configuration file " + path);
  EXPECT_EQ(lines[2].kind, trace::TraceKind::FormatError);
  // The line where the read text breaks off, inside the long attribute's tag.
  EXPECT_TRUE(lines[2].text.starts_with("line 3: unclosed token")) << lines[2].text;
  EXPECT_EQ(reported_.size(), 1u);
}

// The whole file is over 25000 bytes, but 6000 of them are blanks behind the closing tag. What
// counts is where the closing name stands, not the size of the file.
TEST_F(ConfigFile, LongFileWithItsEndInsideTheLimitLoads) {
  std::string body = "<ConfigurationParameters Description=\"" + std::string(19000, 'x') + "\"/>";
  const std::string path = Put("long.cfg", Document(body) + std::string(6000, ' '));
  EXPECT_EQ(LoadConfigurationFile(config_, path, true), 1);
  EXPECT_EQ(config_.configurationParameters.Description.size(), 19000u);
}

TEST_F(ConfigFile, FileWithoutTheClosingNameFails) {
  const std::string path =
      Put("open.cfg", std::string(kXmlHead) + "<ConfigurationData>\r\n<ScanParameters/>\r\n");
  EXPECT_EQ(LoadConfigurationFile(config_, path, false), 0);
  const auto lines = Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().text, "line 4: no element found (column 1)");
}

// A file that cannot be opened gives an error code and two trace lines. The user message stays out
// even though report is true; the caller can use the code instead.
TEST_F(ConfigFile, MissingFileIsTraced) {
  platform::ErrorCode error = 0;
  const std::string path = dir_ + "/none.cfg";
  EXPECT_EQ(LoadConfigurationFile(config_, path, true, &error), 0);
  EXPECT_EQ(error, platform::kErrorFileNotFound);
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], (Line{trace::TraceKind::FormatError, "Error opening file \"" + path + "\""}));
  EXPECT_EQ(lines[1].kind, trace::TraceKind::FormatMessage);
  EXPECT_TRUE(reported_.empty());
}

// A directory, a FIFO without a writer and a character device are refused at once: none of
// them blocks the caller, and the user is told why.
TEST_F(ConfigFile, OnlyRegularFilesAreRead) {
  const std::string fifo = dir_ + "/pipe.cfg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {dir_, fifo, std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    SensorConfiguration config;
    EXPECT_EQ(LoadConfigurationFile(config, path, true), 0);
    EXPECT_EQ(Lines(), (std::vector<Line>{{trace::TraceKind::FormatError,
                                           "\"" + path + "\" is not a configuration file"}}));
    EXPECT_EQ(reported_, std::vector<std::string>{"\"" + path + "\" is not a configuration file"});
    // Unlike the queue, which Lines empties, this list keeps growing until it is cleared.
    reported_.clear();
  }
}

}  // namespace
}  // namespace ostrimo::config
