// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pages/CMassTablePage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "config/ColorList.h"
#include "config/XmlText.h"
#include "platform/Format.h"
#include "platform/MessageCatalogue.h"
#include "platform/StringTable.h"
#include "ui/controls/ControlId.h"
#include "ui/controls/SensorFrame.h"
#include "ui/controls/UserPrompts.h"
#include "ui/controls/ValidatingEdit.h"
#include "ui/controls/ValidityLabel.h"
#include "ui/pages/MassGrid.h"
#include "ui/pages/MassTableIds.h"
#include "ui/pages/PageState.h"
#include "ui/pages/PageStrings.h"

namespace ostrimo::ui {

using namespace platform;

namespace {

// Controls.
constexpr int kSamplesId = masstable::kSamples;
constexpr int kAudioId = masstable::kAudio;
constexpr int kAudioDisableId = masstable::kAudioDisable;
constexpr int kAddId = masstable::kAdd;
constexpr int kRemoveId = masstable::kRemove;
constexpr int kClearId = masstable::kClear;
constexpr int kGridId = masstable::kGrid;
constexpr int kPageValidityId = masstable::kPageValidity;
constexpr int kRowValidityId = masstable::kRowValidity;
constexpr int kRowHeightComboId = masstable::kRowHeightCombo;

constexpr int kSamplesLow = 100;
constexpr int kSamplesHigh = 3000;
// Pseudo masses for the two pressure channels. They lie above the largest mass limit set on this
// page, 310, so they cannot collide with a measurable mass.
constexpr int kPiraniMass = 998;
constexpr int kTotalPressureMass = 999;

// Default graph colours, by row position.
constexpr std::uint32_t kDefaultColors[] = {config::Rgb(0, 255, 0),     config::Rgb(255, 255, 0),
                                            config::Rgb(0, 255, 255),   config::Rgb(255, 224, 64),
                                            config::Rgb(192, 255, 192), config::Rgb(166, 202, 240),
                                            config::Rgb(192, 192, 192), config::Rgb(255, 192, 192),
                                            config::Rgb(255, 255, 255), config::Rgb(192, 220, 192)};

const QColor kProblemBackground(255, 0, 0);
const QColor kProblemText(255, 255, 0);

// A twip is 1/1440 inch. At 96 dpi, 300 twips give 20 pixels and 650 give 43, the fraction being
// cut off.
int TwipsToPixels(const QWidget* w, int twips) {
  return twips * w->logicalDpiX() / 1440;
}

// Text that cannot be read as a number becomes 0, so a caller that must tell a blank cell from a
// zero has to test the text itself, as CheckRow does for the mass.
int IntOf(const QString& text) {
  return config::ReadInt(text.toStdString()).value_or(0);
}

double DoubleOf(const QString& text) {
  return config::ReadDouble(text.toStdString()).value_or(0.0);
}

// Only spaces and tabs count as blank; an empty text is blank too.
bool Blank(const QString& text) {
  for (QChar c : text)
    if (c != ' ' && c != '\t') return false;
  return true;
}

QString Text(int id) {
  return QString::fromUtf8(StringOrEmpty(id));
}

QPushButton* Button(QWidget* page, int id, const char* text) {
  auto* b = new QPushButton(text, page);
  SetId(b, id);
  b->setAutoDefault(false);
  return b;
}

}  // namespace

CMassTablePage::CMassTablePage(QWidget* parent) : CSetupPage(parent) {}

bool CMassTablePage::OnInitDialog() {
  auto* samplesLabel = new QLabel("&Samples", this);
  samples_ = new RangeEdit(this);
  SetId(samples_, kSamplesId);
  samples_->SetFlags(0);
  samples_->SetDecimals(0);
  samples_->SetRange(kSamplesLow, kSamplesHigh);
  samples_->SetInvalidColour(ValidatingEdit::kPageInvalid);
  // Starts with a value inside the permitted range, so the page does not open with a sample error.
  samples_->SetTextSilently(QString::number(kSamplesLow));
  samples_->setMaximumWidth(samples_->fontMetrics().horizontalAdvance("000000") + 12);
  samplesLabel->setBuddy(samples_);
  audio_ = new QCheckBox("Audio &Output (Selected Channel)", this);
  SetId(audio_, kAudioId);
  auto* disable = Button(this, kAudioDisableId, "&Disable");
  add_ = Button(this, kAddId, "&Add");
  remove_ = Button(this, kRemoveId, "&Remove");
  clear_ = Button(this, kClearId, "&Clear");
  grid_ = new CMassGrid(this);
  SetId(grid_, kGridId);
  pageValidity_ = new ValidityLabel(this);
  SetId(pageValidity_, kPageValidityId);
  rowValidity_ = new ValidityLabel(this);
  SetId(rowValidity_, kRowValidityId);
  // Only its height is used: the rows are as high as a combo box, so that the combo editors fit.
  auto* rowHeightCombo = new QComboBox(this);
  SetId(rowHeightCombo, kRowHeightComboId);
  rowHeightCombo->hide();
  // The minimum is lowered first because the header would not accept a default height below it.
  grid_->verticalHeader()->setMinimumSectionSize(1);
  grid_->verticalHeader()->setDefaultSectionSize(rowHeightCombo->sizeHint().height());

  auto* top = new QHBoxLayout;
  top->addWidget(samplesLabel);
  top->addWidget(samples_);
  top->addSpacing(12);
  top->addWidget(audio_);
  top->addWidget(disable);
  top->addStretch(1);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {add_, remove_, clear_}) buttons->addWidget(b);
  buttons->addStretch(1);
  auto* note = new QLabel("Use mass=999 for Total Pressure, mass=998 for Pirani Pressure", this);
  note->setWordWrap(true);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttons);
  layout->addWidget(grid_, 1);
  layout->addWidget(rowValidity_);
  layout->addWidget(note);
  layout->addWidget(pageValidity_);

  // A new sample count can change the validity, so it goes through Recompute. The audio switch
  // plays no part in ComputeValidity and needs just the page update.
  connect(samples_, &ValidatingEdit::Changed, this, [this] { Recompute(); });
  connect(audio_, &QCheckBox::toggled, this, [this] { UpdatePage(); });
  connect(disable, &QPushButton::clicked, this, [this] { audio_->setChecked(false); });
  connect(add_, &QPushButton::clicked, this, [this] { OnAdd(); });
  connect(remove_, &QPushButton::clicked, this, [this] { OnRemove(); });
  connect(clear_, &QPushButton::clicked, this, [this] { OnClear(); });
  // Posted, not called directly, so that the recolouring runs after the grid has finished changing
  // its current cell.
  connect(grid_, &QTableWidget::currentCellChanged, this,
          [this] { PostMessage(this, UWM_RECOMPUTE_VALIDITY); });

  // The grid is kept at one row or more: OnRemove refuses to take the last row, and OnClear and
  // Scatter add a blank one when none is left.
  NewRow();
  Renumber();
  FitColumns();
  return true;
}

// Rows found empty here are skipped by the validity check and left out of the gathered
// configuration, and an empty last row keeps Add disabled.
bool CMassTablePage::RowEmpty(int row) const {
  for (int column = grid::kMass; column <= grid::kLowWarning; ++column) {
    // A new row comes with a colour and a dwell time; they alone are no entry.
    if (column == grid::kColor || column == grid::kDwell) continue;
    if (!Blank(grid_->Text(row, column))) return false;
  }
  return true;
}

// Returns the message id of the first problem found, or 0 for a good row. The order of the tests
// decides which message is shown when a row has several problems.
int CMassTablePage::CheckRow(int row) const {
  if (config::MassTableRow::DwellIndexOf(grid_->Text(row, grid::kDwell).toStdString()) < 0)
    return kIdMissingDwell;
  const QString massText = grid_->Text(row, grid::kMass);
  const int m = IntOf(massText);
  if (grid_->Text(row, grid::kEnabled) == grid::kYes) {
    // What an enabled row holds is sent to the controller: a mass it can measure, or one of the
    // two pressure channels.
    if (Blank(massText)) return kIdMissingMass;
    // With a limit of 210, mass 28 passes, 250 is rejected, and 998 and 999 pass as pressure
    // channels.
    if (!((m >= 1 && m <= massLimit_) || m == kPiraniMass || m == kTotalPressureMass))
      return kIdMassRange;
  } else if ((m > massLimit_ && m < 950) || m > 1000) {
    // A row that is not enabled is treated more leniently: a blank mass reads as 0 and passes, and
    // so does the whole span from 950 to 1000. With a limit of 110, masses 111 to 949 and those
    // above 1000 are rejected.
    return kIdMassRange;
  }
  // Blank limits read as 0. A low warning of 5 beside a blank high warning is thus reported as a
  // wrong order, while two blank cells pass because equal values are allowed.
  const double highAlarm = DoubleOf(grid_->Text(row, grid::kHighAlarm));
  const double highWarning = DoubleOf(grid_->Text(row, grid::kHighWarning));
  const double lowAlarm = DoubleOf(grid_->Text(row, grid::kLowAlarm));
  const double lowWarning = DoubleOf(grid_->Text(row, grid::kLowWarning));
  if (highWarning > grid::kLimitCeiling) return kIdHighWarningRange;
  if (lowWarning > grid::kLimitCeiling) return kIdLowWarningRange;
  if (lowWarning > highWarning) return kIdWarningOrder;
  if (highAlarm > grid::kLimitCeiling) return kIdHighAlarmRange;
  if (lowAlarm > grid::kLimitCeiling) return kIdLowAlarmRange;
  if (lowAlarm > highAlarm) return kIdAlarmOrder;
  return 0;
}

// Checks the whole table and, on the way, repaints the status cells and the message of the current
// row. The result is kept until recompute_ is set again, so code that changes anything checked
// here must set that flag or the old answer is returned.
int CMassTablePage::ComputeValidity() {
  if (!recompute_) return cachedValidity_;
  int result = samples_->IsValid() ? 0 : kIdSampleRange;
  bool anyRow = false;
  bool anyEnabled = false;
  int rowMessage = 0;
  for (int row = 0; row < grid_->rowCount(); ++row) {
    if (RowEmpty(row)) {
      // -1 means "no verdict": the status cell of an empty row stays blank instead of reading OK.
      PaintStatus(row, -1);
      continue;
    }
    anyRow = true;
    const int v = CheckRow(row);
    PaintStatus(row, v);
    // The row message describes the current row alone; problems in other rows show in their status
    // cells and tool tips.
    if (row == grid_->currentRow()) rowMessage = v;
    if (grid_->Text(row, grid::kEnabled) == grid::kYes) anyEnabled = true;
    // The page message merely says that some row has a problem, and a sample count out of range,
    // found earlier, takes precedence over it.
    if (v != 0 && result == 0) result = kIdRowProblems;
  }
  // Comes last, so it is reported when nothing else is wrong. A table without entries is valid;
  // one with entries of which none is enabled is not.
  if (result == 0 && anyRow && !anyEnabled) result = kIdNoMassEnabled;
  rowValidity_->SetMessage(rowMessage ? Text(rowMessage) : QString());
  cachedValidity_ = result;
  recompute_ = false;
  return result;
}

void CMassTablePage::ShowValidity(int messageId) {
  pageValidity_->SetMessage(messageId ? Text(messageId) : QString());
}

// result is -1 for an empty row, 0 for a good one, otherwise the id of the message shown as tool
// tip.
void CMassTablePage::PaintStatus(int row, int result) {
  QTableWidgetItem* cell = grid_->item(row, grid::kStatus);
  if (!cell) return;
  // The cell also carries the message id as data, with 0 for both good and empty rows.
  cell->setData(Qt::UserRole, result < 0 ? 0 : result);
  cell->setTextAlignment(Qt::AlignCenter);
  if (result > 0) {
    cell->setText("Error");
    cell->setToolTip(Text(result));
    cell->setBackground(kProblemBackground);
    cell->setForeground(kProblemText);
  } else {
    cell->setText(result == 0 ? "OK" : "");
    cell->setToolTip({});
    // The normal colours are put back explicitly, as the cell may still be red from an earlier
    // check.
    cell->setBackground(grid_->palette().brush(QPalette::Base));
    cell->setForeground(grid_->palette().brush(QPalette::Text));
  }
}

// Condenses the samples, the audio switch, the row count and the cell texts from kEnabled onwards
// into one value. The samples enter as a number, so two spellings of the same count do not look
// like a change. RefreshCache compares this value to decide whether its copy is stale.
std::uint32_t CMassTablePage::GetPageState() {
  PageState s;
  s.AbsorbInt(IntOf(samples_->text()));
  s.AbsorbCheck(audio_->isChecked());
  s.AbsorbInt(grid_->rowCount());
  for (int row = 0; row < grid_->rowCount(); ++row)
    for (int column = grid::kEnabled; column < grid::kColumns; ++column)
      s.AbsorbText(grid_->Text(row, column));
  return s.Value();
}

void CMassTablePage::UpdatePage() {
  if (!UpdateStandard()) return;
  const int rows = grid_->rowCount();
  // A further row is allowed only once the last one holds an entry, so blank rows do not pile up.
  add_->setEnabled(rows > 0 && rows < kMaxRows && !RowEmpty(rows - 1));
  remove_->setEnabled(grid_->currentRow() >= 0 && rows >= 2);
  // Clear has nothing to do when a single empty row is all there is.
  clear_->setEnabled(!(rows == 1 && RowEmpty(0)));
}

// The common path after an edit. recompute_ must be set before UpdatePage, or a validity asked for
// during the update would come from the cache.
void CMassTablePage::Recompute() {
  Highlight();
  recompute_ = true;
  UpdatePage();
  // Marks the cached rows as stale when the page differs from what was last gathered. The flag
  // stays set until RefreshCache has rebuilt them.
  if (GetPageState() != gatheredState_) dirty_ = true;
}

// Appends a row with defaults: not enabled, a colour chosen by position and the default dwell
// time. The row number is not filled in, so callers run Renumber afterwards.
int CMassTablePage::NewRow() {
  const int row = grid_->AppendBlankRow();
  grid_->SetText(row, grid::kEnabled, grid::kNo);
  // The ten colours repeat: row index 0 and row index 10 both get green.
  const std::uint32_t colour = kDefaultColors[row % std::size(kDefaultColors)];
  grid_->SetText(row, grid::kColor, QString::fromStdString(config::ColorNameOf(colour)));
  grid_->SetText(row, grid::kDwell, grid::DefaultDwellText());
  return row;
}

void CMassTablePage::Renumber() {
  for (int row = 0; row < grid_->rowCount(); ++row)
    grid_->SetText(row, grid::kNumber, QString::number(row + 1));
}

// Colours the cells by role. The status column is left out because PaintStatus owns its colours,
// and the colour column keeps whatever background it has.
void CMassTablePage::Highlight() {
  const QPalette& p = grid_->palette();
  const int current = grid_->currentRow();
  for (int row = 0; row < grid_->rowCount(); ++row) {
    for (int column = 0; column < grid::kColumns; ++column) {
      QTableWidgetItem* cell = grid_->item(row, column);
      if (!cell || column == grid::kStatus || column == grid::kColor) continue;
      // Tested before the current row, so the number cell looks like a header even in the selected
      // row.
      if (column == grid::kNumber) {
        cell->setBackground(p.brush(QPalette::Midlight));
        cell->setForeground(p.brush(QPalette::WindowText));
      } else if (row == current) {
        cell->setBackground(p.brush(QPalette::Highlight));
        cell->setForeground(p.brush(QPalette::HighlightedText));
      } else {
        cell->setBackground(p.brush(QPalette::Base));
        cell->setForeground(p.brush(QPalette::Text));
      }
    }
  }
}

// Fits the columns to their contents, then widens those below a minimum. The fitting has to come
// first, as it would undo the minimum widths.
void CMassTablePage::FitColumns() {
  grid_->resizeColumnsToContents();
  const int numberWidth = TwipsToPixels(grid_, 300);
  const int statusWidth = TwipsToPixels(grid_, 650);
  if (grid_->columnWidth(grid::kNumber) < numberWidth)
    grid_->setColumnWidth(grid::kNumber, numberWidth);
  if (grid_->columnWidth(grid::kStatus) < statusWidth)
    grid_->setColumnWidth(grid::kStatus, statusWidth);
  // Room for the longest colour name and dwell text beside the combo editors' arrows.
  const int arrow = grid_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 16;
  const QFontMetrics metrics = grid_->fontMetrics();
  const std::pair<int, const char*> widest[] = {{grid::kColor, "Pale green"},
                                                {grid::kDwell, "167 ms"}};
  for (const auto& [column, text] : widest) {
    const int width = metrics.horizontalAdvance(text) + arrow;
    if (grid_->columnWidth(column) < width) grid_->setColumnWidth(column, width);
  }
}

void CMassTablePage::OnAdd() {
  // The button is already disabled at the limit; this also protects the limit when the method is
  // called another way.
  if (grid_->rowCount() >= kMaxRows) return;
  const int row = NewRow();
  Renumber();
  // Puts the user in the mass cell, the first thing to fill in on a new row.
  grid_->setCurrentCell(row, grid::kMass);
  FitColumns();
  Recompute();
}

void CMassTablePage::OnRemove() {
  const int row = grid_->currentRow();
  // Needs a current row and leaves at least one row standing.
  if (row < 0 || grid_->rowCount() < 2) return;
  // The question uses the number shown in the grid, which is one above the row index: index 0 is
  // asked about as #1.
  const std::string question = Format("Delete selected row #%d?", row + 1);
  if (MessageBox(this, question, BoxButtons::YesNo, BoxIcon::Question) != kAnswerYes) return;
  grid_->removeRow(row);
  // The rows below have moved up by one, so their numbers no longer match their positions.
  Renumber();
  Recompute();
}

void CMassTablePage::OnClear() {
  if (MessageBox(this, "Clear all data and remove all entries?", BoxButtons::YesNo,
                 BoxIcon::Question) != kAnswerYes)
    return;
  // With the grid emptied first, the new row has index 0 and gets the first default colour. The
  // sample count and the audio switch are not touched.
  grid_->setRowCount(0);
  NewRow();
  Renumber();
  grid_->setCurrentCell(0, grid::kNumber);
  Recompute();
}

// Runs after a cell has been committed. The flag stops the cell changes made below from entering
// this method again while it is still at work.
void CMassTablePage::OnGridChange() {
  if (inGridChange_) return;
  inGridChange_ = true;
  const int row = grid_->CommittedRow();
  // Choosing Yes in the audio column of one row sets a Yes in another row back to No. Choosing No
  // leaves the other rows alone.
  if (grid_->CommittedColumn() == grid::kAudio && grid_->Text(row, grid::kAudio) == grid::kYes) {
    // One channel at most is heard.
    for (int other = 0; other < grid_->rowCount(); ++other)
      if (other != row && grid_->Text(other, grid::kAudio) == grid::kYes)
        grid_->SetText(other, grid::kAudio, grid::kNo);
  }
  FitColumns();
  // Set at once, so a validity request that arrives before the posted message is handled already
  // checks the new contents.
  recompute_ = true;
  PostMessage(this, UWM_RECOMPUTE_VALIDITY);
  inGridChange_ = false;
}

bool CMassTablePage::OnMessage(MessageEvent& m) {
  if (m.type() == UWM_GRID_CHANGE) return OnGridChange(), true;
  if (m.type() == UWM_RECOMPUTE_VALIDITY) return Recompute(), true;
  if (m.type() == UWM_QUERY_MASS_TABLE_ENABLED) {
    // Brings the cached rows up to date first, so the answer reflects what the grid shows now.
    // Empty rows are not in the cache and do not count.
    RefreshCache();
    const bool any = std::any_of(cachedRows_.begin(), cachedRows_.end(),
                                 [](const config::MassTableRow& r) { return r.Enabled != 0; });
    // The answer is written only when it is yes; the sender must have set the int to 0 beforehand.
    if (auto* answer = reinterpret_cast<int*>(m.wParam); answer && any) *answer = 1;
    return true;
  }
  if (m.type() == UWM_MODELINFO) {
    // The model number is in the low 16 bits. 100 gives a mass limit of 110, 200 gives 210, and
    // every other number gives 310. The rows are then checked again, since an enabled mass of 150
    // is valid with 210 but not with 110.
    const auto model = static_cast<int>(m.wParam & 0xFFFFu);
    massLimit_ = model == 100 ? 110 : model == 200 ? 210 : 310;
    Recompute();
    return true;
  }
  return false;
}

// Turns the cell texts into configuration rows. Empty rows are dropped, so an index into
// cachedRows_ need not equal a grid row; numbers that cannot be read become 0.
void CMassTablePage::RebuildCache() {
  cachedSamples_ = IntOf(samples_->text());
  cachedAudio_ = audio_->isChecked() ? 1 : 0;
  cachedRows_.clear();
  for (int row = 0; row < grid_->rowCount(); ++row) {
    if (RowEmpty(row)) continue;
    config::MassTableRow r;
    r.Enabled = grid_->Text(row, grid::kEnabled) == grid::kYes ? 1 : 0;
    r.Sound = grid_->Text(row, grid::kAudio) == grid::kYes ? 1 : 0;
    r.Mass = IntOf(grid_->Text(row, grid::kMass));
    r.Description = grid_->Text(row, grid::kDescription).toStdString();
    r.Color = grid_->Text(row, grid::kColor).toStdString();
    // The colour is stored both as the name shown and as the value looked up from it; dwell text
    // and index are paired in the same way.
    r.ColorValue = static_cast<int>(config::ColorValueOf(r.Color));
    r.Dwell = grid_->Text(row, grid::kDwell).toStdString();
    r.DwellIndex = config::MassTableRow::DwellIndexOf(r.Dwell);
    r.HighWarning = DoubleOf(grid_->Text(row, grid::kHighWarning));
    r.HighAlarm = DoubleOf(grid_->Text(row, grid::kHighAlarm));
    r.LowWarning = DoubleOf(grid_->Text(row, grid::kLowWarning));
    r.LowAlarm = DoubleOf(grid_->Text(row, grid::kLowAlarm));
    cachedRows_.push_back(std::move(r));
  }
}

void CMassTablePage::RefreshCache() {
  // The cache also serves when only the samples or the audio switch changed since, which the
  // grid's change flag does not see: the page state covers them all.
  const std::uint32_t state = GetPageState();
  // Either condition is enough: dirty_ forces a rebuild even if the state value happens to match,
  // as after a scatter.
  if (dirty_ || state != gatheredState_) {
    RebuildCache();
    gatheredState_ = state;
    dirty_ = false;
  }
}

void CMassTablePage::Gather(config::SensorConfiguration& out) {
  RefreshCache();
  config::MassTableParameters& block = out.massTableParameters;
  block.Present = 1;
  block.Samples = cachedSamples_;
  block.AudioOutput = cachedAudio_;
  // The block gets its own copy of the rows, so later edits in the grid do not reach it.
  block.Rows = cachedRows_;
}

bool CMassTablePage::Scatter(const config::SensorConfiguration& in) {
  const config::MassTableParameters& block = in.massTableParameters;
  // Without the block, the page stays as it is and the caller learns that nothing was taken over.
  if (!block.Present) return false;
  // Set silently so that the Changed handler does not run Recompute while the grid still holds the
  // old rows.
  samples_->SetTextSilently(QString::fromStdString(Format("%d", block.Samples)));
  audio_->setChecked(block.AudioOutput != 0);
  grid_->setRowCount(0);
  bool soundGiven = false;
  for (const config::MassTableRow& r : block.Rows) {
    const int row = grid_->AppendBlankRow();
    // A dwell text that is not recognised is written as a blank cell, which CheckRow then reports
    // as a missing dwell time. Limits are written with %g, so a small value such as 0.000002
    // appears as 2e-06.
    auto set = [&](int column, const std::string& text) {
      grid_->SetText(row, column, QString::fromStdString(text));
    };
    set(grid::kEnabled, r.Enabled ? grid::kYes : grid::kNo);
    // Only the first row with sound keeps it; later ones are left blank.
    set(grid::kAudio, !r.Sound ? grid::kNo : soundGiven ? "" : grid::kYes);
    // Set after the audio cell has been written, so the first row with sound still gets Yes. Sound
    // values 1, 0, 1 give Yes, No and a blank cell.
    soundGiven = soundGiven || r.Sound;
    set(grid::kMass, Format("%d", r.Mass));
    set(grid::kDescription, r.Description);
    set(grid::kColor, r.Color);
    set(grid::kDwell, config::MassTableRow::DwellIndexOf(r.Dwell) >= 0 ? r.Dwell : "");
    set(grid::kHighAlarm, Format("%g", r.HighAlarm));
    set(grid::kHighWarning, Format("%g", r.HighWarning));
    set(grid::kLowAlarm, Format("%g", r.LowAlarm));
    set(grid::kLowWarning, Format("%g", r.LowWarning));
  }
  // A block without rows still leaves one blank row to type into.
  if (grid_->rowCount() == 0) NewRow();
  Renumber();
  grid_->setCurrentCell(0, grid::kNumber);
  FitColumns();
  Highlight();
  // Both caches are now out of date: recompute_ makes the next ComputeValidity check the new rows,
  // and dirty_ makes the next Gather read them from the grid.
  recompute_ = true;
  dirty_ = true;
  return true;
}

void CMassTablePage::OnBaselineTaken(BaselineReason reason) {
  // A scatter that leaves the page invalid is shown, not applied: the instrument keeps the rows
  // it had until the user mends them.
  if (reason == BaselineReason::Scatter && ComputeValidity() != 0) return;
  // Gather fills a whole configuration, so a temporary one takes the result and just the mass
  // table values are kept as the applied state.
  config::SensorConfiguration c;
  Gather(c);
  const config::MassTableParameters& shown = c.massTableParameters;
  applied_.Present = shown.Present;
  applied_.Samples = shown.Samples;
  applied_.AudioOutput = shown.AudioOutput;
  applied_.Rows = shown.Rows;
}

// Answers from the values saved by OnBaselineTaken, not from the grid, so edits not yet applied
// are left out.
void CMassTablePage::GatherApplied(config::SensorConfiguration& out) {
  config::MassTableParameters& block = out.massTableParameters;
  block.Present = 1;
  block.Samples = applied_.Samples;
  block.AudioOutput = applied_.AudioOutput;
  block.Rows = applied_.Rows;
}

void CMassTablePage::RequestEffect() {
  // Restarts the scan through the hub; without a hub the request has no effect.
  if (SensorHub* hub = SensorHubOf(this)) hub->RestartScan();
}

}  // namespace ostrimo::ui
