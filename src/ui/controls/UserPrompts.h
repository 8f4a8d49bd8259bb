// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Message boxes, the save-file question and the beep, reached through one place so that a
// program without a user (the GUI tests) can answer them. GUI thread.

#include <QString>
#include <functional>
#include <string>

class QWidget;

namespace ostrimo::ui {

enum class BoxButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class BoxIcon { Information, Question, Warning, Error };
// Answers, numbered as the system's message boxes number them.
inline constexpr int kAnswerOk = 1;
inline constexpr int kAnswerCancel = 2;
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;

int MessageBox(QWidget* parent, const std::string& text, BoxButtons buttons, BoxIcon icon,
               const QString& title = {});

struct SaveFileQuestion {
  QString title;
  QString filter;         // Qt filter text, "Log files (*.log);;All files (*.*)"
  QString defaultSuffix;  // without the dot
  QString start;          // the file (or folder) the dialog starts at; empty: the current folder
};
// The chosen path, or an empty string when the user cancelled. Asks before overwriting.
QString AskSaveFileName(QWidget* parent, const SaveFileQuestion& question);

// The chosen folder, or an empty string when the user cancelled. The browser starts in start
// and offers directories of the file system only.
QString AskFolder(QWidget* parent, const QString& start);

// The system's default beep.
void Beep();

// Replacements for the real dialogs; an empty function restores them.
using MessageBoxHandler = std::function<int(QWidget*, const std::string&, BoxButtons, BoxIcon)>;
using SaveFileHandler = std::function<QString(QWidget*, const SaveFileQuestion&)>;
using FolderHandler = std::function<QString(QWidget*, const QString& start)>;
void SetMessageBoxHandler(MessageBoxHandler handler);
void SetSaveFileHandler(SaveFileHandler handler);
void SetFolderHandler(FolderHandler handler);
void SetBeepHandler(std::function<void()> handler);

// Turns a filter of the form "Log files (*.log)|*.log|All files (*.*)|*.*||" into Qt's form.
QString QtFilter(const std::string& pipeFilter);

}  // namespace ostrimo::ui
