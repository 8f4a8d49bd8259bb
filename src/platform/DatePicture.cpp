// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DatePicture.h"

namespace ostrimo::platform {

namespace {

// Writes dates and times by a picture such as "dd.MM.yyyy" or "HH:mm", or in the locale's own
// format when the picture is empty. DateText and TimeText make that choice; FormatDatePicture and
// FormatTimePicture hand Expand a function that turns a letter and its run length into text.
// Expand does the walking and the quoting, so both kinds of picture share the same rules. A letter
// that the function does not know is copied as it stands.
QString Padded(int value, int digits) {
  return QString::number(value).rightJustified(digits, QLatin1Char('0'));
}

// Walks the picture: runs of one letter go to field(letter, run length), quoted text and other
// characters are copied.
template <typename Field>
QString Expand(const std::string& picture, Field field) {
  const QString p = QString::fromStdString(picture);
  QString out;
  for (qsizetype i = 0; i < p.size();) {
    const QChar c = p[i];
    if (c == QLatin1Char('\'')) {
      qsizetype j = i + 1;
      for (; j < p.size(); ++j) {
        // Inside quotes a doubled quote stands for one quote and a single one ends the text:
        // 'o''clock' gives o'clock.
        if (p[j] != QLatin1Char('\'')) {
          out += p[j];
        } else if (j + 1 < p.size() && p[j + 1] == QLatin1Char('\'')) {
          out += QLatin1Char('\'');
          ++j;
        } else {
          break;
        }
      }
      // Here j has not moved past the first character, so the quotes enclose nothing and stand for
      // one quote. The test against the size leaves out a lone quote at the very end.
      if (j == i + 1 && j < p.size()) out += QLatin1Char('\'');  // '' outside text
      // Skips the closing quote. If it is missing, j is already the size, i passes it and the loop
      // ends with the rest taken as text.
      i = j + 1;
      continue;
    }
    qsizetype run = 1;
    while (i + run < p.size() && p[i + run] == c) ++run;
    QString text;
    if (field(c.toLatin1(), static_cast<int>(run), text)) {
      out += text;
    } else {
      out += p.mid(i, run);
    }
    i += run;
  }
  return out;
}

}  // namespace

QString FormatDatePicture(const std::string& picture, const QDate& date, const QLocale& locale) {
  return Expand(picture, [&](char c, int run, QString& text) {
    switch (c) {
      case 'd':
        // One letter gives no leading zero, two do: day 5 is 5 or 05. Padding does not shorten, so
        // day 12 is 12 either way. Three letters give the short name, four or more the long one.
        if (run <= 2)
          text = Padded(date.day(), run);
        else
          text = locale.dayName(date.dayOfWeek(),
                                run == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
        return true;
      case 'M':
        if (run <= 2)
          text = Padded(date.month(), run);
        else
          text =
              locale.monthName(date.month(), run == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
        return true;
      case 'y':
        // For 2007, y gives 7, yy gives 07, and three or more letters give 2007.
        text = run <= 2 ? Padded(date.year() % 100, run) : QString::number(date.year());
        return true;
      case 'g':
        text = date.year() > 0 ? QStringLiteral("A.D.") : QStringLiteral("B.C.");
        return true;
      default:
        return false;
    }
  });
}

QString FormatTimePicture(const std::string& picture, const QTime& time, const QLocale& locale) {
  return Expand(picture, [&](char c, int run, QString& text) {
    // Longer runs count as two letters, so hhh prints like hh.
    const int digits = std::min(run, 2);
    switch (c) {
      case 'h': {
        // Hours 0 and 12 both print as 12, and 13 prints as 1.
        const int h12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
        text = Padded(h12, digits);
        return true;
      }
      case 'H':
        text = Padded(time.hour(), digits);
        return true;
      case 'm':
        text = Padded(time.minute(), digits);
        return true;
      case 's':
        text = Padded(time.second(), digits);
        return true;
      case 't': {
        const QString marker = time.hour() < 12 ? locale.amText() : locale.pmText();
        text = run == 1 ? marker.left(1) : marker;
        return true;
      }
      default:
        return false;
    }
  });
}

QString DateText(const std::string& picture, const QDate& date, const QLocale& locale) {
  if (picture.empty()) return locale.toString(date, QLocale::ShortFormat);
  return FormatDatePicture(picture, date, locale);
}

QString TimeText(const std::string& picture, const QTime& time, const QLocale& locale) {
  if (!picture.empty()) return FormatTimePicture(picture, time, locale);
  // The locale's long form names the time zone; a printed time shows the seconds only.
  QString format = locale.timeFormat(QLocale::LongFormat);
  // A format such as "h:mm:ss AP t" loses its t here, and the space left at the end is trimmed
  // below.
  format.remove(QLatin1Char('t'));
  return locale.toString(time, format.trimmed());
}

}  // namespace ostrimo::platform
