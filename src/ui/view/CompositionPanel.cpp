// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/view/CompositionPanel.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "analysis/GasCalibration.h"
#include "analysis/JcampImport.h"
#include "platform/Format.h"
#include "ui/view/CompositionReport.h"
#include "ui/view/graph/CompositionChart.h"

namespace ostrimo::ui {

namespace {

// Shows each fitted snapshot as a table, a bar chart, notes and an air leak label, and lets the
// user change what the next fits work with. Data comes in through the monitor's Fitted signal and
// is drawn by Show. Control goes back through GasChoiceChanged, which hands the monitor a list of
// names, and through Store, where learning, sensitivity and import all end: it writes the user's
// library, reloads it into the monitor and refills the list. An empty list of names means that the
// gases enabled in the library are fitted.
constexpr double kChartedShare = 0.5;  // percent: smaller shares are left out of the chart
constexpr int kChartedGases = 10;

// The flags leave out Qt::ItemIsEditable, so a cell is read-only by itself. The item has no owner
// until setItem gives it to the table, which also deletes the item it replaces.
QTableWidgetItem* Cell(const QString& text, Qt::Alignment alignment = Qt::AlignRight) {
  auto* item = new QTableWidgetItem(text);
  item->setTextAlignment(alignment | Qt::AlignVCenter);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

// Sets the whole style sheet for either state, so nothing of the red warning look remains once the
// check is off again.
void ShowIndicator(QLabel* label, const analysis::AirLeakCheck& check) {
  label->setProperty("on", check.on);
  label->setStyleSheet(check.on ? "QLabel { background: #c62828; color: white; font-weight: bold;"
                                  " padding: 2px 6px; border-radius: 3px; }"
                                : "QLabel { color: #9e9e9e; padding: 2px 6px; }");
  label->setToolTip(QString::fromStdString(check.text));
}

}  // namespace

// The monitor is kept by reference and must outlive the panel. Its library is read here already,
// by FillGasList, so the list shows whatever the monitor holds at this moment and needs another
// fill after a later SetLibrary.
CompositionPanel::CompositionPanel(instrument::CompositionMonitor& monitor, QWidget* parent)
    : QWidget(parent),
      monitor_(monitor),
      caption_(new QLabel("Gas composition: waiting for a sweep", this)),
      airLeak_(new QLabel("air leak?", this)),
      table_(new QTableWidget(0, 4, this)),
      chart_(new graph::CompositionChart(this)),
      notes_(new QLabel(this)),
      choice_(new QComboBox(this)),
      gases_(new QListWidget(this)) {
  setObjectName("compositionPanel");
  table_->setObjectName("compositionTable");
  airLeak_->setObjectName("airLeakIndicator");
  notes_->setObjectName("compositionNotes");
  // The graph area around it is dark; the panel reads like the rest of the window.
  setAutoFillBackground(true);
  setPalette(QApplication::palette());
  table_->setHorizontalHeaderLabels({"Gas", "Partial\npressure", "Uncertainty", "Share"});
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
  table_->setSelectionMode(QAbstractItemView::NoSelection);
  setMinimumWidth(380);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  // This must follow the call for the whole header, which would otherwise set the gas column back
  // to Stretch. The names get the width they need and the other three columns share the rest.
  table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  notes_->setWordWrap(true);
  notes_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  ShowIndicator(airLeak_, {});
  choice_->addItems({"Fit all enabled gases", "Fit the chosen gases"});
  gases_->setMaximumHeight(110);
  gases_->setEnabled(false);
  FillGasList();
  // Connected after addItems, because the first item added to an empty combo box changes its index
  // from -1 to 0 and would already run GasChoiceChanged.
  connect(choice_, &QComboBox::currentIndexChanged, this, [this] { GasChoiceChanged(); });
  connect(gases_, &QListWidget::itemChanged, this, [this] { GasChoiceChanged(); });

  auto* learn = new QPushButton("&Learn gas...", this);
  learn->setToolTip("A pure gas is admitted: the current sweep becomes its pattern");
  auto* sensitivity = new QPushButton("Sensiti&vity...", this);
  sensitivity->setToolTip("A gas at a known pressure gives its sensitivity");
  auto* import = new QPushButton("&Import...", this);
  import->setToolTip("Imports a JCAMP-DX spectrum into your gas library");
  connect(learn, &QPushButton::clicked, this, &CompositionPanel::LearnGas);
  connect(sensitivity, &QPushButton::clicked, this, &CompositionPanel::SensitivityFromPressure);
  connect(import, &QPushButton::clicked, this, &CompositionPanel::ImportJcamp);

  auto* top = new QHBoxLayout;
  top->addWidget(caption_, 1);
  top->addWidget(airLeak_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(learn);
  buttons->addWidget(sensitivity);
  buttons->addWidget(import);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addLayout(top);
  layout->addWidget(table_, 3);
  layout->addWidget(chart_, 2);
  layout->addWidget(notes_);
  layout->addWidget(choice_);
  layout->addWidget(gases_);
  layout->addLayout(buttons);
  connect(&monitor_, &instrument::CompositionMonitor::Fitted, this,
          [this](const std::shared_ptr<const instrument::CompositionSnapshot>& s) { Show(*s); });
}

// Redraws everything from the one snapshot and keeps no reference to it. The unit is worked out
// anew for each sweep, so the headers follow a change of pressure unit.
void CompositionPanel::Show(const instrument::CompositionSnapshot& snapshot) {
  // Takes eight characters from position 11: "2024-05-01 12:34:56" gives "12:34:56". The start is
  // limited to the text's length because substr throws when it lies beyond the end; a shorter time
  // gives an empty string.
  caption_->setText(QString("Gas composition, sweep ended %1")
                        .arg(QString::fromStdString(snapshot.time.substr(
                            std::min<std::size_t>(snapshot.time.size(), 11), 8))));
  const std::vector<CompositionRow> rows = CompositionRows(snapshot);
  const std::string unit = PressureUnitWord(snapshot.pressureUnitsId);
  const QString suffix = unit.empty() ? QString() : QString("\n(%1)").arg(unit.c_str());
  table_->setHorizontalHeaderLabels(
      {"Gas", "Pressure" + suffix, "Uncertainty" + suffix, "Share\n(%)"});
  table_->setRowCount(static_cast<int>(rows.size()));
  std::vector<std::pair<QString, double>> charted;
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const CompositionRow& row = rows[static_cast<std::size_t>(r)];
    const QString gas = QString::fromStdString(row.gas);
    table_->setItem(r, 0, Cell(gas, Qt::AlignLeft));
    table_->setItem(r, 1, Cell(QString::asprintf("%.3e", row.pressure)));
    table_->setItem(r, 2, Cell(QString::asprintf("%.2e", row.uncertainty)));
    table_->setItem(r, 3, Cell(QString::asprintf("%.1f", row.percent)));
    // CompositionRows sorts by falling pressure, so the limit keeps the largest shares. With
    // shares of 80, 19.5 and 0.5 all three are charted; a share of 0.4 appears in the table only.
    if (row.percent >= kChartedShare && static_cast<int>(charted.size()) < kChartedGases)
      charted.emplace_back(gas, row.percent);
  }
  chart_->Show(charted);
  notes_->setText(CompositionNotes(snapshot));
  ShowIndicator(airLeak_, snapshot.airLeak);
}

// Rebuilds the list from the monitor's library and takes the ticks from the monitor's chosen
// names, not from the old items, so a choice survives the rebuild. While names are chosen, a gas
// that is not among them appears unticked, even if it has just been stored.
void CompositionPanel::FillGasList() {
  // Setting an item's data or check state emits itemChanged. Unblocked, that would run
  // GasChoiceChanged on a half-filled list and overwrite the choice being shown.
  const QSignalBlocker blocker(gases_);
  const auto& chosen = monitor_.Gases();
  gases_->clear();
  for (const analysis::GasEntry& g : monitor_.Library().gases) {
    auto* item = new QListWidgetItem(QString::fromStdString(g.name + "  " + g.title), gases_);
    // The visible text joins name and title, so the bare name is stored separately;
    // GasChoiceChanged reads it back as the key for the monitor.
    item->setData(Qt::UserRole, QString::fromStdString(g.name));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    const bool on = chosen.empty()
                        ? g.enabled
                        : std::find(chosen.begin(), chosen.end(), g.name) != chosen.end();
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
}

// Runs when the mode changes and when a box is ticked or unticked. In the first mode the names
// stay empty, which the monitor is given as "no choice"; the ticks themselves are left alone and
// count again when the user returns to the second mode.
void CompositionPanel::GasChoiceChanged() {
  const bool chosen = choice_->currentIndex() == 1;
  gases_->setEnabled(chosen);
  std::vector<std::string> names;
  if (chosen) {
    for (int i = 0; i < gases_->count(); ++i) {
      if (gases_->item(i)->checkState() == Qt::Checked)
        names.push_back(gases_->item(i)->data(Qt::UserRole).toString().toStdString());
    }
    // With no box ticked the empty list is still passed on below, so the fits go back to the
    // enabled gases instead of keeping the last choice.
    if (names.empty()) {
      Tell("Choose at least one gas to fit; until then every enabled gas is fitted.");
    }
  }
  monitor_.SetGases(std::move(names));
}

void CompositionPanel::Tell(const QString& text) {
  QMessageBox::warning(this, "Gas composition", text);
}

// A snapshot without masses counts as no sweep. The pointer leads into the snapshot, so callers
// take their own shared pointer from Latest first, use this result only as a test and read the
// peaks through their own.
const analysis::MeasuredPeaks* CompositionPanel::CurrentPeaks() {
  const auto latest = monitor_.Latest();
  if (!latest || latest->peaks.masses.empty()) {
    Tell("There is no sweep yet: wait for a mass sweep or mass table pass to end.");
    return nullptr;
  }
  return &latest->peaks;
}

// Writes the file first: if that fails, the monitor and the list stay as they were.
bool CompositionPanel::Store(const analysis::GasEntry& entry, const QString& done) {
  std::string error;
  if (!analysis::StoreInUserLibrary({entry}, &error)) {
    Tell(QString::fromStdString("Your gas library was not changed: " + error));
    return false;
  }
  // The monitor must have the new library before FillGasList reads it. Pointers into the old
  // library, such as those from Find, must not be used after this line.
  monitor_.SetLibrary(analysis::LoadGasLibrary());
  FillGasList();
  QMessageBox::information(
      this, "Gas composition",
      done + QString::fromStdString(" It is kept in " + analysis::UserGasLibraryPath() + "."));
  return true;
}

// Works on the sweep that was the latest when the button was pressed, even if others end while the
// name is typed. Cancelling or entering only blanks stops without a message.
void CompositionPanel::LearnGas() {
  const auto latest = monitor_.Latest();  // held while the dialog is open
  if (!CurrentPeaks()) return;
  bool ok = false;
  const QString name = QInputDialog::getText(
      this, "Learn Gas",
      "Only this gas is admitted and the last sweep shows it.\nName of the gas:", QLineEdit::Normal,
      QString(), &ok);
  if (!ok || name.trimmed().isEmpty()) return;
  analysis::GasEntry entry;
  std::string error;
  const std::string date = QDate::currentDate().toString(Qt::ISODate).toStdString();
  // A serial number of 0 means that none was set and is passed as an empty string, not as "0".
  if (!analysis::LearnGas(latest->peaks, name.trimmed().toStdString(), date,
                          serial_ ? std::to_string(serial_) : std::string(), monitor_.Library(),
                          &entry, &error)) {
    Tell(QString::fromStdString("The sweep could not be learned: " + error));
    return;
  }
  Store(entry, QString("%1 was learned from the sweep of %2.")
                   .arg(name.trimmed(), QString::fromStdString(latest->time)));
}

// Like LearnGas, holds one snapshot across both dialogs, so the unit in the prompt and the peaks
// used belong to the same sweep.
void CompositionPanel::SensitivityFromPressure() {
  const auto latest = monitor_.Latest();
  if (!CurrentPeaks()) return;
  QStringList names;
  for (const analysis::GasEntry& g : monitor_.Library().gases)
    names << QString::fromStdString(g.name);
  bool ok = false;
  const QString gas = QInputDialog::getItem(
      this, "Sensitivity", "Only this gas is admitted, at a known pressure:", names, 0, false, &ok);
  if (!ok) return;
  const std::string unit = PressureUnitWord(latest->pressureUnitsId);
  const QString typed = QInputDialog::getText(
      this, "Sensitivity",
      QString("Its pressure%1:").arg(unit.empty() ? "" : QString(" in %1").arg(unit.c_str())),
      QLineEdit::Normal, QString(), &ok);
  if (!ok) return;
  const auto pressure = platform::ParseDouble(typed.trimmed().toStdString());
  // Looked up only after the last dialog has closed: dialogs run their own event loop, and the
  // library could be replaced during it.
  const analysis::GasEntry* entry = monitor_.Library().Find(gas.toStdString());
  if (!pressure || !entry) {
    Tell(QString("\"%1\" is not a pressure; write it as 2.5e-7, for example.").arg(typed));
    return;
  }
  double sensitivity = 0;
  std::string error;
  if (!analysis::SensitivityFromKnownPressure(latest->peaks, *entry, monitor_.Library(), *pressure,
                                              &sensitivity, &error)) {
    Tell(QString::fromStdString("No sensitivity: " + error));
    return;
  }
  // Changes a copy, since the monitor's entry is read-only here and still supplies the old
  // sensitivity for the message, which is built before Store replaces the library.
  analysis::GasEntry changed = *entry;
  changed.sensitivity = sensitivity;
  Store(changed, QString("The sensitivity of %1 is now %2 (it was %3).")
                     .arg(gas)
                     .arg(sensitivity, 0, 'g', 4)
                     .arg(entry->sensitivity, 0, 'g', 4));
}

void CompositionPanel::ImportJcamp() {
  const QString path =
      QFileDialog::getOpenFileName(this, "Import JCAMP-DX Spectrum", QString(),
                                   "JCAMP-DX spectra (*.jdx *.dx *.jcamp);;All files (*)");
  if (path.isEmpty()) return;
  bool ok = false;
  const QString name = QInputDialog::getText(
      this, "Import JCAMP-DX Spectrum",
      "Name of the gas (empty: the file's title):", QLineEdit::Normal, QString(), &ok);
  if (!ok) return;
  analysis::GasEntry entry;
  std::string error;
  if (!analysis::ImportJcampFile(path.toStdString(), name.trimmed().toStdString(),
                                 monitor_.Library(), &entry, &error)) {
    Tell(QString::fromStdString("The spectrum was not imported: " + error));
    return;
  }
  // Uses the name in the entry, not the typed one, which may have been left empty.
  Store(entry, QString("%1 was imported from %2.")
                   .arg(QString::fromStdString(entry.name), QFileInfo(path).fileName()));
}

}  // namespace ostrimo::ui
