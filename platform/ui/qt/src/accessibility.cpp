// Accessible interfaces of the dialog window and of our own controls.
#include "accessibility.h"

#include <QAccessibleWidget>

#include "controls.h"

namespace platform::ui::qt {

namespace {

// An address field: a group of four octets, named by and labelled by the
// static text on its row.
class AddressAccessible final : public QAccessibleWidget {
 public:
  explicit AddressAccessible(AddressEdit* field) : QAccessibleWidget(field, QAccessible::Grouping) {}

  QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
      QAccessible::Relation match) const override {
    auto found = QAccessibleWidget::relations(match);
    auto* label = static_cast<AddressEdit*>(widget())->label();
    // Qt names the relation of the returned object to this one.
    if (label != nullptr && (match & QAccessible::Label))
      found.append({QAccessible::queryAccessibleInterface(label), QAccessible::Label});
    return found;
  }
};

// A static text, labelling an address field where it is on its row.
class LabelAccessible final : public QAccessibleWidget {
 public:
  explicit LabelAccessible(StaticControl* text) : QAccessibleWidget(text, QAccessible::StaticText) {}

  QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
      QAccessible::Relation match) const override {
    auto found = QAccessibleWidget::relations(match);
    auto* field = static_cast<StaticControl*>(widget())->labelFor();
    if (field != nullptr && (match & QAccessible::Labelled))
      found.append({QAccessible::queryAccessibleInterface(field), QAccessible::Labelled});
    return found;
  }
};

// The dialog windows carry the object name "dialog-ID" (desktop/window.h).
bool isDialogWindow(QWidget* widget) {
  return widget->isWindow() && widget->objectName().startsWith(QStringLiteral("dialog-"));
}

QAccessibleInterface* controlInterface(const QString& /*className*/, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget == nullptr) return nullptr;
  if (auto* field = dynamic_cast<AddressEdit*>(widget)) return new AddressAccessible(field);
  if (auto* text = dynamic_cast<StaticControl*>(widget)) return new LabelAccessible(text);
  if (dynamic_cast<PictureButton*>(widget) != nullptr) return new QAccessibleWidget(widget, QAccessible::Graphic);
  if (isDialogWindow(widget)) return new QAccessibleWidget(widget, QAccessible::Dialog);
  return nullptr;
}

}  // namespace

void installAccessibility() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(controlInterface);
}

}  // namespace platform::ui::qt
