// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Trace events: small records of what the system did, made on any thread and shown in the
// log of the sensor window they belong to. Construction is safe on any thread.

#include <QPointer>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "platform/SystemError.h"

namespace ostrimo::trace {

struct Rgb {
  int red, green, blue;
  bool operator==(const Rgb&) const = default;
};

// Selects the string-table overload of the formatting constructors.
struct StringId {
  int id;
};

inline constexpr int kNoCode = -1;  // the code every event of the system carries
inline constexpr size_t kMaxFormattedLength = 2048;

enum class TraceKind {
  Comment,
  FormatComment,
  Data,
  FormatData,
  Error,
  FormatError,
  FormatMessage,
};

class TraceEvent {
 public:
  virtual ~TraceEvent() = default;

  virtual TraceKind Kind() const = 0;
  virtual Rgb Colour() const = 0;
  virtual std::string Text() const;  // "%H:%M:%S  " of the time, then the event's text
  std::string CodeText() const;      // "%03d" of the code, or empty
  std::string Line() const;          // sequence, code column, thread column, text
  std::string ThreadText() const;    // "%08x " of the thread id
  virtual int LineCount() const { return 1; }
  virtual int Reserved() const { return 0; }
  virtual std::unique_ptr<TraceEvent> Clone() const = 0;

  bool IsError() const;  // a TraceError or one of its subclasses

  // Set by SendLog: the window whose log shows the event.
  QPointer<QObject> origin;
  bool hadOrigin = false;  // distinguishes "no window given" from "window has gone"

  std::time_t time;
  int code;
  std::uint32_t thread;
  int sequence;

 protected:
  explicit TraceEvent(int code);
  TraceEvent(const TraceEvent&) = default;
};

class TraceComment : public TraceEvent {
 public:
  TraceComment(int code, std::string text);
  TraceKind Kind() const override { return TraceKind::Comment; }
  Rgb Colour() const override { return {0, 128, 0}; }
  std::string Text() const override;
  std::unique_ptr<TraceEvent> Clone() const override;
  const std::string& Message() const { return text_; }

 protected:
  std::string text_;
};

class TraceFormatComment : public TraceComment {
 public:
  TraceFormatComment(int code, const char* format, ...) __attribute__((format(printf, 3, 4)));
  TraceFormatComment(int code, StringId id, ...);
  TraceKind Kind() const override { return TraceKind::FormatComment; }
  std::unique_ptr<TraceEvent> Clone() const override;
};

class TraceData : public TraceComment {
 public:
  TraceData(int code, std::string text);
  TraceKind Kind() const override { return TraceKind::Data; }
  Rgb Colour() const override { return {0, 0, 128}; }
  std::unique_ptr<TraceEvent> Clone() const override;
};

class TraceFormatData : public TraceData {
 public:
  TraceFormatData(int code, const char* format, ...) __attribute__((format(printf, 3, 4)));
  TraceFormatData(int code, StringId id, ...);
  TraceKind Kind() const override { return TraceKind::FormatData; }
  std::unique_ptr<TraceEvent> Clone() const override;
};

class TraceError : public TraceEvent {
 public:
  TraceError(int code, std::string text);
  TraceKind Kind() const override { return TraceKind::Error; }
  Rgb Colour() const override { return {225, 0, 0}; }
  std::string Text() const override;
  std::unique_ptr<TraceEvent> Clone() const override;
  const std::string& Message() const { return text_; }

 protected:
  std::string text_;
};

class TraceFormatError : public TraceError {
 public:
  TraceFormatError(int code, const char* format, ...) __attribute__((format(printf, 3, 4)));
  TraceFormatError(int code, StringId id, ...);
  TraceKind Kind() const override { return TraceKind::FormatError; }
  std::unique_ptr<TraceEvent> Clone() const override;
};

class TraceFormatMessage : public TraceError {
 public:
  TraceFormatMessage(int code, platform::ErrorCode error);
  TraceKind Kind() const override { return TraceKind::FormatMessage; }
  std::unique_ptr<TraceEvent> Clone() const override;
};

// Control characters shown as escapes ("\n", "\r", "\t", "\x1b"): text from outside (file
// names, configuration values, dump lines, stream names) can neither forge a log line nor drive
// the terminal of a headless run.
std::string EscapeControls(std::string text);

// The text a TraceFormatMessage shows for an error code.
std::string ErrorMessageText(platform::ErrorCode error);

}  // namespace ostrimo::trace
