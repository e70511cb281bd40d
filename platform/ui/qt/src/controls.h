// The desktop's controls that Qt has no widget for as they are: a static
// text that asks its colour at each painting, an owner-drawn button that
// the dialog paints, and an IPv4 address field of four octet fields.
#pragma once

#include <QAbstractButton>
#include <QFrame>
#include <QLineEdit>
#include <QValidator>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "ui/geometry.h"
#include "ui/host.h"

namespace platform::ui::qt {

// Left-aligned, word-wrapped text; "&x" shows x underlined, "&&" an "&".
// Disabled, it is greyed out.
class StaticControl final : public QWidget {
 public:
  using Colour = std::function<std::optional<Rgb>()>;
  StaticControl(QWidget* parent, Colour colour);
  void setText(const QString& text);
  const QString& text() const { return text_; }
  // The control this text labels for a screen reader (an address field).
  void setLabelFor(QWidget* labelled) { labelFor_ = labelled; }
  QWidget* labelFor() const { return labelFor_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Colour colour_;
  QString text_;
  QWidget* labelFor_ = nullptr;
};

// A button whose face the dialog draws through a Painter on each paint.
// A screen reader names it by what the picture drawn last tells.
class PictureButton final : public QAbstractButton {
 public:
  using Draw = std::function<void(Painter&, const Rect&)>;
  PictureButton(QWidget* parent, Draw draw);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Draw draw_;
};

// Accepts a blank octet or 0-255 in decimal; anything else is refused as
// it is typed.
class OctetValidator final : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& position) const override;
};

class AddressEdit;

// One octet of an address field. Keys that cross octets and pastes of a
// whole address go to its field; the rest is a line edit's.
class OctetEdit final : public QLineEdit {
 public:
  OctetEdit(AddressEdit& field, int index);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  AddressEdit& field_;
  int index_;
};

// Four octet fields separated by dots, typed as the platform's address
// control is: three digits typed at an octet's end move to the next octet
// with its text selected, and a dot (or a blank) moves there from an octet
// that holds a number before the caret, so a dot typed right after such a
// move is swallowed; Backspace and Left at an octet's start go to the end of
// the previous octet, Right at an octet's end to the start of the next one;
// pasting a dotted address into any octet fills all four, or nothing when
// it is no address. The field is one tab stop. Its text follows the
// address-field rules of ui/dialog_template.h.
class AddressEdit final : public QFrame {
 public:
  explicit AddressEdit(QWidget* parent);
  void setText(const std::string& dotted);
  std::string text() const;
  QLineEdit* octet(int index) const { return octets_[static_cast<std::size_t>(index)]; }
  // The static text that names the field for a screen reader.
  void setLabel(QWidget* label) { label_ = label; }
  QWidget* label() const { return label_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  friend class OctetEdit;
  // True when the field took the key from octet `index`.
  bool crossOctets(int index, const QKeyEvent& key);
  // Pastes `text` into octet `index`: a dotted text fills all four octets
  // when it is an address and nothing otherwise; other text goes to the
  // octet, as far as it takes it.
  void paste(int index, const QString& text);
  void advanceFrom(int index);
  void goBackFrom(int index);
  std::array<OctetEdit*, 4> octets_{};
  QWidget* label_ = nullptr;
};

}  // namespace platform::ui::qt
