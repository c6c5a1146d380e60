#include "ui/Window.h"
#include "agent/Run.h"

#include <QDialog>
#include <pwd.h>
