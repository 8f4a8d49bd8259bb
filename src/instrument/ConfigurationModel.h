// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The configuration one sensor runs, with the file it came from. A loaded file becomes both; a
// commit (a setup page's Apply, the filament switch, the controller's model and serial number)
// changes the running configuration only. Every change derives the selections again, so the
// words sent to the controller always follow the values they come from, and is announced by
// Changed. The instrument control reads it; a window's pages scatter from what is loaded and
// commit to it. Lives on the GUI thread.

#include <QObject>
#include <functional>
#include <string>

#include "config/SensorConfiguration.h"

namespace ostrimo::instrument {

class ConfigurationModel : public QObject {
  Q_OBJECT
 public:
  explicit ConfigurationModel(QObject* parent = nullptr);

  // What the instrument runs.
  const config::SensorConfiguration& Current() const { return current_; }
  // The configuration as it was loaded (its blocks that no page holds are saved from here).
  const config::SensorConfiguration& File() const { return file_; }

  // A configuration read from a file (or the pages' defaults before any): both the file and the
  // running configuration.
  void Load(const config::SensorConfiguration& loaded);
  // Changes the running configuration by edit. False, with *why set and nothing changed, when
  // the result cannot be sent (a sweep speed or a dwell time that is not in its list).
  bool Commit(const std::function<void(config::SensorConfiguration&)>& edit,
              std::string* why = nullptr);

 signals:
  void Changed();

 private:
  config::SensorConfiguration file_;
  config::SensorConfiguration current_;
};

}  // namespace ostrimo::instrument
