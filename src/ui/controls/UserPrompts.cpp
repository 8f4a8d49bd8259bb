// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/UserPrompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

namespace ostrimo::ui {

namespace {

// Puts questions to the user through Qt dialogs, unless a replacement handler has been installed.
// Each prompt looks at its own handler slot first and, when that is filled, returns the handler's
// answer without opening a dialog. The slots are function-local statics handed out by reference,
// so the setters assign through the same accessors that the prompts read. They start out empty,
// and a handler stays in force until its setter is called again.
MessageBoxHandler& BoxHandler() {
  static MessageBoxHandler handler;
  return handler;
}
SaveFileHandler& FileHandler() {
  static SaveFileHandler handler;
  return handler;
}
FolderHandler& FolderAnswer() {
  static FolderHandler handler;
  return handler;
}
std::function<void()>& BeepHandler() {
  static std::function<void()> handler;
  return handler;
}

QMessageBox::Icon ToQt(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::Information:
      return QMessageBox::Information;
    case BoxIcon::Question:
      return QMessageBox::Question;
    case BoxIcon::Warning:
      return QMessageBox::Warning;
    case BoxIcon::Error:
      return QMessageBox::Critical;
  }
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ToQt(BoxButtons buttons) {
  switch (buttons) {
    case BoxButtons::Ok:
      return QMessageBox::Ok;
    case BoxButtons::OkCancel:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case BoxButtons::YesNo:
      return QMessageBox::Yes | QMessageBox::No;
    case BoxButtons::YesNoCancel:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  }
  return QMessageBox::Ok;
}

}  // namespace

int MessageBox(QWidget* parent, const std::string& text, BoxButtons buttons, BoxIcon icon,
               const QString& title) {
  // A handler is not given the title.
  if (BoxHandler()) return BoxHandler()(parent, text, buttons, icon);
  QMessageBox box(ToQt(icon), title.isEmpty() ? QApplication::applicationDisplayName() : title,
                  QString::fromStdString(text), ToQt(buttons), parent);
  // Messages carry file names, file contents and controller texts: shown as written.
  box.setTextFormat(Qt::PlainText);
  switch (box.exec()) {
    case QMessageBox::Yes:
      return kAnswerYes;
    case QMessageBox::No:
      return kAnswerNo;
    case QMessageBox::Cancel:
      return kAnswerCancel;
    // Ok is the one button of ToQt without a case of its own.
    default:
      return kAnswerOk;
  }
}

QString AskSaveFileName(QWidget* parent, const SaveFileQuestion& question) {
  if (FileHandler()) return FileHandler()(parent, question);
  QFileDialog dialog(parent, question.title, question.start, question.filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // The dialog appends this when the typed name has no suffix.
  dialog.setDefaultSuffix(question.defaultSuffix);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

QString AskFolder(QWidget* parent, const QString& start) {
  if (FolderAnswer()) return FolderAnswer()(parent, start);
  return QFileDialog::getExistingDirectory(parent, {}, start, QFileDialog::ShowDirsOnly);
}

void Beep() {
  if (BeepHandler()) return BeepHandler()();
  QApplication::beep();
}

void SetMessageBoxHandler(MessageBoxHandler handler) {
  BoxHandler() = std::move(handler);
}
void SetSaveFileHandler(SaveFileHandler handler) {
  FileHandler() = std::move(handler);
}
void SetFolderHandler(FolderHandler handler) {
  FolderAnswer() = std::move(handler);
}
void SetBeepHandler(std::function<void()> handler) {
  BeepHandler() = std::move(handler);
}

// Keeps the first part of each pair: the header's example splits into four parts, and parts 0 and
// 2 are joined into "Log files (*.log);;All files (*.*)". A last description without a pattern is
// dropped, and an empty filter gives an empty string.
QString QtFilter(const std::string& pipeFilter) {
  // Skipping empty parts drops those made by the closing bars, which would otherwise count as
  // another pair.
  const QStringList parts = QString::fromStdString(pipeFilter).split('|', Qt::SkipEmptyParts);
  QStringList filters;
  // Pairs of (description, pattern); the description already names the pattern.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) filters << parts[i];
  return filters.join(";;");
}

}  // namespace ostrimo::ui
