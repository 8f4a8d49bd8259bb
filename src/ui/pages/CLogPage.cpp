// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pages/CLogPage.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "config/RegistrySettings.h"
#include "platform/MessageCatalogue.h"
#include "platform/StringTable.h"
#include "ui/controls/ControlId.h"
#include "ui/controls/UserPrompts.h"
#include "ui/pages/LogList.h"
#include "ui/pages/LogPageIds.h"
#include "ui/pages/LogRouting.h"
#include "ui/pages/PageStrings.h"

namespace ostrimo::ui {

using namespace platform;

// The controls are not created until OnInitDialog, so list_ is null before that. Add and
// UpdatePage check for this; Clear, SaveTo and ReadLimit need the list to exist.
CLogPage::CLogPage(QWidget* parent) : CSetupPage(parent) {}

bool CLogPage::OnInitDialog() {
  auto button = [this](int id, const char* text) {
    auto* b = new QPushButton(text, this);
    SetId(b, id);
    b->setAutoDefault(false);
    return b;
  };
  clear_ = button(kIdLogClear, "&Clear");
  save_ = button(kIdLogSave, "&Save");
  options_ = button(kIdLogOptions, "&Options...");
  first_ = button(kIdLogFirst, "<<");
  previous_ = button(kIdLogPreviousError, "<");
  next_ = button(kIdLogNextError, ">");
  last_ = button(kIdLogLast, ">>");
  list_ = new LogList(this);
  SetId(list_, kIdLogList);

  auto* row = new QHBoxLayout;
  // The style makes a text button at least 80 px wide; in a narrow setup container the row
  // may take them down to their text, so that all seven buttons stay on the page.
  for (QPushButton* b : {clear_, save_, options_}) {
    // The ampersand marks the shortcut key and is not drawn, so "&Options..." is measured as
    // "Options...". text() returns a copy, so the label itself keeps its mark.
    b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text().remove('&')) + 16);
    row->addWidget(b);
  }
  row->addStretch(1);
  for (QPushButton* b : {first_, previous_, next_, last_}) {
    b->setMaximumWidth(b->fontMetrics().horizontalAdvance("<<<<") + 16);
    row->addWidget(b);
  }
  // The list fills the page below the button row.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(row);
  layout->addWidget(list_, 1);

  connect(clear_, &QPushButton::clicked, this, [this] { Clear(); });
  connect(save_, &QPushButton::clicked, this, [this] { OnSave(); });
  connect(options_, &QPushButton::clicked, this, [this] { OnOptions(); });
  // Ties a button to one of LogList's moves. The refresh after the move covers moves that change
  // neither the selection nor the scroll position.
  auto navigate = [this](QPushButton* b, void (LogList::*go)()) {
    connect(b, &QPushButton::clicked, this, [this, go] {
      (list_->*go)();
      UpdatePage();
    });
  };
  navigate(first_, &LogList::GoFirst);
  navigate(previous_, &LogList::GoPreviousError);
  navigate(next_, &LogList::GoNextError);
  navigate(last_, &LogList::GoLast);
  // This listens to the selection model the list has now; giving the list another model later
  // would need a new connection. Selection and scrolling both matter because the buttons' states
  // depend on them.
  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { UpdatePage(); });
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { UpdatePage(); });
  ReadLimit();
  UpdatePage();
  return true;
}

void CLogPage::ReadLimit() {
  config::RegistryIntValue limit(config::kIdLogMessageLimit);
  list_->SetLimit(limit.Read(config::kDefaultLogMessageLimit));
}

void CLogPage::Add(std::unique_ptr<trace::TraceEvent> event) {
  if (!list_) return;  // no list: the event is freed here
  // Ownership passes to the list, so the event must not be used after this line.
  list_->Add(std::move(event));
  UpdatePage();
}

void CLogPage::UpdatePage() {
  if (!list_) return;
  const bool any = list_->Count() > 0;
  clear_->setEnabled(any);
  save_->setEnabled(any);
  // Clear and Save are already set at this point; the states of the jump buttons are worked out
  // only while those are not hidden.
  if (next_->isHidden()) return;
  // Disabled when entry 0 is already at the top of the view.
  first_->setEnabled(any && list_->TopIndex() != 0);
  last_->setEnabled(any);
  next_->setEnabled(list_->HasNextError());
  previous_->setEnabled(list_->HasPreviousError());
}

void CLogPage::Clear() {
  list_->Clear();
  UpdatePage();
}

// Collects all lines in memory first, then opens, locks, empties and writes the file. The list
// itself is not changed.
bool CLogPage::SaveTo(const QString& path) const {
  std::string text;
  for (int i = 0; i < list_->Count(); ++i) {
    text += list_->EventAt(i).Line();
    text += "\r\n";
  }
  // Written exclusively: the file is emptied only once no one else holds it for writing.
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  // The order matters: the lock comes before the truncation, so a file locked by someone else
  // keeps its contents. LOCK_NB makes the attempt fail at once where it would otherwise freeze the
  // GUI thread.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return false;
  }
  QFile file;
  // AutoCloseHandle hands the descriptor to the QFile, whose close() then also releases the lock.
  // If open fails, the descriptor still belongs to this function and is closed by hand.
  if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return false;
  }
  const bool written =
      file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
  // QFile buffers its writes, so a full disk may show up only when close() flushes. The error is
  // therefore read after closing, in addition to the byte count.
  file.close();
  return written && file.error() == QFileDevice::NoError;
}

void CLogPage::OnSave() {
  SaveFileQuestion question;
  question.title = QString::fromUtf8(StringOrEmpty(kIdSaveLogTitle));
  question.filter = QtFilter(StringOrEmpty(kIdLogFileFilter));
  question.defaultSuffix = "log";
  const QString path = AskSaveFileName(this, question);
  // No path chosen: nothing is written and no message appears.
  if (path.isEmpty()) return;
  if (!SaveTo(path)) {
    MessageBox(this, StringOrEmpty(kIdLogOpenFailed), BoxButtons::Ok, BoxIcon::Error);
  }
  UpdatePage();
}

void CLogPage::OnOptions() {
  // The main frame opens the dialog; a page outside one has no options to show.
  SendMessage(window(), UWM_DEBUG_OPTIONS, reinterpret_cast<WParam>(static_cast<QWidget*>(this)));
  // Read again after the message has been sent, so that a limit stored by then takes effect on the
  // open list.
  ReadLimit();
}

bool CLogPage::OnMessage(MessageEvent& m) {
  if (m.type() == UWM_LOG) {
    // Takes the event out of the message and passes its ownership on to Add. The message counts as
    // handled even if it yields no event.
    if (auto event = TakeLogEvent(m)) Add(std::move(event));
    return true;
  }
  return false;
}

void CLogPage::mousePressEvent(QMouseEvent* e) {
  CSetupPage::mousePressEvent(e);
  UpdatePage();
}

}  // namespace ostrimo::ui
