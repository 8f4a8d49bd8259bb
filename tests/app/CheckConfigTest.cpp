// SPDX-License-Identifier: GPL-3.0-or-later
// ostrimo --check-config: exit status, trace lines on standard error, and --write.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "app/CheckConfig.h"
#include "trace/DebugSwitches.h"

namespace ostrimo::app {
namespace {

// Runs the configuration check in-process on files in a temporary directory and judges it by its
// exit status, by what it prints on standard error and by the copy it writes. A test stores bytes
// with Put(), passes the path to Run() and then searches stderr_, or reads the copy with Slurp().
// Each Run() replaces stderr_, so output has to be examined before the next call. The sample text
// names a Filename unlike its real path and holds an escaped ampersand, and the save test relies
// on both.
constexpr const char* kGood =
    "<?xml version=\"1.0\" encoding=\"us-ascii\"?>\r\n"
    "<ConfigurationData>\r\n"
    "   <ConfigurationParameters\r\n"
    "      Filename=\"/old/place.cfg\"\r\n"
    "      Caption=\"RGA &amp; co\"\r\n"
    "      Serial=\"42\"\r\n"
    "   />\r\n"
    "   <ScanParameters\r\n"
    "      LowMass=\"1\"\r\n"
    "      HighMass=\"50\"\r\n"
    "   />\r\n"
    "</ConfigurationData>\r\n";

// GoogleTest builds a new fixture object for each test, so the directory and the captured text are
// not shared between tests.
class CheckConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp() overwrites the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/ostrimo-check-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
  }
  // Removes the whole tree, so copies written by the check need no cleanup of their own.
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Put(const std::string& name, const std::string& bytes) {
    const std::string path = dir_ + "/" + name;
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the path is returned. Binary mode keeps the \r\n pairs as given.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Runs the check and returns its exit status; stderr_ receives what it printed.
  int Run(const std::string& file, const std::string& writeTo = {}) {
    ::testing::internal::CaptureStderr();
    // Has to stay between the start and the end of the capture; text printed outside that span
    // does not reach stderr_.
    const int status = RunCheckConfig(file, writeTo);
    stderr_ = ::testing::internal::GetCapturedStderr();
    return status;
  }
  // A file that cannot be opened yields an empty string and no failure here, so callers need at
  // least one check for text that must be found.
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string dir_;
  std::string stderr_;
};

TEST_F(CheckConfig, GoodFilePrintsItsTraceAndExitsZero) {
  const std::string path = Put("good.cfg", kGood);
  EXPECT_EQ(Run(path), 0);
  // Log lines: sequence, an empty code column, thread, time, text.
  const std::string line = R"(\d{3,}\|      [0-9a-f]{8} \d\d:\d\d:\d\d  )";
  // Each text is searched for by itself, so the order of the lines is not checked. The three dots
  // stand before the elements one level below the root, and a slash marks the end of an element.
  for (const std::string& text :
       {"Reading configuration file \"" + path + "\"", std::string("ConfigurationData"),
        std::string("\\.\\.\\.ConfigurationParameters"), std::string("\\.\\.\\./ScanParameters"),
        std::string("/ConfigurationData")}) {
    // The text becomes part of a regular expression, which is why the literal dots above are
    // escaped. A line such as "001|      0000abcd 12:34:56  ConfigurationData" matches; the
    // leading group ties the match to the start of a line and the final newline to its end.
    EXPECT_TRUE(std::regex_search(stderr_, std::regex("(^|\n)" + line + text + "\n")))
        << text << "\n"
        << stderr_;
  }
  EXPECT_FALSE(trace::Debug().traceConfigurationRead.load());  // switched back afterwards
}

TEST_F(CheckConfig, FailuresExitOne) {
  EXPECT_EQ(Run(dir_ + "/missing.cfg"), 1);
  EXPECT_NE(stderr_.find("Error opening file"), std::string::npos) << stderr_;

  // The declaration takes 21 characters, the root tag 19 and <a> 3, so </b> begins at column 44
  // and its name at column 46, counted from 1. Any change to this text moves the expected column.
  const std::string bad =
      Put("bad.cfg", "<?xml version=\"1.0\"?><ConfigurationData><a></b></ConfigurationData>");
  EXPECT_EQ(Run(bad), 1);
  EXPECT_NE(
      stderr_.find("Error in configuration file\n" + bad + "\nLine 1: mismatched tag (column 46)"),
      std::string::npos)
      << stderr_;
  EXPECT_NE(stderr_.find("line 1: mismatched tag (column 46)\n"), std::string::npos) << stderr_;

  EXPECT_EQ(Run(Put("text.cfg", "just some text")), 1);
}

TEST_F(CheckConfig, WriteSavesTheLoadedConfigurationUnderTheNewName) {
  const std::string out = dir_ + "/copy.cfg";
  ASSERT_EQ(Run(Put("good.cfg", kGood), out), 0);
  // The escapes stand for a backslash followed by a quote, so the printed line must show the file
  // name between \" pairs.
  EXPECT_NE(stderr_.find("Saved configuration \\\"" + out + "\\\""), std::string::npos) << stderr_;
  const std::string text = Slurp(out);
  // The copy carries its own path here, not the /old/place.cfg that was loaded.
  EXPECT_NE(text.find("      Filename=\"" + out + "\"\r\n"), std::string::npos) << text;
  // Loading turns &amp; into a plain ampersand and saving must escape it once; escaping the raw
  // text again would give &amp;amp; and fail here.
  EXPECT_NE(text.find("      Caption=\"RGA &amp; co\"\r\n"), std::string::npos);
  EXPECT_NE(text.find("      HighMass=\"50\"\r\n"), std::string::npos);
  // The time stamp starts with the year as four hex digits, so 0000 would mean that no time was
  // set. This check and the next would also pass on an empty text; the searches above rule that
  // out.
  EXPECT_EQ(text.find("      TimeStamp=\"0000"), std::string::npos);   // stamped like a Save As
  EXPECT_EQ(text.find("CommunicationParameters"), std::string::npos);  // absent blocks stay absent
  // The copy loads in turn.
  EXPECT_EQ(Run(out), 0);
}

// The input loads as in the other tests, so the status 1 comes from the output path, whose parent
// directories do not exist.
TEST_F(CheckConfig, WriteFailureExitsOne) {
  EXPECT_EQ(Run(Put("good.cfg", kGood), dir_ + "/no/such/dir/out.cfg"), 1);
  EXPECT_NE(stderr_.find("Creation of output file"), std::string::npos) << stderr_;
}

}  // namespace
}  // namespace ostrimo::app
