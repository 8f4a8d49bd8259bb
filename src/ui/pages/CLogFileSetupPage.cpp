// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pages/CLogFileSetupPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/Format.h"
#include "platform/MessageCatalogue.h"
#include "platform/StringTable.h"
#include "ui/controls/ControlId.h"
#include "ui/controls/ScaledSpinButton.h"
#include "ui/controls/SensorFrame.h"
#include "ui/controls/UserPrompts.h"
#include "ui/controls/ValidatingEdit.h"
#include "ui/controls/ValidityLabel.h"
#include "ui/pages/PageState.h"
#include "ui/pages/PageStrings.h"

namespace ostrimo::ui {

using namespace platform;

namespace {

// Controls.
constexpr int kNoFileId = 1201;
constexpr int kOneFileId = 1202;
constexpr int kMultipleFilesId = 1203;
constexpr int kFileNameId = 1204;
constexpr int kBrowseFileId = 1205;
constexpr int kDirectoryId = 1206;
constexpr int kBrowseDirectoryId = 1207;
constexpr int kOptionsGroupId = 1208;
constexpr int kFirstOptionId = 1209;  // once per scan, on the hour, at midnight, after N sweeps
constexpr int kNId = 1216;
constexpr int kNSpinId = 1217;
constexpr int kRecordingId = 1223;
constexpr int kUncheckId = 1224;
constexpr int kErrorTextId = 1065;

// The mode numbers serve three purposes: button id in the group, value stored in the Mode field,
// and index into names_, which has three entries. A mode above 2 would therefore need a larger
// names_.
constexpr int kModeOneFile = 1;
constexpr int kModeMultipleFiles = 2;

// One row per recording mode. OnInitDialog builds the upper half of the page from these rows, from
// top to bottom.
struct ModeRow {
  int radioId;
  int mode;
  const char* text;
  int nameId;  // the file or directory edit and its "..." button; 0: none
  int browseId;
};
constexpr ModeRow kModeRows[] = {
    {kNoFileId, 0, "No file", 0, 0},
    {kOneFileId, kModeOneFile, "To one file", kFileNameId, kBrowseFileId},
    {kMultipleFilesId, kModeMultipleFiles, "To multiple files", kDirectoryId, kBrowseDirectoryId},
};
// Index of "After N sweeps" among the option buttons. It must match that text's position in
// optionTexts, since the loop there uses the position as the button id.
constexpr int kOptionAfterNSweeps = 3;
constexpr int kNLow = 1;
constexpr int kNHigh = 1023;

QString Text(int id) {
  return QString::fromUtf8(StringOrEmpty(id));
}

// The index becomes the button's id in the group, which is what checkedId() later returns. It must
// not be negative, because checkedId() uses -1 for "nothing checked".
QRadioButton* Radio(QWidget* parent, QButtonGroup* group, int id, int index, const char* text) {
  auto* b = new QRadioButton(text, parent);
  SetId(b, id);
  group->addButton(b, index);
  return b;
}

QPushButton* Button(QWidget* parent, int id, const char* text) {
  auto* b = new QPushButton(text, parent);
  SetId(b, id);
  // In a dialog, an auto-default button could be pressed by the Enter key while the user is typing
  // in an edit.
  b->setAutoDefault(false);
  return b;
}

// Checks the button with that index, or none (an exclusive group cannot be emptied otherwise).
void CheckIndex(QButtonGroup* group, int index) {
  // An index of -1 matches no button and so clears the whole group. setChecked does not emit
  // idClicked, so a selection made here does not run Changed() by itself.
  group->setExclusive(false);
  for (QAbstractButton* b : group->buttons()) b->setChecked(group->id(b) == index);
  group->setExclusive(true);
}

}  // namespace

CLogFileSetupPage::CLogFileSetupPage(QWidget* parent) : CScrollableSetupPage(parent) {}

// Builds the controls, sets their starting values, binds them to the configuration block and
// connects the signals last. Because of that order the starting values, such as N = 1, do not run
// Changed() on a half-built page.
bool CLogFileSetupPage::OnInitDialog() {
  QWidget* c = Content();
  auto* errorText = new QPlainTextEdit(c);
  SetId(errorText, kErrorTextId);
  errorText->setReadOnly(true);
  errorText->hide();

  auto* layout = new QGridLayout(c);
  int row = 0;
  modes_ = new QButtonGroup(this);
  // Each recording mode: its button, and below it the name it records to with its "..." button.
  for (const ModeRow& m : kModeRows) {
    layout->addWidget(Radio(c, modes_, m.radioId, m.mode, m.text), row++, 0, 1, 3);
    // "No file" has no name to ask for, so names_[0] keeps its null pointers and must not be
    // dereferenced.
    if (!m.nameId) continue;
    auto* name = new QLineEdit(c);
    SetId(name, m.nameId);
    auto* browse = Button(c, m.browseId, "...");
    browse->setMaximumWidth(browse->fontMetrics().horizontalAdvance("....") + 16);
    layout->addWidget(name, row, 0, 1, 2);
    // The row advances only here, because the edit and its "..." button share one row.
    layout->addWidget(browse, row++, 2);
    names_[m.mode] = {name, browse};
  }
  // Shortcuts into names_, valid only after the loop has filled it. BindFields and the connections
  // below rely on them.
  fileName_ = names_[kModeOneFile].edit;
  directory_ = names_[kModeMultipleFiles].edit;

  auto* box = new QGroupBox("Creation options", c);
  SetId(box, kOptionsGroupId);
  optionsBox_ = box;
  options_ = new QButtonGroup(this);
  const char* optionTexts[] = {"Once per scan", "On the hour", "At midnight", "After N sweeps"};
  auto* boxLayout = new QGridLayout(box);
  // i is both the button id and the offset of the control id: "After N sweeps" gets button id 3
  // and control id 1209 + 3 = 1212.
  for (int i = 0; i < 4; ++i)
    boxLayout->addWidget(Radio(box, options_, kFirstOptionId + i, i, optionTexts[i]), i, 0, 1, 3);
  nLabel_ = new QLabel("N =", box);
  n_ = new ValidatingEdit(box);
  SetId(n_, kNId);
  n_->SetFlags(0);
  n_->SetDecimals(0);
  n_->SetInvalidColour(ValidatingEdit::kPageInvalid);
  n_->setMaximumWidth(n_->fontMetrics().horizontalAdvance("000000") + 12);
  nSpin_ = new ScaledSpinButton(box);
  SetId(nSpin_, kNSpinId);
  nSpin_->SetBuddy(n_);
  nSpin_->SetRange(kNLow, kNHigh);
  nSpin_->SetValue(kNLow, true);
  boxLayout->addWidget(nLabel_, 4, 0);
  auto* nRow = new QHBoxLayout;
  nRow->setSpacing(0);
  nRow->addWidget(n_);
  nRow->addWidget(nSpin_);
  nRow->addStretch(1);
  boxLayout->addLayout(nRow, 4, 1, 1, 2);

  recording_ = new QCheckBox("Data File Recording ON", c);
  SetId(recording_, kRecordingId);
  auto* uncheck = Button(c, kUncheckId, "Uncheck");
  validity_ = new ValidityLabel(c);
  SetId(validity_, kValidityLineId);

  layout->addWidget(box, row++, 0, 1, 3);
  layout->addWidget(recording_, row, 0);
  layout->addWidget(uncheck, row++, 1, Qt::AlignLeft);
  layout->addWidget(validity_, row, 0, 1, 3);
  layout->setColumnMinimumWidth(0, 220);
  layout->setColumnStretch(1, 1);
  validity_->setMinimumWidth(360);
  auto policy = validity_->sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  validity_->setSizePolicy(policy);
  validity_->setText(" ");  // the line's height is kept while it is hidden

  // The page starts with "No file" and no creation option, so CreationOption() returns -1 until
  // one is clicked or scattered.
  CheckIndex(modes_, 0);
  CheckIndex(options_, -1);
  // Must come after the controls exist, since the bound fields are given the widget pointers.
  BindFields();

  // idClicked comes from the user's clicks, while textChanged also fires when code sets a
  // different text. A path chosen through a "..." button therefore reaches Changed() with no extra
  // call.
  connect(modes_, &QButtonGroup::idClicked, this, [this] { Changed(); });
  connect(options_, &QButtonGroup::idClicked, this, [this] { Changed(); });
  connect(fileName_, &QLineEdit::textChanged, this, [this] { Changed(); });
  connect(directory_, &QLineEdit::textChanged, this, [this] { Changed(); });
  connect(n_, &ValidatingEdit::Changed, this, [this] { Changed(); });
  connect(nSpin_, &ScaledSpinButton::Stepped, this, [this] { Changed(); });
  // A click only ever switches recording on; "Uncheck" switches it off.
  connect(recording_, &QCheckBox::clicked, this, [this] {
    // Qt has already toggled the box when clicked arrives, so a click on a ticked box is undone
    // here. setChecked does not emit clicked, so the handler does not call itself.
    recording_->setChecked(true);
    Changed();
  });
  connect(uncheck, &QPushButton::clicked, this, [this] {
    // Changing the box from code does not run the click handler above, so Changed() has to be
    // called here.
    recording_->setChecked(false);
    Changed();
  });
  connect(names_[kModeOneFile].browse, &QPushButton::clicked, this, [this] { OnBrowseFile(); });
  connect(names_[kModeMultipleFiles].browse, &QPushButton::clicked, this,
          [this] { OnBrowseDirectory(); });
  return true;
}

int CLogFileSetupPage::Mode() const {
  return modes_->checkedId();
}

int CLogFileSetupPage::CreationOption() const {
  return options_->checkedId();
}

// Runs after every user edit. The page is brought up to date first, then the sensor window is told
// the switch position; on a page without a hub the second step is skipped.
void CLogFileSetupPage::Changed() {
  UpdatePage();
  if (SensorHub* hub = SensorHubOf(this)) hub->UpdateRecordingSwitch(recording_->isChecked());
}

void CLogFileSetupPage::UpdatePage() {
  // When the standard update declines, the enabled states stay as they were.
  if (!UpdateStandard()) return;
  const bool multiple = Mode() == kModeMultipleFiles;
  // N matters only when both choices lead to it. With mode 2 and option 3 it is open; with mode 1
  // it is closed even though option 3 may still be checked from before.
  const bool afterN = multiple && CreationOption() == kOptionAfterNSweeps;
  for (int mode : {kModeOneFile, kModeMultipleFiles}) {
    // Opens the name of the chosen mode and locks the other one. With "No file", or with no mode
    // checked, both are locked, but their texts remain.
    names_[mode].edit->setEnabled(Mode() == mode);
    names_[mode].browse->setEnabled(Mode() == mode);
  }
  // Disabling leaves the checked option alone, so it is there again when the user returns to
  // multiple files.
  for (QAbstractButton* b : options_->buttons()) b->setEnabled(multiple);
  optionsBox_->setEnabled(multiple);
  for (QWidget* w : std::initializer_list<QWidget*>{nLabel_, n_, nSpin_}) w->setEnabled(afterN);
}

// The value comes from the absorb functions set up in BindFields. A control that is not absorbed
// there can change without the page state showing it.
std::uint32_t CLogFileSetupPage::GetPageState() {
  return fields_.State();
}

int CLogFileSetupPage::ComputeValidity() {
  return fields_.FirstInvalid();
}

void CLogFileSetupPage::ShowValidity(int messageId) {
  // Message 0 stands for a valid page and clears the line.
  validity_->SetMessage(messageId ? Text(messageId) : QString());
}

void CLogFileSetupPage::OnBrowseFile() {
  SaveFileQuestion question;
  question.filter = QtFilter(StringOrEmpty(kIdDataFileFilter));
  // mid(1) drops the first character, turning an extension such as ".abc" into the suffix "abc";
  // an empty text stays empty.
  question.defaultSuffix = Text(kIdDataFileExtension).mid(1);
  const QString path = AskSaveFileName(this, question);
  // An empty path leaves the present name alone. Otherwise setText triggers textChanged, which
  // updates the page if the name differs.
  if (!path.isEmpty()) fileName_->setText(path);
}

void CLogFileSetupPage::OnBrowseDirectory() {
  // The question is given the directory now in the edit, and an empty answer keeps it.
  const QString path = AskFolder(this, directory_->text());
  if (!path.isEmpty()) directory_->setText(path);
}

void CLogFileSetupPage::Gather(config::SensorConfiguration& out) {
  // Marks the block as filled in; Scatter ignores a block without this mark.
  out.logFileParameters.Present = 1;
  fields_.Gather(out);
}

void CLogFileSetupPage::OnBaselineTaken(BaselineReason reason) {
  // A scatter that leaves the page invalid is shown, not applied.
  if (reason == BaselineReason::Scatter && ComputeValidity() != 0) return;
  // Takes the controls' present values as the snapshot that GatherApplied hands out.
  Gather(applied_);
}

// Answers from the snapshot instead of the controls, so edits made since the last baseline, and an
// invalid scatter, do not show up in the result.
void CLogFileSetupPage::GatherApplied(config::SensorConfiguration& out) {
  out.logFileParameters.Present = 1;
  fields_.CopyFields(applied_, out);
}

bool CLogFileSetupPage::Scatter(const config::SensorConfiguration& in) {
  // Without the block, the controls keep their values and the caller is told that nothing was
  // taken over.
  if (!in.logFileParameters.Present) return false;
  fields_.Scatter(in);
  // Setting the check box from code does not emit clicked, so the sensor window is told of the
  // switch position here.
  if (SensorHub* hub = SensorHubOf(this)) hub->UpdateRecordingSwitch(recording_->isChecked());
  return true;
}

// In the order the page state takes them; the names, the creation option and the count count
// only while their mode is chosen.
void CLogFileSetupPage::BindFields() {
  using L = config::LogFileParameters;
  constexpr auto block = &config::SensorConfiguration::logFileParameters;
  // The mode field also carries the check that spans two controls: recording switched on together
  // with "No file" gives kIdNoRecordingTarget, while "No file" with recording off is valid.
  fields_.Add(BoundField<L, int>(
      block, &L::Mode, [this] { return Mode(); }, [this](const int& v) { CheckIndex(modes_, v); },
      [this](PageState& s) {
        for (QAbstractButton* b : modes_->buttons()) s.AbsorbCheck(b->isChecked());
      },
      [this] { return Mode() == 0 && recording_->isChecked() ? kIdNoRecordingTarget : 0; }));
  // Only absorb and validity are replaced; reading and writing the name stay as LineField made
  // them. A name typed for a mode not chosen is thus neither checked nor counted as a change.
  PageField file = LineField(fileName_, block, &L::FileName);
  file.absorb = [this](PageState& s) {
    if (Mode() == kModeOneFile) s.AbsorbText(fileName_->text());
  };
  file.validity = [this] {
    // A name made of blanks alone counts as missing.
    const bool empty = fileName_->text().trimmed().isEmpty();
    return Mode() == kModeOneFile && empty ? kIdRecordingNeedsFile : 0;
  };
  fields_.Add(std::move(file));
  PageField directory = LineField(directory_, block, &L::DirectoryName);
  directory.absorb = [this](PageState& s) {
    if (Mode() == kModeMultipleFiles) s.AbsorbText(directory_->text());
  };
  directory.validity = [this] {
    if (Mode() != kModeMultipleFiles) return 0;
    // Tested before the directory check so that an empty edit gets its own message and not the one
    // for an invalid directory.
    if (directory_->text().trimmed().isEmpty()) return kIdRecordingNeedsDirectory;
    // This looks at the file system each time validity is computed, so the result can change
    // without an edit, for instance when the directory is removed. The text is used untrimmed.
    return QFileInfo(directory_->text()).isDir() ? 0 : kIdRecordingDirectoryInvalid;
  };
  fields_.Add(std::move(directory));
  // With no option checked, checkedId() is -1 and is stored as 0, the value of "Once per scan".
  // Scattering that configuration back then checks that button.
  fields_.Add(BoundField<L, int>(
      block, &L::CreationOption, [this] { return std::max(CreationOption(), 0); },
      [this](const int& v) { CheckIndex(options_, v); },
      [this](PageState& s) {
        if (Mode() != kModeMultipleFiles) return;
        for (QAbstractButton* b : options_->buttons()) s.AbsorbCheck(b->isChecked());
      }));
  // A count outside the spin's range leaves the spin as it was.
  fields_.Add(BoundField<L, unsigned>(
      block, &L::NSweeps, [this] { return static_cast<unsigned>(nSpin_->Position()); },
      [this](const unsigned& v) { nSpin_->SetValue(static_cast<double>(v), true); },
      [this](PageState& s) {
        // The count enters the page state under the same condition that enables its edit in
        // UpdatePage; the two tests must stay in step.
        if (Mode() == kModeMultipleFiles && CreationOption() == kOptionAfterNSweeps)
          s.AbsorbInt(nSpin_->Position());
      }));
  // Bound without regard to the mode; its conflict with "No file" is reported by the mode field
  // above.
  fields_.Add(CheckField(recording_, block, &L::FileRecordingOn));
}

// Restarts the scan through the hub; a page without a hub requests nothing.
void CLogFileSetupPage::RequestEffect() {
  if (SensorHub* hub = SensorHubOf(this)) hub->RestartScan();
}

// Handles the recording switch message: 1 toggles, 2 switches on, 3 switches off, and other values
// leave the box as it is. Since the box is set directly, the click handler that forces it on is
// not involved, and a toggle can switch recording off.
bool CLogFileSetupPage::OnMessage(MessageEvent& m) {
  if (m.type() != UWM_RECORDING_SWITCH_CLICKED) return false;
  if (m.wParam == 1) recording_->setChecked(!recording_->isChecked());
  if (m.wParam == 2) recording_->setChecked(true);
  if (m.wParam == 3) recording_->setChecked(false);
  Changed();
  // lParam may be zero; otherwise it must point to an int that is still alive when the message is
  // handled. It is filled after Changed(), so the answer includes the new switch position.
  if (auto* modified = reinterpret_cast<int*>(m.lParam)) *modified = IsModified();
  return true;
}

}  // namespace ostrimo::ui
