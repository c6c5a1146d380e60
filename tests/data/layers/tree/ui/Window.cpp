/*
 * Calls Qt, environment and file-writing functions: the detached opener, HOME through qgetenv,
 * QSaveFile, and image, document, PDF and printer writers.
 */
#include "ui/Window.h"
#include "agent/Run.h"

#include <QDialog>
#include <pwd.h>

// The desktop opener and the file dialogs live in ui/QtWindowServices.cpp.
void Open() { QProcess::startDetached("xdg-open", {}); }
QByteArray Home() { return qgetenv("HOME"); }
void Keep(const QByteArray& b) { QSaveFile f("x"); f.write(b); }
// Qt's writers of files
void Shot(const QImage& image) { image.save("shot.png"); }
void Grab(QPixmap* pixmap, QIODevice* device) { pixmap -> save ( device, "PNG"); }
// A pointer to member that names QImage::save without calling it.
bool (QImage::*saver)(const QString&, const char*, int) const = &QImage :: save;
// QPainter::save stores the painter's state and writes no file.
void Paint(QPainter& painter) { painter.save(); painter.restore(); }
void Write(const QImage& image) { QImageWriter writer("a.png"); writer.write(image); }
void Document(QTextDocument* d) { QTextDocumentWriter("a.odt").write(d); }
void Pdf() { QPdfWriter pdf("a.pdf"); }
void Print() { QPrinter printer; printer.setOutputFileName("a.pdf"); }
