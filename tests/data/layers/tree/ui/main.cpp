// The program's own source is read as well.
#include <QThread>
#include <unistd.h>

int main() { QThread::sleep(1); }
