#include "agent/Run.h"
#include "newsclient/Group.h"

#include <cerrno>
#include <sodium.h>
#include <QtCore/QString>
#include "ui/RunControl.h"
#include <filesystem>
#include "moc_Run.cpp"
#include \
  "ui/Split.h"
#  /* spaced */  include<QtCore/QFile>
#include HEADER_NAME
%:include <QtCore/QString>
 %: include "ui/Digraph.h"
%:include "agent/Local.h"
