/*
 * Defines the global TResponderSetup pointer and gives the empty dialog its title and size.
 */
#include "ui/uResponderSetup.h"

TResponderSetup* ResponderSetup = nullptr;

TResponderSetup::TResponderSetup(QWidget* parent) : QDialog(parent) {
    setObjectName("ResponderSetup");
    setWindowTitle("Responder Setup");
    resize(360, 240);
}
