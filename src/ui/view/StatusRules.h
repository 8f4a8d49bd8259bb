// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rules of the status strip without widgets: the sleep and degas texts of the reply words,
// the picture and tip of each filament state, the stepping of an activity strip and the parts of
// a readout text drawn with a power of ten. Any thread.

#include <cstdint>
#include <optional>
#include <string>

namespace ostrimo::ui {

// " %d %s": whole seconds with " seconds" up to 120, otherwise rounded minutes with " minutes".
std::string DurationText(int seconds);
// The time until sleep carried by a reply's third word (288000 counts per second).
std::string SleepTimeText(std::uint32_t sleepWord);
// The grounding/Pirani test state in bits 1 and 2 of the same word.
inline int TestCondition(std::uint32_t sleepWord) {
  return static_cast<int>((sleepWord >> 1) & 3u);
}

// What the strip shows for a filament state.
struct FilamentLook {
  int pictureId;        // 151 off ... 205 waiting for the target pressure
  const char* picture;  // the picture's name in resources/icons
  int tipId;            // string id of the picture's tip
  bool sleepTime;       // the time text shows the time until sleep (otherwise " -")
  bool asleepLabel;     // the label reads "Sleep Time Remaining"
  bool warning;         // the not-at-full-emission warning shows
};
// Null for a state the strip does not show (7 and anything outside 0..6): it stays as it was.
std::optional<FilamentLook> FilamentLookFor(int filamentState, int testCondition);

// What the degas button shows for a reply's second word.
struct DegasLook {
  std::string text;
  int tipId;
  bool running;     // a degas cycle is under way (the word is not negative); the button is checked
  int secondsLeft;  // DegasTimeLeft
};
DegasLook DegasLookFor(std::uint32_t degasWord, int filamentStateShown);

// The filament states in which the total pressure reads "No Fil Emission".
bool NoFilamentEmission(int filamentStateShown);
// What a readout shows before its first reading: a dash, as the time until sleep does.
inline constexpr const char* kNoReadingText = "-";
// A readout's text: the pressure text, or the dash while there is none.
std::string ReadoutText(const std::string& pressureText);
// The total pressure readout's text: as above, or 0 with "No Fil Emission".
std::string TotalReadoutText(const std::string& pressureText, int filamentStateShown);

// One step of an activity strip W wide and H high: the block (side min(W, H)) moves by its side
// and turns at the ends.
struct ActivityPosition {
  int position = 0;
  bool rightwards = true;
};
ActivityPosition StepActivity(ActivityPosition at, int width, int height);

// A readout text split for drawing: mantissa, then "×10" with the raised sign and exponent, then
// the rest. Without an exponent (or with one that is all zeros) raised is false and the text is
// mantissa followed by rest.
struct ReadoutParts {
  std::string mantissa;
  bool raised = false;
  std::string exponent;  // sign and digits without leading zeros, e.g. "-5"
  std::string rest;
};
ReadoutParts SplitReadout(const std::string& text);

}  // namespace ostrimo::ui
