// How the dialogs read to screen readers: Qt's accessibility, which its
// AT-SPI bridge carries to the desktop, with the roles our own controls
// lack in Qt. The window is a dialog; a static text is a label named by its
// text; the owner-drawn picture is an image named by what its picture tells
// (Image::description); an address field is one group named by the label on
// its row and labelled by it, which the label says too.
#pragma once

namespace platform::ui::qt {

// Installs the interfaces once per process; later calls do nothing.
void installAccessibility();

}  // namespace platform::ui::qt
