#include "ui/uExtendedSearch.h"

TuEnhancedSearch* uEnhancedSearch = nullptr;

TuEnhancedSearch::TuEnhancedSearch(QWidget* parent) : QDialog(parent) {
    setObjectName("uEnhancedSearch");
    setWindowTitle("Enhanced Search");
}

void TuEnhancedSearch::LoadEnhancedSearch(QLineEdit*) {}

void TuEnhancedSearch::StoreEnhancedSearch(QLineEdit*) {}
