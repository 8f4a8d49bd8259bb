// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary file contents to the configuration reader through the same limits as a load
// (the first 20000 bytes, cut after "/ConfigurationData"), with the element trace on. Whatever a
// file held, a configuration that loaded must write a text that loads again, every value in it
// readable.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/ConfigurationReader.h"
#include "config/ConfigurationWriter.h"
#include "trace/DebugSwitches.h"

using namespace ostrimo;

namespace {
std::string FixedDateTime(const config::SystemTime&) {
  return "fixed";
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool once = [] {
    trace::Debug().traceConfigurationRead = true;  // events go nowhere: no queue is installed
    config::SetParseErrorReporter([](const std::string&) {});
    config::SetDateTimeFormatter(&FixedDateTime);
    return true;
  }();
  (void)once;

  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (text.size() > config::kMaxConfigurationBytes)
    text = text.substr(0, config::kMaxConfigurationBytes);
  config::SensorConfiguration configuration;
  if (!config::LoadConfiguration(configuration, "fuzz.cfg", config::CutConfigurationText(text),
                                 true))
    return 0;

  for (config::ConfigurationBlock* block : configuration.WriteOrder()) block->Present = 1;
  const std::string written = config::WriteConfigurationText(configuration);
  config::SensorConfiguration again;
  config::ConfigurationReader reader(again);
  // The cut must keep the whole text: no value may end it early. Every number written must be
  // one the reader takes.
  if (!reader.Parse(config::CutConfigurationText(written)) || reader.UnreadableValues() != 0)
    __builtin_trap();
  return 0;
}
