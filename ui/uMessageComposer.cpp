/*
 * Defines the global TMessageComposer pointer and gives the empty dialog its title and size.
 */
#include "ui/uMessageComposer.h"

TMessageComposer* MessageComposer = nullptr;

TMessageComposer::TMessageComposer(QWidget* parent) : QDialog(parent) {
    setObjectName("MessageComposer");
    setWindowTitle("Responder Message Creation");
    resize(360, 240);
}
