// Static texts, owner-drawn buttons and address fields on Qt widgets.
#include "controls.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <memory>

#include "common/address_text.h"
#include "images.h"

namespace platform::ui::qt {

namespace {

// A Painter on a QPainter: designed images take the place of the pixels.
// It keeps what the last image drawn tells.
class WidgetPainter final : public Painter {
 public:
  // Lives only for one paintEvent and draws through the widget's QPainter.
  explicit WidgetPainter(QPainter& painter) : painter_(painter) {}
  // Each image is scaled into the target rectangle, and each call overwrites description, so after
  // a paint it holds what the last image drawn tells.
  void drawImage(const Image& image, const Rect& target) override {
    painter_.drawImage(QRect(target.x, target.y, target.width, target.height), imageFor(image));
    description = QString::fromStdString(image.description);
  }
  QString description;

 private:
  QPainter& painter_;
};

}  // namespace

StaticControl::StaticControl(QWidget* parent, Colour colour)
    : QWidget(parent), colour_(std::move(colour)) {}

void StaticControl::setText(const QString& text) {
  // An unchanged text returns early, so a screen reader is not told of a change and nothing is
  // repainted.
  if (text == text_) return;
  text_ = text;
  // A screen reader reads the text as the control's name, and hears it
  // change (the status title and information are news).
  auto name = QString::fromStdString(withoutAccessKey(text.toStdString()));
  setAccessibleName(name.remove(QLatin1Char('\r')));
  update();
}

void StaticControl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The chosen colour replaces the palette's pen only while enabled, so a disabled text stays in
  // the palette's disabled colour.
  QColor pen = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                               QPalette::WindowText);
  if (isEnabled()) {
    if (auto chosen = colour_()) pen = QColor(chosen->red, chosen->green, chosen->blue);
  }
  painter.setPen(pen);
  painter.setFont(font());
  // Lines end in "\r\n" as the programs write them.
  QString shown = text_;
  shown.remove(QLatin1Char('\r'));
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic,
                   shown);
}

PictureButton::PictureButton(QWidget* parent, Draw draw)
    : QAbstractButton(parent), draw_(std::move(draw)) {}

void PictureButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  WidgetPainter surface(painter);
  draw_(surface, {0, 0, width(), height()});
  // The name is set only when it differs, which avoids telling the screen reader of a change on
  // every paint; a draw that draws no image leaves the name empty.
  if (surface.description != accessibleName()) setAccessibleName(surface.description);
}

QValidator::State OctetValidator::validate(QString& input, int&) const {
  std::optional<std::uint8_t> octet;
  // There is no Intermediate state: an edit that makes the text other than blank or 0-255 is
  // refused at once, so typing "6" after "25" leaves "25".
  return typedOctet(input.toStdString(), octet) ? Acceptable : Invalid;
}

// Named "octet0" to "octet3"; three characters at most, as no octet needs more.
OctetEdit::OctetEdit(AddressEdit& field, int index) : QLineEdit(&field), field_(field), index_(index) {
  setObjectName(QStringLiteral("octet%1").arg(index));
  setFrame(false);
  setAlignment(Qt::AlignCenter);
  setMaxLength(3);
}

void OctetEdit::keyPressEvent(QKeyEvent* event) {
  // Paste is taken before the line edit sees it, so that a dotted address can fill all four
  // octets.
  if (event->matches(QKeySequence::Paste)) {
    field_.paste(index_, QGuiApplication::clipboard()->text());
    return;
  }
  if (field_.crossOctets(index_, *event)) return;
  QLineEdit::keyPressEvent(event);
}

void OctetEdit::contextMenuEvent(QContextMenuEvent* event) {
  std::unique_ptr<QMenu> menu(createStandardContextMenu());
  // The standard menu's paste action is rewired to the field's paste; if no action has this name,
  // the menu keeps the line edit's own paste.
  if (auto* pasteAction = menu->findChild<QAction*>(QStringLiteral("edit-paste"))) {
    pasteAction->disconnect();
    connect(pasteAction, &QAction::triggered, this,
            [this] { field_.paste(index_, QGuiApplication::clipboard()->text()); });
  }
  menu->exec(event->globalPos());
}

void OctetEdit::mouseReleaseEvent(QMouseEvent* event) {
  // The X selection, pasted by the middle button.
  auto* clipboard = QGuiApplication::clipboard();
  // Without a selection clipboard, or when read-only, the middle button is handled as usual.
  if (event->button() == Qt::MiddleButton && clipboard->supportsSelection() && !isReadOnly()) {
    field_.paste(index_, clipboard->text(QClipboard::Selection));
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

AddressEdit::AddressEdit(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(2, 0, 2, 0);
  row->setSpacing(0);
  // One validator, owned by the field, serves all four octets.
  auto* validator = new OctetValidator(this);
  for (std::size_t i = 0; i < octets_.size(); ++i) {
    if (i > 0) {
      auto* dot = new QLabel(QStringLiteral("."), this);
      dot->setBackgroundRole(QPalette::Base);
      row->addWidget(dot);
    }
    int index = static_cast<int>(i);
    auto* edit = new OctetEdit(*this, index);
    edit->setValidator(validator);
    // The field is one tab stop: its first octet takes the focus.
    if (i > 0) edit->setFocusPolicy(Qt::ClickFocus);
    // textEdited comes only from the user, so setText never advances; typing "1", "9", "2" in
    // octet 0 leaves "192" with the caret at 3 and selects octet 1.
    connect(edit, &QLineEdit::textEdited, this, [this, index, edit](const QString& text) {
      if (text.size() == 3 && edit->cursorPosition() == 3) advanceFrom(index);
    });
    row->addWidget(edit, 1);
    octets_[i] = edit;
  }
  setFocusProxy(octets_[0]);
}

void AddressEdit::setText(const std::string& dotted) {
  // An empty text clears all four octets without parsing; an unset field leaves its octet blank.
  auto fields = dotted.empty() ? AddressFields{} : addressFields(dotted);
  for (std::size_t i = 0; i < octets_.size(); ++i)
    octets_[i]->setText(fields[i] ? QString::number(*fields[i]) : QString());
}

std::string AddressEdit::text() const {
  // An octet that typedOctet refuses leaves its field unset for addressText.
  AddressFields fields{};
  for (std::size_t i = 0; i < octets_.size(); ++i)
    typedOctet(octets_[i]->text().toStdString(), fields[i]);
  return addressText(fields);
}

bool AddressEdit::crossOctets(int index, const QKeyEvent& key) {
  auto* edit = octet(index);
  bool caretOnly = !edit->hasSelectedText();
  int caret = edit->cursorPosition();
  // Start and end count only without a selection, so arrows over selected text act as in a line
  // edit.
  bool atStart = caretOnly && caret == 0;
  bool atEnd = caretOnly && caret == edit->text().size();
  bool hasLast = index + 1 < static_cast<int>(octets_.size());
  switch (key.key()) {
    case Qt::Key_Period:
    case Qt::Key_Space:
      // Never part of an octet; it moves on only from a number typed here.
      if (caretOnly && caret > 0 && hasLast) advanceFrom(index);
      return true;
    case Qt::Key_Backspace:
    case Qt::Key_Left:
      if (!atStart || index == 0) return false;
      goBackFrom(index);
      return true;
    case Qt::Key_Right:
      if (!atEnd || !hasLast) return false;
      octet(index + 1)->setFocus(Qt::OtherFocusReason);
      octet(index + 1)->setCursorPosition(0);
      return true;
    default:
      return false;
  }
}

void AddressEdit::paste(int index, const QString& text) {
  auto trimmed = text.trimmed();
  // Text without a dot goes to the octet at its caret.
  if (!trimmed.contains(QLatin1Char('.'))) {
    octet(index)->insert(trimmed);
    return;
  }
  auto parts = trimmed.split(QLatin1Char('.'));
  AddressFields fields{};
  if (parts.size() != static_cast<qsizetype>(fields.size())) return;
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (parts[static_cast<qsizetype>(i)].isEmpty() ||
        !typedOctet(parts[static_cast<qsizetype>(i)].toStdString(), fields[i]))
      return;
  setText(addressText(fields));
  auto* last = octets_.back();
  last->setFocus(Qt::OtherFocusReason);
  // After a full paste the caret ends after the last octet's text.
  last->setCursorPosition(static_cast<int>(last->text().size()));
}

void AddressEdit::advanceFrom(int index) {
  // At the last octet there is nowhere to go.
  if (index + 1 >= static_cast<int>(octets_.size())) return;
  auto* next = octet(index + 1);
  next->setFocus(Qt::OtherFocusReason);
  next->selectAll();
}

void AddressEdit::goBackFrom(int index) {
  // Needs index > 0; crossOctets returns before calling it for octet 0.
  auto* previous = octet(index - 1);
  previous->setFocus(Qt::OtherFocusReason);
  previous->setCursorPosition(static_cast<int>(previous->text().size()));
}

void AddressEdit::changeEvent(QEvent* event) {
  // A disabled field greys its background as an edit does.
  if (event->type() == QEvent::EnabledChange)
    setBackgroundRole(isEnabled() ? QPalette::Base : QPalette::Window);
  QFrame::changeEvent(event);
}

}  // namespace platform::ui::qt
