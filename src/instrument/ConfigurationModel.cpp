// SPDX-License-Identifier: GPL-3.0-or-later
#include "instrument/ConfigurationModel.h"

#include "instrument/ConfigurationSelections.h"

namespace ostrimo::instrument {

ConfigurationModel::ConfigurationModel(QObject* parent) : QObject(parent) {}

void ConfigurationModel::Load(const config::SensorConfiguration& loaded) {
  file_ = loaded;
  current_ = loaded;
  // A file that was read is derived already; defaults gathered from pages are not.
  std::string ignored;
  DeriveSelections(current_, ignored);
  emit Changed();
}

bool ConfigurationModel::Commit(const std::function<void(config::SensorConfiguration&)>& edit,
                                std::string* why) {
  config::SensorConfiguration next = current_;
  edit(next);
  std::string problem;
  if (!DeriveSelections(next, problem)) {
    if (why) *why = problem;
    return false;
  }
  current_ = std::move(next);
  emit Changed();
  return true;
}

}  // namespace ostrimo::instrument
