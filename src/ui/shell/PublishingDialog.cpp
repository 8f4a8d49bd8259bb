// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/PublishingDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>
#include <algorithm>

#include "config/RegistrySettings.h"
#include "ui/controls/ControlId.h"

namespace ostrimo::ui {

using publish::PublishSettings;

namespace {

// Room for a path or URL of the usual length, so that what is typed is seen whole.
constexpr int kFieldCharacters = 44;

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// Blanks round a pasted URL or path are dropped, so a field holding only blanks counts as empty in
// Check and is stored as empty.
std::string S(const QLineEdit* field) {
  return field->text().trimmed().toStdString();
}

// The publisher's texts run on after a colon in the log; in the dialog they stand alone.
QString Sentence(const std::string& text) {
  QString s = Q(text);
  if (!s.isEmpty()) s[0] = s[0].toUpper();
  if (!s.endsWith('.')) s += '.';
  return s;
}

}  // namespace

// Builds every widget first and fills them last. fields_ must exist before line and FileField run,
// as both make their widgets under it and the On box enables or disables them through it as a
// whole.
PublishingDialog::PublishingDialog(QWidget* parent) : QDialog(parent) {
  SetId(this, kIdPublishingDialog);
  setWindowTitle("MQTT Publishing");
  on_ = new QCheckBox("&Publish to a broker", this);
  SetId(on_, kIdPublishOn);
  fields_ = new QWidget(this);
  auto line = [this](int id, const QString& hint) {
    auto* field = new QLineEdit(fields_);
    SetId(field, id);
    field->setPlaceholderText(hint);
    field->setMinimumWidth(field->fontMetrics().averageCharWidth() * kFieldCharacters);
    return field;
  };
  broker_ = line(kIdPublishBroker, "mqtt://host:1883 or mqtts://host:8883");
  user_ = line(kIdPublishUser, "none: the broker takes anonymous clients");
  passwordFile_ = FileField(kIdPublishPasswordFile, "Password File", "All files (*)");
  site_ = line(kIdPublishSite, "default");
  instrument_ = line(kIdPublishInstrument, "the controller's serial number, as sn1234");
  caFile_ = FileField(kIdPublishCaFile, "Certificate Authority",
                      "Certificates (*.pem *.crt *.cer);;All files (*)");
  certificate_ = FileField(kIdPublishCertificate, "Client Certificate",
                           "Certificates (*.pem *.crt *.cer);;All files (*)");
  key_ = FileField(kIdPublishKey, "Client Key", "Keys (*.pem *.key);;All files (*)");
  caFile_->setPlaceholderText("none: the system's authorities");
  insecure_ = new QCheckBox("&Do not verify the broker's certificate (insecure)", fields_);
  SetId(insecure_, kIdPublishInsecure);

  // A file field sits in a row with its Browse button; the label's buddy is the field itself.
  auto row = [this](QFormLayout* form, const QString& text, QLineEdit* field) {
    auto* label = new QLabel(text, fields_);
    label->setBuddy(field);
    // A plain field's parent is still fields_, while a file field's parent is the holder it shares
    // with its Browse button. This has to be read before addRow, which moves the widget under the
    // group box and so changes the parent.
    QWidget* holder = field->parentWidget();
    form->addRow(label, holder == fields_ ? static_cast<QWidget*>(field) : holder);
  };
  auto* broker = new QGroupBox("Broker", fields_);
  auto* brokerForm = new QFormLayout(broker);
  row(brokerForm, "&Broker URL:", broker_);
  row(brokerForm, "&User name:", user_);
  row(brokerForm, "Pass&word file:", passwordFile_);
  auto* names = new QGroupBox("Topic names", fields_);
  auto* namesForm = new QFormLayout(names);
  row(namesForm, "&Site:", site_);
  row(namesForm, "&Instrument name:", instrument_);
  auto* tls = new QGroupBox("TLS (mqtts:// only)", fields_);
  auto* tlsForm = new QFormLayout(tls);
  row(tlsForm, "C&A file:", caFile_);
  row(tlsForm, "Client cer&tificate:", certificate_);
  row(tlsForm, "Client &key:", key_);
  tlsForm->addRow(insecure_);
  // One label column for the three groups, so that their fields line up.
  int labelWidth = 0;
  // The labels now belong to the group boxes, but findChildren searches the whole tree below
  // fields_. The note and the problem text are children of the dialog itself and keep their own
  // widths.
  for (QLabel* label : fields_->findChildren<QLabel*>())
    labelWidth = std::max(labelWidth, label->sizeHint().width());
  for (QLabel* label : fields_->findChildren<QLabel*>()) label->setMinimumWidth(labelWidth);
  auto* fieldsLayout = new QVBoxLayout(fields_);
  fieldsLayout->setContentsMargins(0, 0, 0, 0);
  for (QWidget* group : {broker, names, tls}) fieldsLayout->addWidget(group);

  problem_ = new QLabel(this);
  SetId(problem_, kIdPublishProblem);
  problem_->setWordWrap(true);
  // The problem text can quote a path just as it was typed; as plain text, characters such as < in
  // it are shown and not taken for markup.
  problem_->setTextFormat(Qt::PlainText);
  problem_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QPalette red = problem_->palette();
  red.setColor(QPalette::WindowText, QColor(220, 50, 47));  // reads on light and dark windows
  problem_->setPalette(red);
  problem_->hide();
  auto* note = new QLabel(
      "The password is read from the password file, which only you may read (chmod\u00a0600). "
      "Open sensor windows publish with the new settings after OK.",
      this);
  note->setWordWrap(true);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  SetId(buttons->button(QDialogButtonBox::Ok), kIdPublishOk);
  SetId(buttons->button(QDialogButtonBox::Cancel), kIdPublishCancel);
  // accept is virtual, so this connection runs the override below, with its checks, and not the
  // plain closing of QDialog.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(on_);
  layout->addWidget(fields_);
  layout->addWidget(note);
  layout->addWidget(problem_);
  layout->addWidget(buttons);
  connect(on_, &QCheckBox::toggled, this, &PublishingDialog::EnableFields);

  Show(publish::LoadPublishSettings(*config::OpenSettingsStore()));
}

// A path field with its Browse button, in a row of their own.
QLineEdit* PublishingDialog::FileField(int id, const QString& title, const QString& filter) {
  auto* holder = new QWidget(fields_);
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 0, 0, 0);
  auto* field = new QLineEdit(holder);
  SetId(field, id);
  field->setMinimumWidth(field->fontMetrics().averageCharWidth() * kFieldCharacters);
  field->setPlaceholderText("none");
  auto* browse = new QPushButton("Browse...", holder);
  // Push buttons in a dialog are auto-default unless told otherwise; without this Browse could
  // become the button that Enter presses.
  browse->setAutoDefault(false);
  row->addWidget(field, 1);
  row->addWidget(browse);
  connect(browse, &QPushButton::clicked, this, [this, field, title, filter] {
    // The chooser opens in the folder of the path already typed: /etc/ssl/ca.pem starts it in
    // /etc/ssl. An empty field leaves the starting folder to Qt.
    const QString start = field->text().trimmed();
    const QString path = QFileDialog::getOpenFileName(
        this, title, start.isEmpty() ? QString() : QFileInfo(start).absolutePath(), filter);
    // A cancelled chooser returns an empty path, and the field then keeps what it had.
    if (!path.isEmpty()) field->setText(path);
  });
  return field;
}

void PublishingDialog::Show(const PublishSettings& v) {
  // Publishing stored as on but without a URL is shown as off. OK would then store it as off,
  // unless the user ticks the box again.
  on_->setChecked(v.enabled && !v.brokerUrl.empty());
  broker_->setText(Q(v.brokerUrl));
  site_->setText(Q(v.site));
  instrument_->setText(Q(v.instrument));
  user_->setText(Q(v.user));
  passwordFile_->setText(Q(v.passwordFile));
  caFile_->setText(Q(v.caFile));
  certificate_->setText(Q(v.certificateFile));
  key_->setText(Q(v.keyFile));
  insecure_->setChecked(v.insecure);
  // Needed although toggled is connected: setChecked emits toggled only on a change, and the box
  // starts unticked, so settings that are off would otherwise leave the fields enabled.
  EnableFields();
}

// Runs on each toggle and at the end of Show. A problem found earlier is hidden, since it was
// about values checked under the previous state of the box.
void PublishingDialog::EnableFields() {
  fields_->setEnabled(on_->isChecked());
  problem_->hide();
}

// Reads disabled fields as well, so switching publishing off and pressing OK stores the broker,
// names and files for the next time it is switched on.
PublishSettings PublishingDialog::Values() const {
  PublishSettings v;
  v.enabled = on_->isChecked();
  v.brokerUrl = S(broker_);
  v.site = S(site_);
  v.instrument = S(instrument_);
  v.user = S(user_);
  v.passwordFile = S(passwordFile_);
  v.caFile = S(caFile_);
  v.certificateFile = S(certificate_);
  v.keyFile = S(key_);
  v.insecure = insecure_->isChecked();
  return v;
}

// isHidden tells whether the label itself was hidden, even while the dialog is not on the screen.
// The label keeps its last text when hidden, so the text alone would not show that the problem is
// gone.
QString PublishingDialog::Problem() const {
  return problem_->isHidden() ? QString() : problem_->text();
}

// Tests run from cheap to costly and stop at the first failure: the URL, then the settings as a
// whole, then the password file, which is opened only when the rest passed. An empty text in the
// result means no problem.
std::pair<QString, QWidget*> PublishingDialog::Check(const PublishSettings& v) const {
  if (v.brokerUrl.empty()) return {"Type the broker's URL, as mqtt://host:1883.", broker_};
  std::string error = publish::ValidatePublishSettings(v);
  if (error.empty() && !v.passwordFile.empty()) {
    // The same test the publisher makes before it connects: the file's owner and mode. The
    // password read goes out of scope at once.
    publish::ReadPasswordFile(v.passwordFile, &error);
  }
  if (error.empty()) return {};
  // The field the words are about: a file by its name, else what the text speaks of.
  const QString text = Sentence(error);
  // The quotes are part of the match, so /etc/mqtt is not found in a message about "/etc/mqtt.pw".
  // When two fields hold the same path, the earlier one in this list gets the cursor.
  for (QLineEdit* file : {passwordFile_, caFile_, certificate_, key_}) {
    if (!file->text().trimmed().isEmpty() && text.contains('"' + file->text().trimmed() + '"'))
      return {text, file};
  }
  // This and the next test look for the wording of the publisher's messages. If that wording
  // changes, the message is still shown, but the cursor goes to the broker field.
  if (text.contains("password file is set but no user")) return {text, user_};
  // Certificate and key go together, so the cursor goes to the empty one of the two: the key if it
  // is missing, else the certificate.
  if (text.contains("needs its key")) return {text, v.keyFile.empty() ? key_ : certificate_};
  return {text, broker_};
}

void PublishingDialog::accept() {
  const PublishSettings values = Values();
  // With publishing off nothing is checked, so half-filled settings can be stored and the user can
  // always switch off.
  if (values.enabled) {
    const auto [text, field] = Check(values);
    if (!text.isEmpty()) {
      problem_->setText(text);
      problem_->show();
      if (field) {
        field->setFocus();
        // The old text is selected so that typing replaces it.
        if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
      }
      return;
    }
  }
  auto store = config::OpenSettingsStore();
  publish::SavePublishSettings(*store, values);
  // QSettings may put off writing to a later moment; sync writes now, so that the status below
  // tells of a failed write while the dialog is still open.
  store->sync();
  if (store->status() != QSettings::NoError) {
    problem_->setText(QString("The settings cannot be stored in \"%1\".").arg(store->fileName()));
    problem_->show();
    // Returning without QDialog::accept keeps the dialog open with all that was typed, so OK can
    // be tried again.
    return;
  }
  QDialog::accept();
}

// exec runs until accept or reject closes the dialog. A failed check or write returns early from
// accept and does not end it, so Accepted means that the values were stored.
bool RunPublishingDialog(QWidget* parent) {
  PublishingDialog dialog(parent);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace ostrimo::ui
