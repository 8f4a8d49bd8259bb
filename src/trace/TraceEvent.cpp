// SPDX-License-Identifier: GPL-3.0-or-later
#include "trace/TraceEvent.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>

#include "platform/Format.h"
#include "platform/StringTable.h"
#include "trace/TraceStrings.h"

namespace ostrimo::trace {

using platform::Format;

namespace {

// Builds trace events, which take time, thread and a process-wide sequence number on construction
// and keep their message ready formatted. Messages pass through EscapeControls before they are
// stored, so a line break in the data cannot split a trace line. Line() puts number, code and
// thread before Text(), and the Text() of comments and errors puts the time before the message.
std::atomic<int> g_sequence{0};

// The kernel's thread id, as debuggers show it, not the pthread handle. thread_local limits the
// system call to one per thread.
std::uint32_t CurrentThreadId() {
  thread_local const auto id = static_cast<std::uint32_t>(::syscall(SYS_gettid));
  return id;
}

std::string Cut(std::string s) {
  if (s.size() > kMaxFormattedLength) s.resize(kMaxFormattedLength);
  return s;
}

// Cuts before escaping, so the limit applies to the raw text; the result can be up to four times
// as long, since one control byte may become "\x01".
std::string FormatArgs(const char* format, va_list args) {
  return EscapeControls(Cut(platform::FormatV(format, args)));
}

}  // namespace

// A backslash is not doubled, so a real line feed and the two characters "\n" look alike
// afterwards. Bytes from 0x80 up pass unchanged, which keeps UTF-8 intact.
std::string EscapeControls(std::string text) {
  const auto control = [](unsigned char c) { return c < 0x20 || c == 0x7f; };
  if (std::none_of(text.begin(), text.end(), control)) return text;
  std::string out;
  out.reserve(text.size() + 8);
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (!control(c)) {
      out += ch;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += Format("\\x%02x", c);
    }
  }
  return out;
}

// Relaxed order is enough, as the counter only has to hand out distinct numbers and guards no
// other data. The first event gets 0.
TraceEvent::TraceEvent(int c)
    : time(std::time(nullptr)),
      code(c),
      thread(CurrentThreadId()),
      sequence(g_sequence.fetch_add(1, std::memory_order_relaxed)) {}

std::string TraceEvent::Text() const {
  std::tm local{};
  localtime_r(&time, &local);
  return Format("%02d:%02d:%02d  ", local.tm_hour, local.tm_min, local.tm_sec);
}

std::string TraceEvent::CodeText() const {
  return code == kNoCode ? std::string() : Format("%03d", code);
}

std::string TraceEvent::ThreadText() const {
  return Format("%08x ", thread);
}

std::string TraceEvent::Line() const {
  std::string line = Format("%03d| ", sequence);
  // Five spaces are as wide as a three-digit code with its gap, which keeps the columns aligned.
  // Sequence 12, code 7 and thread 0x1a2b give "012| 007  00001a2b ".
  line += code == kNoCode ? std::string("     ") : Format("%03d  ", code);
  line += ThreadText();
  line += Text();
  return line;
}

bool TraceEvent::IsError() const {
  // A new error class must have its kind listed here, or it counts as no error.
  switch (Kind()) {
    case TraceKind::Error:
    case TraceKind::FormatError:
    case TraceKind::FormatMessage:
      return true;
    default:
      return false;
  }
}

TraceComment::TraceComment(int c, std::string text)
    : TraceEvent(c), text_(EscapeControls(std::move(text))) {}
std::string TraceComment::Text() const {
  return TraceEvent::Text() + text_;
}
// Each derived class repeats this with its own type; an inherited Clone would copy just the
// parent's part.
std::unique_ptr<TraceEvent> TraceComment::Clone() const {
  return std::unique_ptr<TraceEvent>(new TraceComment(*this));
}

// The base starts with an empty text because the arguments can be read only in the body.
// FormatArgs has already escaped what is assigned to text_.
TraceFormatComment::TraceFormatComment(int c, const char* format, ...) : TraceComment(c, {}) {
  va_list args;
  va_start(args, format);
  text_ = FormatArgs(format, args);
  va_end(args);
}
// The format is looked up at run time, so the compiler cannot check the arguments against it.
TraceFormatComment::TraceFormatComment(int c, StringId id, ...) : TraceComment(c, {}) {
  va_list args;
  va_start(args, id);
  text_ = FormatArgs(platform::StringOrEmpty(id.id), args);
  va_end(args);
}
std::unique_ptr<TraceEvent> TraceFormatComment::Clone() const {
  return std::unique_ptr<TraceEvent>(new TraceFormatComment(*this));
}

TraceData::TraceData(int c, std::string text) : TraceComment(c, std::move(text)) {}
std::unique_ptr<TraceEvent> TraceData::Clone() const {
  return std::unique_ptr<TraceEvent>(new TraceData(*this));
}

TraceFormatData::TraceFormatData(int c, const char* format, ...) : TraceData(c, {}) {
  va_list args;
  va_start(args, format);
  text_ = FormatArgs(format, args);
  va_end(args);
}
TraceFormatData::TraceFormatData(int c, StringId id, ...) : TraceData(c, {}) {
  va_list args;
  va_start(args, id);
  text_ = FormatArgs(platform::StringOrEmpty(id.id), args);
  va_end(args);
}
std::unique_ptr<TraceEvent> TraceFormatData::Clone() const {
  return std::unique_ptr<TraceEvent>(new TraceFormatData(*this));
}

// Not derived from TraceComment, so it keeps and escapes a text_ of its own.
TraceError::TraceError(int c, std::string text)
    : TraceEvent(c), text_(EscapeControls(std::move(text))) {}
std::string TraceError::Text() const {
  return TraceEvent::Text() + text_;
}
std::unique_ptr<TraceEvent> TraceError::Clone() const {
  return std::unique_ptr<TraceEvent>(new TraceError(*this));
}

TraceFormatError::TraceFormatError(int c, const char* format, ...) : TraceError(c, {}) {
  va_list args;
  va_start(args, format);
  text_ = FormatArgs(format, args);
  va_end(args);
}
TraceFormatError::TraceFormatError(int c, StringId id, ...) : TraceError(c, {}) {
  va_list args;
  va_start(args, id);
  text_ = FormatArgs(platform::StringOrEmpty(id.id), args);
  va_end(args);
}
std::unique_ptr<TraceEvent> TraceFormatError::Clone() const {
  return std::unique_ptr<TraceEvent>(new TraceFormatError(*this));
}

// Tries the system's text, then our own string table, then a general text that carries the code.
std::string ErrorMessageText(platform::ErrorCode error) {
  if (auto text = platform::SystemErrorText(error)) {
    auto cr = text->find('\r');
    if (cr != std::string::npos) text->resize(cr);
    return Cut(*text);
  }
  // Texts of our own for codes the system does not know are marked by a leading 0xCB byte.
  if (error <= 0x7fffffffu) {
    // The range test above keeps the cast from producing a negative id.
    const char* own = platform::LoadString(static_cast<int>(error));
    // A table text without the marker is not taken for an error text; own + 1 drops the marker.
    if (own && static_cast<unsigned char>(own[0]) == 0xCB) return Cut(own + 1);
  }
  // The code goes in twice, signed and then as it came, so the placeholders of the table text must
  // keep that order.
  return Cut(platform::FormatRuntime(platform::StringOrEmpty(kIdUnknownError),
                                     static_cast<int>(error), error));
}

TraceFormatMessage::TraceFormatMessage(int c, platform::ErrorCode error)
    : TraceError(c, ErrorMessageText(error)) {}
std::unique_ptr<TraceEvent> TraceFormatMessage::Clone() const {
  return std::unique_ptr<TraceEvent>(new TraceFormatMessage(*this));
}

}  // namespace ostrimo::trace
