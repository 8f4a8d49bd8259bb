// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/plant/PlantWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <set>

#include "ui/plant/PlantDelegates.h"
#include "ui/plant/PlantDetails.h"
#include "ui/plant/PlantTableModel.h"

namespace ostrimo::ui::plant {

namespace {

// Follows a plant over MQTT and shows it as a filtered table, a log and a status line, with a
// details window per instrument on request. Start sets the subscriber going; its batches arrive in
// Take, which applies them to the plant model and then updates the table, the site list, the log,
// open details windows and the summary, in that order. A timer redraws what ages between messages.
// Instruments are known by their index in the plant throughout, and a table row, which moves with
// sorting and filtering, must first go through InstrumentAtRow.
constexpr int kLogLines = 1000;
// The # is MQTT's wildcard for any number of further levels, so one subscription covers the whole
// tree below the prefix.
constexpr const char* kFilter = "ostrimo/v1/#";

}  // namespace

PlantWindow::PlantWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle("Ostrimo - Plant overview");
  // Closing just hides the window; the subscription and the log go on until the destructor stops
  // them.
  setAttribute(Qt::WA_DeleteOnClose, false);
  subscriber_ = new publish::MqttSubscriber(this);
  model_ = new PlantTableModel(plant_, {}, this);
  // Must exist before BuildFilters, which connects the check box directly to it.
  filter_ = new PlantFilter(this);
  filter_->setSourceModel(model_);

  auto* central = new QWidget(this);
  auto* bar = new QWidget(central);
  BuildFilters(bar);

  table_ = new QTableView(central);
  table_->setObjectName("plantTable");
  table_->setModel(filter_);
  table_->setSortingEnabled(true);
  table_->sortByColumn(kInstrument, Qt::AscendingOrder);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->setVisible(false);
  table_->verticalHeader()->setDefaultSectionSize(38);
  table_->setWordWrap(false);
  // The sparklines take their time from the table model's clock, the same one the status durations
  // use.
  const auto now = [this] { return model_->Now(); };
  table_->setItemDelegateForColumn(kTotal, new PressureDelegate(false, now, table_));
  table_->setItemDelegateForColumn(kPirani, new PressureDelegate(true, now, table_));
  table_->setItemDelegateForColumn(kChannels, new ChannelsDelegate(table_));
  table_->setItemDelegateForColumn(kSpectrum, new SpectrumDelegate(table_));
  // In the order of the Column enum. A column added without a width here would get 0 and be
  // invisible.
  const int widths[kColumns] = {70, 180, 150, 210, 210, 350, 110, 150};
  for (int c = 0; c < kColumns; ++c) table_->setColumnWidth(c, widths[c]);
  table_->horizontalHeader()->setStretchLastSection(true);
  // The index belongs to the filtered table, hence the translation. If that gives -1, OpenDetails
  // does nothing.
  connect(table_, &QTableView::activated, this,
          [this](const QModelIndex& index) { OpenDetails(InstrumentAtRow(index.row())); });

  log_ = new QPlainTextEdit(central);
  log_->setObjectName("plantLog");
  log_->setReadOnly(true);
  log_->setMaximumBlockCount(kLogLines);
  auto* split = new QSplitter(Qt::Vertical, central);
  split->addWidget(table_);
  split->addWidget(log_);
  split->setStretchFactor(0, 4);
  split->setStretchFactor(1, 1);

  auto* layout = new QVBoxLayout(central);
  layout->addWidget(bar);
  layout->addWidget(split, 1);
  setCentralWidget(central);
  link_ = new QLabel("Not connected", this);
  summary_ = new QLabel(this);
  statusBar()->addWidget(link_);
  statusBar()->addPermanentWidget(summary_);

  connect(subscriber_, &publish::MqttSubscriber::Received, this, &PlantWindow::Take);
  connect(subscriber_, &publish::MqttSubscriber::LogLine, this,
          [this](const QString& text, bool) { Log(text); });
  connect(subscriber_, &publish::MqttSubscriber::LinkChanged, this,
          [this](publish::LinkState link) {
            link_->setText(
                QString("%1: %2").arg(QString::fromStdString(broker_), publish::LinkText(link)));
          });
  // Durations and the hour's sparklines move on with the clock.
  auto* tick = new QTimer(this);
  connect(tick, &QTimer::timeout, this, [this] {
    model_->Tick();
    // The pointer of a window the user has closed is null, but its entry stays in the map.
    for (auto& [index, details] : details_) {
      if (details) details->Refresh();
    }
  });
  tick->start(1000);
  resize(1500, 800);
  UpdateSummary();
}

PlantWindow::~PlantWindow() {
  // Stopped first, before the windows that incoming batches would refresh are deleted.
  subscriber_->Stop();
  // These windows have no parent that would delete them, and they refer to this window's plant
  // model, so they must go before it does. Entries of closed windows are null, which delete
  // accepts.
  for (auto& [index, details] : details_) delete details.data();
}

void PlantWindow::BuildFilters(QWidget* bar) {
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  sites_ = new QComboBox(bar);
  sites_->setObjectName("plantSites");
  // Items carry the value the filter compares with, apart from the text shown; here it is the
  // empty string that SetSite takes as no restriction.
  sites_->addItem("All sites", QString());
  states_ = new QComboBox(bar);
  states_->setObjectName("plantStates");
  // States and the two special choices share one integer, passed to SetState as it is.
  states_->addItem("All states", PlantFilter::kAllStates);
  for (auto s : {publish::InstrumentState::Online, publish::InstrumentState::Scanning,
                 publish::InstrumentState::Stopped, publish::InstrumentState::Error,
                 publish::InstrumentState::Offline})
    states_->addItem(publish::StateText(s), static_cast<int>(s));
  states_->addItem("Alarms and attention", PlantFilter::kAlarmsOnly);
  alarmsFirst_ = new QCheckBox("&Alarms first", bar);
  // Matches the initial value in PlantFilter. The signal is connected further down, so this
  // setting isn't passed on and the two defaults must agree.
  alarmsFirst_->setChecked(true);
  sound_ = new QCheckBox("&Sound", bar);
  sound_->setToolTip("Sound a bell at each new alarm and each instrument going offline");
  auto* acknowledge = new QPushButton("Ac&knowledge", bar);
  acknowledge->setObjectName("plantAcknowledge");
  acknowledge->setToolTip("Clear the highlight of the selected instruments");
  auto* acknowledgeAll = new QPushButton("Acknowledge a&ll", bar);
  row->addWidget(new QLabel("Site:", bar));
  row->addWidget(sites_);
  row->addWidget(new QLabel("State:", bar));
  row->addWidget(states_);
  row->addWidget(alarmsFirst_);
  row->addStretch(1);
  row->addWidget(sound_);
  row->addWidget(acknowledge);
  row->addWidget(acknowledgeAll);
  // Connected after the first entries are in, because adding the first item to an empty box
  // already changes its current index.
  connect(sites_, &QComboBox::currentIndexChanged, this,
          [this] { filter_->SetSite(sites_->currentData().toString()); });
  connect(states_, &QComboBox::currentIndexChanged, this,
          [this] { filter_->SetState(states_->currentData().toInt()); });
  connect(alarmsFirst_, &QCheckBox::toggled, filter_, &PlantFilter::SetAlarmsFirst);
  connect(acknowledge, &QPushButton::clicked, this, [this] {
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
      Acknowledge(InstrumentAtRow(index.row()));
  });
  connect(acknowledgeAll, &QPushButton::clicked, this, &PlantWindow::AcknowledgeAll);
}

bool PlantWindow::Start(const publish::PublishSettings& settings, std::string* error,
                        const publish::SubscriberOptions& options) {
  // Stored before the subscriber starts, since the link messages name the broker from here.
  broker_ = settings.brokerUrl;
  std::string problem;
  // On failure the reason goes to the status line, the log and, if the caller gave a place for it,
  // the error string. True means that the subscriber has started, not that the link is up; that is
  // reported later through LinkChanged.
  if (!subscriber_->Start(settings, kFilter, &problem, options)) {
    link_->setText(QString::fromStdString("Not following the plant: " + problem));
    Log(QString::fromStdString("MQTT: cannot follow the plant: " + problem));
    if (error) *error = problem;
    return false;
  }
  link_->setText(QString::fromStdString(broker_ + ": connecting"));
  return true;
}

void PlantWindow::Take(const std::vector<publish::ReceivedMessage>& batch) {
  // One time for the whole batch, so its messages count as received together.
  const std::int64_t now = model_->Now();
  std::vector<publish::PlantNotice> notices;
  std::vector<int> changed;
  const int before = plant_.Size();
  for (const auto& m : batch) {
    const int at = plant_.Apply(m.topic, m.payload, m.retained, now, &notices);
    // Drops repeats that follow each other directly: messages for 3, 3, 5, 3 leave 3, 5, 3. The
    // set further down removes the rest. A negative result means there is no row to redraw.
    if (at >= 0 && (changed.empty() || changed.back() != at)) changed.push_back(at);
  }
  // Runs even when nothing changed, and before the other updates, so that the table has announced
  // new instruments by then.
  model_->Refresh(changed);
  if (plant_.Size() != before) UpdateSites();
  for (const auto& n : notices) Log(QString::fromStdString(n.text));
  // One bell per batch, however many notices it brought.
  if (!notices.empty() && sound_->isChecked()) QApplication::beep();
  for (const int at : std::set<int>(changed.begin(), changed.end())) {
    // Uses find, as the index operator would add an empty entry for each instrument that sends a
    // message.
    if (auto it = details_.find(at); it != details_.end() && it->second) it->second->Refresh();
  }
  UpdateSummary();
}

// The proxy's row is mapped back to the table model's row, which is the index in the plant. A row
// that doesn't exist gives -1, which Acknowledge and OpenDetails refuse.
int PlantWindow::InstrumentAtRow(int row) const {
  const QModelIndex source = filter_->mapToSource(filter_->index(row, 0));
  return source.isValid() ? source.row() : -1;
}

void PlantWindow::Acknowledge(int instrument) {
  // Leaving early when there is no highlight keeps the log free of entries for instruments that
  // had nothing to acknowledge.
  if (instrument < 0 || instrument >= plant_.Size() || !plant_.At(instrument).attention) return;
  plant_.Acknowledge(instrument);
  const auto& i = plant_.At(instrument);
  Log(QString("Acknowledged %1/%2")
          .arg(QString::fromStdString(i.site), QString::fromStdString(i.name)));
  // Redraws the row; with the dynamic filter it may also move or disappear from the table.
  model_->Refresh({instrument});
  UpdateSummary();
}

void PlantWindow::AcknowledgeAll() {
  // Walks the plant and not the table, so instruments hidden by the filter are acknowledged too.
  // Plant indexes don't shift when the table sorts itself again after each one.
  for (int k = 0; k < plant_.Size(); ++k) Acknowledge(k);
}

PlantDetails* PlantWindow::OpenDetails(int instrument) {
  if (instrument < 0 || instrument >= plant_.Size()) return nullptr;
  // The first request creates a null entry. Since a details window deletes itself on closing, the
  // entry turns null again and the next request builds a new window; one still open is just
  // brought to the front.
  QPointer<PlantDetails>& details = details_[instrument];
  if (!details) details = new PlantDetails(plant_, instrument);
  details->show();
  details->raise();
  details->activateWindow();
  return details;
}

QStringList PlantWindow::LogLines() const {
  // Returns what the log still holds; lines beyond its limit are gone, the oldest first.
  return log_->toPlainText().split('\n', Qt::SkipEmptyParts);
}

void PlantWindow::Log(const QString& text) {
  const QString line = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss ") + text;
  log_->appendPlainText(line);
  // Listeners get the line with its time stamp, exactly as appended.
  emit Logged(line);
}

void PlantWindow::UpdateSummary() {
  int attention = 0;
  // Counts the attention flags, which Acknowledge clears, so an alarm that persists after that
  // isn't part of this number.
  for (int k = 0; k < plant_.Size(); ++k) attention += plant_.At(k).attention ? 1 : 0;
  QString text = QString("%1 instruments, %2 need attention").arg(plant_.Size()).arg(attention);
  if (plant_.Ignored() > 0) text += QString(", %1 messages not understood").arg(plant_.Ignored());
  if (subscriber_->Dropped() > 0)
    text += QString(", %1 messages dropped").arg(subscriber_->Dropped());
  summary_->setText(text);
}

void PlantWindow::UpdateSites() {
  // The set removes duplicates and sorts the new names among themselves. Sites are added and not
  // removed, and known ones keep their place, so the user's current choice stays valid; a site
  // found later goes to the end of the list.
  std::set<QString> sites;
  for (int k = 0; k < plant_.Size(); ++k) sites.insert(QString::fromStdString(plant_.At(k).site));
  for (const QString& site : sites) {
    if (sites_->findData(site) < 0) sites_->addItem(site, site);
  }
}

}  // namespace ostrimo::ui::plant
