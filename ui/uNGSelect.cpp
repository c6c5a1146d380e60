#include "ui/uNGSelect.h"

TNGSelect* NGSelect = nullptr;

TNGSelect::TNGSelect(QWidget* parent) : QDialog(parent) {
    setObjectName("NGSelect");
    setWindowTitle("News group list");
}
