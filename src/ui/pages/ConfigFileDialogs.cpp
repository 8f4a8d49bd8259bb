// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pages/ConfigFileDialogs.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "config/ConfigurationPreview.h"
#include "platform/StringTable.h"
#include "ui/controls/UserPrompts.h"
#include "ui/pages/PageStrings.h"

namespace ostrimo::ui {

namespace {

// Asks the user for a configuration file to open or save and returns its path. Each Ask function
// first tries its replaceable handler, and only without one builds a dialog, runs it and takes the
// first selected file. Prepare gives both dialogs the same settings, and AddBelow puts their extra
// widgets under the file list. In the open dialog, a list selection or a typed name leads to
// ShowPreview, which fills the preview box from the file.
constexpr int kPreviewLines = 3;

// A function-local static is made on first use, so a handler can be set at any time, even during
// static initialisation. It starts empty, which selects the real dialog.
ConfigFileHandler& OpenHandler() {
  static ConfigFileHandler handler;
  return handler;
}
ConfigFileHandler& SaveHandler() {
  static ConfigFileHandler handler;
  return handler;
}

QString Text(int id) {
  return QString::fromUtf8(platform::StringOrEmpty(id));
}

// The common settings of both dialogs: Qt's own dialog (so the extra controls can be added
// below the file list), the configuration file filter and extension.
void Prepare(QFileDialog& dialog, int titleId) {
  // Set before the other properties, as Qt asks. The layout AddBelow extends and the name box
  // looked up by the open dialog belong to Qt's own dialog.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setWindowTitle(Text(titleId));
  dialog.setNameFilter(QtFilter(platform::StringOrEmpty(kIdConfigurationFilter)));
  // A name typed without a suffix gets this one: run3 becomes run3.cfg.
  dialog.setDefaultSuffix("cfg");
}

// Adds widget below the dialog's own controls, across its whole width.
void AddBelow(QFileDialog& dialog, QWidget* widget) {
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
    // Rows count from 0, so rowCount() is the first row past the existing ones.
    grid->addWidget(widget, grid->rowCount(), 0, 1, grid->columnCount());
  } else if (dialog.layout()) {
    dialog.layout()->addWidget(widget);
  }
}

}  // namespace

CConfigFileDialog::CConfigFileDialog(QWidget* parent)
    : QFileDialog(parent), date_(new QLabel(this)), description_(new QPlainTextEdit(this)) {
  Prepare(*this, kIdLoadConfigurationTitle);
  setAcceptMode(QFileDialog::AcceptOpen);
  setFileMode(QFileDialog::ExistingFile);
  auto* preview = new QGroupBox("Preview", this);
  auto* layout = new QVBoxLayout(preview);
  date_->setObjectName("previewDate");
  date_->setTextFormat(Qt::PlainText);  // the file's own text, shown as written
  description_->setObjectName("previewDescription");
  description_->setReadOnly(true);
  // Room for whole lines plus the frame and document margin at top and bottom: 15-pixel lines, a
  // frame of 1 and a margin of 4 give 45 + 2 + 8 = 55.
  description_->setFixedHeight(description_->fontMetrics().lineSpacing() * kPreviewLines +
                               2 * description_->frameWidth() +
                               static_cast<int>(description_->document()->documentMargin() * 2));
  layout->addWidget(date_);
  layout->addWidget(description_);
  AddBelow(*this, preview);
  connect(this, &QFileDialog::currentChanged, this, &CConfigFileDialog::ShowPreview);
  // A name typed into the name box, or chosen by the program, changes the selected file without
  // moving the list's current item, which is all currentChanged reports.
  if (auto* name = findChild<QLineEdit*>("fileNameEdit")) {
    connect(name, &QLineEdit::textChanged, this, [this](const QString& text) {
      // A relative name is taken from the directory the dialog shows, and an absolute path is used
      // as it is. Clearing the name keeps the last preview.
      if (!text.isEmpty()) ShowPreview(directory().absoluteFilePath(text));
    });
  }
}

void CConfigFileDialog::ShowPreview(const QString& path) {
  const config::ConfigurationPreview preview = config::PreviewConfigurationFile(path.toStdString());
  date_->setText(QString::fromStdString(preview.date));
  description_->setPlainText(QString::fromStdString(preview.description));
  problem_ = preview.problem;
  // Starting from the default palette clears the warning colours a previous file may have left.
  QPalette colours = QPalette();
  if (problem_) {
    colours.setColor(QPalette::Base, QColor(255, 0, 0));
    colours.setColor(QPalette::Text, QColor(255, 255, 0));
  }
  description_->setPalette(colours);
}

CSaveConfigurationDialog::CSaveConfigurationDialog(QWidget* parent) : QFileDialog(parent) {
  Prepare(*this, kIdSaveConfigurationTitle);
  setAcceptMode(QFileDialog::AcceptSave);
  auto* choices = new QWidget(this);
  auto* layout = new QVBoxLayout(choices);
  const char* texts[] = {"&Save Everything", "Save Everrything &EXCEPT calibration",
                         "Save &ONLY calibration"};
  for (int i = 0; i < 3; ++i) {
    scope_[i] = new QRadioButton(texts[i], choices);
    layout->addWidget(scope_[i]);
  }
  scope_[0]->setChecked(true);
  choices->hide();
  AddBelow(*this, choices);
}

QString AskOpenConfiguration(QWidget* parent) {
  if (OpenHandler()) return OpenHandler()(parent, QString());
  CConfigFileDialog dialog(parent);
  // Accepting without a selected file counts as cancelling.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

QString AskSaveConfiguration(QWidget* parent, const QString& start) {
  if (SaveHandler()) return SaveHandler()(parent, start);
  CSaveConfigurationDialog dialog(parent);
  if (!start.isEmpty()) dialog.selectFile(start);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

void SetOpenConfigurationHandler(ConfigFileHandler handler) {
  OpenHandler() = std::move(handler);
}

void SetSaveConfigurationHandler(ConfigFileHandler handler) {
  SaveHandler() = std::move(handler);
}

}  // namespace ostrimo::ui
