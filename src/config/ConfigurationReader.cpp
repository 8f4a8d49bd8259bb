// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/ConfigurationReader.h"

#include <expat.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>

#include "config/ConfigStrings.h"
#include "platform/Format.h"
#include "platform/StringTable.h"
#include "trace/DebugSwitches.h"
#include "trace/TraceLog.h"

namespace ostrimo::config {

namespace {

// Loads configuration text into a SensorConfiguration through expat. LoadConfigurationFile opens
// and reads the file, cuts the text after the root's end tag and passes it to a
// ConfigurationReader. The reader offers each element below the root to the configuration's blocks
// in turn until one claims it, and the blocks store values as the elements arrive. Failures go to
// the trace log, and on request to the replaceable reporter and the caller's problem record.
constexpr std::string_view kRoot = "ConfigurationData";

// Only these four characters count as white space in XML; isspace would accept more and depends on
// the locale.
bool IsXmlBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
// The slash keeps the search from matching the root's start tag.
constexpr std::string_view kRootEnd = "/ConfigurationData";

// The message is an argument and not the format, so a percent sign in a file name is printed as it
// is.
void PrintParseError(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
}

// Built on first use and returned by reference, so that SetParseErrorReporter can assign to it.
// Only the construction is synchronised; a replacement must not run at the same time as a load.
ParseErrorReporter& Reporter() {
  static ParseErrorReporter reporter = PrintParseError;
  return reporter;
}

struct ParserDeleter {
  void operator()(XML_Parser p) const { XML_ParserFree(p); }
};
using ParserPtr = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserDeleter>;

}  // namespace

// Drops whatever follows the root element, which expat would otherwise report as an error. The
// result is a view into the given text, not a copy.
std::string_view CutConfigurationText(std::string_view text) {
  // Without the root's end the text stays whole, so that the parser's error names the line
  // where the text really breaks off (the reader refuses it in any case).
  const size_t at = text.find(kRootEnd);
  if (at == std::string_view::npos) return text;
  // The 2 covers the closing bracket and one more character, such as the CR of a CR LF. When the
  // text ends sooner, substr stops at its end.
  return text.substr(0, at + kRootEnd.size() + 2);
}

// The trace switch is sampled once, so changing it during a parse has no effect on this reader.
ConfigurationReader::ConfigurationReader(SensorConfiguration& config, bool quiet)
    : config_(config),
      quiet_(quiet),
      trace_(!quiet && trace::Debug().traceConfigurationRead.load()) {}

// Blocks are filled during the parse, so after a failure the configuration may already hold values
// from the elements before the error.
bool ConfigurationReader::Parse(std::string_view text) {
  ParserPtr parser(XML_ParserCreateNS(nullptr, ':'));
  // XML_Parse takes its length as an int, so a longer text must be refused before the cast.
  if (!parser || text.size() > static_cast<size_t>(INT_MAX)) {
    errorLine_ = -1;
    errorText_ = XML_ErrorString(XML_ERROR_NO_MEMORY);
    return false;
  }
  XML_SetUserData(parser.get(), this);
  XML_SetElementHandler(parser.get(), &ConfigurationReader::OnStart, &ConfigurationReader::OnEnd);
  // Both are set only for the duration of XML_Parse: LineOf needs the parser's position and the
  // very text that its byte index counts in.
  parser_ = parser.get();
  text_ = text;
  // The whole document goes in as one final buffer, so elements left open are reported as errors.
  const bool ok = XML_Parse(parser.get(), text.data(), static_cast<int>(text.size()), XML_TRUE) ==
                  XML_STATUS_OK;
  parser_ = nullptr;
  text_ = {};
  errorLine_ = static_cast<int>(XML_GetCurrentLineNumber(parser.get()));
  // Expat counts columns from 0, so its column 0 is shown as 1.
  const auto column = static_cast<int>(XML_GetCurrentColumnNumber(parser.get())) + 1;
  if (!ok) {
    errorText_ =
        platform::Format("%s (column %d)", XML_ErrorString(XML_GetErrorCode(parser.get())), column);
    return false;
  }
  // A configuration always ends with its root's end tag; a file without one was cut short.
  if (text.find(kRootEnd) != std::string_view::npos) return true;
  // Reached by text that is well-formed but has no such end tag, for example a lone
  // <ConfigurationData/> or a different root.
  errorText_ = platform::Format("no </%s> end tag: the file is incomplete (column %d)",
                                std::string(kRoot).c_str(), column);
  return false;
}

void ConfigurationReader::OnStart(void* self, const char* name, const char** attributes) {
  static_cast<ConfigurationReader*>(self)->Start(name, attributes);
}

void ConfigurationReader::OnEnd(void* self, const char* name) {
  static_cast<ConfigurationReader*>(self)->End(name);
}

void ConfigurationReader::TraceElement(std::string_view name, bool closing) {
  if (!trace_) return;
  const size_t length = static_cast<size_t>(depth_) * 3 + name.size() + (closing ? 1 : 0);
  // The length is checked before the line is built. A closing tag with a five-letter name at depth
  // 2 counts 6 + 5 + 1 = 12 characters. The first line that would pass the limit logs one notice
  // and ends tracing for this reader.
  if (traced_ + length > kMaxReadTraceCharacters) {
    trace_ = false;
    trace::Log<trace::TraceFormatData>(config_.owner, trace::StringId{kIdReadTraceCut},
                                       static_cast<unsigned long long>(kMaxReadTraceCharacters));
    return;
  }
  traced_ += length;
  std::string text;
  text.reserve(static_cast<size_t>(depth_) * 3 + name.size() + 1);
  for (int i = 0; i < depth_; ++i) text += "...";
  if (closing) text += '/';
  text += name;
  trace::Log<trace::TraceData>(config_.owner, std::move(text));
}

void ConfigurationReader::Start(const char* name, const char** attributes) {
  const std::string_view element(name);
  TraceElement(element, false);
  // Raised after tracing, so that the tag appears at its parent's depth, and before the return for
  // the root, so that the decrement in End always has its counterpart.
  ++depth_;
  if (element == kRoot) return;

  attributes_.clear();
  // Expat passes names and values alternately, ended by a null. The views point into its memory
  // and are valid only during this callback.
  for (const char** a = attributes; a[0] && a[1]; a += 2) attributes_.push_back({a[0], a[1]});

  // The first block that does not answer kReadNotMine gets the element, so the order matters if
  // two blocks know the same name. A refusal clears Present, even if an earlier element had set
  // it.
  for (ConfigurationBlock* block : config_.ReadOrder()) {
    const int answer = block->Read(*this, element, attributes_);
    if (answer == kReadNotMine) continue;
    block->Present = answer == kReadTaken ? 1 : 0;
    return;
  }
  // An unknown element is logged but does not fail the load, and its children are still offered.
  if (!quiet_) {
    trace::Log<trace::TraceFormatError>(config_.owner, trace::StringId{kIdUnknownElement}, name);
  }
}

void ConfigurationReader::ReportUnreadable(std::string_view element, const Attribute& attribute) {
  // Counted for quiet readers too, although they log nothing.
  ++unreadable_;
  if (quiet_) return;
  const std::string e(element), n(attribute.name);
  trace::Log<trace::TraceFormatError>(config_.owner, trace::StringId{kIdUnreadableValue}, e.c_str(),
                                      n.c_str(), LineOf(attribute));
}

// The line of the attribute's name: from the start of the element's tag, the attributes are
// walked in document order until the name is found. The parser has already accepted the tag,
// so its quotes are balanced.
int ConfigurationReader::LineOf(const Attribute& attribute) const {
  auto* parser = static_cast<XML_Parser>(parser_);
  if (!parser) return 0;
  int line = static_cast<int>(XML_GetCurrentLineNumber(parser));
  const XML_Index at = XML_GetCurrentByteIndex(parser);
  if (at < 0 || static_cast<size_t>(at) >= text_.size()) return line;
  const std::string_view tag = text_.substr(static_cast<size_t>(at));
  size_t i = 1;  // after "<"
  while (i < tag.size() && !IsXmlBlank(tag[i]) && tag[i] != '>' && tag[i] != '/') ++i;
  while (i < tag.size() && tag[i] != '>') {
    if (IsXmlBlank(tag[i])) {
      if (tag[i] == '\n') ++line;
      ++i;
      continue;
    }
    const size_t nameStart = i;
    while (i < tag.size() && tag[i] != '=' && tag[i] != '>' && tag[i] != '/' && !IsXmlBlank(tag[i]))
      ++i;
    if (i == nameStart) break;  // the "/" of "/>"
    if (tag.substr(nameStart, i - nameStart) == attribute.name) return line;
    while (i < tag.size() && tag[i] != '"' && tag[i] != '\'') {
      if (tag[i] == '\n') ++line;
      ++i;
    }
    if (i >= tag.size()) break;
    const char quote = tag[i++];
    // The value is skipped up to its own quote character, so a > or the other kind of quote inside
    // it does not end the walk.
    while (i < tag.size() && tag[i] != quote) {
      if (tag[i] == '\n') ++line;
      ++i;
    }
    ++i;
  }
  // The name was not found, so the count is dropped and the tag's own line is returned.
  return static_cast<int>(XML_GetCurrentLineNumber(parser));
}

void ConfigurationReader::End(const char* name) {
  // Lowered before tracing, so that the closing line is indented like its opening line.
  if (depth_ > 0) --depth_;
  TraceElement(name, true);
}

void SetParseErrorReporter(ParseErrorReporter reporter) {
  // An empty reporter restores printing to stderr.
  Reporter() = reporter ? std::move(reporter) : PrintParseError;
}

namespace {

// Returns 1 on success and 0 on failure. The log gets the error in either case of report, which
// only controls the reporter.
int Parse(SensorConfiguration& config, std::string_view fileName, std::string_view text,
          bool report, std::string* problem) {
  ConfigurationReader reader(config);
  if (reader.Parse(text)) return 1;
  if (problem) {
    *problem = platform::FormatRuntime(platform::StringOrEmpty(kIdFileErrorLine),
                                       reader.ErrorLine(), reader.ErrorText().c_str());
  }
  const std::string file(fileName);
  if (report) {
    Reporter()(platform::FormatRuntime(platform::StringOrEmpty(kIdFileErrorBox), file.c_str(),
                                       reader.ErrorLine(), reader.ErrorText().c_str()));
  }
  trace::Log<trace::TraceFormatError>(config.owner, trace::StringId{kIdFileError}, file.c_str());
  trace::Log<trace::TraceFormatError>(config.owner, trace::StringId{kIdFileErrorLine},
                                      reader.ErrorLine(), reader.ErrorText().c_str());
  return 0;
}

}  // namespace

// The text is parsed as given; a caller whose text may continue after the root passes it through
// CutConfigurationText first.
int LoadConfiguration(SensorConfiguration& config, std::string_view fileName, std::string_view text,
                      bool report) {
  return Parse(config, fileName, text, report, nullptr);
}

namespace {

// Reads up to max bytes from fd; false with errno set on a read error.
bool ReadUpTo(int fd, size_t max, std::string& out) {
  // A file longer than max is cut at max without an error.
  out.resize(max);
  size_t done = 0;
  while (done < max) {
    const ssize_t n = ::read(fd, out.data() + done, max - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  out.resize(done);
  return true;
}

}  // namespace

int LoadConfigurationFile(SensorConfiguration& config, const std::string& fileName, bool report,
                          platform::ErrorCode* error) {
  return LoadConfigurationFile(config, fileName, report, error, nullptr);
}

int LoadConfigurationFile(SensorConfiguration& config, const std::string& fileName, bool report,
                          platform::ErrorCode* error, LoadProblem* problem) {
  QObject* owner = config.owner;
  // Opening a FIFO for reading waits for a writer, and a device may block on reads: open
  // without waiting, then take regular files only.
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // Taken before logging, which could change errno.
    const platform::ErrorCode code = platform::FromErrno(errno);
    trace::Log<trace::TraceFormatError>(owner, trace::StringId{kIdOpenFailed}, fileName.c_str());
    trace::Log<trace::TraceFormatMessage>(owner, code);
    if (error) *error = code;
    if (problem) *problem = {false, trace::ErrorMessageText(code)};
    return 0;
  }
  struct stat st {};
  // Checks the opened descriptor and not the name, which could by now refer to another file.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    trace::Log<trace::TraceFormatError>(owner, trace::StringId{kIdNotAConfigurationFile},
                                        fileName.c_str());
    const std::string why = platform::FormatRuntime(
        platform::StringOrEmpty(kIdNotAConfigurationFile), fileName.c_str());
    if (report) Reporter()(why);
    if (problem) *problem = {false, why};
    return 0;
  }
  trace::Log<trace::TraceFormatComment>(owner, trace::StringId{kIdReadingFile}, fileName.c_str());
  // Recorded before reading, so it stays set even if the read or the parse then fails.
  config.loadedFile = platform::FileIdentity::OfOpen(fd, fileName);
  std::string text;
  const bool ok = ReadUpTo(fd, kMaxConfigurationBytes, text);
  // Saved because close may overwrite errno.
  const int readErrno = errno;
  ::close(fd);
  if (!ok) {
    const platform::ErrorCode code = platform::FromErrno(readErrno);
    trace::Log<trace::TraceError>(owner, platform::StringOrEmpty(kIdReadFailed));
    trace::Log<trace::TraceFormatMessage>(owner, code);
    if (error) *error = code;
    if (problem) *problem = {true, trace::ErrorMessageText(code)};
    return 0;
  }
  if (problem) problem->opened = true;
  return Parse(config, fileName, CutConfigurationText(text), report,
               problem ? &problem->text : nullptr);
}

}  // namespace ostrimo::config
