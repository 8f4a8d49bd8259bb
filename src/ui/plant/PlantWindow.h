// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The plant overview window: every instrument publishing under ostrimo/v1/ on the configured
// broker, one row each, grouped by site, with filters, a log of alarms and instruments going
// offline, acknowledgement, and a details window per instrument. GUI thread.

#include <QMainWindow>
#include <QPointer>
#include <map>
#include <string>
#include <vector>

#include "publish/MqttSubscriber.h"
#include "publish/PlantModel.h"
#include "publish/PublishSettings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QTableView;

namespace ostrimo::ui::plant {

class PlantDetails;
class PlantFilter;
class PlantTableModel;

class PlantWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit PlantWindow(QWidget* parent = nullptr);
  ~PlantWindow() override;

  // Follows ostrimo/v1/# on the settings' broker (TLS and password file as for publishing).
  // False with *error (also shown in the window) when the settings cannot be used.
  bool Start(const publish::PublishSettings& settings, std::string* error,
             const publish::SubscriberOptions& options = {});
  // Takes a batch of messages as the subscriber delivers them.
  void Take(const std::vector<publish::ReceivedMessage>& batch);

  const publish::PlantModel& Model() const { return plant_; }
  QTableView* Table() const { return table_; }
  PlantFilter* Filter() const { return filter_; }
  publish::MqttSubscriber* Subscriber() const { return subscriber_; }
  // The instrument shown in a row of the table as it is sorted and filtered; -1 when none.
  int InstrumentAtRow(int row) const;
  void Acknowledge(int instrument);
  void AcknowledgeAll();
  PlantDetails* OpenDetails(int instrument);
  QStringList LogLines() const;

 signals:
  // A line of the window's log (alarms, instruments going offline, the broker link).
  void Logged(const QString& line);

 private:
  void BuildFilters(QWidget* bar);
  void Log(const QString& text);
  void UpdateSummary();
  void UpdateSites();

  publish::PlantModel plant_;
  publish::MqttSubscriber* subscriber_;
  PlantTableModel* model_;
  PlantFilter* filter_;
  QTableView* table_;
  QPlainTextEdit* log_;
  QLabel* link_;
  QLabel* summary_;
  QComboBox* sites_;
  QComboBox* states_;
  QCheckBox* alarmsFirst_;
  QCheckBox* sound_;
  std::string broker_;
  std::map<int, QPointer<PlantDetails>> details_;
};

}  // namespace ostrimo::ui::plant
