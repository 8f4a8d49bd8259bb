// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file dialogs of the configuration page: the open dialog with a preview of the selected
// configuration file (its description and date, or why it is none), and the save dialog with the
// save scope choices. Both are reached through one function each, which a program without a user
// (the GUI tests) can replace. GUI thread.

#include <QFileDialog>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QRadioButton;

namespace ostrimo::ui {

class CConfigFileDialog : public QFileDialog {
  Q_OBJECT
 public:
  explicit CConfigFileDialog(QWidget* parent = nullptr);

  // Shows what path holds; called whenever the selected file changes. Reads quietly and never
  // waits on a FIFO or a device.
  void ShowPreview(const QString& path);
  QLabel* DateText() const { return date_; }
  QPlainTextEdit* DescriptionBox() const { return description_; }
  // Whether the description box shows a problem in the warning colours.
  bool ShowsProblem() const { return problem_; }

 private:
  QLabel* date_;
  QPlainTextEdit* description_;
  bool problem_ = false;
};

class CSaveConfigurationDialog : public QFileDialog {
  Q_OBJECT
 public:
  explicit CSaveConfigurationDialog(QWidget* parent = nullptr);

 private:
  // What to save: everything, everything except the calibration, only the calibration. Made with
  // the first checked and kept hidden: a save writes everything.
  QRadioButton* scope_[3];
};

// The chosen file, or an empty string when the user cancelled. start: the file to start from.
QString AskOpenConfiguration(QWidget* parent);
QString AskSaveConfiguration(QWidget* parent, const QString& start);

// Replacements for the real dialogs; an empty function restores them.
using ConfigFileHandler = std::function<QString(QWidget* parent, const QString& start)>;
void SetOpenConfigurationHandler(ConfigFileHandler handler);
void SetSaveConfigurationHandler(ConfigFileHandler handler);

}  // namespace ostrimo::ui
