#include "ui/uLocalSearch.h"

#include <QShowEvent>

TLocalSearchResults* LocalSearchResults = nullptr;

TLocalSearchResults::TLocalSearchResults(QWidget* parent) : QDialog(parent) {
    setObjectName("LocalSearchResults");
    setWindowTitle("Local Search Results");
}

void TLocalSearchResults::ShowResults(Array<Node, unsigned int>&) {}

void TLocalSearchResults::showEvent(QShowEvent* event) {
    hasBeenShown = 1;
    QDialog::showEvent(event);
}
