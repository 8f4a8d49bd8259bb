// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pages/CConfigurationPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "config/ConfigurationReader.h"
#include "config/ConfigurationWriter.h"
#include "config/SensorConfiguration.h"
#include "instrument/InstrumentStrings.h"
#include "platform/Format.h"
#include "platform/MessageCatalogue.h"
#include "platform/StringTable.h"
#include "platform/WholeNumber.h"
#include "trace/TraceLog.h"
#include "ui/controls/ControlId.h"
#include "ui/controls/SensorFrame.h"
#include "ui/controls/UserPrompts.h"
#include "ui/controls/ValidityLabel.h"
#include "ui/pages/ConfigFileDialogs.h"
#include "ui/pages/PageState.h"
#include "ui/pages/PageStrings.h"

namespace ostrimo::ui {

using namespace platform;

namespace {

QString Text(int id) {
  return QString::fromUtf8(StringOrEmpty(id));
}

QString LeftTrimmed(const QString& s) {
  qsizetype i = 0;
  while (i < s.size() && s[i].isSpace()) ++i;
  return s.mid(i);
}

// A read-only box's number: the text as a decimal number, truncated; empty (or no number) is 0.
int NumberOf(const QLineEdit& box) {
  const auto v = ParseDouble(box.text().toStdString());
  return v ? TruncateTo<int>(*v).value_or(0) : 0;
}

QString NumberText(int v) {
  return v == 0 ? QString() : QString::number(v);
}

// The sensor window hears that there is no configuration once the load that found none has
// ended.
void NoConfigurationLater(QObject* page) {
  QMetaObject::invokeMethod(
      page,
      [page] {
        if (SensorHub* hub = SensorHubOf(page)) hub->NewConfiguration(false);
      },
      Qt::QueuedConnection);
}
}  // namespace

CConfigurationPage::CConfigurationPage(QWidget* parent) : CSetupPage(parent) {}

bool CConfigurationPage::OnInitDialog() {
  MakeControls();
  BindFields();
  return true;
}

void CConfigurationPage::MakeControls() {
  QFont bold = font();
  bold.setBold(true);
  setFont(bold);
  auto edit = [this](int id, bool readOnly) {
    auto* e = new QLineEdit(this);
    SetId(e, id);
    e->setReadOnly(readOnly);
    return e;
  };
  model_ = edit(kModel, true);
  serial_ = edit(kSerial, true);
  fileName_ = edit(kFileName, true);
  caption_ = edit(kCaption, false);
  internalDate_ = edit(kInternalDate, true);
  description_ = new QPlainTextEdit(this);
  SetId(description_, kDescription);
  description_->setTabChangesFocus(true);
  description_->setFixedHeight(description_->fontMetrics().lineSpacing() * 3 +
                               2 * description_->frameWidth() + 8);
  warning_ = new QPlainTextEdit(this);
  SetId(warning_, kWarning);
  warning_->setReadOnly(true);
  warning_->setFixedHeight(warning_->fontMetrics().lineSpacing() * 4 + 2 * warning_->frameWidth() +
                           8);
  QPalette alarm = warning_->palette();
  alarm.setColor(QPalette::Base, QColor(255, 0, 0));
  alarm.setColor(QPalette::Text, QColor(255, 255, 0));
  warning_->setPalette(alarm);
  warning_->hide();
  validity_ = new ValidityLabel(this);
  SetId(validity_, kValidityLineId);

  auto* grid = new QGridLayout(this);
  auto label = [this, grid](const char* text, QWidget* buddy, int row, int column) {
    auto* l = new QLabel(text, this);
    l->setBuddy(buddy);
    grid->addWidget(l, row, column);
  };
  label("Model", model_, 0, 0);
  grid->addWidget(model_, 0, 1);
  label("S/N", serial_, 0, 2);
  grid->addWidget(serial_, 0, 3);
  label("File Name", fileName_, 1, 0);
  grid->addWidget(fileName_, 1, 1, 1, 3);
  label("&Description", description_, 2, 0);
  grid->addWidget(description_, 2, 1, 1, 3);
  label("&Caption", caption_, 3, 0);
  grid->addWidget(caption_, 3, 1, 1, 3);
  label("Internal date: ", internalDate_, 4, 0);
  grid->addWidget(internalDate_, 4, 1, 1, 3);

  auto* group = new QGroupBox("&Configuration File", this);
  auto* buttons = new QHBoxLayout(group);
  auto button = [this, buttons](int id, const char* text) {
    auto* b = new QPushButton(text, this);
    SetId(b, id);
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  open_ = button(kOpen, "&Open...");
  save_ = button(kSave, "&Save...");
  saveAs_ = button(kSaveAs, "Save &As...");
  grid->addWidget(group, 5, 0, 1, 4);
  grid->addWidget(warning_, 6, 0, 1, 4);
  grid->addWidget(validity_, 7, 0, 1, 4);
  grid->setRowStretch(8, 1);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);

  connect(open_, &QPushButton::clicked, this, [this] { Open(); });
  connect(save_, &QPushButton::clicked, this, [this] { Save(); });
  connect(saveAs_, &QPushButton::clicked, this, [this] { SaveAs(); });
  connect(description_, &QPlainTextEdit::textChanged, this, [this] { UpdatePage(); });
  connect(caption_, &QLineEdit::textChanged, this, [this] { CaptionEdited(); });
}

QString CConfigurationPage::WarningText() const {
  return warning_ ? warning_->toPlainText() : QString();
}

QString CConfigurationPage::FileName() const {
  return fileName_ ? fileName_->text() : QString();
}

// ---- the page framework ----

std::uint32_t CConfigurationPage::GetPageState() {
  return fields_.State();
}

int CConfigurationPage::ComputeValidity() {
  return fileLoaded_ && fileOk_ ? 0 : kIdConfigurationLoadFailed;
}

int CConfigurationPage::IsModified() {
  return differs_ ? 1 : CSetupPage::IsModified();
}

void CConfigurationPage::ShowValidity(int messageId) {
  if (validity_) validity_->SetMessage(messageId ? Text(messageId) : QString());
}

void CConfigurationPage::UpdatePage() {
  if (UpdateStandard() && differs_ && LastMark() == kMarkClean) {
    // Changes applied on any page since the last load or save: the configuration differs from
    // its file even though this page's own fields do not.
    SendMessage(Container(), UWM_CHANGE_MODIFIED_MARK_FLAG, kMarkModified, HandleOf(this));
  }
  if (warning_) warning_->setVisible(!fileOk_);
}

void CConfigurationPage::TakeBaseline() {
  // The framework takes a new baseline after a scatter this page accepts; an empty
  // configuration accepted without change of the controls does exactly that.
  rebaselining_ = true;
  config::SensorConfiguration none;
  SendMessage(this, UWM_SCATTER_CONFIG, reinterpret_cast<WParam>(&none));
  rebaselining_ = false;
}

void CConfigurationPage::Gather(config::SensorConfiguration& out) {
  if (!description_) return;
  out.configurationParameters.Present = 1;
  fields_.Gather(out);
}

// In the order the page state takes them; the file name and the date are shown, not part of it.
void CConfigurationPage::BindFields() {
  using P = config::ConfigurationParameters;
  constexpr auto block = &config::SensorConfiguration::configurationParameters;
  fields_.Add(BoundField<P, std::string>(
      block, &P::Filename, [this] { return fileName_->text().toStdString(); },
      [this](const std::string& v) { fileName_->setText(QString::fromStdString(v)); }));
  fields_.Add(BoundField<P, std::string>(
      block, &P::Description, [this] { return description_->toPlainText().toStdString(); },
      [this](const std::string& v) { description_->setPlainText(QString::fromStdString(v)); },
      [this](PageState& s) { s.AbsorbText(description_->toPlainText()); }));
  // A gather stamps the moment unless the configuration has one; a scatter shows the file's.
  PageField stamp;
  stamp.gather = [this](config::SensorConfiguration& c) {
    auto& p = c.configurationParameters;
    if (p.TimeStamp.year == 0) p.TimeStamp = config::SystemTime::LocalNow();
    internalDate_->setText(QString::fromStdString(config::DateTimeText(p.TimeStamp)));
  };
  stamp.scatter = [this](const config::SensorConfiguration& c) {
    internalDate_->setText(QString::fromStdString(c.configurationParameters.DateTime));
  };
  fields_.Add(std::move(stamp));
  fields_.Add(LineField(caption_, block, &P::Caption));
  for (QLineEdit* box : {serial_, model_}) {
    fields_.Add(BoundField<P, int>(
        block, box == serial_ ? &P::Serial : &P::Model, [box] { return NumberOf(*box); },
        [box](const int& v) { box->setText(NumberText(v)); },
        [box](PageState& s) { s.AbsorbText(box->text()); }));
  }
}

bool CConfigurationPage::Scatter(const config::SensorConfiguration& in) {
  if (rebaselining_) return true;
  const auto& p = in.configurationParameters;
  if (!p.Present || !description_) return false;
  // A configuration read from a file brings the file as it was when read; another file name
  // without that knowledge gets no check.
  if (in.loadedFile.known) {
    identity_ = in.loadedFile;
  } else if (fileName_->text().toStdString() != p.Filename) {
    identity_ = {};
  }
  fields_.Scatter(in);
  return true;
}

bool CConfigurationPage::OnMessage(MessageEvent& m) {
  const auto type = m.type();
  if (type == UWM_MODELINFO) {
    const auto w = static_cast<std::uint64_t>(m.wParam);
    ModelInfo(static_cast<unsigned>((w >> 16) & 0xFFFFu), static_cast<unsigned>(w & 0xFFFFu));
    return true;
  }
  if (type == UWM_CHANGE_APPLIED) {
    differs_ = differs_ || m.wParam != 0;
    SendMessage(Container(), UWM_CHANGE_MODIFIED_MARK_FLAG, differs_ ? kMarkModified : kMarkClean,
                HandleOf(this));
    return true;
  }
  if (type == UWM_CAPTION_REQUEST) return CaptionRequest(), true;
  if (type == UWM_LOADFILE) return LoadAtStartUp(reinterpret_cast<int*>(m.wParam)), true;
  if (type == UWM_REQUEST_SAVE) {
    const int saved = Save();
    if (auto* result = reinterpret_cast<int*>(m.wParam)) *result = saved;
    return true;
  }
  return false;
}

// ---- the window's title ----

QString CConfigurationPage::FrameTitle() const {
  auto* frame = qobject_cast<QWidget*>(Frame());
  return frame ? frame->windowTitle() : QString();
}

void CConfigurationPage::SetCaption(const std::string& caption) {
  if (SensorHub* hub = SensorHubOf(this)) hub->SetCaption(caption);
}

void CConfigurationPage::CaptionRequest() {
  initialTitle_ = FrameTitle();
  captionRequested_ = true;
  SetCaption(initialTitle_.toStdString());
}

void CConfigurationPage::CaptionEdited() {
  if (captionRequested_) {
    const QString caption = LeftTrimmed(caption_->text());
    SetCaption((caption.isEmpty() ? initialTitle_ : caption).toStdString());
  } else {
    SetCaption(StringOrEmpty(kIdNoFileCaption));
  }
  UpdatePage();
}

void CConfigurationPage::ModelInfo(unsigned serial, unsigned model) {
  // What the controller says it is was not typed by the user: a page that had no changes of
  // the user's has none afterwards, so closing the window asks no question for it.
  const bool userChanges = Initialised() && GetPageState() != Baseline();
  const auto update = [&](QLineEdit* box, unsigned value) {
    if (static_cast<int>(value) == NumberOf(*box)) return;
    box->setText(NumberText(static_cast<int>(value)));
    if (!userChanges && Initialised()) TakeBaseline();
    UpdatePage();
    if (SensorHub* hub = SensorHubOf(this)) hub->RestartScan();
  };
  update(serial_, serial);
  update(model_, model);
  CommitToModel([serial, model](config::SensorConfiguration& c) {
    c.configurationParameters.Serial = static_cast<int>(serial);
    c.configurationParameters.Model = static_cast<int>(model);
  });
}

// ---- loading ----

void CConfigurationPage::ShowWarning(const QString& text) {
  warning_->setPlainText(text);
  warning_->setVisible(true);
}

CConfigurationPage* CConfigurationPage::HolderOf(const QWidget* scope, const std::string& path,
                                                 const CConfigurationPage* except) {
  const FileIdentity wanted = FileIdentity::Of(path);
  if (!wanted.known || !scope) return nullptr;
  for (auto* page : scope->window()->findChildren<CConfigurationPage*>()) {
    if (page == except || !page->fileName_ || !page->fileOk_) continue;
    const QString name = LeftTrimmed(page->fileName_->text());
    if (name.isEmpty()) continue;
    const FileIdentity held = FileIdentity::Of(name.toStdString());
    if (held.known && held.device == wanted.device && held.inode == wanted.inode) return page;
  }
  return nullptr;
}

void CConfigurationPage::LoadAtStartUp(int* result) {
  QString name = LeftTrimmed(fileName_->text());
  // Two windows saving one file would each overwrite the other's changes: a window whose last
  // file is open in another window starts from the default values instead.
  if (const CConfigurationPage* holder =
          name.isEmpty() ? nullptr : HolderOf(this, name.toStdString(), this)) {
    const std::string why =
        Format("\"%s\" is open in the window \"%s\"; this window starts with the default values",
               name.toStdString().c_str(), holder->FrameTitle().toStdString().c_str());
    trace::Log<trace::TraceComment>(this, why);
    fileName_->clear();
    identity_ = {};
    name.clear();
  }
  if (name.isEmpty()) {
    fileOk_ = false;
    ShowWarning(Text(kIdNoConfigurationName));
    NoConfigurationLater(this);
    UpdatePage();
    return;
  }
  if (LoadAndShow(name.toStdString()) && result) *result = 1;
}

int CConfigurationPage::LoadAndShow(const std::string& name) {
  std::string loadedName = name;
  config::LoadProblem problem;
  const int loaded = LoadFile(loadedName, problem);
  fileLoaded_ = fileOk_ = loaded != 0;
  if (loaded) {
    warning_->hide();
    if (SensorHub* hub = SensorHubOf(this)) hub->NewConfiguration(true);
  } else {
    // The reason the user can act on: the system's text, or the parser's line and text.
    ShowWarning(QString::fromStdString(name) + "\n" + QString::fromStdString(problem.text));
    NoConfigurationLater(this);
  }
  fileName_->setText(QString::fromStdString(loadedName));
  UpdatePage();
  return loaded;
}

int CConfigurationPage::LoadFile(std::string& name, config::LoadProblem& problem) {
  config::SensorConfiguration loaded;
  loaded.owner = this;
  if (!config::LoadConfigurationFile(loaded, name, true, nullptr, &problem)) {
    if (!problem.opened) {
      name.clear();
      SetCaption(StringOrEmpty(kIdFileNotOpenedCaption));
    }
    return 0;  // every page keeps what it shows
  }
  loaded.configurationParameters.Filename = name;
  identity_ = loaded.loadedFile;
  filePort_ = loaded.communicationParameters.Port;
  if (loadHook_) loadHook_(loaded);
  sessionPort_ = loaded.communicationParameters.Port;
  SendMessage(Frame(), UWM_SCATTER_CONFIG, reinterpret_cast<WParam>(&loaded));
  TakeBaseline();
  differs_ = false;
  SendMessage(Container(), UWM_CHANGE_MODIFIED_MARK_FLAG, LastMark() < 0 ? kMarkClean : LastMark(),
              HandleOf(this));
  return 1;
}

void CConfigurationPage::Open() {
  if (Initialised() && IsModified()) {
    const std::string question = FormatRuntime(StringOrEmpty(instrument::kIdSaveModifiedQuestion),
                                               FrameTitle().toStdString().c_str());
    const int answer = MessageBox(this, question, BoxButtons::YesNoCancel, BoxIcon::Question);
    if (answer != kAnswerYes && answer != kAnswerNo) return;
    // Loading over changes that could not be saved would lose them.
    if (answer == kAnswerYes && !Save()) return;
  }
  const QString path = AskOpenConfiguration(this);
  if (path.isEmpty()) return;
  LoadAndShow(path.toStdString());
}

// ---- saving ----

int CConfigurationPage::Save() {
  // A file that did not load is never overwritten without the save dialog and its question.
  if (LeftTrimmed(fileName_->text()).isEmpty() || !fileLoaded_) return SaveAs();
  return SaveToFileName();
}

int CConfigurationPage::SaveAs() {
  const QString path = AskSaveConfiguration(this, fileName_->text());
  if (path.isEmpty()) return 0;
  fileName_->setText(path);
  identity_ = {};  // a file chosen in the dialog, whose question covered replacing it
  return SaveToFileName();
}

bool CConfigurationPage::AcceptInvalidPages() {
  QObject* container = Container();
  if (!container) return true;
  for (CSetupPage* page : container->findChildren<CSetupPage*>()) {
    if (page == this) continue;
    const int problem = page->ComputeValidity();
    if (problem == 0) continue;
    const std::string question =
        FormatRuntime(StringOrEmpty(kIdSaveInvalidPagesQuestion), StringOrEmpty(problem));
    return MessageBox(this, question, BoxButtons::YesNo, BoxIcon::Warning) == kAnswerYes;
  }
  return true;
}

int CConfigurationPage::SaveToFileName() {
  // In a shared folder someone may have put a link to another of the user's files, or a file of
  // their own, where the loaded file was: the save goes there only when the user says so, and
  // then replaces what is there instead of writing through it.
  const std::string target = fileName_->text().toStdString();
  const bool replaced = identity_.ReplacedAt(target);
  if (replaced) {
    const std::string why = platform::Format(
        "\"%s\" was replaced by another file or a link since it was opened", target.c_str());
    trace::Log<trace::TraceError>(this, why);
    const std::string question =
        why +
        ", perhaps by another user of its folder.\n\nSave the configuration there anyway? "
        "What is there now is replaced; no file it leads to is changed.";
    if (MessageBox(this, question, BoxButtons::YesNo, BoxIcon::Warning) != kAnswerYes) return 0;
  }
  if (!AcceptInvalidPages()) return 0;
  config::SensorConfiguration c;
  if (saveBase_) saveBase_(c);
  c.owner = this;
  if (Frame()) {
    SendMessage(Frame(), UWM_GATHER_CONFIG, reinterpret_cast<WParam>(&c));
  } else {
    Gather(c);
  }
  c.ApplySaveScope(config::SaveScope::Everything);
  // The port this session put in for the file's (the simulated controller) is no choice of the
  // file's: the file keeps its own.
  std::string& port = c.communicationParameters.Port;
  if (sessionPort_ != filePort_ && port == sessionPort_) port = filePort_;
  if (!config::SaveConfiguration(c, !replaced)) {
    MessageBox(this, StringOrEmpty(kIdConfigurationSaveFailed), BoxButtons::Ok, BoxIcon::Error);
    return 0;
  }
  identity_ = platform::FileIdentity::Of(target);
  // Only this page's marks: the other pages keep their unapplied changes and their marks.
  differs_ = false;
  fileLoaded_ = fileOk_ = true;
  warning_->hide();
  TakeBaseline();
  UpdatePage();
  return 1;
}

}  // namespace ostrimo::ui
