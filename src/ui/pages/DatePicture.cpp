#include "ui/pages/DatePicture.h"

#include <functional>

namespace ostrimo::ui {

namespace {

// Walks a picture: quoted text is copied, each run of one code letter is handed to code (letter,
// run length), which returns false for letters that are not codes of this picture kind.
QString Expand(const QString& picture, const std::function<bool(QChar, int, QString&)>& code) {
  QString out;
  for (qsizetype i = 0; i < picture.size();) {
    const QChar c = picture[i];
    if (c == '\'') {
      // '' inside or outside quotes stands for one quote.
      qsizetype j = i + 1;
      for (; j < picture.size(); ++j) {
        if (picture[j] != '\'') {
          out += picture[j];
        } else if (j + 1 < picture.size() && picture[j + 1] == '\'') {
          out += '\'';
          ++j;
        } else {
          break;
        }
      }
      if (j == i + 1 && j < picture.size()) out += '\'';  // a lone ''
      i = j + 1;
      continue;
    }
    qsizetype run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    if (!code(c, static_cast<int>(run), out)) out += picture.mid(i, run);
    i += run;
  }
  return out;
}

QString Two(int v) {
  return QString::number(v).rightJustified(2, '0');
}

}  // namespace

QString FormatDatePicture(const QString& picture, QDate date, const QLocale& locale) {
  if (picture.isEmpty()) return locale.toString(date, QLocale::ShortFormat);
  return Expand(picture, [&](QChar c, int n, QString& out) {
    if (c == 'd') {
      if (n == 1) out += QString::number(date.day());
      if (n == 2) out += Two(date.day());
      if (n == 3) out += locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
      if (n >= 4) out += locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
      return true;
    }
    if (c == 'M') {
      if (n == 1) out += QString::number(date.month());
      if (n == 2) out += Two(date.month());
      if (n == 3) out += locale.monthName(date.month(), QLocale::ShortFormat);
      if (n >= 4) out += locale.monthName(date.month(), QLocale::LongFormat);
      return true;
    }
    if (c == 'y') {
      if (n == 1) out += QString::number(date.year() % 100);
      if (n == 2) out += Two(date.year() % 100);
      if (n >= 3) out += QString::number(date.year());
      return true;
    }
    return c == 'g';  // the era is not shown
  });
}

QString FormatTimePicture(const QString& picture, QTime time, const QLocale& locale) {
  if (picture.isEmpty()) {
    // The locale's long time without its time zone.
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return time.toString(format.trimmed());
  }
  const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
  const QString marker = time.hour() < 12 ? locale.amText() : locale.pmText();
  return Expand(picture, [&](QChar c, int n, QString& out) {
    auto number = [&](int v) { out += n == 1 ? QString::number(v) : Two(v); };
    if (c == 'h') return number(hour12), true;
    if (c == 'H') return number(time.hour()), true;
    if (c == 'm') return number(time.minute()), true;
    if (c == 's') return number(time.second()), true;
    if (c == 't') return out += (n == 1 ? marker.left(1) : marker), true;
    return false;
  });
}

}  // namespace ostrimo::ui
