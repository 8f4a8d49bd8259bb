#pragma once
// The commands of a sensor window that the main frame's menus and the debug options reach on
// the active view. GUI thread.

namespace ostrimo::app {

// Command ids.
inline constexpr int kCmdSetup = 32771;         // "&Setup": show or hide the setup pages
inline constexpr int kCmdStartScan = 32780;     // resume sweeping
inline constexpr int kCmdStopScan = 32781;      // stop after the current sweep
inline constexpr int kCmdOneScan = 32782;       // one more sweep, then stop
inline constexpr int kCmdReinitialize = 32783;  // download the firmware again

class SensorCommands {
 public:
  virtual ~SensorCommands() = default;
  virtual void Command(int id) = 0;
  virtual bool CommandEnabled(int /*id*/) const { return true; }
};

}  // namespace ostrimo::app
