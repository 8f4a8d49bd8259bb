// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The common base of the configuration blocks: each block is one XML element of a configuration
// file and knows how to write itself and how to take an element offered by the reader.
// Blocks are plain values used on one thread at a time (normally the GUI thread).

#include <string>
#include <string_view>
#include <vector>

class QObject;

namespace ostrimo::config {

// One attribute of a start element, its value already unescaped by the parser. Both views stay
// valid while the element is being offered to the blocks.
struct Attribute {
  std::string_view name;
  std::string_view value;
};
using AttributeList = std::vector<Attribute>;

// Answers of ConfigurationBlock::Read.
inline constexpr int kReadRefused = 0;  // the element is this block's but could not be taken
inline constexpr int kReadTaken = 1;
inline constexpr int kReadNotMine = 2;

class ConfigurationText;

// What a block's read operation reports to: the window its traces go to, and the reader, which
// knows where in the file the element stands.
class ReadContext {
 public:
  virtual QObject* Owner() const = 0;
  // A quiet reader (the open dialog's preview) reports nothing to any log.
  virtual bool Quiet() const { return false; }
  // An attribute whose value the field cannot take; the field keeps the value it had.
  virtual void ReportUnreadable(std::string_view element, const Attribute& attribute) = 0;

 protected:
  ~ReadContext() = default;
};

class ConfigurationBlock {
 public:
  virtual ~ConfigurationBlock() = default;

  // Appends the block's XML text; 1 on success, 0 on failure.
  virtual int Write(ConfigurationText& out) = 0;
  // Offered one start element; errors go to the context. Returns kReadNotMine, kReadTaken or
  // kReadRefused.
  virtual int Read(ReadContext& context, std::string_view element,
                   const AttributeList& attributes) = 0;

  int Present = 0;  // non-zero when the block holds data

 protected:
  ConfigurationBlock() = default;
  ConfigurationBlock(const ConfigurationBlock&) = default;
  ConfigurationBlock& operator=(const ConfigurationBlock&) = default;
};

// The text of a configuration file while it is written. Every "\n" written becomes CR LF, as a
// text-mode file does.
class ConfigurationText {
 public:
  void Write(std::string_view text);
  const std::string& Bytes() const { return bytes_; }
  std::string Take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

}  // namespace ostrimo::config
