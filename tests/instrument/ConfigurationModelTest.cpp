// SPDX-License-Identifier: GPL-3.0-or-later
// The configuration a sensor runs: a load sets it and the file it came from, a commit changes
// only what runs and derives the words sent from the values, a refused commit changes nothing.
#include <gtest/gtest.h>

#include "config/ConfigurationReader.h"
#include "config/SensorConfiguration.h"
#include "instrument/ConfigurationModel.h"
#include "instrument/ConfigurationSelections.h"

using namespace ostrimo;
using namespace ostrimo::instrument;

namespace {

config::SensorConfiguration Example() {
  config::SensorConfiguration c;
  EXPECT_TRUE(
      config::LoadConfigurationFile(c, OSTRIMO_SOURCE_DIR "/examples/mass-sweep.cfg", false));
  std::string why;
  EXPECT_TRUE(DeriveSelections(c, why)) << why;
  return c;
}

TEST(ConfigurationModel, CommitChangesWhatRunsNotTheFileAndDerivesTheDwellWord) {
  ConfigurationModel model;
  int changes = 0;
  QObject::connect(&model, &ConfigurationModel::Changed, [&] { ++changes; });
  model.Load(Example());
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(model.Current().scanParameters.Dwell, 2);  // 288 amu/s
  ASSERT_TRUE(
      model.Commit([](config::SensorConfiguration& c) { c.scanParameters.ScanSpeed = 72; }));
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(model.Current().scanParameters.Dwell, 4);
  EXPECT_DOUBLE_EQ(model.File().scanParameters.ScanSpeed, 288);
  EXPECT_EQ(model.File().scanParameters.Dwell, 2);
}

TEST(ConfigurationModel, RefusedCommitChangesNothingAndSaysWhy) {
  ConfigurationModel model;
  model.Load(Example());
  int changes = 0;
  QObject::connect(&model, &ConfigurationModel::Changed, [&] { ++changes; });
  std::string why;
  EXPECT_FALSE(model.Commit(
      [](config::SensorConfiguration& c) {
        c.operatingParameters.ElectronEnergy = 40;
        c.scanParameters.ScanSpeed = 287.3;
      },
      &why));
  EXPECT_NE(why.find("ScanSpeed"), std::string::npos) << why;
  EXPECT_EQ(changes, 0);
  EXPECT_DOUBLE_EQ(model.Current().scanParameters.ScanSpeed, 288);
  EXPECT_DOUBLE_EQ(model.Current().operatingParameters.ElectronEnergy, 70.0);
}

}  // namespace
