// Template fonts and their base units.
#include "desktop/layout.h"

#include <QFontMetrics>
#include <QStringList>

namespace platform::ui::qt {

QFont templateFont(const DialogTemplate& dialog) {
  QFont font;
  // Qt tries the families in order, so the listed CJK fonts and sans-serif stand in when the
  // template's font is missing.
  font.setFamilies({QString::fromStdString(dialog.fontName), QStringLiteral("WenQuanYi Micro Hei"),
                    QStringLiteral("Noto Sans CJK SC"), QStringLiteral("sans-serif")});
  font.setPointSize(dialog.fontPoints);
  return font;
}

BaseUnits baseUnits(const QFont& font) {
  QFontMetrics metrics(font);
  static const QString letters =
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // The advance of all 52 letters divided by 26 is twice the average width. (x+1)/2 halves it with
  // rounding: an advance of 364 gives 14, then 7; an advance of 390 gives 15, then 8.
  int width = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
  return {width, metrics.height()};
}

}  // namespace platform::ui::qt
